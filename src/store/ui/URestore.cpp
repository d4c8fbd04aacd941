/*
 * The restore-from-backup command and its chooser dialog. `restoreFromBackup` lists the archive
 * file's backups and asks the current chooser (the dialog by default, replaceable through
 * `setCopyChooser`) for one. It then closes the archive and has `Backups::restore` replace the
 * file, with the old file kept at the path returned in `kept`. Finally it reopens the archive; if
 * that reopening fails, it copies the kept file back. `TFRestore` lists the copies in the order
 * given, and `chosen` maps the current row back to that list by index.
 */
#include "store/ui/URestore.h"

#include "common/Prompts.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "store/TDM.h"
#include "widgets/Icons.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <SQLiteCpp/Database.h>

namespace {

// Russian texts are built in; English ones come from the `FRestore` section, falling back to the
// given English text.
QString restoreText(const char *key, const QString &russian, const QString &english)
{
    if (!englishChosen())
        return russian;
    LangSection section(QStringLiteral("FRestore"));
    // The file keeps a text on one line; "\n" in it stands for a line break.
    return section.text(QLatin1String(key), english).replace(QLatin1String("\\n"), QLatin1String("\n"));
}

// Formats as dd.MM.yyyy, followed by a space and HH:mm:ss when the copy has a time.
QString dateOf(const Backups::Copy &copy)
{
    QString text = copy.date.toString(QStringLiteral("dd.MM.yyyy"));
    if (copy.time)
        text += QLatin1Char(' ') + copy.time->toString(QStringLiteral("HH:mm:ss"));
    return text;
}

// A negative count stands for an unknown one and shows as "?"; `countRows` returns -1 when its
// query fails.
QString countText(qint64 count)
{
    return count < 0 ? QStringLiteral("?") : QString::number(count);
}

// The default chooser runs the dialog modally. Cancel or closing gives no copy; accepting gives
// `chosen()`, which is also empty when no row is current.
std::optional<Backups::Copy> chooseInDialog(const QList<Backups::Copy> &copies, QWidget *parent)
{
    TFRestore dialog(copies, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

// The function-local static holds the chooser shared by `setCopyChooser` and `restoreFromBackup`,
// and starts as the dialog.
CopyChooser &chooser()
{
    static CopyChooser choose = chooseInDialog;
    return choose;
}

// Any exception from the query, such as a missing table, gives -1, which `countText` shows as "?".
qint64 countRows(TDM &dm, const char *table)
{
    try {
        return dm.connection().database().execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64();
    } catch (const std::exception &) {
        return -1;
    }
}

QString informationCaption()
{
    return ruEn(QStringLiteral("Информация"), QStringLiteral("Information"));
}

}  // namespace

// Rows are added in the order of `copies_`, so a row's index is also its copy's index, which
// `chosen` relies on. The two count columns are right-aligned.
TFRestore::TFRestore(const QList<Backups::Copy> &copies, QWidget *parent) : QDialog(parent), copies_(copies)
{
    setObjectName(QStringLiteral("FRestore"));
    setWindowIcon(programIcon());
    setWindowTitle(QStringLiteral("Восстановить из резервной копии"));
    auto *layout = new QVBoxLayout(this);
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setRootIsDecorated(false);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setHeaderLabels(
        {QStringLiteral("Дата"), QStringLiteral("Счетчиков"), QStringLiteral("Результатов"), QStringLiteral("Файл")});
    for (const Backups::Copy &copy : copies_) {
        auto *item = new QTreeWidgetItem(
            List, {dateOf(copy), countText(copy.meters), countText(copy.results), QFileInfo(copy.path).fileName()});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(List);
    auto *buttons = new QDialogButtonBox(this);
    BOk = buttons->addButton(QStringLiteral("Восстановить"), QDialogButtonBox::AcceptRole);
    BCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click makes its row current before accepting, so `chosen` returns the clicked copy.
    connect(List, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // OK starts disabled and follows whether a row is current. Making the first row current just
    // below enables it whenever the list has rows.
    BOk->setEnabled(false);
    connect(List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { BOk->setEnabled(item); });
    if (List->topLevelItemCount() > 0)
        List->setCurrentItem(List->topLevelItem(0));
    resize(560, 320);
    applyTexts();
}

void TFRestore::applyTexts()
{
    if (!englishChosen())
        return;  // the Russian texts come with the window
    LangSection sec(QStringLiteral("FRestore"));
    setWindowTitle(sec.text(QStringLiteral("Form_Caption"), QStringLiteral("Restore from a backup copy")));
    List->setHeaderLabels({sec.text(QStringLiteral("Col_Date"), QStringLiteral("Date")),
                           sec.text(QStringLiteral("Col_Meters"), QStringLiteral("Meters")),
                           sec.text(QStringLiteral("Col_Results"), QStringLiteral("Results")),
                           sec.text(QStringLiteral("Col_File"), QStringLiteral("File"))});
    BOk->setText(sec.text(QStringLiteral("Btn_Restore"), QStringLiteral("Restore")));
    BCancel->setText(sec.text(QStringLiteral("Btn_Cancel"), QStringLiteral("Cancel")));
}

std::optional<Backups::Copy> TFRestore::chosen() const
{
    // With no current item, `indexOfTopLevelItem` gives -1; the range check keeps any row outside
    // `copies_` from being read.
    const int row = List->indexOfTopLevelItem(List->currentItem());
    if (row < 0 || row >= copies_.size())
        return std::nullopt;
    return copies_[row];
}

void setCopyChooser(CopyChooser choose)
{
    // Passing a null chooser puts the dialog back.
    chooser() = choose ? std::move(choose) : CopyChooser(chooseInDialog);
}

bool restoreFromBackup(TDM &dm, QWidget *parent)
{
    const QString path = dm.filePath();
    const QList<Backups::Copy> copies = Backups::list(path, true);
    if (copies.isEmpty()) {
        showMessage(restoreText("NoCopies", QStringLiteral("В папке %1 нет резервных копий архива."),
                                QStringLiteral("The folder %1 holds no backup copies of the archive."))
                        .arg(QDir::toNativeSeparators(Backups::folderFor(path))),
                    informationCaption(), PromptIcon::Information);
        return false;
    }
    // No choice leaves the archive open and untouched.
    const std::optional<Backups::Copy> copy = chooser()(copies, parent);
    if (!copy)
        return false;

    // The archive is closed before its file is replaced.
    dm.closeWithoutUpkeep();
    QString kept;
    QString error;
    // If the replacement fails, the message says the archive is unchanged, and the same file is
    // opened again.
    if (!Backups::restore(path, copy->path, &kept, &error)) {
        showMessage(restoreText("Failed", QStringLiteral("Архив не восстановлен: %1\nАрхив оставлен без изменений."),
                                QStringLiteral("The archive was not restored: %1\nThe archive was left unchanged."))
                        .arg(error),
                    msg(Msg::ErrorCaption), PromptIcon::Error);
        dm.open();
        return false;
    }
    // If the restored copy will not open, the kept file is copied back and opened. The message
    // then says either that the old archive is back, or where it is kept if that also fails.
    if (!dm.open()) {
        // The opening said why; the archive the user had comes back.
        const bool back = Backups::copyFileSafely(kept, path, &error) && dm.open();
        const QString text =
            back ? restoreText("Reverted", QStringLiteral("Копия от %1 не открывается. Возвращен прежний архив."),
                               QStringLiteral("The copy of %1 does not open. The previous archive is back."))
                       .arg(dateOf(*copy))
                 : restoreText("NotReverted",
                               QStringLiteral("Копия от %1 не открывается. Прежний архив сохранен как %2."),
                               QStringLiteral("The copy of %1 does not open. The previous archive is kept as %2."))
                       .arg(dateOf(*copy), QDir::toNativeSeparators(kept));
        showMessage(text, msg(Msg::ErrorCaption), PromptIcon::Error);
        return false;
    }
    // The counts come from the reopened archive's `TIdent` and `TResult` tables; a failed count
    // shows as "?".
    showMessage(restoreText("Restored",
                            QStringLiteral("Архив восстановлен из резервной копии от %1: счетчиков %2, результатов "
                                           "%3.\nПрежний архив сохранен как %4."),
                            QStringLiteral("The archive was restored from the backup copy of %1: %2 meters, %3 "
                                           "results.\nThe previous archive is kept as %4."))
                    .arg(dateOf(*copy), countText(countRows(dm, "TIdent")), countText(countRows(dm, "TResult")),
                         QDir::toNativeSeparators(kept)),
                informationCaption(), PromptIcon::Information);
    return true;
}
