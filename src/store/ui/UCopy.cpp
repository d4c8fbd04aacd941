/*
 * A progress window for a copy into the archive, with counters and a stop button. `start` resets
 * the counts, sets the texts, centres the window and shows it. The copying code then calls
 * `setCounts` again and again; that call repaints at most once per 50 ms by running the event loop
 * itself. `finish` clears `running_` and closes the window. `closeEvent` refuses to close while
 * `running_` is set, and the copying code polls `stopRequested()`, which the stop button sets.
 * `endText` and `summaryText` build the closing messages in the chosen language.
 */
#include "store/ui/UCopy.h"

#include "lang/LangFile.h"
#include "widgets/Icons.h"
#include "widgets/PlainText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// Least time in ms between repaints in `setCounts`; with counts arriving every 10 ms, about every
// fifth call reaches the screen.
constexpr qint64 kRepaintEveryMs = 50;

}  // namespace

// The window has no Qt parent. `CustomizeWindowHint` with only `WindowTitleHint` leaves a title
// bar without the default system menu and close-button hints.
TFCopy::TFCopy(QWidget *anchor)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), anchor_(anchor)
{
    setObjectName(QStringLiteral("FCopy"));
    // With no parent, nothing else deletes the window, so it deletes itself when the anchor is
    // destroyed; with `this` as context, the connection drops if the window goes first.
    if (anchor)
        connect(anchor, &QObject::destroyed, this, [this] { delete this; });
    setWindowTitle(QStringLiteral("Копированние записей"));
    setWindowIcon(programIcon());  // no parent to take it from
    LabelCaption = new QLabel(QStringLiteral("Скопированно"));
    LabelMeters = new QLabel(QStringLiteral("Счетчиков"));
    LabelResults = new QLabel(QStringLiteral("Результатов"));
    LMeters = new QLabel(QStringLiteral("0"));
    LResults = new QLabel(QStringLiteral("0"));
    QFont bold = LabelCaption->font();
    bold.setBold(true);
    LabelCaption->setFont(bold);
    LabelNew = new QLabel(QStringLiteral("Новые"));
    LabelKnown = new QLabel(QStringLiteral("Уже в архиве"));
    LabelResultRows = new QLabel(QStringLiteral("Результатов проверки"));
    LabelDayRows = new QLabel(QStringLiteral("Дней профиля"));
    LabelSliceRows = new QLabel(QStringLiteral("Срезов профиля"));
    LNewResults = new QLabel(QStringLiteral("0"));
    LNewDays = new QLabel(QStringLiteral("0"));
    LNewSlices = new QLabel(QStringLiteral("0"));
    LKnownResults = new QLabel(QStringLiteral("0"));
    LKnownDays = new QLabel(QStringLiteral("0"));
    LKnownSlices = new QLabel(QStringLiteral("0"));
    // Each counter is at least as wide as ten zeros, so the fixed size taken at the end of the
    // constructor still fits counts of up to ten digits.
    for (QLabel *counter :
         {LMeters, LResults, LNewResults, LNewDays, LNewSlices, LKnownResults, LKnownDays, LKnownSlices}) {
        counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counter->setMinimumWidth(counter->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    }
    for (QLabel *heading : {LabelNew, LabelKnown})
        heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BStop = new QPushButton;
    // Stopping only raises the flag that the copying code reads through `stopRequested()`.
    // Disabling the button keeps a second press from doing anything until `start` enables it
    // again.
    connect(BStop, &QPushButton::clicked, this, [this] {
        stopRequested_ = true;
        BStop->setEnabled(false);
    });
    // Layout: caption on row 0 across three columns, meters and results on rows 1–2, an 8-pixel
    // gap on row 3, the "new"/"known" headings on row 4 in columns 1 and 2, the three count rows
    // on 5–7, and the button on row 8.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 10, 16, 12);
    grid->setHorizontalSpacing(12);
    grid->addWidget(LabelCaption, 0, 0, 1, 3, Qt::AlignHCenter);
    grid->addWidget(LabelMeters, 1, 0);
    grid->addWidget(LMeters, 1, 1);
    grid->addWidget(LabelResults, 2, 0);
    grid->addWidget(LResults, 2, 1);
    grid->setRowMinimumHeight(3, 8);
    grid->addWidget(LabelNew, 4, 1);
    grid->addWidget(LabelKnown, 4, 2);
    // Each row holds a label, its new counter and its known counter, placed at grid row 5+r and
    // column c; for example, `LKnownDays` (r=1, c=2) lands on row 6, column 2.
    QLabel *const rows[][3] = {{LabelResultRows, LNewResults, LKnownResults},
                               {LabelDayRows, LNewDays, LKnownDays},
                               {LabelSliceRows, LNewSlices, LKnownSlices}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid->addWidget(rows[r][c], 5 + r, c);
    grid->addWidget(BStop, 8, 0, 1, 3, Qt::AlignHCenter);
    BStop->setText(QStringLiteral("Прервать"));
    // The size is fixed from the layout's hint but is at least 260 wide. `applyTexts` repeats
    // this, because the English texts can change the hint.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

void TFCopy::applyTexts()
{
    if (!englishChosen())
        return;  // the Russian texts come with the window
    LangSection sec(QStringLiteral("FCopy"));
    setWindowTitle(sec.text(QStringLiteral("Form_Caption")));
    setPlainText(LabelCaption, sec.text(QStringLiteral("Copy")));
    setPlainText(LabelMeters, sec.text(QStringLiteral("Schet")));
    setPlainText(LabelResults, sec.text(QStringLiteral("Result")));
    // Here a text missing from the language file falls back to the English given as the second
    // argument; the three label calls above pass no fallback.
    BStop->setText(sec.text(QStringLiteral("Stop"), QStringLiteral("Stop")));
    setPlainText(LabelNew, sec.text(QStringLiteral("New"), QStringLiteral("New")));
    setPlainText(LabelKnown, sec.text(QStringLiteral("Known"), QStringLiteral("Already in the archive")));
    setPlainText(LabelResultRows, sec.text(QStringLiteral("ResultRows"), QStringLiteral("Verification results")));
    setPlainText(LabelDayRows, sec.text(QStringLiteral("DayRows"), QStringLiteral("Profile days")));
    setPlainText(LabelSliceRows, sec.text(QStringLiteral("SliceRows"), QStringLiteral("Profile slices")));
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

// Picks the Russian template, swaps in the English one when English is chosen, then fills %1 with
// `filed` and %2 with `notFiled`; filed 3 and notFiled 2 give "...: 3, not filed: 2.".
QString TFCopy::endText(bool failed, int filed, int notFiled) const
{
    QString text =
        failed ? QStringLiteral("Копирование прервано ошибкой. Занесено в архив счетчиков: %1, не занесено: %2.")
               : QStringLiteral("Копирование остановлено. Занесено в архив счетчиков: %1, не занесено: %2.");
    if (englishChosen()) {
        LangSection sec(QStringLiteral("FCopy"));
        text =
            failed
                ? sec.text(QStringLiteral("Failed"),
                           QStringLiteral("Copying ended by an error. Meters filed in the archive: %1, not filed: %2."))
                : sec.text(QStringLiteral("Stopped"),
                           QStringLiteral("Copying stopped. Meters filed in the archive: %1, not filed: %2."));
    }
    return text.arg(filed).arg(notFiled);
}

QString TFCopy::summaryText(const CopyCounts &counts) const
{
    QString filed =
        QStringLiteral("Скопировано в архив: результатов проверки - %1, дней профиля - %2, срезов профиля - %3.");
    QString known = QStringLiteral("Уже были в архиве и повторно не скопированы: результатов проверки - %1, "
                                   "дней профиля - %2, срезов профиля - %3.");
    if (englishChosen()) {
        LangSection sec(QStringLiteral("FCopy"));
        filed = sec.text(QStringLiteral("SummaryNew"), QStringLiteral("Copied into the archive: verification "
                                                                      "results - %1, profile days - %2, profile "
                                                                      "slices - %3."));
        known = sec.text(QStringLiteral("SummaryKnown"),
                         QStringLiteral("Already in the archive and not copied again: verification results - %1, "
                                        "profile days - %2, profile slices - %3."));
    }
    // Each chained `arg` fills the lowest remaining placeholder, so the three counts go to %1, %2
    // and %3 in order. The two sentences are joined by a line break.
    return filed.arg(counts.newResults).arg(counts.newDays).arg(counts.newSlices) + QLatin1Char('\n')
           + known.arg(counts.knownResults).arg(counts.knownDays).arg(counts.knownSlices);
}

void TFCopy::start()
{
    // State is reset before `showCounts`, so a window reused for a second copy starts from zeros
    // with its stop button enabled.
    counts_ = {};
    running_ = true;
    stopRequested_ = false;
    BStop->setEnabled(true);
    applyTexts();
    showCounts();
    // Centring comes after `applyTexts`, because the centre is computed from the window's size,
    // which `applyTexts` may change.
    centreOnScreen();
    show();
    raise();
    // Starting the timer here means a `setCounts` within the first 50 ms only stores the counts.
    sinceShown_.start();
    // Lets the window paint before the copy takes over the thread.
    QCoreApplication::processEvents();
}

void TFCopy::setCounts(const CopyCounts &counts)
{
    // The counts are stored even when the repaint is skipped, so `finish` still shows the final
    // numbers.
    counts_ = counts;
    // A timer never started (`setCounts` without `start`) repaints at once; otherwise an elapsed
    // time of 30 ms returns here and 60 ms repaints.
    if (sinceShown_.isValid() && sinceShown_.elapsed() < kRepaintEveryMs)
        return;
    showCounts();
    // Let the counters repaint; the main window is disabled, so no input reaches it.
    QCoreApplication::processEvents();
    sinceShown_.start();  // the pause counts from the end of this repaint
}

void TFCopy::finish()
{
    // `running_` must be cleared before `close`, or `closeEvent` would ignore the close.
    running_ = false;
    showCounts();
    close();
}

void TFCopy::showCounts()
{
    LMeters->setText(QString::number(counts_.meters));
    LResults->setText(QString::number(counts_.results));
    LNewResults->setText(QString::number(counts_.newResults));
    LNewDays->setText(QString::number(counts_.newDays));
    LNewSlices->setText(QString::number(counts_.newSlices));
    LKnownResults->setText(QString::number(counts_.knownResults));
    LKnownDays->setText(QString::number(counts_.knownDays));
    LKnownSlices->setText(QString::number(counts_.knownSlices));
    // Emitted on every `showCounts`, including those from `start` and `finish`, not only the
    // throttled ones.
    emit countersShown();
}

// Any close attempt while a copy is running is ignored; once `running_` is false the usual
// handling applies.
void TFCopy::closeEvent(QCloseEvent *event)
{
    if (running_)
        event->ignore();  // goes when the copy ends
    else
        QWidget::closeEvent(event);
}

void TFCopy::centreOnScreen()
{
    // `anchor_` is a `QPointer`, so it reads as null once the anchor is gone, and the primary
    // screen is used instead; with no screen at all, the window stays where it is.
    QScreen *screen = anchor_ ? anchor_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}
