#pragma once
// An OLE2 compound file (an Excel workbook) checked against its own length before a
// library reads it: the header's sector sizes and counts, the allocation tables and the
// directory must lie inside the file, and no stream may claim more than the file holds,
// since the workbook stream is read whole at the size the directory claims. The directory
// must be one tree under its root entry, naming only entries it holds, and each stream
// in it must have its sectors in the file: libgsf loses memory on a directory otherwise.
#include <QString>

namespace ext {

// False, with the reason in *why, when the file cannot be read safely.
bool oleHeaderSound(const QString &path, QString *why);

}  // namespace ext
