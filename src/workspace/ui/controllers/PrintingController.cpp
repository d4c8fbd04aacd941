/*
 * Previews, prints or saves whichever grid is current in the workspace. Each command reads the
 * grid's rows through a GridRowSource and puts over them the title printTitle finds by matching
 * the grid's data view against a fixed table. Preview and print share one QPrinter object, made on
 * first use and kept for the controller's life. Saving takes the marked rows, asks for a file and
 * type, and writes them under a cancellable progress window, showing a message only when the write
 * failed.
 */
#include "workspace/ui/controllers/PrintingController.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "store/TDM.h"
#include "widgets/PrintPreview.h"
#include "workspace/SavePath.h"
#include "workspace/TableFiles.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridPrinter.h"
#include "workspace/ui/GridRowSource.h"
#include "workspace/ui/controllers/Workspace.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProgressDialog>

namespace {

// The date after a printed grid: the day of printing.
QString today()
{
    // The date text is whatever GridPrinter::printDate makes of the current date.
    return GridPrinter::printDate(QDate::currentDate());
}

QString saveCaption()
{
    return ruEn(QStringLiteral("Сохранить как"), QStringLiteral("Save as"));
}

}  // namespace

PrintingController::PrintingController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent)
    : QObject(parent), dm_(dm), workspace_(workspace)
{
    actions.setHandler(ActionId::PrintView, [this] { previewCurrentGrid(); });
    actions.setHandler(ActionId::Print, [this] { printCurrentGrid(); });
    actions.setHandler(ActionId::SaveTableAs, [this] { saveCurrentGrid(); });
}

QPrinter &PrintingController::gridPrinter()
{
    // High resolution; made once, then handed to both preview and print.
    if (!printer_)
        printer_ = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

QString PrintingController::printTitle(const TDBGrid *grid) const
{
    const DataView *view = grid ? grid->dataView() : nullptr;
    // The first pair whose view matches gives the title; a grid with no view, or with null,
    // matches none.
    const std::pair<const DataView *, Msg> titled[] = {
        {&dm_.ADOTip, Msg::PrintArchiveTypes},           {&dm_.ADOIdent, Msg::PrintArchiveMeters},
        {&dm_.ADOResult, Msg::PrintArchiveResults},      {&dm_.ADOProfile, Msg::PrintArchiveProfiles},
        {&dm_.ADOTableTip, Msg::PrintMeterTypes},        {&dm_.ADOSinhro, Msg::PrintBufferMeters},
        {&dm_.ADOSinhroResult, Msg::PrintBufferResults},
    };
    for (const auto &[titledView, message] : titled)
        if (view == titledView)
            return msg(message);
    // The buffer's slices have a title of their own, not the archive's.
    if (view == &dm_.ADOSinhroProfile)
        return ruEn(QStringLiteral("Буфер обмена - Результаты среза профиля"),
                    QStringLiteral("Clipboard - Profile cutoff results"));
    // An empty title makes saveCurrentGrid use the file's base name instead.
    return {};
}

void PrintingController::previewCurrentGrid()
{
    TDBGrid *grid = workspace_.currentGrid();
    if (!grid)
        return;
    grid->clearRowSelection();
    GridRowSource rows(*grid);
    GridPrinter document(rows, printTitle(grid), today());
    // Modal and parented to the main window; it is maximized before it opens.
    PrintPreview preview(gridPrinter(), document.pageSource(), workspace_.shellWindow());
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

void PrintingController::printCurrentGrid()
{
    TDBGrid *grid = workspace_.currentGrid();
    if (!grid)
        return;
    grid->clearRowSelection();
    // A refused printer dialog ends the command before any page is laid out.
    if (!choosePrinter(gridPrinter(), workspace_.shellWindow()))
        return;
    GridRowSource rows(*grid);
    GridPrinter document(rows, printTitle(grid), today());
    printDocument(gridPrinter(), document.pageSource(), workspace_.shellWindow());
}

void PrintingController::saveCurrentGrid()
{
    TDBGrid *grid = workspace_.currentGrid();
    if (!grid)
        return;
    // The marked rows are saved; with nothing marked, the whole grid.
    const RowMarks marks = grid->rowMarks();
    const std::optional<FileDialogAnswer> answer =
        prompts().saveFile({.caption = saveCaption(), .filters = TableFiles::filters()});
    if (!answer)
        return;
    // The filter index chosen in the dialog decides the file type; an index with no type ends the
    // save without a message.
    const std::optional<TableFiles::FileType> type = TableFiles::typeOfFilter(answer->filterIndex);
    if (!type)
        return;
    // The type's extension goes to confirmSavePath; nullopt means no path was agreed and nothing
    // is written.
    const std::optional<QString> path = confirmSavePath(answer->path, type->extension);
    if (!path)
        return;

    GridRowSource rows(*grid, marks);
    const QString title = printTitle(grid);
    QProgressDialog progress(ruEn(QStringLiteral("Сохранение таблицы..."), QStringLiteral("Saving the table...")),
                             ruEn(QStringLiteral("Отмена"), QStringLiteral("Cancel")), 0, 100,
                             workspace_.shellWindow());
    progress.setWindowTitle(saveCaption());
    progress.setWindowModality(Qt::WindowModal);  // nothing may change the rows under the write
    progress.setMinimumDuration(500);
    // With no title, "a.b.csv" gives "a.b", since completeBaseName drops only the last suffix.
    const TableFiles::Result result =
        TableFiles::write(rows, *path, type->kind, title.isEmpty() ? QFileInfo(*path).completeBaseName() : title,
                          [&](qint64 done, qint64 total) {
                              // For 250 of 1000 rows the bar shows 25; a total of 0 shows 100.
                              // Returning false after Cancel tells the write to stop.
                              progress.setValue(total > 0 ? int(done * 100 / total) : 100);
                              return !progress.wasCanceled();
                          });
    // The progress window is closed before any error message appears.
    progress.reset();
    // Only a Failed status gets a message; any other status ends silently.
    if (result.status == TableFiles::Result::Failed)
        showMessage(ruEn(QStringLiteral("Не удалось сохранить таблицу в файл \"%1\".\n%2"),
                         QStringLiteral("The table could not be saved to \"%1\".\n%2"))
                        .arg(QDir::toNativeSeparators(*path), result.error),
                    msg(Msg::ErrorCaption), PromptIcon::Error);
}
