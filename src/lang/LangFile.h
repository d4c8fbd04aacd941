#pragma once
// The language file "Eng.lng": one section of English texts per window. A window
// under the English setting applies its section each time it is shown:
//
//   if (englishChosen()) {
//       LangSection sec(QStringLiteral("FNewTip"));
//       setWindowTitle(sec.text(u"Form_Caption"));
//       label->setText(sec.text(u"TipCh"));
//   }   // keys found missing are added to the file, empty, when `sec` goes
//
// A missing or empty text shows the key's own name, and a missing key is added as
// "key=" so that the file becomes a template to fill in. The file is read afresh for
// each section and never held open. When it cannot be written, the user is told once
// per run.
#include <QString>
#include <QStringList>

#include "lang/ProfileFile.h"

// The language setting ("Lang"): English only when it reads "English" exactly.
// Read at each use, never cached.
bool englishChosen();
QString languageSetting();
void setLanguageSetting(const QString &value);

// The working directory's "Eng.lng" at the moment of the call.
QString languageFilePath();
// The same for the report builder, whose working directory may lie in "Report_Eng".
QString reportLanguageFilePath();

class LangSection {
public:
    explicit LangSection(const QString &section, const QString &filePath = languageFilePath());
    ~LangSection();
    LangSection(const LangSection &) = delete;
    LangSection &operator=(const LangSection &) = delete;

    // The text of `key`, or the key's name when the entry is missing or empty.
    QString text(const QString &key);
    // The same for a key added to the file since it was first shipped: `fallback`, the
    // program's own English, when the entry is missing or empty (a missing one is
    // still added, so the file lists it for translating).
    QString text(const QString &key, const QString &fallback);

    // Adds the keys found missing so far (done by the destructor as well).
    void flush();

private:
    QString section_;
    QString path_;
    ProfileFile file_;
    QStringList missing_;
};

// While one lives, additions to the language file wait and are written when the last
// one goes: the exchange progress window applies its section without a message box
// that could block while the line's timers run.
class LangWriteHold {
public:
    LangWriteHold();
    ~LangWriteHold();
    LangWriteHold(const LangWriteHold &) = delete;
    LangWriteHold &operator=(const LangWriteHold &) = delete;
};

// Tests only: lets the next unwritable file be reported again.
void resetLanguageFileReport();
