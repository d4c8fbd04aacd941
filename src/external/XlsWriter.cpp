/*
 * Builds a BIFF8 workbook inside an OLE container written through libgsf, from rows of values
 * streamed in one at a time. Cell records go straight into a temporary file per sheet and texts
 * into a shared-string table spooled to its own temporary file, so memory holds only buffers,
 * remembered texts and the sheet list. A table too long or too wide for one sheet is spread over
 * runs of rows (blocks) and bands of columns, each a sheet with its own title row. save() then
 * assembles the stream: globals with computed sheet positions, the string table, its EXTSST index
 * and each sheet. Failures are kept in one sticky error, and save refuses once any is set.
 */
#include "external/XlsWriter.h"

#include "external/FileReplacement.h"
#include "store/FieldValue.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// BIFF8 record types.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSupBook = 0x01AE,
    kExternSheet = 0x0017,
    kName = 0x0018,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
};

// record() asserts that every record's data fits in this.
constexpr int kMaxRecordData = 8224;  // data bytes of one record
// freexl refuses a table of more than 1,048,576 texts; later texts go into their cells.
constexpr quint32 kMaxSharedStrings = 1000000;
constexpr int kCellXf = 15;                   // the one cell format: after the 15 style formats
constexpr int kDateTimeXf = 16;               // date-time cells: built-in number format 22
// Past this many characters new texts still get entries but are no longer looked up, so a later
// repeat of one gets another entry.
constexpr qint64 kRememberedChars = 4 << 20;  // texts kept for sharing (about 8 MB)
// Two bytes of strings-per-bucket, then 8 bytes per bucket: 1027 buckets fit one EXTSST.
constexpr int kMaxExtSstBuckets = (kMaxRecordData - 2) / 8;
// Two bytes of count, then 6 bytes per reference: 1370 references fit one EXTERNSHEET, which
// addDefinedName keeps to.
constexpr int kMaxExternSheets = (kMaxRecordData - 2) / 6;

// Little-endian bytes.
struct Bytes {
    QByteArray data;
    Bytes &u8(quint8 v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes &u16(quint16 v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes &u32(quint32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // The double's IEEE bits, low 32-bit word first.
    Bytes &f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(quint32(bits)).u32(quint32(bits >> 32));
    }
    Bytes &raw(const QByteArray &bytes)
    {
        data.append(bytes);
        return *this;
    }
};

// Header of type and data length, then the data.
QByteArray record(quint16 type, const QByteArray &data)
{
    Q_ASSERT(data.size() <= kMaxRecordData);
    Bytes r;
    r.u16(type).u16(quint16(data.size())).raw(data);
    return r.data;
}

bool isLatin1(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Characters of a BIFF8 string: one byte each when all fit, else UTF-16LE.
void putChars(Bytes &out, QStringView text, bool wide)
{
    for (QChar c : text) {
        if (wide)
            out.u16(c.unicode());
        else
            out.u8(quint8(c.unicode()));
    }
}

// Flags byte and characters (the length is given elsewhere).
void putFlaggedChars(Bytes &out, QStringView text)
{
    // Flag 0 for one byte per character, 1 for UTF-16.
    const bool wide = !isLatin1(text);
    out.u8(wide ? 1 : 0);
    putChars(out, text, wide);
}

// The shared-string table: SST and CONTINUE records written to a temporary file as
// texts arrive, plus the bucket offsets that the EXTSST index needs.
class SharedStrings {
public:
    // The first record is the SST, begun with 8 placeholder bytes for the total and unique counts;
    // later records are CONTINUE.
    bool open()
    {
        if (!file_.open())
            return false;
        startRecord(kSst);
        Bytes counts;
        counts.u32(0).u32(0);  // total and unique, filled in by finish()
        record_ = counts.data;
        return true;
    }

    // The text's entry, or none when the table is full and the text is not in it.
    std::optional<quint32> indexOf(const QString &text)
    {
        // A known text counts toward the total but adds no entry.
        if (const auto found = known_.constFind(text); found != known_.constEnd()) {
            ++total_;
            return found.value();
        }
        // The full check comes before counting, so a text left out of the table does not count
        // toward the total.
        if (unique_ >= kMaxSharedStrings)
            return std::nullopt;
        ++total_;
        const quint32 index = unique_++;
        // Only texts arriving before kRememberedChars characters are kept for lookup.
        if (rememberedChars_ < kRememberedChars) {
            known_.insert(text, index);
            rememberedChars_ += text.size();
        }
        append(text, index);
        return index;
    }

    // Writes the last record, then overwrites the counts 4 bytes into the file, just past the
    // SST's header, and leaves the file at its start for copying.
    bool finish()
    {
        flushRecord();
        Bytes counts;
        counts.u32(total_).u32(unique_);
        if (!file_.flush() || !file_.seek(4) || file_.write(counts.data) != counts.data.size() || !file_.flush())
            return false;
        return file_.seek(0);
    }

    QIODevice &records() { return file_; }
    qint64 size() const { return written_; }

    // Buckets are halved until the index fits one record; each entry is the bucket string's stream
    // position (table position plus its offset), its offset within its record and two zero bytes.
    QByteArray extSst(qint64 sstOffset)
    {
        while (int(buckets_.size()) > kMaxExtSstBuckets)
            thinBuckets();
        Bytes out;
        out.u16(quint16(perBucket_));
        for (const Bucket &b : buckets_)
            out.u32(quint32(sstOffset + b.offset)).u16(b.inRecord).u16(0);
        return record(kExtSst, out.data);
    }

private:
    struct Bucket {
        qint64 offset;     // of the string, from the start of the table
        quint16 inRecord;  // of the string, from the start of its record's header
    };

    void startRecord(quint16 type)
    {
        recordType_ = type;
        record_.clear();
    }

    void flushRecord()
    {
        const QByteArray bytes = record(recordType_, record_);
        file_.write(bytes);
        written_ += bytes.size();
        record_.clear();
    }

    void continueRecord()
    {
        flushRecord();
        startRecord(kContinue);
    }

    // Data bytes still free in the current record.
    int room() const { return kMaxRecordData - int(record_.size()); }

    // A text never spans records: some readers (freexl) take a split text apart wrongly.
    void append(QStringView text, quint32 index)
    {
        const bool wide = !isLatin1(text);
        // 2 bytes of count and 1 flag byte, then the characters. Example: a 100-character Latin-1
        // text needs 103 bytes; with 50 free the record is written and a CONTINUE started.
        if (room() < 3 + text.size() * (wide ? 2 : 1))
            continueRecord();
        // Noted after any continue, so the bucket points at the string's own record; every
        // perBucket_-th string starts one.
        if (index % perBucket_ == 0)
            noteBucket();
        Bytes bytes;
        bytes.u16(quint16(text.size())).u8(wide ? 1 : 0);
        putChars(bytes, text, wide);
        record_.append(bytes.data);
    }

    void noteBucket()
    {
        // 4 header bytes plus the data so far give the string's offset from its record's start;
        // adding the bytes already written gives its offset in the table.
        const int inRecord = 4 + int(record_.size());
        buckets_.push_back({written_ + inRecord, quint16(inRecord)});
        // At most four times what one EXTSST holds while writing; extSst thins the rest at the
        // end.
        if (buckets_.size() > 4 * kMaxExtSstBuckets)
            thinBuckets();
    }

    // Every other bucket goes: buckets of twice as many strings.
    void thinBuckets()
    {
        // Keeping buckets 0, 2, 4... leaves strings at multiples of the doubled perBucket_,
        // matching what append notes from then on.
        std::vector<Bucket> kept;
        for (size_t i = 0; i < buckets_.size(); i += 2)
            kept.push_back(buckets_[i]);
        buckets_.swap(kept);
        perBucket_ *= 2;
    }

    QTemporaryFile file_;
    QByteArray record_;
    quint16 recordType_ = kSst;
    qint64 written_ = 0;
    quint32 total_ = 0;
    quint32 unique_ = 0;
    QHash<QString, quint32> known_;
    qint64 rememberedChars_ = 0;
    std::vector<Bucket> buckets_;
    quint32 perBucket_ = 8;
};

QString validSheetName(QString name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar &c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('\'')))
        name[0] = QLatin1Char('_');
    if (name.endsWith(QLatin1Char('\'')))
        name[name.size() - 1] = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("Sheet");
    return name.left(31);
}

// Anything but letters, digits, "_" and "." becomes "_"; a name that is empty, starts with a digit
// or "." or reads like a cell reference gets a leading "_". Examples: "B12" gives "_B12", "2023
// sales" gives "_2023_sales".
QString validDefinedName(QString name)
{
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    static const QRegularExpression cellLike(QStringLiteral("^([A-Za-z]{1,3}[0-9]+|[RrCc]|[Rr][0-9]*[Cc][0-9]*)$"));
    if (name.isEmpty() || name.front().isDigit() || name.front() == QLatin1Char('.') || cellLike.match(name).hasMatch())
        name.prepend(QLatin1Char('_'));
    return name.left(255);
}

// Booleans are written as numbers; infinities and NaN fall through to text.
bool isNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool || (FieldValue::isNumeric(value) && std::isfinite(value.toDouble()));
}

// A static instance in the constructor calls gsf_init once per process.
struct GsfInit {
    GsfInit() { gsf_init(); }
};

}  // namespace

struct XlsWriter::Impl {
    // `rows` and `columns` count rows and columns in use, for DIMENSIONS; `cells` holds the cell
    // records in row order.
    struct Sheet {
        QString name;
        std::unique_ptr<QTemporaryFile> cells;
        QByteArray pending;  // cell records not yet in the file
        int rows = 0;
        int columns = 0;
    };
    // Row and column bounds are inclusive.
    struct DefinedName {
        QString name;
        int sheet;
        int firstRow, lastRow, firstColumn, lastColumn;
    };
    struct Table {
        QString name;
        QStringList titles;
        qint64 rows = 0;         // data rows so far
        qint64 block = -1;       // which run of rows the band sheets below hold
        std::vector<int> bands;  // sheet of each 256-column band of that run, -1 none yet
        int sheetsMade = 0;
        QList<int> sheets;
    };

    // In stream order; a Table's sheets and bands refer to them by index.
    std::vector<Sheet> sheets;
    // Sheet names taken, case-folded so they compare regardless of case.
    QSet<QString> sheetNamesFolded;
    std::vector<DefinedName> names;
    QSet<QString> namesFolded;
    // Only the latest table; beginTable replaces it, but its sheets stay in `sheets`.
    std::optional<Table> table;
    SharedStrings strings;
    bool stringsOpen = false;
    QString error;

    // Keeps the first error only; later failures return false without replacing it.
    bool fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    // Example: with "Data" taken, "Data (2)" is tried, then "Data (3)"; the base is cut so name
    // plus suffix stays within 31 characters.
    QString uniqueSheetName(const QString &wanted)
    {
        const QString base = validSheetName(wanted);
        QString name = base;
        for (int n = 2; sheetNamesFolded.contains(name.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            name = base.left(31 - suffix.size()) + suffix;
        }
        sheetNamesFolded.insert(name.toCaseFolded());
        return name;
    }

    // The title row takes one row of each sheet.
    int rowsPerSheet() const { return kMaxRows - (table->titles.isEmpty() ? 0 : 1); }

    int addSheet()
    {
        Table &t = *table;
        Sheet sheet;
        // The table's first sheet takes its name, later ones "name (2)", "name (3)"... before
        // uniqueness is applied.
        sheet.name =
            uniqueSheetName(t.sheetsMade == 0 ? t.name : QStringLiteral("%1 (%2)").arg(t.name).arg(t.sheetsMade + 1));
        ++t.sheetsMade;
        sheet.cells = std::make_unique<QTemporaryFile>();
        // A file that fails to open is recorded but the sheet is still added, keeping indexes in
        // step; save refuses afterwards.
        if (!sheet.cells->open())
            fail(sheet.cells->errorString());
        sheets.push_back(std::move(sheet));
        const int index = int(sheets.size()) - 1;
        t.sheets << index;
        return index;
    }

    // The sheet holding `band` of the current run of rows; made (with its part of the
    // title row) when first needed.
    int bandSheet(int band)
    {
        Table &t = *table;
        // Band b holds columns from b*kMaxColumns to the next band's start; its sheet is made the
        // first time the band is needed.
        if (band >= int(t.bands.size()))
            t.bands.resize(band + 1, -1);
        if (t.bands[band] < 0) {
            const int sheet = addSheet();
            t.bands[band] = sheet;
            const int from = band * kMaxColumns;
            for (int c = from; c < std::min<int>(t.titles.size(), from + kMaxColumns); ++c)
                putCell(sheet, 0, c - from, t.titles.at(c));
            // With titles, row 0 counts as used even on a band past the last title.
            sheets[sheet].rows = t.titles.isEmpty() ? 0 : 1;
        }
        return t.bands[band];
    }

    // A new run of rows: every band's sheet is made anew, those with titles at once so each run
    // repeats the whole title row, and at least one sheet even without titles.
    void startBlock(qint64 block)
    {
        Table &t = *table;
        t.block = block;
        t.bands.clear();
        const int titleBands = (int(t.titles.size()) + kMaxColumns - 1) / kMaxColumns;
        for (int band = 0; band < std::max(1, titleBands); ++band)
            bandSheet(band);
    }

    void putCell(int sheetIndex, int row, int column, const QVariant &value)
    {
        // Nothing is written for nulls, so those cells stay empty.
        if (value.isNull() || !value.isValid())
            return;
        Sheet &sheet = sheets[sheetIndex];
        Bytes cell;
        if (value.typeId() == QMetaType::QDateTime) {
            // Days since 1899-12-30 and the fraction of the day, as Excel counts them.
            const QDateTime t = value.toDateTime();
            static const QDate epoch(1899, 12, 30);
            // Example: 1900-01-01 12:00 is 2 days past the epoch plus 0.5, serial 2.5.
            const double serial = double(epoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
            cell.u16(quint16(row)).u16(quint16(column)).u16(kDateTimeXf).f64(serial);
            sheet.pending.append(record(kNumber, cell.data));
        } else if (isNumber(value)) {
            cell.u16(quint16(row)).u16(quint16(column)).u16(kCellXf).f64(value.toDouble());
            sheet.pending.append(record(kNumber, cell.data));
        } else {
            // Texts longer than kMaxTextLength are cut.
            const QString text = value.toString().left(kMaxTextLength);
            if (text.isEmpty())
                return;  // an empty text is an empty cell
            cell.u16(quint16(row)).u16(quint16(column)).u16(kCellXf);
            // A text the full string table cannot take goes inline as a LABEL.
            if (const std::optional<quint32> index = strings.indexOf(text)) {
                cell.u32(*index);
                sheet.pending.append(record(kLabelSst, cell.data));
            } else {
                cell.u16(quint16(text.size()));
                putFlaggedChars(cell, text);
                sheet.pending.append(record(kLabel, cell.data));
            }
        }
        // `columns` ends as the highest column used plus one.
        sheet.columns = std::max(sheet.columns, column + 1);
        // Pending records reach the file once 64 KiB have built up, and again in writeStream.
        if (sheet.pending.size() >= 64 * 1024)
            flushCells(sheet);
    }

    void flushCells(Sheet &sheet)
    {
        // A failed write is recorded; the buffer is cleared either way.
        if (sheet.cells->write(sheet.pending) != sheet.pending.size())
            fail(sheet.cells->errorString());
        sheet.pending.clear();
    }

    void appendRow(const QVariantList &cells)
    {
        Table &t = *table;
        // Example: with titles and N = rowsPerSheet(), data row N is the first of block 1 and
        // lands on row 1 of that block's sheets, below their title rows.
        const qint64 block = t.rows / rowsPerSheet();
        if (block != t.block)
            startBlock(block);
        const int row = int(t.rows % rowsPerSheet()) + (t.titles.isEmpty() ? 0 : 1);
        for (int c = 0; c < cells.size(); ++c)
            if (cells.at(c).isValid() && !cells.at(c).isNull())
                putCell(bandSheet(c / kMaxColumns), row, c % kMaxColumns, cells.at(c));
        // An empty row still counts as a row of each sheet of the run.
        for (int sheet : t.bands)
            if (sheet >= 0)
                sheets[sheet].rows = row + 1;
        ++t.rows;
    }

    // ---- the workbook stream

    QByteArray globalsHead(const std::vector<qint64> &sheetOffsets) const;
    QByteArray linkTable() const;
    QByteArray sheetHead(const Sheet &sheet) const;
    static QByteArray sheetTail(bool first);
    bool writeStream(GsfOutput *out);
    bool writeFile(const QString &path);
};

// ---------------------------------------------------------------- workbook globals

namespace {

// The given kind follows a fixed first word; the other fields are the same for every BOF.
QByteArray bofRecord(quint16 kind)
{
    Bytes b;
    b.u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06);
    return record(kBof, b.data);
}

QByteArray fontRecord(bool bold)
{
    Bytes b;
    b.u16(200).u16(0).u16(0x7FFF).u16(bold ? 700 : 400).u16(0).u8(0).u8(0).u8(0).u8(0);
    const QString face = QStringLiteral("Arial");
    b.u8(quint8(face.size()));
    putFlaggedChars(b, face);
    return record(kFont, b.data);
}

// Style formats 0..14 and the cell format 15, as every workbook carries them.
QByteArray formatRecords()
{
    // The loop also writes format 16 for date-times: 17 records of 20 data bytes each, the size
    // writerCellFormats checks when a sheet is appended.
    QByteArray out;
    for (int i = 0; i <= kDateTimeXf; ++i) {
        const bool style = i < kCellXf;
        Bytes b;
        b.u16(i >= 1 && i <= 4 ? (i <= 2 ? 1 : 2) : 0)  // font
            .u16(i == kDateTimeXf ? 22 : 0)             // number format: General, or "m/d/yy h:mm"
            .u16(style ? 0xFFF5 : 0x0001)               // locked; style, or cell of style 0
            .u8(0x20)                                   // aligned at the bottom
            .u8(0)
            .u8(0)
            .u8(style && i > 0     ? 0xF4
                : i == kDateTimeXf ? 0x04
                                   : 0)  // attributes the style leaves to the cell
            .u32(0)
            .u32(0)
            .u16(0x20C0);  // default pattern colours
        out += record(kXf, b.data);
    }
    return out;
}

QByteArray window1Record()
{
    Bytes b;
    b.u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258);
    return record(kWindow1, b.data);
}

// `offset` is where the sheet's BOF will sit in the stream.
QByteArray boundSheetRecord(const QString &name, qint64 offset)
{
    Bytes b;
    b.u32(quint32(offset)).u16(0).u8(quint8(name.size()));
    putFlaggedChars(b, name);
    return record(kBoundSheet, b.data);
}

}  // namespace

// writeStream calls this twice: with zero offsets to learn its size, which the offsets cannot
// change since each takes a fixed 4 bytes, then with the real ones.
QByteArray XlsWriter::Impl::globalsHead(const std::vector<qint64> &sheetOffsets) const
{
    QByteArray out = bofRecord(0x0005);
    out += record(kCodepage, Bytes().u16(1200).data);
    out += window1Record();
    // Five fonts, only the second bold.
    for (int i = 0; i < 5; ++i)
        out += fontRecord(i == 1);
    out += formatRecords();
    out += record(kStyle, Bytes().u16(0x8000).u8(0).u8(0xFF).data);  // "Normal"
    for (size_t i = 0; i < sheets.size(); ++i)
        out += boundSheetRecord(sheets[i].name, sheetOffsets[i]);
    out += linkTable();
    return out;
}

// The names and the sheet references they go through.
QByteArray XlsWriter::Impl::linkTable() const
{
    // Without names no SUPBOOK, EXTERNSHEET or NAME is written.
    if (names.empty())
        return {};
    // The distinct sheets named, in order of first use; a name's reference number is its sheet's
    // place here.
    std::vector<int> referenced;
    for (const DefinedName &n : names)
        if (std::find(referenced.begin(), referenced.end(), n.sheet) == referenced.end())
            referenced.push_back(n.sheet);
    // One SUPBOOK for the book's own sheets: the sheet count and the 0x0401 marker surveyGlobals
    // looks for when a sheet is appended.
    QByteArray out = record(kSupBook, Bytes().u16(quint16(sheets.size())).u16(0x0401).data);
    Bytes extern_;
    extern_.u16(quint16(referenced.size()));
    // Each reference: SUPBOOK 0, first and last sheet the same.
    for (int sheet : referenced)
        extern_.u16(0).u16(quint16(sheet)).u16(quint16(sheet));
    out += record(kExternSheet, extern_.data);
    for (const DefinedName &n : names) {
        const auto ref = std::find(referenced.begin(), referenced.end(), n.sheet) - referenced.begin();
        Bytes formula;  // one absolute 3-D area
        // Token, reference, first and last row, first and last column: 11 bytes.
        formula.u8(0x3B)
            .u16(quint16(ref))
            .u16(quint16(n.firstRow))
            .u16(quint16(n.lastRow))
            .u16(quint16(n.firstColumn))
            .u16(quint16(n.lastColumn));
        // A 14-byte header with the character count at byte 3 and the formula size at bytes 4..5,
        // other fields zero; sheetNameRecord builds the same layout.
        Bytes b;
        b.u16(0)
            .u8(0)
            .u8(quint8(n.name.size()))
            .u16(quint16(formula.data.size()))
            .u16(0)
            .u16(0)
            .u8(0)
            .u8(0)
            .u8(0)
            .u8(0);
        putFlaggedChars(b, n.name);
        b.raw(formula.data);
        out += record(kName, b.data);
    }
    return out;
}

QByteArray XlsWriter::Impl::sheetHead(const Sheet &sheet) const
{
    QByteArray out = bofRecord(0x0010);
    // DIMENSIONS holds first row, last-plus-one row, first column and last-plus-one column; an
    // empty sheet gets zeros. Example: a title and 10 rows over 3 columns give rows 0 to 11,
    // columns 0 to 3, the 11 workbookRows reads.
    const bool used = sheet.rows > 0 && sheet.columns > 0;
    Bytes dims;
    dims.u32(0).u32(used ? sheet.rows : 0).u16(0).u16(used ? sheet.columns : 0).u16(0);
    out += record(kDimensions, dims.data);
    return out;
}

QByteArray XlsWriter::Impl::sheetTail(bool first)
{
    Bytes w;
    // The first sheet's options differ from the rest by the 0x0600 bits, the ones carrySheet
    // clears when a sheet is carried into another book.
    w.u16(first ? 0x06B6 : 0x00B6).u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u32(0);
    return record(kWindow2, w.data) + record(kEof, {});
}

// ---------------------------------------------------------------- writing

namespace {

// Empty data counts as written, with no call.
bool put(GsfOutput *out, const QByteArray &bytes)
{
    return bytes.isEmpty()
           || gsf_output_write(out, size_t(bytes.size()), reinterpret_cast<const guint8 *>(bytes.constData()));
}

// Reads from the start in 256 KiB chunks; atEnd tells a finished copy from a read that stopped
// early.
bool copy(GsfOutput *out, QIODevice &from)
{
    if (!from.seek(0))
        return false;
    QByteArray chunk;
    while (!(chunk = from.read(256 * 1024)).isEmpty())
        if (!put(out, chunk))
            return false;
    return from.atEnd();
}

QString gsfError(GsfOutput *out, const QString &fallback)
{
    const GError *e = out ? gsf_output_error(out) : nullptr;
    return e && e->message ? QString::fromUtf8(e->message) : fallback;
}

}  // namespace

bool XlsWriter::Impl::writeStream(GsfOutput *out)
{
    // Strings and cell buffers are finished first, since their file sizes fix every position.
    if (!strings.finish())
        return fail(QStringLiteral("temporary file: %1").arg(strings.records().errorString()));
    for (Sheet &sheet : sheets) {
        flushCells(sheet);
        if (!sheet.cells->flush())
            fail(sheet.cells->errorString());
    }
    // Any error so far, also from rows appended earlier, stops the write.
    if (!error.isEmpty())
        return false;

    std::vector<qint64> offsets(sheets.size(), 0);
    // Layout: globals, SST and CONTINUE records, EXTSST, EOF, then each sheet as BOF, DIMENSIONS,
    // cells, WINDOW2 and EOF; the SST starts right after the globals.
    const qint64 sstOffset = globalsHead(offsets).size();
    const QByteArray tail = strings.extSst(sstOffset) + record(kEof, {});
    qint64 at = sstOffset + strings.size() + tail.size();
    for (size_t i = 0; i < sheets.size(); ++i) {
        offsets[i] = at;
        at += sheetHead(sheets[i]).size() + sheets[i].cells->size() + sheetTail(i == 0).size();
    }
    // BOUNDSHEET and EXTSST positions are 32-bit.
    if (at > std::numeric_limits<quint32>::max())
        return fail(QStringLiteral("the workbook would exceed 4 GB"));

    // Written in the order the offsets were computed; the first failed write stops the rest.
    bool ok = put(out, globalsHead(offsets)) && copy(out, strings.records()) && put(out, tail);
    for (size_t i = 0; ok && i < sheets.size(); ++i)
        ok = put(out, sheetHead(sheets[i])) && copy(out, *sheets[i].cells) && put(out, sheetTail(i == 0));
    return ok || fail(gsfError(out, QStringLiteral("write error")));
}

bool XlsWriter::Impl::writeFile(const QString &path)
{
    GError *err = nullptr;
    GsfOutput *sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &err);
    if (!sink) {
        fail(err && err->message ? QString::fromUtf8(err->message) : QStringLiteral("cannot create the file"));
        if (err)
            g_error_free(err);
        return false;
    }
    GsfOutfile *ole = gsf_outfile_msole_new(sink);
    // The workbook is the container's one "Workbook" stream.
    GsfOutput *stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = stream && writeStream(stream);
    if (stream) {
        // The stream is closed even after a failed write, so the container can still be closed.
        ok = gsf_output_close(stream) && ok;
        if (ok && gsf_output_error(stream))
            ok = fail(gsfError(stream, QStringLiteral("write error")));
        g_object_unref(stream);
    }
    // Closing the container closes the file under it.
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    if (ok && gsf_output_error(sink))
        ok = fail(gsfError(sink, QStringLiteral("write error")));
    g_object_unref(ole);
    g_object_unref(sink);
    return ok;
}

// ---------------------------------------------------------------- interface

XlsWriter::XlsWriter() : d(std::make_unique<Impl>())
{
    static GsfInit once;
    // Opened once per writer; failure makes save refuse.
    d->stringsOpen = d->strings.open();
    if (!d->stringsOpen)
        d->fail(QStringLiteral("cannot create a temporary file"));
}

XlsWriter::~XlsWriter() = default;

// Replaces table state only; sheets of an earlier table remain. Starting block 0 makes the first
// sheets, titles on row 0, before any row arrives.
void XlsWriter::beginTable(const QString &name, const QStringList &titles)
{
    d->table =
        Impl::Table{};  // not emplace(): clang 14 sees no default constructor of a nested struct with initializers
    d->table->name = name;
    d->table->titles = titles;
    d->startBlock(0);
}

void XlsWriter::appendRow(const QVariantList &cells)
{
    // Rows without a table go to a table named "Sheet1".
    if (!d->table)
        beginTable(QStringLiteral("Sheet1"));
    d->appendRow(cells);
}

int XlsWriter::sheetCount() const
{
    return int(d->sheets.size());
}

QString XlsWriter::sheetName(int sheet) const
{
    // Out-of-range indexes give an empty name here, and 0 for rows and columns below.
    return sheet >= 0 && sheet < sheetCount() ? d->sheets[sheet].name : QString();
}

int XlsWriter::sheetRows(int sheet) const
{
    return sheet >= 0 && sheet < sheetCount() ? d->sheets[sheet].rows : 0;
}

int XlsWriter::sheetColumns(int sheet) const
{
    return sheet >= 0 && sheet < sheetCount() ? d->sheets[sheet].columns : 0;
}

QList<int> XlsWriter::tableSheets() const
{
    // Sheets of the current table only, in the order made.
    return d->table ? d->table->sheets : QList<int>();
}

QString XlsWriter::addDefinedName(const QString &name, int sheet, int firstRow, int firstColumn, int lastRow,
                                  int lastColumn)
{
    // Bounds are inclusive and must fit one sheet.
    const bool rangeOk = sheet >= 0 && sheet < sheetCount() && firstRow >= 0 && firstRow <= lastRow
                         && lastRow < kMaxRows && firstColumn >= 0 && firstColumn <= lastColumn
                         && lastColumn < kMaxColumns;
    const QString valid = validDefinedName(name);
    // Names compare case-folded after sanitising, so "Sales" and "sales" collide; refusal returns
    // an empty string.
    if (!rangeOk || d->namesFolded.contains(valid.toCaseFolded()))
        return {};
    // The distinct sheets named, this one included, must fit one EXTERNSHEET.
    QSet<int> referenced{sheet};
    for (const Impl::DefinedName &n : d->names)
        referenced.insert(n.sheet);
    if (referenced.size() > kMaxExternSheets)
        return {};
    d->namesFolded.insert(valid.toCaseFolded());
    d->names.push_back({valid, sheet, firstRow, lastRow, firstColumn, lastColumn});
    // The stored, possibly changed name; callers compare it with what they asked for.
    return valid;
}

bool XlsWriter::save(const QString &path)
{
    if (!d->error.isEmpty())
        return false;
    // A book without sheets still gets an empty "Sheet1".
    if (d->sheets.empty())
        beginTable(QStringLiteral("Sheet1"));
    FileReplacement out(path);
    if (!out.isReady())
        return d->fail(out.errorString());
    // The whole stream goes to the temporary path; the target is committed only when that
    // succeeded.
    if (!d->writeFile(out.temporaryPath()))
        return false;
    return out.commit() || d->fail(out.errorString());
}

QString XlsWriter::errorString() const
{
    return d->error;
}
