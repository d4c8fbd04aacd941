/*
 * Keeps the GUI alive during a long statement. The constructor reads the start time and installs a
 * progress hook whose callback is poll(). poll() stays silent for the first kShowAfterMs, then
 * builds the window once through showWindow(), and from then on lets events through at most every
 * kEventsEveryMs. Cancel, Esc or the close button only set cancelPressed_, which poll() hands back
 * to the hook at its next call. The destructor restores the cursor and deletes the window.
 */
#include "widgets/QueryProgress.h"

#include "lang/LangFile.h"
#include "widgets/PlainText.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

QueryProgress::Clock steadyClock()
{
    // Shared, so every copy of the returned Clock reads the same started timer.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

// Esc and the close button ask for the stop as Cancel does; the window goes only with
// the work.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget *parent, std::function<void()> cancel)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          cancel_(std::move(cancel))
    {}
    void reject() override { cancel_(); }

private:
    std::function<void()> cancel_;
};

}  // namespace

// clock_ must be set before start_ reads it, which the member order ensures; hook_ is built last,
// so poll() cannot be called before the other members exist.
QueryProgress::QueryProgress(Connection &connection, QWidget *parent, Clock clock)
    : clock_(clock ? std::move(clock) : steadyClock()), start_(clock_()), parent_(parent),
      hook_(connection, [this] { return poll(); })
{}

QueryProgress::~QueryProgress()
{
    if (cursorSet_)
        QApplication::restoreOverrideCursor();
    // The QPointer gives null if the window was already destroyed with its parent, and deleting
    // null does nothing.
    delete window_.data();
}

bool QueryProgress::poll()
{
    const qint64 now = clock_() - start_;
    if (!window_) {
        if (now < kShowAfterMs)
            return false;
        showWindow();
        // Backdated one period so the check below passes at once: at now = 500, lastEvents_ = 475,
        // and 500 - 475 >= 25.
        lastEvents_ = now - kEventsEveryMs;  // paint it at once
    }
    if (now - lastEvents_ >= kEventsEveryMs) {
        lastEvents_ = now;
        QApplication::processEvents();
    }
    return cancelPressed_;
}

void QueryProgress::showWindow()
{
    auto *window = new ProgressWindow(parent_, [this] {
        cancelPressed_ = true;
        cancel_->setEnabled(false);  // the statement stops at its next poll
    });
    window->setObjectName(QStringLiteral("FQueryProgress"));
    window->setWindowTitle(QStringLiteral("Запрос"));
    window->setWindowModality(Qt::ApplicationModal);
    label_ = new QLabel(QStringLiteral("Выполняется запрос…"));
    label_->setAlignment(Qt::AlignCenter);
    cancel_ = new QPushButton(QStringLiteral("Отмена"));
    cancel_->setObjectName(QStringLiteral("BtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(14);
    layout->addWidget(label_);
    layout->addLayout(buttons);
    QObject::connect(cancel_, &QPushButton::clicked, window, &QDialog::reject);
    window_ = window;
    if (englishChosen())
        applyLanguage();
    window->setFixedSize(window->sizeHint().expandedTo(QSize(260, 0)));
    window->show();
    window->raise();
    // The work's wait cursor would hide that Cancel can be clicked.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    cursorSet_ = true;
}

void QueryProgress::applyLanguage()
{
    LangSection sec(QStringLiteral("FQueryProgress"));
    window_->setWindowTitle(sec.text(QStringLiteral("Form_Caption")));
    setPlainText(label_, sec.text(QStringLiteral("Label")));
    cancel_->setText(sec.text(QStringLiteral("Cancel")));
}
