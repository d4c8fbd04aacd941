/*
 * Turns one worksheet substream of a BIFF5/BIFF8 workbook into a sorted list of cells.
 * readSheetCells first loads the shared-string table into the result's texts, so LABELSST indexes
 * point straight into that list, and LABEL and formula strings are appended after it. It then
 * walks the sheet's records with one record of lookahead and hands each top-level record to
 * SheetReader, which classes numbers by the cell format derived from the globals' XF and FORMAT
 * lists. Finally it rejects columns past the last, sorts and deduplicates the cells and sets the
 * extents; any failure empties the result through fail.
 */
#include "external/BiffCells.h"

#include <QDate>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace biff {

namespace {

enum : quint16 {
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
    kString = 0x0207,
};

constexpr int kLastColumn = 255;

// No bounds check here: a read is valid only after the caller has checked that the record is long
// enough.
quint16 u16(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.data() + at);
}
quint32 u32(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint32>(d.data() + at);
}

double f64(QByteArrayView d, qsizetype at)
{
    // The eight little-endian bytes are reinterpreted as a double through memcpy rather than
    // through a pointer cast.
    const quint64 bits = qFromLittleEndian<quint64>(d.data() + at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// An RK value: a 30-bit integer or the high 30 bits of a double, maybe divided by 100.
double rkValue(quint32 rk)
{
    double v;
    // Bit 1 marks an integer, taken by an arithmetic shift so a negative keeps its sign; otherwise
    // the value bits become the top half of a double whose low 32 bits are zero. Bit 0 divides by
    // 100: rk 495 has both bits set, 495 >> 2 is 123, giving 1.23.
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

// What a number format shows: a plain number, a date, a date-time or a time.
CellType formatKind(int index, const QString &code)
{
    // These fixed format indices are classed without looking at any code string; every other
    // index, including user-defined ones, goes by its code.
    if (index >= 14 && index <= 17)
        return CellType::Date;
    if ((index >= 18 && index <= 21) || (index >= 45 && index <= 47))
        return CellType::Time;
    if (index == 22)
        return CellType::DateTime;
    if (code.isEmpty())
        return CellType::Number;
    // Quoted literals, escaped characters and [colour]/[condition] parts say nothing;
    // "m" is months or minutes, so only d/y and h/s decide.
    static const QRegularExpression noise(QStringLiteral("\"[^\"]*\"|\\\\.|_.|\\*.|\\[[^\\]hHmMsS]*\\]"));
    // Examples: "dd/mm/yyyy" keeps d and y, giving Date; "[h]:mm:ss" keeps its [h] because the
    // bracket pattern excludes h, m and s, giving Time; "[Red]0.00" loses the bracket, so its d
    // cannot count and it gives Number.
    const QString c = QString(code).remove(noise).toLower();
    const bool date = c.contains(QLatin1Char('d')) || c.contains(QLatin1Char('y'));
    const bool time = c.contains(QLatin1Char('h')) || c.contains(QLatin1Char('s'));
    return date && time ? CellType::DateTime : date ? CellType::Date : time ? CellType::Time : CellType::Number;
}

std::vector<CellType> xfKinds(const Globals &g)
{
    std::vector<CellType> kinds;
    kinds.reserve(size_t(g.xfFormats.size()));
    // One kind per XF record in XF order, so an XF index from a cell record picks its kind
    // directly; when a format index appears in several FORMAT records, the last one's code is
    // used.
    for (quint16 f : g.xfFormats) {
        QString code;
        for (const auto &own : g.formats)
            if (own.first == f)
                code = own.second;
        kinds.push_back(formatKind(f, code));
    }
    return kinds;
}

// The shared-string table: the SST record and its CONTINUE records as one buffer. A
// string's characters may run on into the next record, which then starts with a byte
// telling whether they continue as 8-bit or 16-bit.
class SharedStrings {
public:
    bool read(QByteArrayView stream, qsizetype sstOffset, QStringList *out)
    {
        // The buffer holds only record bodies, so record headers never sit between characters;
        // bounds_ keeps where each CONTINUE body begins in buf_.
        Walk walk(stream, sstOffset);
        Record r;
        if (!walk.next(r) || r.type != kSst)
            return false;
        buf_.append(r.data.data(), r.data.size());
        while (walk.next(r) && r.type == kContinue) {
            bounds_.push_back(buf_.size());
            buf_.append(r.data.data(), r.data.size());
        }
        if (buf_.size() < 8)
            return false;
        // Bytes 4 to 7 hold the count of unique strings. Reading stops without error if the buffer
        // runs out first, so out may hold fewer, and LABELSST indexes past them are rejected
        // later.
        const quint32 unique = u32(buf_, 4);
        at_ = 8;
        for (quint32 i = 0; i < unique && at_ < buf_.size(); ++i) {
            QString s;
            if (!readString(&s))
                return false;
            out->append(s);
        }
        return true;
    }

private:
    bool readString(QString *out)
    {
        if (at_ + 3 > buf_.size())
            return false;
        // The header is a 16-bit character count and an option byte: bit 0 wide characters, 0x08 a
        // run count follows, 0x04 an extension size follows.
        qsizetype count = u16(buf_, at_);
        quint8 flags = quint8(buf_[at_ + 2]);
        at_ += 3;
        qsizetype runs = 0, extra = 0;
        if (flags & 0x08) {
            if (at_ + 2 > buf_.size())
                return false;
            runs = u16(buf_, at_);
            at_ += 2;
        }
        if (flags & 0x04) {
            if (at_ + 4 > buf_.size())
                return false;
            extra = u32(buf_, at_);
            at_ += 4;
        }
        out->reserve(count);
        bool wide = flags & 0x01;
        while (count > 0) {
            // Characters are taken only up to the end of the current record. Example: 10 wide
            // characters starting 6 bytes before a boundary take 3 here, and the option byte of
            // the next record then decides the width of the remaining 7.
            const qsizetype end = segmentEnd();
            const qsizetype take = std::min(count, (end - at_) / (wide ? 2 : 1));
            if (take > 0) {
                QString part;
                if (!readChars(buf_, at_, int(take), wide, {}, &part))
                    return false;
                out->append(part);
                at_ += take * (wide ? 2 : 1);
                count -= take;
            }
            if (count > 0) {  // on into the next record, behind its option byte
                // The record boundary must fall exactly at the current position; if nothing fitted
                // yet bytes remain, as with one byte left for a wide character, the string is
                // malformed.
                if (at_ >= buf_.size() || (take == 0 && end != at_))
                    return false;
                wide = quint8(buf_[at_]) & 0x01;
                ++at_;
            }
        }
        // Formatting runs, 4 bytes each, and the extension block are skipped, not read.
        const qsizetype skip = runs * 4 + extra;
        if (skip > buf_.size() - at_)
            return false;
        at_ += skip;
        return true;
    }

    // Where the record holding the current position ends.
    qsizetype segmentEnd() const
    {
        // upper_bound finds the first record start after at_, so a position exactly on a boundary
        // belongs to the record beginning there. Example: bounds {8224, 16448} and at_ 8224 give
        // 16448.
        const auto next = std::upper_bound(bounds_.begin(), bounds_.end(), at_);
        return next == bounds_.end() ? buf_.size() : *next;
    }

    QByteArray buf_;
    std::vector<qsizetype> bounds_;
    qsizetype at_ = 0;
};

// A cell record's text: BIFF8 a 16-bit count, flags and characters; BIFF5 a 16-bit
// count and characters in the workbook's code page.
bool cellString(QByteArrayView d, qsizetype at, const Globals &g, QString *out)
{
    if (at + 2 > d.size())
        return false;
    const int count = u16(d, at);
    if (g.version >= 8)
        return at + 3 <= d.size() && readChars(d, at + 3, count, quint8(d[at + 2]) & 1, {}, out);
    return readChars(d, at + 2, count, false, g.codec, out);
}

class SheetReader {
public:
    SheetReader(const Globals &g, SheetCells &out) : g_(g), out_(out), kinds_(xfKinds(g)) {}

    // Every cell record starts with its row and column.
    void number(QByteArrayView d, double value, quint16 xf) { number(u16(d, 0), u16(d, 2), value, xf); }

    void number(int row, int col, double value, quint16 xf)
    {
        // An XF index past the XF list falls back to a plain number.
        const CellType kind = xf < kinds_.size() ? kinds_[xf] : CellType::Number;
        // A date outside the years 1900-9999 is shown as the number it is.
        const bool dated = kind != CellType::Number && value >= 0 && value < 2958466;
        out_.cells.push_back(Cell{row, col, dated ? kind : CellType::Number, value, -1});
    }

    void text(QByteArrayView d, const QString &s)
    {
        // The text index is the length of texts taken before the append, so it points at s.
        add(d, CellType::Text, 0, int(out_.texts.size()));
        out_.texts.append(s);
    }

    void add(QByteArrayView d, CellType type, double value, int text = -1)
    {
        out_.cells.push_back(Cell{u16(d, 0), u16(d, 2), type, value, text});
    }

    bool record(const Record &r, const Record *next)
    {
        const QByteArrayView d = r.data;
        switch (r.type) {
            case kNumber:
                if (d.size() < 14)
                    return false;
                number(d, f64(d, 6), u16(d, 4));
                return true;
            case kRk:
                if (d.size() < 10)
                    return false;
                number(d, rkValue(u32(d, 6)), u16(d, 4));
                return true;
            case kMulRk: {
                if (d.size() < 6)
                    return false;
                const int row = u16(d, 0), first = u16(d, 2);
                // MULRK holds the row, the first column, 6-byte entries of XF and RK, then a
                // 2-byte last column that the loop leaves out. An 18-byte body gives 10 <= 16 and
                // 16 <= 16, so two cells, at first and first + 1.
                for (qsizetype i = 0; 4 + 6 * (i + 1) <= d.size() - 2; ++i) {
                    const qsizetype at = 4 + 6 * i;
                    number(row, first + int(i), rkValue(u32(d, at + 2)), u16(d, at));
                }
                return true;
            }
            case kLabelSst: {
                if (d.size() < 10)
                    return false;
                const quint32 index = u32(d, 6);
                // Shared strings fill the first sharedCount_ entries of texts, so a valid index
                // serves as the text index unchanged.
                if (index >= quint32(sharedCount_))
                    return false;
                add(d, CellType::Text, 0, int(index));
                return true;
            }
            case kLabel:
            case kRString: {
                QString s;
                if (d.size() < 6 || !cellString(d, 6, g_, &s))
                    return false;
                text(d, s);
                return true;
            }
            case kBoolErr:
                if (d.size() < 8)
                    return false;
                // Byte 7 zero means byte 6 is a boolean; an error value adds no cell.
                if (d[7] == 0)
                    add(d, CellType::Boolean, quint8(d[6]) ? 1 : 0);
                return true;
            case kFormula: return formula(d, next);
            default: return true;
        }
    }

    // A formula's last result: a number, or (0xFFFF marker) a text in the STRING
    // record after it, a boolean, an error or an empty text.
    bool formula(QByteArrayView d, const Record *next)
    {
        if (d.size() < 14)
            return false;
        if (u16(d, 12) != 0xFFFF) {
            // Any other value in bytes 12 and 13 means bytes 6 to 13 are the cached double.
            number(d, f64(d, 6), u16(d, 4));
            return true;
        }
        switch (quint8(d[6])) {
            case 0: {
                QString s;
                // Without a following STRING record the cell still becomes an empty text; a STRING
                // record that fails to parse fails the whole sheet.
                if (next && next->type == kString && !cellString(next->data, 0, g_, &s))
                    return false;
                text(d, s);
                return true;
            }
            case 1: add(d, CellType::Boolean, quint8(d[8]) ? 1 : 0); return true;
            // Error and other result kinds add no cell.
            default: return true;
        }
    }

    int sharedCount_ = 0;

private:
    const Globals &g_;
    SheetCells &out_;
    std::vector<CellType> kinds_;
};

bool fail(SheetCells &cells, const QString &error)
{
    // Both lists are cleared so a failed read holds no cells and no texts.
    cells.cells.clear();
    cells.texts.clear();
    cells.ok = false;
    cells.error = error;
    return false;
}

}  // namespace

std::span<const Cell> SheetCells::row(int row, int firstCol, int lastCol) const
{
    // Cells are sorted by row, then column, so the first cell at or after (row, firstCol) and the
    // first at or after (row, lastCol + 1) bound the span.
    const auto before = [](const Cell &c, std::pair<int, int> p) { return std::pair(c.row, c.col) < p; };
    const auto from = std::lower_bound(cells.begin(), cells.end(), std::pair(row, firstCol), before);
    const auto to = std::lower_bound(from, cells.end(), std::pair(row, lastCol + 1), before);
    return {from, to};
}

const Cell *SheetCells::find(int row, int col) const
{
    const std::span<const Cell> at = this->row(row, col, col);
    return at.empty() ? nullptr : &at.front();
}

QString SheetCells::textOf(const Cell &cell) const
{
    return cell.text >= 0 && cell.text < texts.size() ? texts[cell.text] : QString();
}

bool readSharedStrings(QByteArrayView stream, const Globals &globals, QStringList *texts)
{
    // A negative sst offset means the globals found no SST record, which counts as success with no
    // strings.
    return globals.sst < 0 || SharedStrings().read(stream, globals.sst, texts);
}

SheetCells readSheetCells(QByteArrayView stream, const Globals &globals, quint32 sheetPosition)
{
    SheetCells out;
    if (!readSharedStrings(stream, globals, &out.texts)) {
        fail(out, QStringLiteral("bad shared-string table"));
        return out;
    }
    SheetReader reader(globals, out);
    reader.sharedCount_ = int(out.texts.size());
    Walk walk(stream, qsizetype(sheetPosition));
    Record r;
    // The position must lie inside the stream and its first record must be a BOF.
    if (qsizetype(sheetPosition) >= stream.size() || !walk.next(r) || r.type != kBof) {
        fail(out, QStringLiteral("no sheet at %1").arg(sheetPosition));
        return out;
    }
    int depth = 1;  // charts embedded in the sheet are substreams of their own
    Record next;
    // One record is read ahead so a FORMULA can see the STRING record that follows it.
    bool haveNext = walk.next(next);
    while (haveNext) {
        r = next;
        haveNext = walk.next(next);
        if (r.type == kBof) {
            ++depth;
        } else if (r.type == kEof) {
            if (--depth == 0)
                break;
        } else if (depth == 1 && !reader.record(r, haveNext ? &next : nullptr)) {
            fail(out, QStringLiteral("bad cell record at %1").arg(r.offset));
            return out;
        }
    }
    // Running out of records before the matching EOF, including a truncated record, fails the
    // read.
    if (depth != 0) {
        fail(out, QStringLiteral("the sheet ends early"));
        return out;
    }
    // A BIFF5/BIFF8 sheet has 256 columns; a cell past them is damage, not data.
    if (std::any_of(out.cells.begin(), out.cells.end(), [](const Cell &c) { return c.col > kLastColumn; })) {
        fail(out, QStringLiteral("a cell past the last column"));
        return out;
    }
    // Later records win over earlier ones at the same position.
    std::stable_sort(out.cells.begin(), out.cells.end(),
                     [](const Cell &a, const Cell &b) { return std::pair(a.row, a.col) < std::pair(b.row, b.col); });
    // unique over reverse iterators keeps, for each position, the record met first from the end,
    // which is the last one written, and packs the kept cells toward the end of the vector;
    // last.base() is the first kept cell. Example: (0,0)a, (0,0)b, (0,1)c becomes b, c.
    auto last = std::unique(out.cells.rbegin(), out.cells.rend(),
                            [](const Cell &a, const Cell &b) { return a.row == b.row && a.col == b.col; });
    out.cells.erase(out.cells.begin(), last.base());
    for (const Cell &c : out.cells) {
        // rows and cols stay 0 when the sheet has no cells.
        out.rows = std::max(out.rows, c.row + 1);
        out.cols = std::max(out.cols, c.col + 1);
    }
    out.ok = true;
    return out;
}

QString serialText(CellType type, double serial, bool date1904)
{
    // The fraction is rounded to whole seconds; a value that rounds to 86400 moves to the next day
    // at 00:00:00, so 0.9999999 gives the next date instead of 24:00:00.
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qRound64((serial - double(days)) * 86400);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (type == CellType::Time)
        return time;
    // Days count from 1899-12-30. The 1904 system adds 1462 days, so serial 0 is 1904-01-01. In
    // the 1900 system serials below 60 get one more day: serial 1 becomes 1900-01-01, and serial
    // 61 is 1900-03-01 unchanged.
    if (date1904)
        days += 1462;
    else if (days < 60)  // the 1900 system counts a 29 February 1900 that never was
        ++days;
    const QString date = QDate(1899, 12, 30).addDays(days).toString(Qt::ISODate);
    return type == CellType::Date ? date : date + QLatin1Char(' ') + time;
}

}  // namespace biff
