// The writer of each format; apart from the readers so that tools reading files
// (the fuzz targets) need no writer.
#include "external/FormatUnits.h"

namespace ext {

std::unique_ptr<TableWriter> createTable(ExtFormat f, const QString &path, const QString &table,
                                         const QList<ExtColumn> &columns, QString *error)
{
    if (isDbase(f))
        return createDbf(path, columns, error);
    if (f == ExtFormat::Paradox5 || f == ExtFormat::Paradox7)
        return createParadox(path, table, f == ExtFormat::Paradox7 ? 70 : 50, columns, error);
    if (f == ExtFormat::Sqlite)
        return createSqlite(path, table, columns, error);
    if (f == ExtFormat::Excel)
        return createXls(path, table, columns, error);
    *error = QStringLiteral("No writer for this format");
    return nullptr;
}

}  // namespace ext
