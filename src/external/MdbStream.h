#pragma once
// What rt519-mdbread sends the program: the tables of an Access file, or one table's
// columns, row count and rows, as frames of a tag byte, a 32-bit length and a payload.
// libmdb runs in that separate process because a damaged file can crash it; the program
// only ever reads these frames, and checks every length in them.
//
//   'L' name                   one per table (listing)
//   'C' kind size name         one per column, then
//   'N' count                  the rows the file says it holds, then
//   'R' cells                  one per row
//   'E'                        the end: a stream without it was cut short
#include "external/ExternalTable.h"

namespace mdbstream {

enum class Tag : char { Table = 'L', Column = 'C', Count = 'N', Row = 'R', End = 'E' };

// A frame longer than this is taken as a broken stream, not allocated.
constexpr quint32 maxPayload = 64u << 20;

QByteArray tableFrame(const QString &name);
QByteArray columnFrame(const ExtColumn &column);
QByteArray countFrame(qint64 rows);
QByteArray rowFrame(const ExtRow &row);
// The same frame added to `out`: the helper gathers many rows before it writes.
void appendRowFrame(QByteArray &out, const ExtRow &row);
QByteArray endFrame();

// Splits the bytes read so far into frames.
class Decoder {
public:
    enum class Result { Frame, NeedMore, Broken };
    void append(const QByteArray &bytes);
    // The payload as a view into the decoder, valid until the next append or next: a
    // long table's rows are parsed where they arrived, without a copy each.
    Result next(Tag *tag, QByteArrayView *payload);
    Result next(Tag *tag, QByteArray *payload);

private:
    void dropRead();
    QByteArray buffer_;
    qsizetype start_ = 0;
};

bool parseTable(QByteArrayView payload, QString *name);
bool parseColumn(QByteArrayView payload, ExtColumn *column);
bool parseCount(QByteArrayView payload, qint64 *rows);
// A row must hold exactly `columns` cells.
bool parseRow(QByteArrayView payload, int columns, ExtRow *row);

}  // namespace mdbstream
