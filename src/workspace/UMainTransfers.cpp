// TFMain's commands for copies between the exchange buffer and the archive, the meter-type and meter dialogs, insert and delete.
#include "UMain.h"

void TFMain::connectTransfers()
{
}
