#pragma once
// What every reader fuzz target does: the input written to a file of the format (and,
// for the memo and blob readers, its companion file), its tables listed and read (the
// readers take files by name).
#include "external/ExternalTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

inline bool writeFuzzFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return true;
}

inline void readEveryTable(ExtFormat format, const QString &path)
{
    QStringList tables;
    QString error;
    if (!ext::listTables(format, path, &tables, &error))
        return;
    for (const QString &table : tables.mid(0, 4)) {
        auto reader = ext::openTable(format, path, table, &error);
        if (!reader)
            continue;
        ExtRow row;
        for (int n = 0; n < 10000 && reader->next(row); ++n) {}
    }
}

inline int fuzzReader(ExtFormat format, const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.") + ext::suffixOf(format));
    if (writeFuzzFile(path, data, size))
        readEveryTable(format, path);
    return 0;
}

// A table with its companion file (memos, blobs): the input is the table's length in
// four bytes (little-endian), the table, then the companion file.
inline int fuzzReaderWithCompanion(ExtFormat format, const char *companionSuffix, const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (size < 4)
        return 0;
    const size_t tableSize = std::min<size_t>(size - 4, size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16
                                                            | size_t(data[3]) << 24);
    const QString path = dir.filePath(QStringLiteral("input.") + ext::suffixOf(format));
    const QString companion = dir.filePath(QStringLiteral("input.") + QLatin1String(companionSuffix));
    if (writeFuzzFile(path, data + 4, tableSize)
        && writeFuzzFile(companion, data + 4 + tableSize, size - 4 - tableSize))
        readEveryTable(format, path);
    return 0;
}
