/*
 * Moves rows between the buffer, the archive and the external data, and inserts or deletes records
 * in the current grid. Copies go through runCopy: it settles open edits, quiets the busy views,
 * disables the main window, and runs a Transfers operation whose callback feeds the copy window
 * and polls its stop button; then it restores everything and reports the outcome. The copying_
 * flag is shared with a close filter on the main window, so a close asked for during a copy is
 * held and replayed once the copy has ended. Putting marked rows in the buffer and inserting also
 * settle edits first. Deleting first counts what goes with the rows, asks, then deletes by key and
 * requeries.
 */
#include "workspace/ui/controllers/TransfersController.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "store/DataView.h"
#include "store/RowDeletion.h"
#include "store/TDM.h"
#include "store/Transfers.h"
#include "store/ui/UCopy.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/UNewIdent.h"
#include "workspace/ui/UNewTip.h"
#include "workspace/ui/controllers/Workspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

namespace {

// Holds a close request of the main window back until the copy under way has ended.
class CloseAfterCopy : public QObject {
public:
    CloseAfterCopy(QObject *window, const bool *copying, bool *wanted)
        : QObject(window), copying_(copying), wanted_(wanted)
    {}
    // Other events, or any event while no copy runs, pass through; a close during a copy is
    // recorded and swallowed, so the window stays open.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close || !*copying_)
            return false;
        *wanted_ = true;
        event->ignore();
        return true;
    }

private:
    const bool *copying_;
    bool *wanted_;
};

// The keys of the rows the user marked; nothing when nothing is marked.
QList<qint64> markedKeys(const TDBGrid *grid)
{
    const DataView *view = grid ? grid->dataView() : nullptr;
    if (!view)
        return {};
    const RowMarks marks = grid->rowMarks();
    // All stands for every row, so the keys of the whole view are taken rather than those of a
    // list of row indexes.
    if (marks.kind == RowMarks::All)
        return keysOfAllRows(*view);
    return keysOfRows(*view, marks.rows);
}

QList<int> markedRows(const TDBGrid *grid)
{
    // Unlike markedKeys, this expects a grid that has a data view.
    const RowMarks marks = grid->rowMarks();
    if (marks.kind != RowMarks::All)
        return marks.rows;
    QList<int> rows;
    // All becomes every index from 0 to recordCount - 1; 3 rows give {0, 1, 2}.
    for (int r = 0; r < grid->dataView()->recordCount(); ++r)
        rows.append(r);
    return rows;
}

// The deletion question, naming what the store removes with the rows.
QString deleteQuestion(const CascadeCounts &with, bool types)
{
    QString text = msg(Msg::DeleteSelectedQuestion);
    // For types, the note appears only when meters go with them; for meters, only when results or
    // slices do. Otherwise the bare question is asked.
    if (types && with.meters > 0)
        text += QStringLiteral("\n\n")
                + ruEn(QStringLiteral("Вместе с типами будут удалены их счетчики (%1), результаты проверки (%2) "
                                      "и срезы профиля (%3)."),
                       QStringLiteral("Their meters (%1), verification results (%2) and profile slices (%3) "
                                      "will be deleted with the types."))
                      .arg(with.meters)
                      .arg(with.results)
                      .arg(with.slices);
    else if (!types && with.results + with.slices > 0)
        text += QStringLiteral("\n\n")
                + ruEn(QStringLiteral(
                           "Вместе со счетчиками будут удалены их результаты проверки (%1) и срезы профиля (%2)."),
                       QStringLiteral(
                           "Their verification results (%1) and profile slices (%2) will be deleted with the meters."))
                      .arg(with.results)
                      .arg(with.slices);
    return text;
}

}  // namespace

TransfersController::TransfersController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent)
    : QObject(parent), dm_(dm), workspace_(workspace)
{
    QWidget *window = workspace_.shellWindow();
    // The copy, new-type and new-meter dialogs are parented to the main window and made once for
    // reuse.
    fCopy_ = new TFCopy(window);
    fNewTip_ = new TFNewTip(dm_.ADOQueryIdent, window);
    // The type key is read when the dialog asks for it, not at construction.
    fNewIdent_ = new TFNewIdent(
        dm_.ADOQueryIdent, [this] { return dm_.ADOTip.currentKey(); }, window);
    // The filter is parented to the window and reaches the controller's two flags through
    // pointers.
    window->installEventFilter(new CloseAfterCopy(window, &copying_, &closeAfterCopy_));

    actions.setHandler(ActionId::CopyToArchive, [this] { copyAllToArchive(); });
    actions.setHandler(ActionId::TransTypes, [this] { putMarkedTypesInBuffer(); });
    actions.setHandler(ActionId::TransMeters, [this] { putMarkedMetersInBuffer(); });
    // NavInsert and NavDelete run here; NavigatorController only decides whether they are wanted.
    actions.setHandler(ActionId::NavInsert, [this] { insertRecord(); });
    actions.setHandler(ActionId::NavDelete, [this] { deleteMarkedRecords(); });
}

void TransfersController::updateBufferCount()
{
    workspace_.updateBufferCount();
}

void TransfersController::updateNavigator()
{
    workspace_.updateNavigator();
}

// ---------------------------------------------------------------- copies

bool TransfersController::settlePendingEdits()
{
    // Open cell editors in every grid are committed first, so settleEdits includes them; a false
    // result stops the caller.
    for (TDBGrid *g : workspace_.grids())
        g->commitOpenEditor();
    Transfers transfers(dm_);
    return transfers.settleEdits();
}

void TransfersController::runCopy(const std::function<TransferOutcome(Transfers &)> &copy)
{
    // A copy under way blocks a second one, and a failed settle ends before anything is disabled.
    if (copying_ || !settlePendingEdits())
        return;
    copying_ = true;
    // The result and slice grids would repaint at every row; the type, meter and day
    // grids follow the copy.
    const QList<DataView *> quiet = {&dm_.ADOSinhroProfile, &dm_.ADOProfile, &dm_.ADOSinhroResult, &dm_.ADOResult};
    for (DataView *view : quiet)
        view->disableControls();
    for (TDBGrid *g : workspace_.grids())
        g->holdColumnWidths(true);
    workspace_.shellWindow()->setEnabled(false);  // no read, clear, delete or second copy meanwhile
    fCopy_->start();
    // The callback shows the counts as the copy goes and returns false once stop is asked for.
    Transfers transfers(dm_, [this](const CopyCounts &counts) {
        fCopy_->setCounts(counts);
        return !fCopy_->stopRequested();
    });
    const TransferOutcome outcome = copy(transfers);
    // The final counts are set after the copy, so the window shows the end state.
    fCopy_->setCounts(transfers.counts());
    fCopy_->finish();
    for (DataView *view : quiet)
        view->enableControls();
    for (TDBGrid *g : workspace_.grids())
        g->holdColumnWidths(false);
    workspace_.shellWindow()->setEnabled(true);
    // copying_ is cleared only once the window is enabled again, and before the close is replayed
    // below.
    copying_ = false;
    // Only these five views are refit; the buffer's views are not.
    fitGridColumns({&dm_.ADOTip, &dm_.ADOIdent, &dm_.ADOResult, &dm_.ADODataProfile, &dm_.ADOProfile});
    updateBufferCount();
    updateNavigator();
    // A copy cut short says what it filed and what it left out; one that its checks
    // refused has said why, and nothing was filed.
    if (outcome != TransferOutcome::Done && transfers.planned() > 0 && transfers.notFiled() > 0) {
        // Stopped shows a warning, any other unfinished outcome an information message; either
        // appears only when rows were planned and some were not filed.
        const bool failed = outcome == TransferOutcome::Stopped;
        showMessage(fCopy_->endText(failed, transfers.counts().meters, transfers.notFiled()), fCopy_->windowTitle(),
                    failed ? PromptIcon::Warning : PromptIcon::Information);
    } else if (outcome == TransferOutcome::Done && transfers.counts().anyKnown()) {
        // Fewer rows than the buffer holds reached the archive: say why.
        showMessage(fCopy_->summaryText(transfers.counts()), fCopy_->windowTitle(), PromptIcon::Information);
    }
    // The close is queued with a zero timer, so it runs after runCopy returns, and with copying_
    // already false, the filter lets it pass.
    if (closeAfterCopy_) {
        closeAfterCopy_ = false;
        QTimer::singleShot(0, workspace_.shellWindow(), &QWidget::close);
    }
}

void TransfersController::copyAllToArchive()
{
    // Every row key of the buffer's meter view is copied.
    runCopy([this](Transfers &transfers) { return transfers.copyBufferMeters(keysOfAllRows(dm_.ADOSinhro)); });
}

void TransfersController::copyDroppedRows(TDBGrid *target, TDBGrid *source)
{
    // Only drops onto the types or meters grid count, and only from the buffer's meter grid or the
    // external grid; other pairs do nothing.
    if (target != workspace_.grid(GridId::Types) && target != workspace_.grid(GridId::Meters))
        return;
    if (source == workspace_.grid(GridId::BufferMeters))
        runCopy([source](Transfers &transfers) { return transfers.copyBufferMeters(markedKeys(source)); });
    else if (source == workspace_.grid(GridId::External))
        runCopy([this, source](Transfers &transfers) {
            // External rows go by row index into ADODataSetSQL, not by key.
            return transfers.addExternalRows(dm_.ADODataSetSQL, markedRows(source));
        });
}

void TransfersController::putMarkedTypesInBuffer()
{
    // The same guard as runCopy, but with no copy window: only a wait cursor, restored by hand.
    if (copying_ || !settlePendingEdits())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Transfers(dm_).putTypesInBuffer(markedKeys(workspace_.grid(GridId::Types)));
    QApplication::restoreOverrideCursor();
    updateBufferCount();
    // Only grids showing the buffer's meter view are refit.
    fitGridColumns({&dm_.ADOSinhro});
}

void TransfersController::putMarkedMetersInBuffer()
{
    if (copying_ || !settlePendingEdits())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Transfers(dm_).putMetersInBuffer(markedKeys(workspace_.grid(GridId::Meters)));
    QApplication::restoreOverrideCursor();
    updateBufferCount();
    fitGridColumns({&dm_.ADOSinhro});
}

void TransfersController::fitGridColumns(const QList<DataView *> &views)
{
    for (TDBGrid *g : workspace_.grids())
        if (g->dataView() && views.contains(g->dataView()))
            g->applyColumns();
}

// ---------------------------------------------------------------- insert

void TransfersController::insertRecord()
{
    // Insert acts only on the types or meters grid; elsewhere it does nothing.
    if (workspace_.currentGrid() == workspace_.grid(GridId::Types))
        insertType();
    else if (workspace_.currentGrid() == workspace_.grid(GridId::Meters))
        insertMeter();
}

void TransfersController::insertType()
{
    if (!settlePendingEdits() || fNewTip_->exec() != QDialog::Accepted)
        return;
    DataView &tip = dm_.ADOTip;
    // The && chain stops at the first refused step; cancel then drops the half-filled appended
    // row.
    const bool filled =
        tip.append() && tip.setField(u"PTipCH", fNewTip_->typeName()) && tip.setField(u"PUnom", fNewTip_->unom())
        && tip.setField(u"PInom", fNewTip_->inom()) && tip.setField(u"PReductRate", fNewTip_->reductRate())
        && tip.setField(u"PClassT", fNewTip_->classT()) && tip.setField(u"PPhaseMode", fNewTip_->phaseMode())
        && tip.setField(u"PTipEnergy", fNewTip_->tipEnergy());
    if (!filled) {
        tip.cancel();
        showMessage(tip.lastError(), msg(Msg::ErrorCaption), PromptIcon::Error);
        return;
    }
    // A refused post leaves the new row for the user to correct or cancel.
    if (!tip.post())
        return;
    // The marks are cleared only after a successful post.
    workspace_.grid(GridId::Types)->clearRowSelection();
    updateBufferCount();
}

void TransfersController::insertMeter()
{
    if (!settlePendingEdits())
        return;
    // A meter needs a current type: with no type key, the error comes before the dialog opens.
    if (!dm_.ADOTip.currentKey()) {
        showMessage(noArchiveTypeText(), msg(Msg::ErrorCaption), PromptIcon::Error);
        return;
    }
    if (fNewIdent_->exec() != QDialog::Accepted)
        return;
    DataView &ident = dm_.ADOIdent;
    const bool filled = ident.append() && ident.setField(u"PNumber", fNewIdent_->number())
                        && ident.setField(u"PAddress", fNewIdent_->address())
                        && ident.setField(u"PYearOutput", fNewIdent_->year())
                        && ident.setField(u"PMaker", fNewIdent_->maker());
    if (!filled) {
        ident.cancel();
        showMessage(ident.lastError(), msg(Msg::ErrorCaption), PromptIcon::Error);
        return;
    }
    if (!ident.post())
        return;
    workspace_.grid(GridId::Meters)->clearRowSelection();
    updateBufferCount();
}

// ---------------------------------------------------------------- delete

void TransfersController::deleteMarkedRecords()
{
    TDBGrid *g = workspace_.currentGrid();
    // No deletion while a copy runs.
    if (!g || copying_)
        return;
    // On the external grid, delete means clearing the page: a signal asks for it, with no question
    // here.
    if (g == workspace_.grid(GridId::External)) {
        emit clearPageRequested();
        return;
    }
    // An edit in any of these three views blocks the deletion, even when it is not the current
    // grid's view.
    for (DataView *view : {&dm_.ADOTip, &dm_.ADOIdent, &dm_.ADOSinhro}) {
        if (view->state() == ViewState::Edit) {
            showMessage(msg(Msg::EditUnderWay), workspace_.shellWindow()->windowTitle(), PromptIcon::None);
            return;
        }
    }
    DataView *view = g->dataView();
    // Inactive or read-only views are ignored without a message.
    if (!view || !view->isActive() || view->isReadOnly())
        return;
    const bool pendingInsert = view->state() == ViewState::Insert;
    QList<qint64> keys = markedKeys(g);
    // The current row is taken only when there are no marks at all, no insert is pending, and the
    // view has a current key.
    if (keys.isEmpty() && g->rowMarks().kind == RowMarks::None && !pendingInsert && view->currentKey())
        keys = {*view->currentKey()};  // nothing marked: the current row

    bool counted = true;
    QString error;
    // When the counting fails, its error is shown and nothing is deleted.
    const CascadeCounts with = countCascade(dm_, *view, keys, &counted, &error);
    if (!counted) {
        showMessage(error, msg(Msg::ErrorCaption), PromptIcon::Error);
        return;
    }
    // The table name TTip picks the wording about types; any other table gets the wording about
    // meters.
    if (!askYesNo(deleteQuestion(with, view->tableName() == QLatin1String("TTip")), msg(Msg::DeleteCaption),
                  PromptIcon::Question))
        return;

    view->cancel();  // a pending insert of this view is the current row: it just goes
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Controls are off during the deletion; requery then reloads the view before the cursor is
    // restored.
    view->disableControls();
    int deleted = 0;
    const bool ok = deleteRowsByKey(dm_, *view, keys, &deleted, &error);
    view->enableControls();
    view->requery();
    QApplication::restoreOverrideCursor();
    g->clearRowSelection();
    updateBufferCount();
    // A partial failure reports the count: an error after 3 of 5 keys gives "Rows deleted: 3 of
    // 5."
    if (!ok)
        showMessage(error + QLatin1Char('\n')
                        + ruEn(QStringLiteral("Удалено записей: %1 из %2."), QStringLiteral("Rows deleted: %1 of %2."))
                              .arg(deleted)
                              .arg(keys.size()),
                    msg(Msg::ErrorCaption), PromptIcon::Error);
}
