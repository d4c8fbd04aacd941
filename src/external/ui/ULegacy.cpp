/*
 * Runs the user side of bringing a previous-version archive into the program: converting one in
 * place of the store, or merging one into an open store. offerLegacyConversion sorts the file by
 * kind, asks before converting and reports the outcome. mergeLegacyArchiveFile lets the user pick
 * a .mdb file, refuses the open store's own file, merges it and reports what was added. In both, a
 * TFLegacyProgress window lives only in a block around the long call. Its update() is the progress
 * callback, and it returns false once Cancel was pressed or closing was asked.
 */
#include "external/ui/ULegacy.h"

#include "common/Prompts.h"
#include "external/LegacyMerge.h"
#include "external/LegacyTexts.h"
#include "lang/Messages.h"
#include "store/TDM.h"
#include "widgets/Icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// update() repaints and handles events at most once per 50 ms, so frequent progress calls stay
// cheap; calls in between only report whether to go on.
constexpr qint64 kRepaintEveryMs = 50;

QString convertCaption()
{
    return legacyText("Form_Caption", QStringLiteral("Преобразование архива"),
                      QStringLiteral("Converting the archive"));
}

QString mergeCaption()
{
    return legacyText("Merge_Caption", QStringLiteral("Добавление архива прежней версии"),
                      QStringLiteral("Adding an archive of the previous version"));
}

}  // namespace

TFLegacyProgress::TFLegacyProgress(const QString &caption, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FLegacy"));
    setWindowTitle(caption);
    setWindowIcon(programIcon());
    setWindowModality(Qt::ApplicationModal);
    LTable = new QLabel;
    // Wide enough for about forty digits, so longer table names need not widen the window as they
    // change.
    LTable->setMinimumWidth(LTable->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 40);
    Bar = new QProgressBar;
    // A 0..0 range shows a busy bar until a progress with a known total arrives.
    Bar->setRange(0, 0);
    BCancel = new QPushButton(legacyText("Btn_Cancel", QStringLiteral("Отмена"), QStringLiteral("Cancel")));
    connect(BCancel, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        // The flag is only read by the next update(); disabling the button makes further clicks do
        // nothing.
        BCancel->setEnabled(false);
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LTable);
    layout->addWidget(Bar);
    layout->addWidget(BCancel, 0, Qt::AlignHCenter);
    show();
    sinceShown_.start();
    // Lets the window paint before the caller's blocking work begins.
    QApplication::processEvents();
}

bool TFLegacyProgress::update(const LegacyProgress &progress)
{
    // Clicks on Cancel are handled only in this branch's processEvents(), yet the flag is returned
    // on every call.
    if (sinceShown_.elapsed() >= kRepaintEveryMs) {
        sinceShown_.restart();
        LTable->setText(
            legacyText("LTable", QStringLiteral("Таблица %1"), QStringLiteral("Table %1")).arg(progress.table));
        if (progress.total > 0) {
            // The bar counts in thousandths: a six-million-row archive overflows an int.
            Bar->setRange(0, 1000);
            // For example, 2,500 done of 10,000 gives 250; a done count above the total is held at
            // 1000.
            Bar->setValue(int(std::min<qint64>(1000, progress.done * 1000 / progress.total)));
        }
        QApplication::processEvents();
        emit shown(progress);
    }
    return !cancelled_;
}

void TFLegacyProgress::closeEvent(QCloseEvent *event)
{
    // Closing the window is asking to stop; it goes when the work has stopped.
    cancelled_ = true;
    event->ignore();
}

bool offerLegacyConversion(const QString &databasePath)
{
    // Missing and Store files go on to normal opening, Ace and unknown files are refused, and only
    // Jet3 and Jet4 reach the question.
    switch (archiveFileKind(databasePath)) {
        case ArchiveFileKind::Missing:
        case ArchiveFileKind::Store: return true;  // the store's own opening says what is wrong, if anything
        case ArchiveFileKind::Ace:
            showMessage(legacyAceRefusal(databasePath), msg(Msg::ErrorCaption), PromptIcon::Error);
            return false;
        case ArchiveFileKind::Other:
            showMessage(legacyUnknownFileText(databasePath), msg(Msg::ErrorCaption), PromptIcon::Error);
            return false;
        case ArchiveFileKind::Jet3:
        case ArchiveFileKind::Jet4: break;
    }
    if (!askYesNo(legacyConvertQuestion(databasePath, keptOriginalPath(databasePath)), legacyCaption()))
        return false;
    LegacyConversion run;
    {
        // The block destroys the window before any message box is shown.
        TFLegacyProgress window(convertCaption());
        run = convertLegacyArchive(databasePath, [&](const LegacyProgress &p) { return window.update(p); });
    }
    if (run.outcome != LegacyConversion::Done) {
        showMessage(legacyFailureText(run, databasePath), legacyCaption(),
                    run.outcome == LegacyConversion::Cancelled ? PromptIcon::Information : PromptIcon::Error);
        return false;
    }
    showMessage(legacyConversionSummary(run), legacyCaption(), PromptIcon::Information);
    return true;
}

bool mergeLegacyArchiveFile(TDM &dm, QWidget *parent)
{
    FileDialogRequest request;
    request.caption = mergeCaption();
    request.directory = QFileInfo(dm.filePath()).absolutePath();
    request.filters = {legacyText("Filter", QStringLiteral("Архив прежней версии (*.mdb)"),
                                  QStringLiteral("Archive of the previous version (*.mdb)"))};
    const std::optional<FileDialogAnswer> answer = prompts().openFile(request);
    if (!answer || answer->path.isEmpty())
        return false;
    const QString path = answer->path;
    // Canonical paths match the same file reached by another spelling or a link.
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(dm.filePath()).canonicalFilePath()) {
        showMessage(legacyUnknownFileText(path), msg(Msg::ErrorCaption), PromptIcon::Error);
        return false;
    }
    LegacyMerge run;
    {
        TFLegacyProgress window(mergeCaption(), parent ? parent->window() : nullptr);
        run = mergeLegacyArchive(dm, path, [&](const LegacyProgress &p) { return window.update(p); });
    }
    switch (run.outcome) {
        case LegacyMerge::NotLegacy: showMessage(run.error, msg(Msg::ErrorCaption), PromptIcon::Error); return false;
        case LegacyMerge::ReadFailed:
            showMessage(legacyFailureText(run.read, path), msg(Msg::ErrorCaption), PromptIcon::Error);
            return false;
        // Unlike the read errors, a failed merge still shows the counts, which may not be zero.
        case LegacyMerge::Failed:
            showMessage(legacyText("MergeFailed", QStringLiteral("Архив %1 добавлен не полностью: %2"),
                                   QStringLiteral("The archive %1 was not added in full: %2"))
                                .arg(QDir::toNativeSeparators(path), run.error)
                            + QLatin1Char('\n') + legacyMergeSummary(path, run.counts, true),
                        msg(Msg::ErrorCaption), PromptIcon::Error);
            break;
        case LegacyMerge::Cancelled:
        case LegacyMerge::Done:
            showMessage(legacyMergeSummary(path, run.counts, run.outcome == LegacyMerge::Cancelled), mergeCaption(),
                        PromptIcon::Information);
            break;
    }
    // True when anything new was added, even after a failure or a cancel; for example, 0 meters, 3
    // results, 0 days and 0 slices gives true.
    return run.counts.newMeters + run.counts.newResults + run.counts.newDays + run.counts.newSlices > 0;
}
