#pragma once
// Every feature controller of the main window, for code that reaches them through it.
#include "workspace/ui/controllers/ExchangeController.h"
#include "workspace/ui/controllers/ExternalController.h"
#include "workspace/ui/controllers/LanguageController.h"
#include "workspace/ui/controllers/NavigatorController.h"
#include "workspace/ui/controllers/PrintingController.h"
#include "workspace/ui/controllers/QueryController.h"
#include "workspace/ui/controllers/ReportsController.h"
#include "workspace/ui/controllers/TeamController.h"
#include "workspace/ui/controllers/TransfersController.h"
#include "workspace/ui/controllers/ViewsController.h"
