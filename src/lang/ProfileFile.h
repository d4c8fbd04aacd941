#pragma once
// A profile (INI) file as Windows' profile-string calls see it, held as its bytes so
// that adding an entry leaves every other byte as it was.
//
//   ProfileFile file = ProfileFile::load(path);       // read now, file let go at once
//   if (!file.read(u"FMain", u"Form_Caption"))
//       file.addEmptyEntry(u"FMain", u"Form_Caption");
//   file.save(path);                                   // atomic replace
//
// Rules: "[section]" lines and "key=text" lines; section and key names match without
// regard to case; the text is what follows the first "=", blanks trimmed and one pair
// of enclosing quotes (" or ') removed, at most 2,047 characters; lines starting with
// ";" are comments; the first of duplicate sections or keys wins; CP1251 text, lines
// ending in CR LF (a lone LF is read as well).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ProfileFile {
public:
    static constexpr int maxTextLength = 2047;

    // A missing or unreadable file reads as an empty one.
    static ProfileFile load(const QString &path);
    explicit ProfileFile(QByteArray bytes = {});

    const QByteArray &bytes() const { return bytes_; }

    // The entry's text; nullopt when the section or the key is missing.
    std::optional<QString> read(QStringView section, QStringView key) const;

    // Section names in file order (a duplicate too) and the keys of the first section of
    // a name, in file order.
    QStringList sectionNames() const;
    QStringList keys(QStringView section) const;

    // Lines as they stand in the file, without their line ends: the entry's own, or the
    // section's from after its header to its last entry (comments between included).
    // Copying them keeps quotes, blanks and code page exactly.
    QByteArray entryLine(QStringView section, QStringView key) const;
    QList<QByteArray> sectionLines(QStringView section) const;

    // Adds "key=" after the last line of the section, or "[section]" and the entry
    // at the end of the file. Nothing else changes.
    void addEmptyEntry(QStringView section, QStringView key);
    // The same for lines given whole, in the order given, each ended with CR LF.
    void addLines(QStringView section, const QList<QByteArray> &lines);

    // Replaces the file at path in one step (a temporary file renamed over it). False,
    // with the file untouched, when the file is read-only or cannot be written.
    bool save(const QString &path) const;

private:
    struct Entry {
        QString key;
        QString text;
        qsizetype lineBegin = 0, lineEnd = 0;  // the line's bytes, its line end left out
    };
    struct Section {
        QString name;
        QList<Entry> entries;
        qsizetype headerEnd = 0;      // byte offset after the header line's end
        qsizetype endOfLastLine = 0;  // byte offset after the last non-blank line's end
        bool lastLineTerminated = true;
    };

    void parse();
    const Section *findSection(QStringView name) const;
    const Entry *findEntry(QStringView section, QStringView key) const;

    QByteArray bytes_;
    QList<Section> sections_;
};
