// TFMain's commands for the archive query builder and the buffer selection.
#include "UMain.h"

void TFMain::connectQuery()
{
}
