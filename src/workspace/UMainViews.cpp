// TFMain's commands for the load-profile chart and the vector diagram.
#include "UMain.h"

void TFMain::connectViews()
{
}
