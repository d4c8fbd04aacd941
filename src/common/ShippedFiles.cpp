/*
 * Copies the files shipped under shareDir's folders into workDir without overwriting the user's
 * edits. A record file in workDir keeps a SHA-256 sum per relative path, the sum of the copy last
 * installed there. run reads the record, hands each shipped file to bring, drops entries whose
 * file is gone from both places and writes the record back if it changed. bring copies missing
 * files, replaces a file only while its sum still matches the recorded one, and otherwise keeps
 * it. Each decision lands in outcome as copied, updated, kept or a problem text.
 */
#include "common/ShippedFiles.h"
#include "common/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace ShippedFiles {

namespace {

std::optional<QByteArray> readWhole(const QString &path)
{
    // Folders and missing paths give nothing, not empty content.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A read error after opening is caught, so partial content is never taken for the file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The shipped files of one folder as paths relative to shareDir, sorted.
QStringList shippedFiles(const QString &shareDir, const QString &folder)
{
    QStringList paths;
    const QDir share(shareDir);
    // Hidden files count as shipped, and subfolders are walked too.
    QDirIterator it(share.filePath(folder), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << share.relativeFilePath(it.next());
    paths.sort();
    return paths;
}

class Synchronizer {
public:
    Synchronizer(const QString &shareDir, const QString &workDir) : share_(shareDir), work_(workDir) {}

    void run(const QStringList &folders)
    {
        const QString recordPath = work_.filePath(QLatin1String(recordName));
        QByteArray before;
        bool recordReadable = true;
        if (QFileInfo::exists(recordPath)) {
            const std::optional<QByteArray> text = readWhole(recordPath);
            // Unread, every file looks unrecorded: only missing ones are copied, and the
            // record is not rewritten, so that what it holds is not lost.
            if (text)
                before = *text;
            else
                problem(QStringLiteral("cannot read %1; only missing files are copied").arg(recordPath));
            // An unreadable record also keeps the rewrite below from happening.
            recordReadable = text.has_value();
        }
        record_ = parseRecord(before);
        QStringList shipped;
        for (const QString &folder : folders)
            if (QFileInfo(share_.filePath(folder)).isDir())
                shipped << shippedFiles(share_.absolutePath(), folder);
        for (const QString &path : shipped)
            bring(path);
        // A record of a file no longer shipped stays while the file does: should a later
        // release ship it again, an unedited copy follows it.
        for (auto it = record_.begin(); it != record_.end();)
            if (!shipped.contains(it.key()) && !QFileInfo::exists(work_.filePath(it.key())))
                it = record_.erase(it);
            else
                ++it;
        const QByteArray after = recordText(record_);
        // Written only when the text changed, so a run with nothing new leaves the record file
        // untouched.
        if (recordReadable && after != before && !writeWhole(recordPath, after))
            problem(QStringLiteral("cannot write %1").arg(recordPath));
    }

    Outcome outcome;

private:
    void problem(const QString &text) { outcome.problems << text; }

    void bring(const QString &path)
    {
        // The record holds one line per path, so a line break in a name would break its format.
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
            problem(QStringLiteral("%1: a line break in the name; not installed").arg(path));
            return;
        }
        const std::optional<QByteArray> shipped = readWhole(share_.filePath(path));
        if (!shipped) {
            problem(QStringLiteral("cannot read %1").arg(share_.filePath(path)));
            return;
        }
        const QByteArray shippedSum = checksum(*shipped);
        const QString target = work_.filePath(path);
        const QFileInfo info(target);
        // A symbolic link, or a folder where a file would go, is left as it is.
        if (info.isSymLink() || (info.exists() && !info.isFile())) {
            outcome.kept << path;  // the user's own arrangement
            return;
        }
        if (!info.exists()) {
            // New file: missing folders are made, then the shipped sum is recorded.
            if (!QDir().mkpath(info.absolutePath()) || !writeWhole(target, *shipped)) {
                problem(QStringLiteral("cannot write %1").arg(target));
                return;
            }
            outcome.copied << path;
            record_.insert(path, shippedSum);
            return;
        }
        const std::optional<QByteArray> current = readWhole(target);
        if (!current) {
            problem(QStringLiteral("cannot read %1; kept").arg(target));
            return;
        }
        const QByteArray currentSum = checksum(*current);
        // Already identical: only the record is brought up to date, so files from before the
        // record join it.
        if (currentSum == shippedSum) {
            record_.insert(path, shippedSum);
            return;
        }
        const auto recorded = record_.constFind(path);
        // Replaced only when the work copy is exactly the one recorded as installed: record A,
        // file A, shipped B gives an update to B; file C is kept.
        if (recorded == record_.cend() || *recorded != currentSum) {
            outcome.kept << path;  // edited, or from before the record and not the shipped one
            return;
        }
        // Write bits, not access(): a read-only file stays for the administrator too.
        const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (!info.isWritable() || !(info.permissions() & writeBits)) {
            problem(QStringLiteral("%1 is read-only; the new release's version is not installed").arg(target));
            return;
        }
        if (!writeWhole(target, *shipped)) {
            problem(QStringLiteral("cannot write %1").arg(target));
            return;
        }
        outcome.updated << path;
        record_.insert(path, shippedSum);
    }

    QDir share_, work_;
    QMap<QString, QByteArray> record_;
};

}  // namespace

QByteArray checksum(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QMap<QString, QByteArray> parseRecord(const QByteArray &text)
{
    QMap<QString, QByteArray> record;
    // A '\r' before each '\n' is dropped, so a record saved with CRLF line ends still reads.
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // 64 hex digits, two blanks, the path.
        if (line.size() < 67 || line.at(64) != ' ' || line.at(65) != ' ')
            continue;
        // Lowercased to match the lowercase hex that checksum produces.
        const QByteArray sum = line.left(64).toLower();
        // Only 64 hex digits survive the round trip through fromHex; any other character makes the
        // line skipped.
        if (QByteArray::fromHex(sum).toHex() != sum)
            continue;
        // A later line for the same path replaces an earlier one.
        record.insert(QString::fromUtf8(line.mid(66)), sum);
    }
    return record;
}

QByteArray recordText(const QMap<QString, QByteArray> &record)
{
    QByteArray text;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        text += it.value() + "  " + it.key().toUtf8() + '\n';
    return text;
}

Outcome synchronize(const QString &shareDir, const QString &workDir, const QStringList &folders)
{
    Synchronizer synchronizer(shareDir, workDir);
    synchronizer.run(folders);
    return synchronizer.outcome;
}

}  // namespace ShippedFiles
