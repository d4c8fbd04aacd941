#include "workspace/SavePath.h"

#include "common/Prompts.h"
#include "lang/Messages.h"

#include <QDir>
#include <QFileInfo>

QString withExtension(const QString &path, const QString &extension)
{
    if (path.right(extension.size()).toUpper() == extension.toUpper())
        return path;
    return path + QLatin1Char('.') + extension;
}

std::optional<QString> confirmSavePath(const QString &chosen, const QString &extension)
{
    const QString path = withExtension(chosen, extension);
    if (path != chosen && QFileInfo::exists(path)
        && !askYesNo(ruEn(QStringLiteral("Файл \"%1\" уже существует.\nЗаменить его?"),
                          QStringLiteral("The file \"%1\" already exists.\nReplace it?"))
                         .arg(QDir::toNativeSeparators(path)),
                     ruEn(QStringLiteral("Сохранить как"), QStringLiteral("Save as")), PromptIcon::Warning))
        return std::nullopt;
    return path;
}
