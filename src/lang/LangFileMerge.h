#pragma once
// After an upgrade the user's "Eng.lng" is the one an older release copied, perhaps with
// texts of their own; the new release's keys are missing from it, so its windows would
// show key names. Merging adds each key the shipped file has and the user's lacks, with
// the shipped line, and changes no byte the user has:
//
//   const LangMerge merge = mergeLanguageFile(work + "/Eng.lng", share + "/Eng.lng");
//   if (!merge.problem.isEmpty())
//       report(merge.problem);  // the user's file is as it was
//
// A key goes at the end of its section (after the section's last entry); a section the
// user lacks is added whole at the end of the file. Duplicates count as the profile
// rules read them: the first section or key of a name.
#include <QByteArray>
#include <QString>

struct LangMerge {
    enum Outcome { Unchanged, Merged, Copied, LeftAlone };
    Outcome outcome = Unchanged;
    int addedKeys = 0;
    QString problem;  // why the file was left alone, for the log
};

// The user's bytes gaining what `shipped` has and they lack; `added` counts the keys.
QByteArray mergedLanguageFile(const QByteArray &user, const QByteArray &shipped, int *added = nullptr);

// Why these bytes cannot be a language file a user kept (binary, or text without a
// single section), or empty when they can. Such a file is never merged into.
QString languageFileDamage(const QByteArray &bytes);

// Merges into the file at userPath, replacing it in one step (a temporary file beside it,
// renamed over it) only when something is added; copies the shipped file where the
// user has none. An unreadable, damaged or read-only file is left as it is.
LangMerge mergeLanguageFile(const QString &userPath, const QString &shippedPath);
