#pragma once
// Access tables read through libmdb in this very process. Only rt519-mdbread (and its fuzz
// target) calls these: the program reads Access files through that helper (MdbStream.h).
#include "external/ExternalTable.h"

namespace ext {

bool listMdbDirect(const QString &path, QStringList *names, QString *error);
std::unique_ptr<TableReader> openMdbDirect(const QString &path, const QString &table, QString *error);

}  // namespace ext
