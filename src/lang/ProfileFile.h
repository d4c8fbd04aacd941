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

    // Adds "key=" after the last line of the section, or "[section]" and the entry
    // at the end of the file. Nothing else changes.
    void addEmptyEntry(QStringView section, QStringView key);

    // Replaces the file at path in one step (a temporary file renamed over it). False,
    // with the file untouched, when the file is read-only or cannot be written.
    bool save(const QString &path) const;

private:
    struct Entry {
        QString key;
        QString text;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
        qsizetype endOfLastLine = 0;  // byte offset after the last non-blank line's end
        bool lastLineTerminated = true;
    };

    void parse();
    const Section *findSection(QStringView name) const;

    QByteArray bytes_;
    QList<Section> sections_;
};
