// TFMain's commands for grid printing, preview and save-as.
#include "UMain.h"

void TFMain::connectPrinting()
{
}
