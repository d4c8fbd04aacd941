/*
 * Reads and writes the "Lang" setting, works out where the language file lies, and reads one
 * section's texts through LangSection, which remembers each key the file lacks. flush hands those
 * keys to addMissingKeys, which appends them as empty entries. While any LangWriteHold lives, the
 * keys are queued in one shared WriteState instead and written when the last hold ends. The first
 * write failure shows a single error box, and later failures stay silent until
 * resetLanguageFileReport clears the flag.
 */
#include "lang/LangFile.h"

#include "common/AppSettings.h"
#include "common/Prompts.h"
#include "lang/Messages.h"

#include <QDir>

namespace {

const QString langKey = QStringLiteral("Lang");

struct PendingKeys {
    QString path, section;
    QStringList keys;
};

// holds counts the LangWriteHold objects alive, pending keeps flushes deferred meanwhile, and
// reported is set once an unwritable file has been shown.
struct WriteState {
    int holds = 0;
    QList<PendingKeys> pending;
    bool reported = false;
};

WriteState &writeState()
{
    static WriteState state;
    return state;
}

void reportUnwritable(const QString &path)
{
    WriteState &state = writeState();
    if (state.reported)
        return;
    state.reported = true;
    showMessage(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)), msg(Msg::ErrorCaption),
                PromptIcon::Error);
}

// Reads the file afresh, so that entries written meanwhile by someone else stay.
void addMissingKeys(const PendingKeys &pending)
{
    // A file that cannot be opened loads as empty, and its keys are still added; the save happens
    // only when an entry was really added, so an untouched file is never rewritten.
    ProfileFile file = ProfileFile::load(pending.path);
    const QByteArray before = file.bytes();
    for (const QString &key : pending.keys)
        if (!file.read(pending.section, key))
            file.addEmptyEntry(pending.section, key);
    if (file.bytes() != before && !file.save(pending.path))
        reportUnwritable(pending.path);
}

}  // namespace

QString languageSetting()
{
    return openAppSettings()->value(langKey).toString();
}

bool englishChosen()
{
    return languageSetting() == QLatin1String("English");
}

void setLanguageSetting(const QString &value)
{
    openAppSettings()->setValue(langKey, value);
}

QString languageFilePath()
{
    return QDir::current().filePath(QStringLiteral("Eng.lng"));
}

QString reportLanguageFilePath()
{
    const QString reports = QStringLiteral("Report_Eng/");
    QString folder = QDir::currentPath() + QLatin1Char('/');
    // For "C:/App/Report_Eng/" this gives "C:/App/Eng.lng"; only the first occurrence is removed,
    // and a folder without it keeps its own "Eng.lng".
    if (const qsizetype at = folder.indexOf(reports); at >= 0)
        folder.remove(at, reports.size());
    return folder + QStringLiteral("Eng.lng");
}

LangSection::LangSection(const QString &section, const QString &filePath)
    : section_(section), path_(filePath), file_(ProfileFile::load(filePath))
{}

LangSection::~LangSection()
{
    flush();
}

QString LangSection::text(const QString &key)
{
    return text(key, key);
}

QString LangSection::text(const QString &key, const QString &fallback)
{
    const std::optional<QString> found = file_.read(section_, key);
    // An entry present but empty falls through to the fallback without being recorded, since the
    // file already lists it.
    if (found && !found->isEmpty())
        return *found;
    if (!found && !missing_.contains(key, Qt::CaseInsensitive))
        missing_.append(key);
    return fallback;
}

void LangSection::flush()
{
    if (missing_.isEmpty())
        return;
    PendingKeys pending{path_, section_, missing_};
    // Cleared before writing, so the destructor's flush after an explicit one adds nothing twice.
    missing_.clear();
    if (writeState().holds > 0)
        writeState().pending.append(pending);
    else
        addMissingKeys(pending);
}

LangWriteHold::LangWriteHold()
{
    ++writeState().holds;
}

LangWriteHold::~LangWriteHold()
{
    WriteState &state = writeState();
    if (--state.holds > 0)
        return;
    // Only the outermost hold reaches this point. The queue is emptied before writing, so a
    // message box shown by addMissingKeys sees no hold and no stale entries.
    const QList<PendingKeys> pending = std::exchange(state.pending, {});
    for (const PendingKeys &keys : pending)
        addMissingKeys(keys);
}

void resetLanguageFileReport()
{
    writeState().reported = false;
}
