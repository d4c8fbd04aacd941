// rt519-mdbread list <file.mdb>
// rt519-mdbread read <file.mdb> <table>
// Reads an Access file through libmdb and writes what it found to stdout as the frames of
// MdbStream.h; a refusal goes to stderr with exit code 1. The program starts this helper
// for every Access file it reads, so a file that crashes libmdb crashes only the helper.
#include "external/MdbLibrary.h"
#include "external/MdbStream.h"

#include <QFile>
#include <cstdio>

namespace {

bool put(const QByteArray &frame)
{
    return std::fwrite(frame.constData(), 1, size_t(frame.size()), stdout) == size_t(frame.size());
}

int refuse(const QString &why)
{
    std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    return 1;
}

int list(const QString &path)
{
    QStringList names;
    QString error;
    if (!ext::listMdbDirect(path, &names, &error))
        return refuse(error);
    for (const QString &name : names) {
        if (!put(mdbstream::tableFrame(name)))
            return refuse(QStringLiteral("cannot write the answer"));
    }
    return put(mdbstream::endFrame()) ? 0 : refuse(QStringLiteral("cannot write the answer"));
}

int read(const QString &path, const QString &table)
{
    QString error;
    auto reader = ext::openMdbDirect(path, table, &error);
    if (!reader)
        return refuse(error);
    bool written = true;
    for (const ExtColumn &column : reader->columns())
        written = written && put(mdbstream::columnFrame(column));
    written = written && put(mdbstream::countFrame(reader->expectedRows()));
    // Rows are gathered and written in large pieces: a pipe write per row would cost
    // more than reading the row.
    ExtRow row;
    QByteArray rows;
    rows.reserve(1 << 20);
    while (written && reader->next(row)) {
        mdbstream::appendRowFrame(rows, row);
        if (rows.size() >= (1 << 20) - 4096) {
            written = put(rows);
            rows.resize(0);
        }
    }
    written = written && put(rows);
    if (!written)
        return refuse(QStringLiteral("cannot write the answer"));
    if (!reader->error().isEmpty())
        return refuse(reader->error());
    return put(mdbstream::endFrame()) && std::fflush(stdout) == 0 ? 0
                                                                  : refuse(QStringLiteral("cannot write the answer"));
}

}  // namespace

int main(int argc, char **argv)
{
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    // Arguments are taken as bytes: a path or table name reaches libmdb exactly as given.
    const QString mode = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    if (mode == QLatin1String("list") && argc == 3)
        return list(QFile::decodeName(argv[2]));
    if (mode == QLatin1String("read") && argc == 4)
        return read(QFile::decodeName(argv[2]), QString::fromUtf8(argv[3]));
    return refuse(QStringLiteral("usage: rt519-mdbread list <file.mdb> | read <file.mdb> <table>"));
}
