// TFMain's commands for the language switch, help and about.
#include "UMain.h"

void TFMain::connectLanguage()
{
}
