/*
 * Parses an INI-style profile kept as its raw windows-1251 bytes. Each section and entry records
 * byte offsets into those bytes, so lookups decode text while additions splice new lines into the
 * original bytes and reparse, changing no other byte. load returns an empty profile when the file
 * cannot be opened. save writes through QSaveFile and refuses read-only targets.
 */
#include "lang/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char codePage[] = "windows-1251";
const QByteArray lineEnd = QByteArrayLiteral("\r\n");

// Strips one matching pair of outer quotes: "abc" in double quotes becomes abc, while a text of
// one quote character, or one opened with ' and closed with ", stays as it is.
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
        const qsizetype lineBegin = begin;
        const qsizetype newline = bytes_.indexOf('\n', begin);
        const bool terminated = newline >= 0;
        const qsizetype next = terminated ? newline + 1 : bytes_.size();
        // Each line is decoded up to and including its newline and then trimmed, so '\r', the
        // newline and outer spaces drop before the tests below.
        const QString line = QString(decoder.decode(QByteArrayView(bytes_).sliced(begin, next - begin))).trimmed();
        begin = next;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;  // blanks and comments do not move a section's end
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // The name is the text between '[' and the first ']', or to the end of the line
            // without one, so "[ Main ]x" names "Main". Both offsets start just after the header,
            // so lines added to a section without entries follow the header directly.
            sections_.append(
                Section{line.mid(1, (close < 0 ? line.size() : close) - 1).trimmed(), {}, next, next, terminated});
            continue;
        }
        if (sections_.isEmpty())
            continue;  // lines before the first section belong to none
        Section &section = sections_.last();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // lineEnd excludes the line's "\n" or "\r\n", so entryLine returns the raw entry without
        // its terminator.
        qsizetype lineEnd = next;
        if (lineEnd > lineBegin && bytes_.at(lineEnd - 1) == '\n')
            --lineEnd;
        if (lineEnd > lineBegin && bytes_.at(lineEnd - 1) == '\r')
            --lineEnd;
        // A line without '=' still counts as a key, with empty text.
        if (equals < 0)
            section.entries.append(Entry{line, QString(), lineBegin, lineEnd});
        else
            section.entries.append(Entry{line.left(equals).trimmed(),
                                         unquoted(line.mid(equals + 1).trimmed()).left(maxTextLength), lineBegin,
                                         lineEnd});
        // Only entries move the section's end, so comments or blank lines after the last entry
        // stay below any lines added later.
        section.endOfLastLine = next;
        section.lastLineTerminated = terminated;
    }
}

const ProfileFile::Section *ProfileFile::findSection(QStringView name) const
{
    // The first section of a name wins, and later duplicates are never searched; findEntry
    // likewise stops at the first key.
    for (const Section &section : sections_)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

const ProfileFile::Entry *ProfileFile::findEntry(QStringView section, QStringView key) const
{
    const Section *found = findSection(section);
    if (!found)
        return nullptr;
    for (const Entry &entry : found->entries)
        if (sameName(entry.key, key))
            return &entry;
    return nullptr;
}

std::optional<QString> ProfileFile::read(QStringView section, QStringView key) const
{
    if (const Entry *entry = findEntry(section, key))
        return entry->text;
    return std::nullopt;
}

QStringList ProfileFile::sectionNames() const
{
    QStringList names;
    for (const Section &section : sections_)
        names << section.name;
    return names;
}

QStringList ProfileFile::keys(QStringView section) const
{
    QStringList names;
    if (const Section *found = findSection(section))
        for (const Entry &entry : found->entries)
            names << entry.key;
    return names;
}

QByteArray ProfileFile::entryLine(QStringView section, QStringView key) const
{
    const Entry *entry = findEntry(section, key);
    // The stored bytes themselves, not re-encoded, so the shipped line is copied exactly as
    // written.
    return entry ? bytes_.sliced(entry->lineBegin, entry->lineEnd - entry->lineBegin) : QByteArray();
}

QList<QByteArray> ProfileFile::sectionLines(QStringView section) const
{
    QList<QByteArray> lines;
    const Section *found = findSection(section);
    if (!found)
        return lines;
    qsizetype begin = found->headerEnd;
    // Collects every line from the header's end to the last entry's end, without terminators, to
    // be passed to addLines.
    while (begin < found->endOfLastLine) {
        const qsizetype newline = bytes_.indexOf('\n', begin);
        const qsizetype next = newline < 0 || newline >= found->endOfLastLine ? found->endOfLastLine : newline + 1;
        QByteArray line = bytes_.sliced(begin, next - begin);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
        begin = next;
    }
    return lines;
}

void ProfileFile::addEmptyEntry(QStringView section, QStringView key)
{
    addLines(section, {encoded(key) + '='});
}

void ProfileFile::addLines(QStringView section, const QList<QByteArray> &lines)
{
    QByteArray added;
    for (const QByteArray &line : lines)
        added += line + lineEnd;
    if (const Section *found = findSection(section)) {
        // An unterminated last line gets a line end first: "[A]\r\nx=1" plus "y=" becomes
        // "[A]\r\nx=1\r\ny=\r\n".
        bytes_.insert(found->endOfLastLine, (found->lastLineTerminated ? QByteArray() : lineEnd) + added);
    } else {
        // A new section goes at the end of the file, after the existing bytes are given a
        // terminated last line.
        if (!bytes_.isEmpty() && !bytes_.endsWith('\n'))
            bytes_ += lineEnd;
        // A blank line between the last section and the new one, unless there is one.
        if (!bytes_.isEmpty() && !bytes_.endsWith("\n\r\n") && !bytes_.endsWith("\n\n") && bytes_ != lineEnd)
            bytes_ += lineEnd;
        bytes_ += '[' + encoded(section) + ']' + lineEnd + added;
    }
    // Every offset after the insertion has moved, so the sections and entries are rebuilt from the
    // new bytes.
    parse();
}

bool ProfileFile::save(const QString &path) const
{
    // A read-only file stays as it is, for the administrator too.
    const QFileInfo info(path);
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // An existing target that is not a file, is not writable or has no write bit set leaves this
    // call false with nothing written.
    if (info.exists() && (!info.isFile() || !info.isWritable() || !(info.permissions() & writeBits)))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels the temporary file, so the target keeps its old bytes.
    if (file.write(bytes_) != bytes_.size()) {
        file.cancelWriting();
        return false;
    }
    // commit replaces the target with the finished temporary file and reports whether that worked.
    return file.commit();
}
