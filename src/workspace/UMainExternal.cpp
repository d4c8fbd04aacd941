// TFMain's commands for export and import of external tables.
#include "UMain.h"

void TFMain::connectExternal()
{
}
