#pragma once
// The help pages and report templates a release ships, kept current in the user's work
// folder without losing the user's edits. The work folder holds a record of what was
// installed there (".rt519-shipped": one line per file, its SHA-256 in hex, two blanks
// and its path relative to the work folder), so that at each start:
//
//   a shipped file the work folder lacks            copied;
//   a file still as recorded (never edited)          replaced by the shipped one;
//   a file that differs from its record (edited)     kept;
//   a file without a record (installed before the    kept, and recorded only when it
//     record existed)                                  equals the shipped one;
//   a file the user added (nothing shipped there)    never touched.
//
//   const ShippedFiles::Outcome o = ShippedFiles::synchronize(share, work, {"help"});
//   for (const QString &p : o.problems) report(p);
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace ShippedFiles {

inline constexpr char recordName[] = ".rt519-shipped";

struct Outcome {
    QStringList copied, updated, kept;  // relative paths
    QStringList problems;               // for the log; the files concerned are left as they were
};

// The record's text and back: path → checksum. Lines that do not read as a record line
// are skipped.
QMap<QString, QByteArray> parseRecord(const QByteArray &text);
QByteArray recordText(const QMap<QString, QByteArray> &record);

QByteArray checksum(const QByteArray &bytes);  // SHA-256, lower-case hex

// Brings the work folder's copies of `folders` of shareDir up to date, then the record.
Outcome synchronize(const QString &shareDir, const QString &workDir, const QStringList &folders);

}  // namespace ShippedFiles
