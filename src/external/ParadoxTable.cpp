// Paradox tables. Reading goes through pxlib (every version, 3.x to 7.x) after the
// header has been checked against the file; values are decoded from the record bytes.
// Writing lets pxlib lay out the header and then writes the data blocks directly:
// the library's own record writer manages about a thousand records a second.
#include "external/ExternalTable.h"
#include "external/ParadoxHeaderCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <optional>
extern "C" {
#include <paradox.h>
}

namespace ext {
namespace {

// The writer lays out 4 KB blocks; create checks that pxlib wrote the same size into the header.
constexpr int kBlockKb = 4;
// Each data block starts with the next block, the previous block and the offset of its last
// record, 2 bytes each.
constexpr int kBlockHead = 6;
constexpr qint64 kLastDay = 3652059;  // 9999-12-31 counted from 0001-01-01 = 1

// Holds the first error pxlib reports through recordError and is cleared before each sequence of
// calls that reads it. Being thread_local, it keeps messages apart for tables used on different
// threads.
thread_local QString pxError;

// Warnings are ignored, and later errors do not overwrite the first one.
void recordError(pxdoc_t *, int level, const char *message, void *)
{
    if (level != PX_Warning && pxError.isEmpty())
        pxError = QString::fromUtf8(message);
}

// Maps the table's DOS code page to a codec name for decode and encode. Any page not listed, 0
// included, falls back to windows-1251, the page the writer stamps.
QByteArray codecOfCodePage(int cp)
{
    if (cp == 866)
        return "IBM866";
    if (cp == 437 || cp == 850 || cp == 852 || cp == 865 || cp == 861)
        return "IBM" + QByteArray::number(cp);
    if (cp >= 1250 && cp <= 1258)
        return "windows-" + QByteArray::number(cp);
    return "windows-1251";
}

quint16 le16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

// A set top bit marks a value that was not negative and had its top bit set, so it is cleared;
// otherwise every bit was inverted and is inverted back. Example: 1.0 (0x3FF0...) is stored as
// 0xBFF0... and -1.0 (0xBFF0...) as 0x400FFF...; 0.0 becomes 0x8000..., which is not all zero and
// so stays apart from a null field.
double decodeNumber(const uchar *p)
{
    quint64 u = qFromBigEndian<quint64>(p);
    if (u & (quint64(1) << 63))
        u &= ~(quint64(1) << 63);
    else
        u = ~u;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The inverse of decodeNumber: negatives have all their bits inverted, and other values get the
// top bit set.
void encodeNumber(uchar *p, double d)
{
    quint64 u;
    std::memcpy(&u, &d, sizeof u);
    if (u & (quint64(1) << 63))
        u = ~u;
    else
        u |= quint64(1) << 63;
    qToBigEndian(u, p);
}

// Blob contents of a Paradox table, kept in the .MB file beside it in blocks of 4 KB. A
// record keeps a blob's length and where it lies: the file offset of its block with, in
// the low byte, 0xFF for a block of its own (type 2: its data after a 9-byte head) or
// the blob's slot in a block shared by small blobs (type 3: 64 slots of 5 bytes after a
// 12-byte head, each with the data's offset in 16-byte units).
class MbBlobs {
public:
    // A file shorter than one 4 KB chunk is taken as damaged; read never uses the first chunk.
    bool open(const QString &path)
    {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly))
            return false;
        size_ = file_.size();
        return size_ >= kChunk;
    }

    // The block is where with its low byte cleared, and the slot is that byte. For example, where
    // 0x2003 gives the block at 8192 and slot 3, whose 5-byte entry lies at 8192 + 12 + 15 = 8219.
    std::optional<QByteArray> read(quint32 where, quint32 length)
    {
        const qint64 block = where & ~quint32(0xFF);
        const int slot = int(where & 0xFF);
        if (block < kChunk || block + 12 > size_ || !file_.seek(block))
            return std::nullopt;
        const QByteArray head = file_.read(12);
        qint64 at = 0;
        if (slot == 0xFF) {
            if (head.size() < 9 || head[0] != 2)
                return std::nullopt;
            at = block + 9;
        } else {
            if (head.size() < 12 || head[0] != 3 || slot >= 64 || !file_.seek(block + 12 + slot * 5))
                return std::nullopt;
            const QByteArray entry = file_.read(5);
            // Only the entry's first byte is used: 0x05 puts the data 80 bytes into the block. The
            // data must start after the 12-byte head and end within the block's 4 KB.
            const qint64 offset = entry.size() == 5 ? quint8(entry[0]) * 16 : 0;
            if (offset < 12 || offset + length > kChunk)
                return std::nullopt;
            at = block + offset;
        }
        // A blob of either type must also end inside the file, and a short read counts as a
        // failure.
        if (at + length > size_ || !file_.seek(at))
            return std::nullopt;
        const QByteArray data = file_.read(length);
        return data.size() == qint64(length) ? std::optional(data) : std::nullopt;
    }

private:
    static constexpr qint64 kChunk = 4096;
    QFile file_;
    qint64 size_ = 0;
};

// Reads a table through pxlib once paradoxHeaderSound has passed it. init takes the columns from
// pxlib's header; next fetches record index_ with PX_get_record and decodes each field from the
// raw bytes in field order.
class ParadoxReader final : public TableReader {
public:
    ~ParadoxReader() override
    {
        if (px_) {
            PX_close(px_);
            PX_delete(px_);
        }
    }

    bool init(const QString &path)
    {
        path_ = path;
        pxError.clear();
        // recordError collects messages from PX_new2 onward, so a failed open can report pxlib's
        // own reason.
        px_ = PX_new2(recordError, nullptr, nullptr, nullptr);
        if (!px_ || PX_open_file(px_, QFile::encodeName(path).constData()) < 0)
            return fail(pxError.isEmpty() ? QStringLiteral("not a Paradox table") : pxError);
        const pxhead_t *h = px_->px_head;
        codec_ = codecOfCodePage(h->px_doscodepage);
        expected_ = h->px_numrecords;
        // One buffer, as long as the header's record size, is reused for every record.
        record_.resize(h->px_recordsize);
        for (int i = 0; i < h->px_numfields; ++i) {
            const pxfield_t &f = h->px_fields[i];
            ExtColumn c;
            c.name = decode(f.px_fname, f.px_fname ? qsizetype(strlen(f.px_fname)) : 0, codec_);
            switch (f.px_ftype) {
                case pxfAlpha:
                    c.kind = ExtKind::Text;
                    c.size = f.px_flen;
                    break;
                case pxfShort: c.kind = ExtKind::Short; break;
                case pxfLong:
                case pxfAutoInc: c.kind = ExtKind::Integer; break;
                case pxfCurrency:
                case pxfNumber:
                case pxfBCD: c.kind = ExtKind::Float; break;
                case pxfDate: c.kind = ExtKind::Date; break;
                case pxfTime: c.kind = ExtKind::Time; break;
                case pxfTimestamp: c.kind = ExtKind::DateTime; break;
                case pxfLogical: c.kind = ExtKind::Boolean; break;
                case pxfBytes:
                case pxfBLOb: c.kind = ExtKind::Binary; break;
                default: c.kind = ExtKind::Memo;  // other blobs: only plain memos are read
            }
            columns_.append(c);
            // A BCD field always occupies 17 bytes, whatever length the header stores, matching
            // ParadoxHeaderCheck; next steps through each record by these sizes.
            fields_.append({f.px_ftype, f.px_ftype == pxfBCD ? 17 : f.px_flen});
        }
        return true;
    }

    bool next(ExtRow &row) override
    {
        // The header's record count bounds the read; index_ counts from 0, while messages count
        // records from 1.
        if (index_ >= expected_)
            return false;
        if (!PX_get_record(px_, int(index_), record_.data()))
            return fail(QStringLiteral("cannot read record %1: %2").arg(index_ + 1).arg(pxError));
        ++index_;
        row.resize(fields_.size());
        const auto *p = reinterpret_cast<const uchar *>(record_.constData());
        for (int i = 0; i < fields_.size(); ++i) {
            row[i] = value(i, fields_[i], p);
            p += fields_[i].size;
        }
        return true;
    }

private:
    struct Field {
        int type;
        int size;
    };

    static bool allZero(const uchar *p, int n)
    {
        for (int i = 0; i < n; ++i)
            if (p[i])
                return false;
        return true;
    }

    QVariant value(int column, const Field &f, const uchar *p)
    {
        // A field of all zero bytes is empty for every type. Encodings with a flipped top bit keep
        // real values apart from it: a Short 0, for instance, is stored as 0x8000.
        if (allZero(p, f.size))
            return {};
        switch (f.type) {
            case pxfMemoBLOb:
            case pxfBLOb: {
                const std::optional<QByteArray> data = blob(column, f, p);
                if (!data)
                    return {};
                if (f.type == pxfBLOb)
                    return *data;
                // A memo is text up to its first NUL or the end of the blob.
                return decode(data->constData(), qsizetype(qstrnlen(data->constData(), uint(data->size()))), codec_);
            }
            case pxfFmtMemoBLOb:
            case pxfOLE:
            // These blob kinds are noted as unsupported for the column and read as empty.
            case pxfGraphic: note(column, ExtNote::Why::Unsupported); return {};
            case pxfAlpha:
                return decode(reinterpret_cast<const char *>(p),
                              qsizetype(qstrnlen(reinterpret_cast<const char *>(p), uint(f.size))), codec_);
            // Integers have their top bit flipped: 0x8005 reads as 5 and 0x7FFF as -1.
            case pxfShort: return qint64(qint16(qFromBigEndian<quint16>(p) ^ 0x8000));
            case pxfLong:
            case pxfAutoInc: return qint64(qint32(qFromBigEndian<quint32>(p) ^ 0x80000000u));
            case pxfDate: {
                const qint32 day = qint32(qFromBigEndian<quint32>(p) ^ 0x80000000u);
                // Day 1 is 0001-01-01 and kLastDay is 9999-12-31; days outside that range are read
                // as empty.
                return day >= 1 && day <= kLastDay ? QVariant(isoDate(day)) : QVariant();
            }
            case pxfTime: {
                const qint32 ms = qint32(qFromBigEndian<quint32>(p) ^ 0x80000000u);
                return ms >= 0 && ms < 86400000 ? QVariant(isoTime(ms)) : QVariant();
            }
            case pxfCurrency:
            case pxfNumber: return decodeNumber(p);
            case pxfTimestamp: {
                // Milliseconds from the start of day 0; anything outside years 1 to 9999 is damage.
                const double ms = decodeNumber(p);
                // The test also rejects NaN. Example: 2 * 86400000 + 3600000 gives day 2 at
                // 3600000 ms, which is 01:00.
                if (!(ms >= 86400000.0 && ms < (kLastDay + 1) * 86400000.0))
                    return {};
                const qint64 whole = qint64(ms);
                return isoDateTime(whole / 86400000, whole % 86400000);
            }
            // Any of the low seven bits counts as true, so 0x81 is true and 0x80 false.
            case pxfLogical: return bool(p[0] & 0x7F);
            case pxfBCD: {
                char *text = nullptr;
                // pxlib turns the 17 BCD bytes into text from its own allocator, which is why the
                // text goes back through px_->free once it has been converted.
                if (PX_get_data_bcd(px_, const_cast<uchar *>(p), 17, &text) <= 0 || !text)
                    return {};
                const double d = QByteArray(text).toDouble();
                px_->free(px_, text);
                return d;
            }
            case pxfBytes: return QByteArray(reinterpret_cast<const char *>(p), f.size);
            default: return {};
        }
    }

    // A blob field: its first bytes (the leader), then where the whole lies in the .MB
    // file, its length and a modification number. A blob no longer than the leader lies
    // there whole.
    std::optional<QByteArray> blob(int column, const Field &f, const uchar *p)
    {
        // The last 10 bytes of a blob field are where (4 bytes), length (4) and the modification
        // number (2); the rest is the leader. A field shorter than 10 bytes cannot hold them.
        const int leader = f.size - 10;
        if (leader < 0)
            return note(column, ExtNote::Why::Unsupported), std::nullopt;
        const quint32 where = qFromLittleEndian<quint32>(p + leader);
        const quint32 length = qFromLittleEndian<quint32>(p + leader + 4);
        if (length == 0)
            return std::nullopt;
        // Example: a 20-byte memo field has a 10-byte leader, so an 8-byte blob is taken from the
        // record and an 11-byte one from the .MB file.
        if (length <= quint32(leader))
            return QByteArray(reinterpret_cast<const char *>(p), length);
        // The .MB file is looked for and opened once, on the first blob longer than its leader;
        // the state found then holds for every later row.
        if (blobState_ == BlobFile::Unopened) {
            blobFile_ = companionFile(path_, QStringLiteral("mb"));
            blobState_ = blobFile_.isEmpty()      ? BlobFile::Missing
                         : blobs_.open(blobFile_) ? BlobFile::Open
                                                  : BlobFile::Damaged;
            // Without a companion file, a name is made from the table's base name only so that the
            // note can name it; the state stays Missing.
            if (blobFile_.isEmpty())
                blobFile_ = QFileInfo(path_).completeBaseName() + QStringLiteral(".MB");
        }
        const QString file = QFileInfo(blobFile_).fileName();
        if (blobState_ == BlobFile::Missing)
            return note(column, ExtNote::Why::MissingFile, file), std::nullopt;
        std::optional<QByteArray> data;
        // A Damaged state leaves data empty, so each such blob is noted as coming from a damaged
        // file.
        if (blobState_ == BlobFile::Open)
            data = blobs_.read(where, length);
        if (!data)
            note(column, ExtNote::Why::DamagedFile, file);
        return data;
    }

    enum class BlobFile { Unopened, Open, Missing, Damaged };

    pxdoc_t *px_ = nullptr;
    QString path_;
    QByteArray codec_;
    QList<Field> fields_;
    QByteArray record_;
    qint64 index_ = 0;
    MbBlobs blobs_;
    QString blobFile_;
    BlobFile blobState_ = BlobFile::Unopened;
};

// Writes a new table. create has pxlib lay out the header and then reopens the file; write fills
// records into a 4 KB block image and writes it out when full; finish writes the last block,
// patches the header counts and closes the file. A writer dropped while its file is still open, as
// after a failure before finish closes it, deletes the partial file.
class ParadoxWriter final : public TableWriter {
public:
    explicit ParadoxWriter(QString path) : file_(path) {}
    ~ParadoxWriter() override
    {
        if (file_.isOpen()) {
            file_.close();
            file_.remove();
        }
    }

    bool create(const QString &table, int version, const QList<ExtColumn> &columns)
    {
        QStringList names;
        for (const ExtColumn &c : columns)
            names.append(c.name);
        // The names go through uniqueNames, with 25 and the codec, before pxlib sees any of them.
        names = uniqueNames(names, 25, codec_);
        if (!layHeader(table, version, columns, names))
            return false;
        if (!file_.open(QIODevice::ReadWrite))
            return fail(file_.errorString());
        const QByteArray h = file_.read(0x80);
        if (h.size() < 0x80)
            return fail(QStringLiteral("no header"));
        const auto *b = reinterpret_cast<const uchar *>(h.constData());
        // The record and header sizes come from the header pxlib wrote, so the block layout
        // follows pxlib's own choice.
        recordSize_ = le16(b);
        headerSize_ = le16(b + 2);
        // pxlib was asked for 4 KB blocks through px_maxtablesize in layHeader.
        if (b[5] != kBlockKb)
            return fail(QStringLiteral("unexpected block size"));
        block_.fill(0, kBlockKb * 1024);
        // Example: 100-byte records give (4096 - 6) / 100 = 40 per block, and a record longer than
        // 4090 bytes fits none.
        perBlock_ = (block_.size() - kBlockHead) / recordSize_;
        if (perBlock_ <= 0)
            return fail(QStringLiteral("records too long"));
        // Data blocks are written one after another from the end of the header, block 1 first.
        return file_.seek(headerSize_) || fail(file_.errorString());
    }

    bool write(const ExtRow &row) override
    {
        // A full block is written only when a further record arrives, so after any write the last
        // block is still in memory for finish.
        if (inBlock_ == perBlock_ && !flushBlock())
            return false;
        auto *p = reinterpret_cast<uchar *>(block_.data()) + kBlockHead + inBlock_ * recordSize_;
        for (int i = 0; i < fields_.size(); ++i) {
            // Values missing at the end of a short row are written as null.
            if (!put(fields_[i], p, i < row.size() ? row[i] : QVariant()))
                return false;
            p += fields_[i].size;
        }
        ++inBlock_;
        ++records_;
        return true;
    }

    bool finish() override
    {
        if (inBlock_ > 0 && !flushBlock())
            return false;
        // flushBlock linked each block to blocks_ + 1, so the last block's link is zeroed here to
        // end the chain.
        if (blocks_ > 0) {  // the last block has no next one
            uchar zero[2] = {0, 0};
            if (!file_.seek(headerSize_ + qint64(blocks_ - 1) * block_.size())
                || file_.write(reinterpret_cast<const char *>(zero), 2) != 2)
                return fail(file_.errorString());
        }
        uchar h[0x40];
        if (!file_.seek(0) || file_.read(reinterpret_cast<char *>(h), sizeof h) != sizeof h)
            return fail(file_.errorString());
        // The record count at 0x06, the block count at 0x0C and the first and last blocks at 0x0E
        // and 0x10 are the words ParadoxHeaderCheck reads. The first block is 1 and the last is
        // blocks_, or both are 0 for an empty table.
        qToLittleEndian<quint32>(quint32(records_), h + 0x06);
        qToLittleEndian<quint16>(quint16(blocks_), h + 0x0A);  // next block to use
        qToLittleEndian<quint16>(quint16(blocks_), h + 0x0C);  // blocks in the file
        qToLittleEndian<quint16>(quint16(blocks_ > 0 ? 1 : 0), h + 0x0E);
        qToLittleEndian<quint16>(quint16(blocks_), h + 0x10);  // last block
        qToLittleEndian<quint16>(quint16(blocks_), h + 0x3A);
        if (!file_.seek(0) || file_.write(reinterpret_cast<const char *>(h), sizeof h) != sizeof h || !file_.flush())
            return fail(file_.errorString());
        // If the close fails to write everything out, the file is removed as well.
        file_.close();
        if (file_.error() != QFileDevice::NoError) {
            file_.remove();
            return fail(file_.errorString());
        }
        return true;
    }

private:
    struct Field {
        ExtKind kind;
        int type;
        int size;
    };

    // Builds pxlib's field list from the columns, lets pxlib create the file with its header, and
    // closes it again; fields_ keeps the same types and sizes for put.
    bool layHeader(const QString &table, int version, const QList<ExtColumn> &columns, const QStringList &names)
    {
        pxError.clear();
        pxdoc_t *px = PX_new2(recordError, nullptr, nullptr, nullptr);
        if (!px)
            return fail(QStringLiteral("pxlib"));
        auto *pxf = static_cast<pxfield_t *>(px->malloc(px, sizeof(pxfield_t) * size_t(columns.size()), "fields"));
        std::memset(pxf, 0, sizeof(pxfield_t) * size_t(columns.size()));
        for (int i = 0; i < columns.size(); ++i) {
            Field f{columns[i].kind, pxfAlpha, 0};
            switch (f.kind) {
                case ExtKind::Short:
                    f.type = pxfShort;
                    f.size = 2;
                    break;
                case ExtKind::Integer:
                    f.type = pxfLong;
                    f.size = 4;
                    break;
                case ExtKind::BigInt:
                case ExtKind::Float:
                    f.type = pxfNumber;
                    f.size = 8;
                    break;
                case ExtKind::DateTime:
                    f.type = pxfTimestamp;
                    f.size = 8;
                    break;
                case ExtKind::Date:
                    f.type = pxfDate;
                    f.size = 4;
                    break;
                case ExtKind::Time:
                    f.type = pxfTime;
                    f.size = 4;
                    break;
                case ExtKind::Boolean:
                    f.type = pxfLogical;
                    f.size = 1;
                    break;
                case ExtKind::Binary:
                    // The pxlib document is deleted before this early return too.
                    PX_delete(px);
                    return fail(QStringLiteral("column %1 holds binary data").arg(columns[i].name));
                // Text and any other kind not listed become Alpha fields, sized from the column
                // and clamped to 1 to 255 bytes, or 255 when the column has no size.
                default: f.size = std::clamp(columns[i].size > 0 ? columns[i].size : 255, 1, 255);
            }
            const QByteArray name = encode(names[i], codec_);
            pxf[i].px_fname = static_cast<char *>(px->malloc(px, size_t(name.size()) + 1, "name"));
            std::memcpy(pxf[i].px_fname, name.constData(), size_t(name.size()) + 1);
            pxf[i].px_ftype = char(f.type);
            pxf[i].px_flen = f.size;
            fields_.append(f);
        }
        const QByteArray path = QFile::encodeName(file_.fileName());
        // The table name is cut to 260 bytes for version 70 and above, and to 78 below.
        const QByteArray tableName = encode(table, codec_).left(version >= 70 ? 260 : 78);
        // The library lays the header out for 7.x; 5.x differs only in the version mark
        // and a shorter table name, which fits the same header.
        bool ok = PX_create_file(px, pxf, int(columns.size()), path.constData(), pxfFileTypNonIndexDB) >= 0;
        if (ok) {
            px->px_head->px_fileversion = version;
            px->px_head->px_maxtablesize = kBlockKb;
            px->px_head->px_doscodepage = 1251;
            ok = PX_set_tablename(px, tableName.constData()) >= 0;
        }
        PX_close(px);
        PX_delete(px);
        // An error reported through recordError fails creation even when every call returned
        // success.
        if (!ok || !pxError.isEmpty())
            return fail(pxError.isEmpty() ? QStringLiteral("cannot create the table") : pxError);
        return true;
    }

    bool put(const Field &f, uchar *p, const QVariant &v)
    {
        // The field starts zeroed, so a null value stays all zeros and reads back as null.
        std::memset(p, 0, size_t(f.size));
        if (v.isNull())
            return true;
        switch (f.type) {
            case pxfAlpha: {
                const QByteArray text = encode(v.toString(), codec_);
                // The length is measured in encoded bytes. Text that fills the field exactly is
                // stored without a closing NUL, which the reader's qstrnlen allows.
                if (text.size() > f.size)
                    return tooLong(v, f.size);
                std::memcpy(p, text.constData(), size_t(text.size()));
                return true;
            }
            case pxfShort: {
                const qint64 n = v.toLongLong();
                // -32768 is refused because it would be stored as 0x0000, the all-zero null.
                if (n < -32767 || n > 32767)
                    return tooLong(v, f.size);
                qToBigEndian<quint16>(quint16(n) ^ 0x8000, p);
                return true;
            }
            case pxfLong: {
                const qint64 n = v.toLongLong();
                // -2147483648 is likewise refused, since it would be stored as all zeros.
                if (n < -2147483647 || n > 2147483647)
                    return tooLong(v, f.size);
                qToBigEndian<quint32>(quint32(qint32(n)) ^ 0x80000000u, p);
                return true;
            }
            case pxfNumber: encodeNumber(p, v.toDouble()); return true;
            // The top bit is always set, so false (0x80) is never read back as null.
            case pxfLogical: p[0] = v.toBool() ? 0x81 : 0x80; return true;
            // Date, Time and Timestamp are all parsed as ISO dates with times.
            default: {
                int y, m, d, ms;
                QString text = v.toString();
                // A time alone is given a fixed date so that the same parser accepts it; only its
                // milliseconds are stored.
                if (f.type == pxfTime)
                    text.prepend(QLatin1String("2000-01-01 "));
                if (!parseIsoDateTime(text, &y, &m, &d, &ms))
                    return fail(
                        QStringLiteral("\"%1\" in record %2 is not a date").arg(v.toString()).arg(records_ + 1));
                const qint64 day = dayNumber(y, m, d);
                // Timestamps are milliseconds from day 0, as the reader expects: day 2 at 01:00
                // becomes 2 * 86400000 + 3600000.
                if (f.type == pxfTimestamp)
                    encodeNumber(p, double(day) * 86400000.0 + ms);
                else
                    qToBigEndian<quint32>(quint32(qint32(f.type == pxfDate ? day : ms)) ^ 0x80000000u, p);
                return true;
            }
        }
    }

    bool tooLong(const QVariant &v, int size)
    {
        return fail(QStringLiteral("the value %1 of record %2 does not fit its field of %3 bytes")
                        .arg(v.toString())
                        .arg(records_ + 1)
                        .arg(size));
    }

    bool flushBlock()
    {
        // Block numbers are 16-bit in the header and in the links, so one table holds at most
        // 65535 blocks.
        if (blocks_ == 65535)
            return fail(QStringLiteral("too many rows for one Paradox table"));
        ++blocks_;
        auto *b = reinterpret_cast<uchar *>(block_.data());
        // Block k links forward to k + 1 and back to k - 1, which is 0 for the first. The third
        // word is the offset of the last record, for example 200 for three 100-byte records.
        qToLittleEndian<quint16>(quint16(blocks_ + 1), b);  // the next; the last is fixed at the end
        qToLittleEndian<quint16>(quint16(blocks_ - 1), b + 2);
        qToLittleEndian<qint16>(qint16((inBlock_ - 1) * recordSize_), b + 4);
        if (file_.write(block_) != block_.size())
            return fail(file_.errorString());
        // The image is cleared so that unused record slots in the next block are zeros.
        block_.fill(0);
        inBlock_ = 0;
        return true;
    }

    QFile file_;
    QByteArray codec_ = "windows-1251";
    QList<Field> fields_;
    QByteArray block_;
    int recordSize_ = 0;
    int headerSize_ = 0;
    int perBlock_ = 0;
    int inBlock_ = 0;
    int blocks_ = 0;
    qint64 records_ = 0;
};

}  // namespace

std::unique_ptr<TableReader> openParadox(const QString &path, QString *error)
{
    // The header check comes first, so pxlib only opens a table that has passed it.
    if (!paradoxHeaderSound(path, error))
        return nullptr;
    auto reader = std::make_unique<ParadoxReader>();
    if (!reader->init(path)) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

std::unique_ptr<TableWriter> createParadox(const QString &path, const QString &table, int version,
                                           const QList<ExtColumn> &columns, QString *error)
{
    if (QFileInfo::exists(path)) {  // the library would empty it
        *error = QStringLiteral("%1 exists").arg(path);
        return nullptr;
    }
    auto writer = std::make_unique<ParadoxWriter>(path);
    if (!writer->create(table, version, columns)) {
        *error = writer->error();
        // layHeader may already have created the file through pxlib, so any failure removes it.
        QFile::remove(path);
        return nullptr;
    }
    return writer;
}

}  // namespace ext
