// TFMain's commands for report generation.
#include "UMain.h"

void TFMain::connectReports()
{
}
