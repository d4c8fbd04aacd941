#pragma once
// TFxtabExport: the export and import flows behind AExportTable and AImportTable, with
// their file dialogs (each remembering its own last file and filter), the table picker
// and a progress window whose Cancel leaves nothing half-written.
//
//   TFxtabExport xtab(dm, window);
//   if (auto state = xtab.exportTable()) window.setExtDataState(*state);
#include "external/ExternalTable.h"
#include "external/ExternalTransfer.h"

#include <QObject>
#include <QString>
#include <optional>

class TDM;
class TFOpenTable;
class QWidget;

struct ExternalFormatEntry {
    ExtFormat format;
    QString filter;  // as the dialog shows it
};

class TFxtabExport : public QObject {
    Q_OBJECT
public:
    TFxtabExport(TDM &dm, QWidget *window);

    static QList<ExternalFormatEntry> exportFormats();
    static QList<ExternalFormatEntry> importFormats();

    // The flows; each returns the ExtDataState to set, or nothing to leave it.
    std::optional<int> exportTable();
    std::optional<int> importTable();

    TFOpenTable *picker() const { return picker_; }

private:
    struct Memory {
        QString path;
        int filter = 0;
    };

    // The table inside a file (picker); empty when the user cancelled or it failed.
    QString chooseTable(ExtFormat format, const QString &path, bool save);
    TableTransferResult runWithProgress(const QString &title,
                                        const std::function<TableTransferResult(const ExtProgress &)> &work);

    TDM &dm_;
    QWidget *window_;
    TFOpenTable *picker_;
    Memory save_;
    Memory open_;
};
