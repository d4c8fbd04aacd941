// TFMain's commands for export and import of external tables.
#include "workspace/ui/UMain.h"

#include "external/ui/xtabExport.h"

// Creates the export dialog once, on the data module, and binds both table actions to it; later
// calls reuse that one dialog.
void TFMain::connectExternal()
{
    xtabExport_ = new TFxtabExport(dm_, this);
    setActionHandler(QStringLiteral("AExportTable"), [this] {
        // An empty optional leaves the external-data state unchanged; a value replaces it.
        if (const auto state = xtabExport_->exportTable())
            setExtDataState(*state);
    });
    setActionHandler(QStringLiteral("AImportTable"), [this] {
        if (const auto state = xtabExport_->importTable())
            setExtDataState(*state);
    });
}
