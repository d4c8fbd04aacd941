#pragma once
// Export and import of external tables (AExportTable, AImportTable) and the merge of an
// archive of the previous version (AMergeLegacy).
#include <QObject>

class ActionRegistry;
class TDM;
class TFxtabExport;
class Workspace;

class ExternalController : public QObject {
    Q_OBJECT
public:
    ExternalController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent = nullptr);

    TFxtabExport *xtabExport() const { return xtabExport_; }

private:
    TFxtabExport *xtabExport_ = nullptr;  // a child of the main window
};
