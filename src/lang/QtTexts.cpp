#include "lang/QtTexts.h"

#include "lang/LangFile.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTexts()
{
    if (englishChosen())
        return true;
    // Kept for the life of the program; a restart is how the language changes.
    static QTranslator russian;
    if (!russian.isEmpty())
        return true;
    if (!russian.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&russian);
}
