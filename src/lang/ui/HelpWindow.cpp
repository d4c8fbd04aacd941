/*
 * A separate help window: a QTextBrowser under a toolbar with Back, Forward and Contents actions.
 * applyTexts finds the actions again by object name, and open calls it each time, so their texts
 * follow the current language. open checks that the file exists and remembers index.html of the
 * file's folder as the Contents page. It then points the search path at that folder, loads the
 * page and brings the window to the front.
 */
#include "lang/ui/HelpWindow.h"

#include "common/Prompts.h"
#include "lang/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window makes it a top-level window of its own even when it has a parent.
THelpWindow::THelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    auto *bar = new QToolBar(this);
    QAction *back = bar->addAction(QString(), browser_, &QTextBrowser::backward);
    QAction *forward = bar->addAction(QString(), browser_, &QTextBrowser::forward);
    // Loads home_, which stays empty until the first successful open.
    QAction *contents = bar->addAction(QString(), this, [this] { browser_->setSource(QUrl::fromLocalFile(home_)); });
    back->setObjectName(QStringLiteral("HelpBack"));
    forward->setObjectName(QStringLiteral("HelpForward"));
    contents->setObjectName(QStringLiteral("HelpContents"));
    // The buttons stay disabled until the browser reports history through backwardAvailable and
    // forwardAvailable.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // The title follows each loaded page's document title.
    connect(browser_, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(QStringLiteral("Kelvatron RT519 - ") + browser_->documentTitle()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(browser_, 1);
    resize(820, 640);
}

void THelpWindow::applyTexts()
{
    // Relies on the object names set in the constructor; renaming an action there makes findChild
    // return null here.
    findChild<QAction *>(QStringLiteral("HelpBack"))->setText(ruEn(QStringLiteral("Назад"), QStringLiteral("Back")));
    findChild<QAction *>(QStringLiteral("HelpForward"))
        ->setText(ruEn(QStringLiteral("Вперед"), QStringLiteral("Forward")));
    findChild<QAction *>(QStringLiteral("HelpContents"))
        ->setText(ruEn(QStringLiteral("Содержание"), QStringLiteral("Contents")));
}

bool THelpWindow::open(const QString &file)
{
    if (!QFileInfo(file).isFile()) {
        showMessage(ruEn(QStringLiteral("Файл справки не найден:\n%1"), QStringLiteral("Help file not found:\n%1"))
                        .arg(QDir::toNativeSeparators(file)),
                    msg(Msg::ErrorCaption), PromptIcon::Error);
        return false;
    }
    applyTexts();
    // The home page lies beside the opened file, whatever that file's name: help/meter.html gives
    // help/index.html.
    home_ = QFileInfo(file).dir().filePath(QStringLiteral("index.html"));
    // Relative links and images are resolved against the opened file's own folder.
    browser_->setSearchPaths({QFileInfo(file).absolutePath()});
    browser_->setSource(QUrl::fromLocalFile(file));
    show();
    raise();
    activateWindow();
    return true;
}
