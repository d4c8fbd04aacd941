/*
 * Turns a save dialog's answer into the final name by one of three rules, and sends each through
 * confirmChanged, which asks about replacing a file only when its name is one the dialog did not
 * show.
 */
#include "workspace/SavePath.h"

#include "common/Prompts.h"
#include "lang/Messages.h"

#include <QDir>
#include <QFileInfo>

QString withExtension(const QString &path, const QString &extension)
{
    // Compared as a plain suffix with no dot required, so "a.CSV" stays as it is for "csv".
    if (path.right(extension.size()).toUpper() == extension.toUpper())
        return path;
    return path + QLatin1Char('.') + extension;
}

namespace {

std::optional<QString> confirmChanged(const QString &chosen, const QString &path)
{
    // Skipped when the name is unchanged, because the dialog already asked, or when nothing exists
    // there yet.
    if (path != chosen && QFileInfo::exists(path)
        && !askYesNo(ruEn(QStringLiteral("Файл \"%1\" уже существует.\nЗаменить его?"),
                          QStringLiteral("The file \"%1\" already exists.\nReplace it?"))
                         .arg(QDir::toNativeSeparators(path)),
                     ruEn(QStringLiteral("Сохранить как"), QStringLiteral("Save as")), PromptIcon::Warning))
        return std::nullopt;
    return path;
}

}  // namespace

std::optional<QString> confirmSavePath(const QString &chosen, const QString &extension)
{
    return confirmChanged(chosen, withExtension(chosen, extension));
}

std::optional<QString> confirmSaveTarget(const QString &chosen, const QString &target)
{
    return confirmChanged(chosen, target);
}

std::optional<QString> confirmDefaultSuffix(const QString &chosen, const QString &suffix)
{
    return confirmChanged(chosen, QFileInfo(chosen).suffix().isEmpty() ? chosen + QLatin1Char('.') + suffix : chosen);
}
