// rt519-langshot <folder>: pictures of the about window, the language dialog and the
// help window, under the language setting in force, for looking at them under Xvfb.
#include "HelpWindow.h"
#include "LangFile.h"
#include "Messages.h"
#include "UAbaut.h"
#include "USelLang.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rt519-langshot <folder>\n");
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool english = englishChosen();
    if (english)
        Messages::switchToEnglish();
    const QString suffix = english ? QStringLiteral("_en.png") : QStringLiteral("_ru.png");
    TFAbout about;
    about.show();
    QApplication::processEvents();
    about.grab().save(out.filePath(QStringLiteral("about") + suffix));
    TFSelLang language;
    language.show();
    QApplication::processEvents();
    language.grab().save(out.filePath(QStringLiteral("language") + suffix));
    THelpWindow help;
    if (help.open(QDir::current().filePath(english ? QStringLiteral("help/eng/index.html") : QStringLiteral("help/rus/index.html")))) {
        QApplication::processEvents();
        help.grab().save(out.filePath(QStringLiteral("help") + suffix));
    }
    return 0;
}
