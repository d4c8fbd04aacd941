#pragma once
// TFRestore: the archive's backup copies, newest first, with their dates and the
// meters and results each holds; the one chosen replaces the archive.
//
//   restoreFromBackup(dm, mainWindow);   // the whole command, messages included
#include "store/Backups.h"

#include <QDialog>
#include <functional>
#include <optional>

class QPushButton;
class QTreeWidget;
class TDM;

class TFRestore : public QDialog {
    Q_OBJECT
public:
    explicit TFRestore(const QList<Backups::Copy> &copies, QWidget *parent = nullptr);

    // The copy of the selected row.
    std::optional<Backups::Copy> chosen() const;

    QTreeWidget *List;     // date, meters, results, file
    QPushButton *BOk;      // "Восстановить"
    QPushButton *BCancel;  // "Отмена"

private:
    void applyTexts();

    QList<Backups::Copy> copies_;
};

// How the copy to restore is chosen: the dialog, or a test's choice (null puts the
// dialog back).
using CopyChooser = std::function<std::optional<Backups::Copy>(const QList<Backups::Copy> &, QWidget *parent)>;
void setCopyChooser(CopyChooser chooser);

// The command: lists the copies (or says there are none), restores the chosen one
// after keeping the current file as a copy, reopens the archive (an older copy is
// upgraded by the opening) and says what it restored. A copy that does not open puts
// the replaced file back. Whether a copy was restored.
bool restoreFromBackup(TDM &dm, QWidget *parent);
