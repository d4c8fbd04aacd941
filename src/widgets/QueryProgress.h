#pragma once
// What the user sees of a long archive statement run on the GUI thread: nothing while
// it is quick; once it has run half a second, a small window "Выполняется запрос…"
// with "Отмена", kept responsive by the connection's progress hook. Cancel (or closing
// the window) stops the running statement. One lives for one piece of work:
//
//   QueryProgress progress(dm.connection(), mainWindow);
//   const bool done = view.replaceStatement(sql, parameters);
//   if (!done && progress.cancelled())
//       return;  // the user's wish: nothing changed, nothing to tell
//
// The window is application-modal while shown, so the events it lets through meanwhile
// reach no other window's controls.
#include "store/Connection.h"

#include <QPointer>
#include <functional>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

class QueryProgress {
public:
    // A steady reading in milliseconds; the default reads a monotonic timer.
    using Clock = std::function<qint64()>;
    static constexpr qint64 kShowAfterMs = 500;
    // Events are let through at most this often: they cost more than the statement's steps.
    static constexpr qint64 kEventsEveryMs = 25;

    QueryProgress(Connection &connection, QWidget *parent, Clock clock = {});
    ~QueryProgress();
    QueryProgress(const QueryProgress &) = delete;
    QueryProgress &operator=(const QueryProgress &) = delete;

    // Whether Cancel stopped a statement.
    bool cancelled() const { return hook_.stopped(); }
    // Null until the work has run long enough to show it.
    QDialog *window() const { return window_; }

private:
    bool poll();
    void showWindow();
    void applyLanguage();

    Clock clock_;
    qint64 start_ = 0;
    qint64 lastEvents_ = 0;
    QPointer<QWidget> parent_;
    QPointer<QDialog> window_;
    QLabel *label_ = nullptr;
    QPushButton *cancel_ = nullptr;
    bool cancelPressed_ = false;
    bool cursorSet_ = false;
    ProgressHook hook_;  // last: installed once the rest is ready, removed first
};
