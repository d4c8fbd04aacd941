#pragma once
// What every reader fuzz target does: the input written to a file of the format, its
// tables listed and read (the readers take files by name).
#include "external/ExternalTable.h"

#include <QFile>
#include <QTemporaryDir>

inline int fuzzReader(ExtFormat format, const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.") + ext::suffixOf(format));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    QStringList tables;
    QString error;
    if (!ext::listTables(format, path, &tables, &error))
        return 0;
    for (const QString &table : tables.mid(0, 4)) {
        auto reader = ext::openTable(format, path, table, &error);
        if (!reader)
            continue;
        ExtRow row;
        for (int n = 0; n < 10000 && reader->next(row); ++n) {}
    }
    return 0;
}
