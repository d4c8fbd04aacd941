#pragma once
// What the program says about archives of the previous version, in the language in
// force: Russian built in, English from the section [FLegacy] of the language file.
#include <QString>

struct LegacyMergeCounts;

QString legacyText(const char *key, const QString &russian, const QString &english);

QString legacyCaption();  // "Kelvatron RT519"
// At start: the question whether to convert `path`, naming where the original is kept.
QString legacyConvertQuestion(const QString &path, const QString &kept);
QString legacyAceRefusal(const QString &path);
QString legacyUnknownFileText(const QString &path);
QString legacyCancelledText(const QString &path);
QString legacyRejectsHeader();  // the first line of the list of rows left out
QString legacyMergeSummary(const QString &path, const LegacyMergeCounts &counts, bool cancelled);
