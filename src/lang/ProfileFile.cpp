#include "lang/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char codePage[] = "windows-1251";
const QByteArray lineEnd = QByteArrayLiteral("\r\n");

QString unquoted(QString text)
{
    if (text.size() >= 2 && text.front() == text.back()
        && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2);
    return text;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray encoded(QStringView text)
{
    QStringEncoder encoder(codePage);
    return encoder.encode(text);
}

}  // namespace

ProfileFile ProfileFile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ProfileFile();
    return ProfileFile(file.readAll());
}

ProfileFile::ProfileFile(QByteArray bytes) : bytes_(std::move(bytes))
{
    parse();
}

void ProfileFile::parse()
{
    sections_.clear();
    QStringDecoder decoder(codePage);
    qsizetype begin = 0;
    while (begin < bytes_.size()) {
        const qsizetype newline = bytes_.indexOf('\n', begin);
        const bool terminated = newline >= 0;
        const qsizetype next = terminated ? newline + 1 : bytes_.size();
        const QString line = QString(decoder.decode(QByteArrayView(bytes_).sliced(begin, next - begin))).trimmed();
        begin = next;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;  // blanks and comments do not move a section's end
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            sections_.append(
                Section{line.mid(1, (close < 0 ? line.size() : close) - 1).trimmed(), {}, next, terminated});
            continue;
        }
        if (sections_.isEmpty())
            continue;  // lines before the first section belong to none
        Section &section = sections_.last();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            section.entries.append(Entry{line, QString()});
        else
            section.entries.append(
                Entry{line.left(equals).trimmed(), unquoted(line.mid(equals + 1).trimmed()).left(maxTextLength)});
        section.endOfLastLine = next;
        section.lastLineTerminated = terminated;
    }
}

const ProfileFile::Section *ProfileFile::findSection(QStringView name) const
{
    for (const Section &section : sections_)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

std::optional<QString> ProfileFile::read(QStringView section, QStringView key) const
{
    const Section *found = findSection(section);
    if (!found)
        return std::nullopt;
    for (const Entry &entry : found->entries)
        if (sameName(entry.key, key))
            return entry.text;
    return std::nullopt;
}

void ProfileFile::addEmptyEntry(QStringView section, QStringView key)
{
    const QByteArray entry = encoded(key) + '=' + lineEnd;
    if (const Section *found = findSection(section)) {
        bytes_.insert(found->endOfLastLine, (found->lastLineTerminated ? QByteArray() : lineEnd) + entry);
    } else {
        if (!bytes_.isEmpty() && !bytes_.endsWith('\n'))
            bytes_ += lineEnd;
        // A blank line between the last section and the new one, unless there is one.
        if (!bytes_.isEmpty() && !bytes_.endsWith("\n\r\n") && !bytes_.endsWith("\n\n") && bytes_ != lineEnd)
            bytes_ += lineEnd;
        bytes_ += '[' + encoded(section) + ']' + lineEnd + entry;
    }
    parse();
}

bool ProfileFile::save(const QString &path) const
{
    // A read-only file stays as it is, for the administrator too.
    const QFileInfo info(path);
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists() && (!info.isFile() || !info.isWritable() || !(info.permissions() & writeBits)))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes_) != bytes_.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
