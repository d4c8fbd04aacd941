#pragma once
// The help window: the program's HTML help, opened at a page, beside the main window
// (not modal). Links between help pages stay in the window; web links go to the browser.
#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);

    // Shows `file`; false, after a message naming the path, when it is missing.
    bool open(const QString &file);
    QTextBrowser *browser() const { return browser_; }

private:
    void applyTexts();
    QTextBrowser *browser_;
    QString home_;
};
