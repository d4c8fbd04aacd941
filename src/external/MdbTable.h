#pragma once
// Access files, read through the helper rt519-mdbread (see MdbStream.h).
#include "external/ExternalTable.h"

namespace ext {

// The helper: $RT519_MDBREAD, else beside the program, else in ../libexec/rt519/.
// Empty when it cannot be found.
QString mdbReaderProgram();

// How long the helper may stay silent before it is taken as hung and stopped.
constexpr int mdbReaderSilenceMs = 30000;

bool listMdb(const QString &path, QStringList *names, QString *error, int silenceMs = mdbReaderSilenceMs);
std::unique_ptr<TableReader> openMdb(const QString &path, const QString &table, QString *error,
                                     int silenceMs = mdbReaderSilenceMs);

}  // namespace ext
