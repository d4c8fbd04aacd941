/*
 * Merges a shipped language file into the user's own. readWhole gets a file's bytes, or the reason
 * it cannot. languageFileDamage refuses binary data or text without any section.
 * mergedLanguageFile uses ProfileFile to append the shipped lines of missing keys, or whole
 * missing sections, leaving the user's bytes as they are. mergeLanguageFile chains these steps,
 * copies the shipped file where the user has none, saves only when the bytes changed, and records
 * outcome, count and reason in LangMerge.
 */
#include "lang/LangFileMerge.h"

#include "common/WholeFile.h"
#include "lang/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

// The file's bytes, or nullopt with the reason when it cannot be read.
std::optional<QByteArray> readWhole(const QString &path, QString *why)
{
    // A directory, a missing path or a dangling link all end here, with the reason set for the
    // caller.
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("%1 is not a file").arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll can stop early on an error, so the device error is checked instead of trusting the
    // returned length.
    if (file.error() != QFileDevice::NoError) {
        *why = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

QByteArray mergedLanguageFile(const QByteArray &user, const QByteArray &shipped, int *added)
{
    ProfileFile merged(user);
    const ProfileFile source(shipped);
    int count = 0;
    for (const QString &section : source.sectionNames()) {
        const bool userHasIt = merged.sectionNames().contains(section, Qt::CaseInsensitive);
        QStringList missing;  // a key shipped twice counts once, as it reads
        for (const QString &key : source.keys(section))
            if (!(userHasIt && merged.read(section, key)) && !missing.contains(key, Qt::CaseInsensitive))
                missing << key;
        if (userHasIt) {
            QList<QByteArray> lines;
            for (const QString &key : missing)
                lines << source.entryLine(section, key);
            if (!lines.isEmpty())
                merged.addLines(section, lines);
        } else {
            // The whole section body is copied, comments and blank lines included, while count
            // still counts only the distinct keys.
            merged.addLines(section, source.sectionLines(section));
        }
        count += missing.size();
    }
    if (added)
        *added = count;
    return merged.bytes();
}

QString languageFileDamage(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return QStringLiteral("it holds binary data");
    const ProfileFile file(bytes);
    if (!file.sectionNames().isEmpty())
        return {};
    // An empty file, or one of blanks and ';' comments only, counts as undamaged, and the merge
    // then appends the shipped sections to it.
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith(';'))
            return QStringLiteral("it has text but no [section]");
    }
    return {};
}

LangMerge mergeLanguageFile(const QString &userPath, const QString &shippedPath)
{
    LangMerge result;
    // Leaves outcome at Unchanged with no problem, so a missing shipped file is not reported.
    if (!QFileInfo::exists(shippedPath))
        return result;  // nothing shipped, nothing to add
    const std::optional<QByteArray> shipped = readWhole(shippedPath, &result.problem);
    if (!shipped) {
        result.outcome = LangMerge::LeftAlone;
        return result;
    }
    const QFileInfo userInfo(userPath);
    // A dangling link reports exists() false but is not replaced by a copy; it goes on to
    // readWhole, which rejects it as not a file.
    if (!userInfo.exists() && !userInfo.isSymLink()) {
        result.outcome = writeWhole(userPath, *shipped) ? LangMerge::Copied : LangMerge::LeftAlone;
        if (result.outcome == LangMerge::LeftAlone)
            result.problem = QStringLiteral("cannot write %1").arg(userPath);
        return result;
    }
    const std::optional<QByteArray> user = readWhole(userPath, &result.problem);
    if (!user) {
        result.outcome = LangMerge::LeftAlone;
        return result;
    }
    if (const QString damage = languageFileDamage(*user); !damage.isEmpty()) {
        result.outcome = LangMerge::LeftAlone;
        result.problem = QStringLiteral("%1 is left as it is: %2").arg(userPath, damage);
        return result;
    }
    const QByteArray merged = mergedLanguageFile(*user, *shipped, &result.addedKeys);
    if (merged == *user)
        return result;
    // save refuses a read-only file as well, so that case also ends as LeftAlone with the count of
    // keys left out.
    if (!ProfileFile(merged).save(userPath)) {
        result.outcome = LangMerge::LeftAlone;
        result.problem =
            QStringLiteral("cannot write %1; its %2 new texts are not added").arg(userPath).arg(result.addedKeys);
        return result;
    }
    result.outcome = LangMerge::Merged;
    return result;
}
