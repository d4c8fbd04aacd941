/*
 * Encodes and decodes the frames passed from the reader helper, each a tag byte, a little-endian
 * 32-bit payload length and the payload. The frame builders write table names, column
 * descriptions, the row count, rows of typed cells and the end mark. Decoder gathers incoming
 * bytes, hands out whole frames and discards consumed bytes. The parse functions check each
 * payload through Cursor, which refuses any read past its end. Numbers are little-endian, and
 * texts are a 32-bit byte count followed by UTF-8.
 */
#include "external/MdbStream.h"

#include <QStringEncoder>
#include <QtEndian>
#include <cstring>

namespace mdbstream {
namespace {

// The type byte in front of each cell of a row. The values follow the declaration order (Null is
// 0, Text is 5), which putCell and takeCell must share.
enum Cell : char { Null, Integer, Real, Flag, Bytes, Text };

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putI64(QByteArray &out, qint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

void putBytes(QByteArray &out, const QByteArray &bytes)
{
    putU32(out, quint32(bytes.size()));
    out.append(bytes);
}

// The frame is the payload plus five bytes, a tag and four length bytes: the same header size that
// Decoder::next reads.
QByteArray frame(Tag tag, const QByteArray &payload)
{
    QByteArray out;
    out.reserve(payload.size() + 5);
    out.append(char(tag));
    putU32(out, quint32(payload.size()));
    out.append(payload);
    return out;
}

// A text's length and UTF-8 bytes, encoded straight into `out`.
void putText(QByteArray &out, const QString &text)
{
    // One stateless encoder is reused across calls, so no encoding state carries from one text to
    // the next.
    static QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype at = out.size();
    // Reserves the length slot and the encoder's worst-case size, encodes right after the slot,
    // then writes the real byte count into the slot and trims the surplus. For example, "ab" ends
    // as four length bytes holding 2, then "ab".
    out.resize(at + 4 + utf8.requiredSpace(text.size()));
    char *end = utf8.appendToBuffer(out.data() + at + 4, text);
    const qsizetype n = end - (out.constData() + at + 4);
    qToLittleEndian(quint32(n), out.data() + at);
    out.resize(at + 4 + n);
}

// Reads a payload front to back; every read checks what is left.
class Cursor {
public:
    // Holds only a view, so the bytes must outlive the Cursor.
    explicit Cursor(QByteArrayView bytes) : bytes_(bytes) {}
    bool atEnd() const { return at_ == bytes_.size(); }
    bool u8(quint8 *v)
    {
        if (left() < 1)
            return false;
        *v = quint8(bytes_[at_++]);
        return true;
    }
    bool u32(quint32 *v) { return fixed(v); }
    bool i64(qint64 *v) { return fixed(v); }
    bool bytes(QByteArray *v)
    {
        quint32 n = 0;
        // Compares the declared length with what remains before slicing, so a length beyond the
        // payload fails instead of reading past it.
        if (!u32(&n) || left() < n)
            return false;
        *v = bytes_.sliced(at_, n).toByteArray();
        at_ += n;
        return true;
    }
    bool text(QString *v)
    {
        quint32 n = 0;
        if (!u32(&n) || left() < n)
            return false;
        *v = QString::fromUtf8(bytes_.sliced(at_, n));
        at_ += n;
        return true;
    }

private:
    qsizetype left() const { return bytes_.size() - at_; }
    template <typename T> bool fixed(T *v)
    {
        if (left() < qsizetype(sizeof(T)))
            return false;
        *v = qFromLittleEndian<T>(bytes_.constData() + at_);
        at_ += sizeof(T);
        return true;
    }
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

// Chooses a cell by the value's type. Any type without its own case becomes Null when isNull() and
// otherwise an Integer through toLongLong(); a qint64 42, for example, is the Integer byte
// followed by 8 bytes of 42.
void putCell(QByteArray &out, const QVariant &value)
{
    switch (value.typeId()) {
        case QMetaType::UnknownType: out.append(char(Null)); return;
        case QMetaType::Bool:
            out.append(char(Flag));
            out.append(char(value.toBool() ? 1 : 0));
            return;
        case QMetaType::Double: {
            out.append(char(Real));
            const double d = value.toDouble();
            qint64 bits;
            // The double's bit pattern travels as an integer, so takeCell restores it exactly, NaN
            // and infinities included.
            std::memcpy(&bits, &d, sizeof bits);
            putI64(out, bits);
            return;
        }
        case QMetaType::QByteArray:
            out.append(char(Bytes));
            putBytes(out, value.toByteArray());
            return;
        case QMetaType::QString:
            out.append(char(Text));
            putText(out, value.toString());
            return;
        default:
            if (value.isNull()) {
                out.append(char(Null));
                return;
            }
            out.append(char(Integer));
            putI64(out, value.toLongLong());
    }
}

// Reads one cell in putCell's layout. It fails on a truncated cell, an unknown type byte, or a
// flag byte other than 0 or 1.
bool takeCell(Cursor &in, QVariant *value)
{
    quint8 type = 0;
    if (!in.u8(&type))
        return false;
    qint64 n = 0;
    switch (type) {
        case Null: *value = QVariant(); return true;
        case Integer:
            if (!in.i64(&n))
                return false;
            *value = n;
            return true;
        case Real: {
            if (!in.i64(&n))
                return false;
            double d;
            std::memcpy(&d, &n, sizeof d);
            *value = d;
            return true;
        }
        case Flag: {
            quint8 b = 0;
            if (!in.u8(&b) || b > 1)
                return false;
            *value = b == 1;
            return true;
        }
        case Bytes: {
            QByteArray b;
            if (!in.bytes(&b))
                return false;
            *value = b;
            return true;
        }
        case Text: {
            QString s;
            if (!in.text(&s))
                return false;
            *value = s;
            return true;
        }
        default: return false;
    }
}

}  // namespace

QByteArray tableFrame(const QString &name)
{
    QByteArray p;
    putBytes(p, name.toUtf8());
    return frame(Tag::Table, p);
}

QByteArray columnFrame(const ExtColumn &column)
{
    QByteArray p;
    p.append(char(column.kind));
    putU32(p, quint32(column.size));
    putBytes(p, column.name.toUtf8());
    return frame(Tag::Column, p);
}

QByteArray countFrame(qint64 rows)
{
    QByteArray p;
    putI64(p, rows);
    return frame(Tag::Count, p);
}

QByteArray rowFrame(const ExtRow &row)
{
    QByteArray out;
    appendRowFrame(out, row);
    return out;
}

void appendRowFrame(QByteArray &out, const ExtRow &row)
{
    // The length is unknown until the cells are written, so a zero is written first and later
    // overwritten with the size of everything after the five header bytes. A row of one Null cell,
    // for example, gets length 1.
    const qsizetype head = out.size();
    out.append(char(Tag::Row));
    putU32(out, 0);
    for (const QVariant &value : row)
        putCell(out, value);
    qToLittleEndian(quint32(out.size() - head - 5), out.data() + head + 1);
}

QByteArray endFrame()
{
    return frame(Tag::End, {});
}

void Decoder::append(const QByteArray &bytes)
{
    // dropRead, here and in next, can move the buffer. That is why a payload view from next lasts
    // only until the following append or next call.
    dropRead();
    buffer_.append(bytes);
}

// Drops what was read once it outweighs what is left, so a long table is not kept whole.
void Decoder::dropRead()
{
    // Removes consumed bytes only once more than 65536 were read and they make up over half the
    // buffer, so small frames do not cause a move each time. A start of 70000 in 120000 bytes
    // triggers it; 70000 in 150000 does not.
    if (start_ > 65536 && start_ * 2 > buffer_.size()) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
}

Decoder::Result Decoder::next(Tag *tag, QByteArrayView *payload)
{
    dropRead();
    const qsizetype left = buffer_.size() - start_;
    if (left < 5)
        return Result::NeedMore;
    const char t = buffer_[start_];
    const quint32 n = qFromLittleEndian<quint32>(buffer_.constData() + start_ + 1);
    const bool known = t == char(Tag::Table) || t == char(Tag::Column) || t == char(Tag::Count) || t == char(Tag::Row)
                       || t == char(Tag::End);
    // An unknown tag or a length above maxPayload marks the stream broken from the header alone,
    // before any payload is waited for.
    if (!known || n > maxPayload)
        return Result::Broken;
    // start_ stays put, so the same header is read again once more bytes are appended.
    if (left - 5 < qsizetype(n))
        return Result::NeedMore;
    *tag = Tag(t);
    *payload = QByteArrayView(buffer_.constData() + start_ + 5, qsizetype(n));
    start_ += 5 + qsizetype(n);
    return Result::Frame;
}

// A copying variant whose payload stays valid after later calls.
Decoder::Result Decoder::next(Tag *tag, QByteArray *payload)
{
    QByteArrayView view;
    const Result r = next(tag, &view);
    if (r == Result::Frame)
        *payload = view.toByteArray();
    return r;
}

bool parseTable(QByteArrayView payload, QString *name)
{
    Cursor in(payload);
    // A table name must fill the payload exactly and must not be empty.
    return in.text(name) && in.atEnd() && !name->isEmpty();
}

bool parseColumn(QByteArrayView payload, ExtColumn *column)
{
    Cursor in(payload);
    quint8 kind = 0;
    quint32 size = 0;
    if (!in.u8(&kind) || !in.u32(&size) || !in.text(&column->name) || !in.atEnd())
        return false;
    // Refuses a kind above ExtKind::Binary and a size above 65535, and leaves kind and size
    // untouched on failure, though the name may already be set.
    if (kind > quint8(ExtKind::Binary) || size > 65535)
        return false;
    column->kind = ExtKind(kind);
    column->size = int(size);
    return true;
}

bool parseCount(QByteArrayView payload, qint64 *rows)
{
    Cursor in(payload);
    // A count of -1 is accepted; anything lower fails.
    return in.i64(rows) && in.atEnd() && *rows >= -1;
}

bool parseRow(QByteArrayView payload, int columns, ExtRow *row)
{
    Cursor in(payload);
    // The row is sized to the column count first, then each cell is required in turn. Bytes left
    // after the last cell also fail the row. On failure the row may still hold the cells already
    // read.
    row->resize(columns);
    for (int i = 0; i < columns; ++i) {
        if (!takeCell(in, &(*row)[i]))
            return false;
    }
    return in.atEnd();
}

}  // namespace mdbstream
