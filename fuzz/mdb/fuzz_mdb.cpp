/*
 * Writes the fuzz input to a file in a temporary folder that lasts the whole run, lists the file's
 * tables, then reads rows from at most the first four tables, stopping each after 10000 rows.
 */
#include "external/MdbLibrary.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.mdb"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    QStringList tables;
    QString error;
    if (!ext::listMdbDirect(path, &tables, &error))
        return 0;
    for (const QString &table : tables.mid(0, 4)) {
        auto reader = ext::openMdbDirect(path, table, &error);
        if (!reader)
            continue;
        ExtRow row;
        for (int n = 0; n < 10000 && reader->next(row); ++n) {}
    }
    return 0;
}
