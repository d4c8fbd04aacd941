/*
 * Reads the raw BIFF5/BIFF8 workbook stream out of an OLE2 compound file with libgsf and parses
 * its globals substream. Walk steps through the length-prefixed records. readGlobals follows it
 * from the first BOF to the first EOF, collecting the code page, the sheet list, the XF format
 * indexes, number formats, the 1904 flag, the SST offset and EXTERNSHEET entries, and parses NAME
 * records only after that loop. readChars is the shared decoder for 8-bit, 16-bit and code-page
 * text, used here and by the cell reader.
 */
#include "external/BiffRecords.h"

#include "external/ExternalTable.h"

#include <QFile>
#include <QtEndian>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

namespace biff {

namespace {

quint16 u16(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.data() + at);
}
quint32 u32(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint32>(d.data() + at);
}

// The first four bytes give the stream position of the sheet's BOF, byte 5 zero marks a worksheet
// and byte 6 is the name length; BIFF8 adds a flag byte at 7 whose bit 0 selects 16-bit
// characters.
bool parseBoundSheet(const Record &r, int version, const QByteArray &codec, Sheet *sheet)
{
    const QByteArrayView d = r.data;
    if (d.size() < 8)
        return false;
    sheet->position = u32(d, 0);
    sheet->recordOffset = r.offset;
    sheet->worksheet = quint8(d[5]) == 0;
    const int count = quint8(d[6]);
    if (version >= 8) {
        if (d.size() < 8)
            return false;
        return readChars(d, 8, count, quint8(d[7]) & 1, {}, &sheet->name);
    }
    return readChars(d, 7, count, false, codec, &sheet->name);
}

struct Xti {
    // One EXTERNSHEET entry: a supporting-book index and a first and last sheet index.
    int supBook, first, last;
};

void parseArea(QByteArrayView f, int version, const QList<Xti> &xti, Name *name)
{
    if (f.isEmpty())
        return;
    const quint8 ptg = quint8(f[0]);
    // A name's formula is used only when it is exactly one area or one cell reference token, each
    // in three token variants; anything else leaves the name without a range.
    const bool area = ptg == 0x3B || ptg == 0x5B || ptg == 0x7B;
    const bool ref = ptg == 0x3A || ptg == 0x5A || ptg == 0x7A;
    if (!area && !ref)
        return;
    if (version >= 8) {
        const qsizetype need = area ? 11 : 7;
        if (f.size() != need)
            return;
        const int ix = u16(f, 1);
        // ix picks an EXTERNSHEET entry, and references spanning several sheets are ignored;
        // column fields are masked to 14 bits, clearing the top two.
        if (ix >= xti.size() || xti[ix].first != xti[ix].last)
            return;
        name->sheet = xti[ix].first;
        name->firstRow = u16(f, 3);
        name->lastRow = area ? u16(f, 5) : name->firstRow;
        name->firstCol = u16(f, area ? 7 : 5) & 0x3FFF;
        name->lastCol = area ? u16(f, 9) & 0x3FFF : name->firstCol;
    } else {
        // BIFF5 references carry their own sheet range at bytes 11 and 13 and use 8-bit columns;
        // their row fields keep 14 bits.
        const qsizetype need = area ? 21 : 18;
        if (f.size() != need)
            return;
        const int first = u16(f, 11), last = u16(f, 13);
        if (first != last)
            return;
        name->sheet = first;
        name->firstRow = u16(f, 15) & 0x3FFF;
        name->lastRow = area ? u16(f, 17) & 0x3FFF : name->firstRow;
        name->firstCol = quint8(f[area ? 19 : 17]);
        name->lastCol = area ? quint8(f[20]) : name->firstCol;
    }
    // A reversed range marks the name as having no sheet.
    if (name->lastRow < name->firstRow || name->lastCol < name->firstCol)
        name->sheet = -1;
}

bool parseName(const Record &r, int version, const QByteArray &codec, const QList<Xti> &xti, Name *name)
{
    const QByteArrayView d = r.data;
    if (d.size() < 14)
        return false;
    const quint16 flags = u16(d, 0);
    name->hidden = flags & 0x0001;
    name->builtIn = flags & 0x0020;
    // Byte 3 is the name's length and bytes 4 and 5 the formula size; the name itself starts at
    // byte 14.
    const int count = quint8(d[3]);
    const int formulaSize = u16(d, 4);
    qsizetype at = 14;
    if (version >= 8) {
        if (at >= d.size())
            return false;
        const bool wide = quint8(d[at]) & 1;
        ++at;
        if (!readChars(d, at, count, wide, {}, &name->name))
            return false;
        // The cursor moves past the name by its byte size, twice the count for wide characters.
        at += qsizetype(count) * (wide ? 2 : 1);
    } else {
        if (!readChars(d, at, count, false, codec, &name->name))
            return false;
        at += count;
    }
    // Built-in names keep no range, so their formula is neither bounds-checked nor parsed.
    if (name->builtIn)
        return true;
    if (at + formulaSize > d.size())
        return false;
    parseArea(d.sliced(at, formulaSize), version, xti, name);
    return true;
}

// A number format's code: index, then the string (BIFF8: 16-bit count and flags).
bool readFormat(QByteArrayView d, int version, const QByteArray &codec, QString *code)
{
    if (version >= 8) {
        if (d.size() < 5)
            return false;
        return readChars(d, 5, u16(d, 2), quint8(d[4]) & 1, {}, code);
    }
    return readChars(d, 3, quint8(d[2]), false, codec, code);
}

}  // namespace

bool readChars(QByteArrayView d, qsizetype at, int count, bool wide, const QByteArray &codec, QString *out)
{
    // A negative start or a byte range past d is rejected before any read; a count of 0 gives an
    // empty string. With wide set each character is one little-endian 16-bit unit; otherwise the
    // bytes go through codec, or Latin-1 when codec is empty.
    const qsizetype bytes = qsizetype(count) * (wide ? 2 : 1);
    if (at < 0 || at + bytes > d.size())
        return false;
    if (wide) {
        QString s(count, Qt::Uninitialized);
        for (int i = 0; i < count; ++i)
            s[i] = QChar(u16(d, at + 2 * i));
        *out = s;
    } else if (codec.isEmpty()) {
        *out = QString::fromLatin1(d.data() + at, bytes);
    } else {
        *out = ext::decode(d.data() + at, bytes, codec);
    }
    return true;
}

bool Walk::next(Record &record)
{
    // Each record is a 16-bit type and a 16-bit body size followed by the body. A header cut short
    // ends the walk quietly, while a body running past the stream also sets truncated_; the record
    // data is a view into the stream, valid only while the stream lives.
    if (at_ + 4 > stream_.size())
        return false;
    const quint16 type = u16(stream_, at_);
    const quint16 size = u16(stream_, at_ + 2);
    if (at_ + 4 + size > stream_.size()) {
        truncated_ = true;
        return false;
    }
    record.type = type;
    record.offset = at_;
    record.data = stream_.sliced(at_ + 4, size);
    at_ += 4 + size;
    return true;
}

Globals readGlobals(QByteArrayView stream)
{
    Globals g;
    Walk walk(stream);
    Record r;
    // Two further record types are accepted as the opening record, but only the version words for
    // BIFF8 and BIFF5 pass the next check.
    if (!walk.next(r) || (r.type != kBof && r.type != 0x0209 && r.type != 0x0409) || r.data.size() < 4) {
        g.error = QStringLiteral("no workbook BOF");
        return g;
    }
    const quint16 vers = u16(r.data, 0);
    g.version = vers == 0x0600 ? 8 : vers == 0x0500 ? 5 : 0;
    if (g.version == 0) {
        g.error = QStringLiteral("neither BIFF5 nor BIFF8");
        return g;
    }
    QByteArray codec = "windows-1252";
    QList<Xti> xti;
    QList<Record> names;  // parsed once EXTERNSHEET is known
    // Reading stops at the first EOF, so sheet records after the globals are never seen; g.end is
    // the position just past that EOF.
    while (walk.next(r)) {
        if (r.type == kEof) {
            g.end = walk.position();
            g.ok = true;
            break;
        }
        if (r.type == kCodePage && r.data.size() >= 2) {
            const int cp = u16(r.data, 0);
            // Code page 1200 yields an empty codec, so later 8-bit strings decode as Latin-1; 866
            // and 1250 to 1258 map to named codecs, and any other page falls back to windows-1252.
            // Records before CODEPAGE use the windows-1252 default.
            codec = cp == 1200                 ? QByteArray()
                    : cp == 866                ? QByteArray("IBM866")
                    : cp >= 1250 && cp <= 1258 ? "windows-" + QByteArray::number(cp)
                                               : QByteArray("windows-1252");
        } else if (r.type == kBoundSheet) {
            Sheet s;
            if (!parseBoundSheet(r, g.version, codec, &s)) {
                g.error = QStringLiteral("bad sheet record");
                return g;
            }
            g.sheets.append(s);
        } else if (r.type == kExternSheet && g.version >= 8 && r.data.size() >= 2) {
            const int count = u16(r.data, 0);
            // Entries are read only while 6 whole bytes remain, so a short record yields fewer
            // than count.
            for (int i = 0; i < count && 2 + 6 * (i + 1) <= r.data.size(); ++i)
                xti.append({u16(r.data, 2 + 6 * i), u16(r.data, 4 + 6 * i), u16(r.data, 6 + 6 * i)});
        } else if (r.type == kName) {
            names.append(r);
        } else if (r.type == kXf && r.data.size() >= 4) {
            // Bytes 2 and 3 of an XF are its format index; the list position is the XF index that
            // cell records use.
            g.xfFormats.append(u16(r.data, 2));
        } else if ((r.type == kFormat || r.type == kFormat5) && r.data.size() >= 3) {
            QString code;
            if (readFormat(r.data, g.version, codec, &code))
                g.formats.append({u16(r.data, 0), code});
        } else if (r.type == kDateMode && r.data.size() >= 2) {
            g.date1904 = u16(r.data, 0) == 1;
        } else if (r.type == kSst && g.sst < 0) {
            // Only the first SST offset is kept.
            g.sst = r.offset;
        }
    }
    g.codec = codec;
    if (!g.ok) {
        g.error = QStringLiteral("the workbook globals end early");
        return g;
    }
    for (const Record &nr : names) {
        Name n;
        if (!parseName(nr, g.version, codec, xti, &n)) {
            g.ok = false;
            g.error = QStringLiteral("bad name record");
            return g;
        }
        // A name pointing at a sheet index past the bound sheets is treated as having none.
        if (n.sheet >= g.sheets.size())
            n.sheet = -1;
        g.names.append(n);
    }
    return g;
}

bool readWorkbookStream(const QString &path, QByteArray *stream, QString *error)
{
    gsf_init();
    GError *err = nullptr;
    GsfInput *input = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
    if (!input) {
        *error = err ? QString::fromUtf8(err->message) : QStringLiteral("cannot open");
        if (err)
            g_error_free(err);
        return false;
    }
    GsfInfile *ole = gsf_infile_msole_new(input, &err);
    g_object_unref(input);
    if (!ole) {
        *error = err ? QString::fromUtf8(err->message) : QStringLiteral("not an OLE2 file");
        if (err)
            g_error_free(err);
        return false;
    }
    // The stream named Workbook is tried first, then Book.
    GsfInput *book = gsf_infile_child_by_name(ole, "Workbook");
    if (!book)
        book = gsf_infile_child_by_name(ole, "Book");
    bool ok = false;
    if (book) {
        const gsf_off_t size = gsf_input_size(book);
        // The stream is read whole into memory; sizes of 1 GiB or more are refused so the length
        // fits qsizetype, and an empty stream counts as read.
        if (size >= 0 && size < (gsf_off_t(1) << 30)) {
            stream->resize(qsizetype(size));
            ok = size == 0 || gsf_input_read(book, size_t(size), reinterpret_cast<guint8 *>(stream->data())) != nullptr;
        }
        g_object_unref(book);
    }
    g_object_unref(ole);
    if (!ok)
        *error = QStringLiteral("no workbook stream");
    return ok;
}

}  // namespace biff
