// dBASE III/IV tables through shapelib. Numbers and dates are written and read as the
// field's own text (no C-locale functions); every write of the library is checked
// through its file hooks, since DBFClose reports nothing.
#include "external/ExternalTable.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <optional>
#include <shapefil.h>

namespace ext {
namespace {

// shapelib's hooks carry no user data; one export or import runs at a time on the GUI
// thread, and a thread-local flag keeps parallel tests apart.
thread_local bool ioFailed = false;

// A short write sets the thread's ioFailed flag; openDbf and define clear the flag before handing
// these hooks to the library, and the callers check it once the library's calls return.
SAOffset checkedWrite(void *p, SAOffset size, SAOffset count, SAFile file)
{
    const SAOffset done = SAOffset(fwrite(p, size, count, reinterpret_cast<FILE *>(file)));
    if (done != count)
        ioFailed = true;
    return done;
}

int checkedFlush(SAFile file)
{
    const int r = fflush(reinterpret_cast<FILE *>(file));
    if (r != 0)
        ioFailed = true;
    return r;
}

// A failing fclose also marks the flag, which matters because buffered data is only written out at
// close.
int checkedClose(SAFile file)
{
    const int r = fclose(reinterpret_cast<FILE *>(file));
    if (r != 0)
        ioFailed = true;
    return r;
}

// Installed as the library's error hook: any message the library raises only sets the flag, and
// its text is dropped.
void quietError(const char *)
{
    ioFailed = true;
}

// The library builds the name it opens from the one given (it swaps the extension and
// tries letter cases); the file opened must be exactly the file chosen.
thread_local QByteArray exactPath;

// Any name ending in .dbf, in any letter case, opens exactPath instead, with a 64 KiB full buffer.
// A .cpg companion is opened as named, but only for reading. Every other name, such as a .dbt or
// .fpt, and a .cpg opened for writing get a null handle.
SAFile exactOpen(const char *name, const char *access)
{
    const QByteArray n = QByteArray(name).toLower();
    if (n.endsWith(".dbf")) {
        FILE *f = fopen(exactPath.constData(), access);
        if (f)
            setvbuf(f, nullptr, _IOFBF, 1 << 16);
        return reinterpret_cast<SAFile>(f);
    }
    if (n.endsWith(".cpg") && QByteArray(access).startsWith('r'))
        return reinterpret_cast<SAFile>(fopen(name, access));
    return nullptr;
}

// Starts from the library's default hooks and swaps in the checked write, flush and close, the
// quiet error and the exact open; callers set exactPath and clear ioFailed before passing the
// hooks on.
SAHooks checkedHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FWrite = checkedWrite;
    hooks.FFlush = checkedFlush;
    hooks.FClose = checkedClose;
    hooks.Error = quietError;
    hooks.FOpen = exactOpen;
    return hooks;
}

// Maps the number after "LDID/" to a codec; 0x37 and 0x02 give IBM850 and 0x64 gives IBM852
// through the shared case. 0xC9 and every id not listed fall to windows-1251, the same default
// codecOf uses.
QByteArray codecOfLdid(int ldid)
{
    switch (ldid) {
        case 0x01: return "IBM437";
        case 0x02:
        case 0x37:
        case 0x64: return ldid == 0x64 ? "IBM852" : "IBM850";
        case 0x03:
        case 0x57:
        case 0x58:
        case 0x59: return "windows-1252";
        case 0x26:
        case 0x65: return "IBM866";
        case 0x66: return "IBM865";
        case 0x67: return "IBM861";
        case 0x6A: return "IBM737";
        case 0x6B: return "IBM857";
        case 0xC8: return "windows-1250";
        case 0xCA: return "windows-1254";
        case 0xCB: return "windows-1253";
        case 0xC9:
        default: return "windows-1251";
    }
}

// Upper-cases and trims the library's code page text before matching. Traces: "LDID/201" gives id
// 201, which is 0xC9, so windows-1251; "cp1250" becomes "CP1250", the digits "1250" give
// windows-1250; any text containing "866" gives IBM866; no code page, or digits outside
// 1250..1258, give windows-1251.
QByteArray codecOf(DBFHandle dbf)
{
    const char *cp = DBFGetCodePage(dbf);
    if (!cp)
        return "windows-1251";
    const QByteArray text = QByteArray(cp).trimmed().toUpper();
    if (text.startsWith("LDID/"))
        return codecOfLdid(text.mid(5).toInt());
    if (text == "UTF-8" || text == "UTF8")
        return "UTF-8";
    if (text.contains("866"))
        return "IBM866";
    const QByteArray digits = QByteArray(text).replace("CP", "").replace("ANSI ", "").replace("OEM ", "");
    if (digits.toInt() >= 1250 && digits.toInt() <= 1258)
        return "windows-" + digits;
    return "windows-1251";
}

// "YYYY-MM-DD HH:MM:SS"
bool looksLikeDateTime(const QByteArray &raw)
{
    // A '9' in the pattern stands for any digit and every other character must match exactly, so
    // an 18-character value, or one with a letter where a digit belongs, fails.
    static const char pattern[] = "9999-99-99 99:99:99";
    if (raw.size() != 19)
        return false;
    for (int i = 0; i < 19; ++i)
        if (pattern[i] == '9' ? !isdigit(uchar(raw[i])) : raw[i] != pattern[i])
            return false;
    return true;
}

// Memo texts of dBASE III and IV, kept in the .dbt file beside the table; a record holds
// the number of the block its memo starts in. A dBASE III memo ends with 0x1A; a dBASE IV
// one starts with FF FF 08 00 and its length, those eight bytes included.
class DbtMemos {
public:
    // Reads the 22-byte header; bytes 20..21 hold the block size, little-endian. Only a dBASE IV
    // file with a size from 64 to 32768 replaces the default of 512. A file that cannot be opened
    // or is shorter than 22 bytes fails.
    bool open(const QString &path, bool dbase4)
    {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly))
            return false;
        size_ = file_.size();
        const QByteArray head = file_.read(22);
        if (head.size() < 22)
            return false;
        const int block = quint8(head[20]) | quint8(head[21]) << 8;
        if (dbase4 && block >= 64 && block <= 32768)
            block_ = block;
        return true;
    }

    // The memo starting at `block`; nothing when the file does not hold one there.
    std::optional<QByteArray> read(qint64 block)
    {
        // The memo starts at block times the block size: block 3 of 512-byte blocks starts at byte
        // 1536. Block zero or below, or a start at or past the file's end, yields nothing.
        const qint64 at = block * block_;
        if (block <= 0 || at >= size_ || !file_.seek(at))
            return std::nullopt;
        const QByteArray head = file_.read(8);
        // With the dBASE IV head the length counts its own eight bytes, so a length of 20 yields
        // 12 bytes of text; a length under 8, one running past the file, or a short read yields
        // nothing.
        if (head.startsWith(QByteArray::fromHex("ffff0800"))) {
            const qint64 length = qFromLittleEndian<quint32>(head.constData() + 4);
            if (length < 8 || at + length > size_)
                return std::nullopt;
            const QByteArray text = file_.read(length - 8);
            return text.size() == length - 8 ? std::optional(text) : std::nullopt;
        }
        // Without that head the memo is read from its start again, 512 bytes at a time, and
        // everything before the first 0x1A is returned.
        if (!file_.seek(at))
            return std::nullopt;
        QByteArray text;
        for (;;) {
            const QByteArray chunk = file_.read(512);
            const qsizetype end = chunk.indexOf('\x1A');
            if (end >= 0)
                return text + chunk.left(end);
            if (chunk.isEmpty())  // cut off before its end mark
                return std::nullopt;
            text += chunk;
        }
    }

private:
    QFile file_;
    // Taken once at open and used to reject starts and lengths beyond the file.
    qint64 size_ = 0;
    qint64 block_ = 512;
};

// Owns the library handle and closes it when destroyed, so a reader that fails init still releases
// it. Values are read per cell through the library, and memo texts through DbtMemos.
class DbfReader final : public TableReader {
public:
    DbfReader(DBFHandle dbf, QByteArray codec) : dbf_(dbf), codec_(std::move(codec)) {}
    ~DbfReader() override { DBFClose(dbf_); }

    bool init(const QString &path)
    {
        const int fields = DBFGetFieldCount(dbf_);
        records_ = DBFGetRecordCount(dbf_);
        expected_ = records_;
        if (fields <= 0)
            return fail(QStringLiteral("no fields"));
        // A file shorter than its header says is damaged, not shorter.
        QFile f(path);
        // Bytes 8..9 of the header hold the header length and bytes 10..11 the record length,
        // little-endian. With a 97-byte header, 10 records and 31-byte records the file needs at
        // least 97 + 310 = 407 bytes.
        if (!f.open(QIODevice::ReadOnly) || f.size() < 12)
            return fail(QStringLiteral("cannot read"));
        const QByteArray h = f.read(12);
        const qint64 headerLength = quint8(h[8]) | quint8(h[9]) << 8;
        const qint64 recordLength = quint8(h[10]) | quint8(h[11]) << 8;
        if (f.size() < headerLength + qint64(records_) * recordLength)
            return fail(QStringLiteral("the file is shorter than its header says"));
        // Starts at 1 for the deletion flag that leads each record, so fields 10 and 20 wide must
        // add up to a record length of 31.
        int sum = 1;
        for (int i = 0; i < fields; ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0, decimals = 0;
            const DBFFieldType type = DBFGetFieldInfo(dbf_, i, name, &width, &decimals);
            const char native = DBFGetNativeFieldType(dbf_, i);
            sum += width;
            ExtColumn c;
            c.name = decode(name, qsizetype(qstrnlen(name, sizeof name)), codec_);
            switch (native) {
                case 'N':
                case 'F':
                    // A number with decimals is Float; without decimals, width 11 or less is
                    // Integer, 12 to 19 is BigInt, and 20 or more is Float.
                    c.kind = decimals > 0  ? ExtKind::Float
                             : width <= 11 ? ExtKind::Integer
                             : width <= 19 ? ExtKind::BigInt
                                           : ExtKind::Float;
                    break;
                case 'D': c.kind = ExtKind::Date; break;
                case 'L': c.kind = ExtKind::Boolean; break;
                case 'M': c.kind = ExtKind::Memo; break;
                default: c.kind = ExtKind::Text; c.size = width;
            }
            (void)type;
            columns_.append(c);
            natives_.append(native);
        }
        if (sum != recordLength)
            return fail(QStringLiteral("field widths do not add up to the record length"));
        // The version byte at offset 0 of the header decides how memos are looked for.
        if (natives_.contains('M'))
            openMemos(path, quint8(h[0]));
        // A 19-character text column holding nothing but date-times is how our own
        // export keeps the time; give it back as a date-time.
        for (int i = 0; i < columns_.size(); ++i)
            if (natives_[i] == 'C' && columns_[i].size == 19 && allDateTimes(i))
                columns_[i] = ExtColumn{columns_[i].name, ExtKind::DateTime, 0};
        // Fails with a read error when any library call during the checks and scans above set the
        // flag.
        return !ioFailed || fail(QStringLiteral("read error"));
    }

    bool next(ExtRow &row) override
    {
        // Deleted records are stepped over; row is resized to the column count and every cell
        // overwritten, so a reused row keeps no cells from an earlier call. A library failure
        // while reading the values ends the read, naming the record counted from 1.
        while (record_ < records_) {
            const int r = record_++;
            if (DBFIsRecordDeleted(dbf_, r)) {
                ++skipped_;  // the header counts deleted records too
                continue;
            }
            row.resize(columns_.size());
            for (int i = 0; i < columns_.size(); ++i)
                row[i] = value(r, i);
            if (ioFailed)
                return fail(QStringLiteral("read error at record %1").arg(r + 1));
            return true;
        }
        return false;
    }

private:
    // FoxPro keeps its memos otherwise, in an .fpt file.
    void openMemos(const QString &path, quint8 version)
    {
        // These version bytes mark FoxPro, whose memos are never opened; each of its memo values
        // is noted as unsupported.
        foxPro_ = version == 0x30 || version == 0x31 || version == 0xF5 || version == 0xFB;
        if (foxPro_)
            return;
        // When companionFile finds nothing, memoFile_ still gets the expected .dbt name so notes
        // can name the missing file. memosOpen_ is set only when a found file opens; a found file
        // that fails to open marks every memo as damaged.
        memoFile_ = companionFile(path, QStringLiteral("dbt"));
        const bool dbase4 = version == 0x8B || version == 0xCB;
        if (!memoFile_.isEmpty() && !memos_.open(memoFile_, dbase4)) {
            damagedMemos_ = true;
            return;
        }
        if (memoFile_.isEmpty())
            memoFile_ = QFileInfo(path).completeBaseName() + QStringLiteral(".dbt");
        else
            memosOpen_ = true;
    }

    // A memo field holds its first block's number, blank when there is no memo.
    QVariant memo(int i, const QByteArray &text)
    {
        // Blank text and block 0 are no memo. Otherwise the checks run in order: FoxPro or a field
        // not 10 wide is unsupported; a damaged memo file, or an open one with a non-numeric
        // block, is damaged; no memo file is missing; a failed read is damaged. Only a successful
        // read returns the decoded text.
        if (text.isEmpty())
            return {};
        const QString file = QFileInfo(memoFile_).fileName();
        bool ok = false;
        const qint64 block = text.toLongLong(&ok);
        if (ok && block == 0)
            return {};
        if (foxPro_ || fieldWidth(i) != 10)
            note(i, ExtNote::Why::Unsupported);
        else if (damagedMemos_ || (memosOpen_ && !ok))
            note(i, ExtNote::Why::DamagedFile, file);
        else if (!memosOpen_)
            note(i, ExtNote::Why::MissingFile, file);
        else if (const std::optional<QByteArray> memo = memos_.read(block))
            return decode(memo->constData(), memo->size(), codec_);
        else
            note(i, ExtNote::Why::DamagedFile, file);
        return {};
    }

    int fieldWidth(int i) const
    {
        // Asks the library again on each call; the width is not kept in the columns.
        int width = 0;
        DBFGetFieldInfo(dbf_, i, nullptr, &width, nullptr);
        return width;
    }

    bool allDateTimes(int field)
    {
        // Deleted records and null values are skipped; any other value not in the date-time
        // pattern ends the scan with false. A column with no value at all also gives false, so it
        // stays text.
        bool any = false;
        for (int r = 0; r < records_; ++r) {
            if (DBFIsRecordDeleted(dbf_, r) || DBFIsAttributeNULL(dbf_, r, field))
                continue;
            const char *raw = DBFReadStringAttribute(dbf_, r, field);
            if (!raw || !looksLikeDateTime(QByteArray(raw).trimmed()))
                return false;
            any = true;
        }
        return any;
    }

    QVariant value(int r, int i)
    {
        if (DBFIsAttributeNULL(dbf_, r, i))
            return {};
        const char *raw = DBFReadStringAttribute(dbf_, r, i);
        if (!raw)
            return {};
        // Numbers, dates and logicals are read from the trimmed text; a number that does not parse
        // becomes null rather than failing the read.
        const QByteArray text = QByteArray(raw).trimmed();
        switch (columns_[i].kind) {
            case ExtKind::Integer:
            case ExtKind::BigInt: {
                bool ok = false;
                const qint64 v = text.toLongLong(&ok);
                return ok ? QVariant(v) : QVariant();
            }
            case ExtKind::Float: {
                bool ok = false;
                const double v = text.toDouble(&ok);
                return ok ? QVariant(v) : QVariant();
            }
            case ExtKind::Date:
                // Eight characters are split 4-2-2 with dashes between; text of any other length
                // is null.
                if (text.size() == 8)
                    return QStringLiteral("%1-%2-%3")
                        .arg(QString::fromLatin1(text.left(4)), QString::fromLatin1(text.mid(4, 2)),
                             QString::fromLatin1(text.mid(6, 2)));
                return {};
            case ExtKind::Boolean:
                if (text.isEmpty() || text == "?")
                    return {};
                // Blank and '?' are null; a first character of T, t, Y or y is true, and any other
                // is false.
                return QVariant(QByteArray("TtYy").contains(text[0]));
            case ExtKind::Memo: return memo(i, text);
            case ExtKind::DateTime: return QString::fromLatin1(text);
            default: {
                // Text is taken from the untrimmed value with only trailing spaces cut, so leading
                // spaces are kept.
                QByteArray t(raw);
                while (t.endsWith(' '))
                    t.chop(1);
                return decode(t.constData(), t.size(), codec_);
            }
        }
    }

    DBFHandle dbf_;
    QByteArray codec_;
    QVector<char> natives_;
    DbtMemos memos_;
    QString memoFile_;
    bool memosOpen_ = false;
    bool damagedMemos_ = false;
    bool foxPro_ = false;
    int records_ = 0;
    int record_ = 0;
};

// shapelib lays out the header; the records are then written here in large blocks
// (the library writes one record per system call and reports no failed write).
class DbfWriter final : public TableWriter {
public:
    explicit DbfWriter(QString path) : file_(path) {}
    // The file is removed unless finish ran to its end, so a failed define or write, or a writer
    // dropped early, leaves no partial table behind.
    ~DbfWriter() override
    {
        if (file_.isOpen() || !finished_) {
            file_.close();
            file_.remove();
        }
    }

    bool define(const QList<ExtColumn> &columns)
    {
        // The flag and exactPath are thread state shared with the hooks; both must be set before
        // the library opens the file.
        ioFailed = false;
        exactPath = QFile::encodeName(file_.fileName());
        SAHooks hooks = checkedHooks();
        // LDID 201: the CP1251 code page mark in the header.
        DBFHandle dbf = DBFCreateLL(exactPath.constData(), "LDID/201", &hooks);
        if (!dbf)
            return fail(QStringLiteral("cannot create %1").arg(file_.fileName()));
        QStringList names;
        for (const ExtColumn &c : columns)
            names.append(c.name);
        // The format keeps ten bytes of a name: cut names must stay apart.
        names = uniqueNames(names, 10, codec_);
        // Short and Integer take 11 characters, BigInt and Float 20 (Float with 6 decimals), Date
        // 8 and Boolean 1. DateTime and Time are text fields of 19 and 8. Other kinds are text of
        // their size clamped to 1..254, or 254 when no size is given; binary columns are refused.
        for (int i = 0; i < columns.size(); ++i) {
            Field f;
            f.kind = columns[i].kind;
            char type = 'C';
            switch (f.kind) {
                case ExtKind::Short:
                case ExtKind::Integer:
                    type = 'N';
                    f.width = 11;
                    break;
                case ExtKind::BigInt:
                    type = 'N';
                    f.width = 20;
                    break;
                case ExtKind::Float:
                    type = 'N';
                    f.width = 20;
                    f.decimals = 6;
                    break;
                case ExtKind::Date:
                    type = 'D';
                    f.width = 8;
                    break;
                case ExtKind::Boolean:
                    type = 'L';
                    f.width = 1;
                    break;
                case ExtKind::DateTime: f.width = 19; break;
                case ExtKind::Time: f.width = 8; break;
                case ExtKind::Binary:
                    DBFClose(dbf);
                    return fail(QStringLiteral("column %1 holds binary data").arg(columns[i].name));
                default: f.width = std::clamp(columns[i].size > 0 ? columns[i].size : 254, 1, 254);
            }
            f.type = type;
            const QByteArray name = encode(names[i], codec_);
            if (DBFAddNativeFieldType(dbf, name.constData(), type, f.width, f.decimals) < 0) {
                DBFClose(dbf);
                return fail(QStringLiteral("cannot add field %1").arg(names[i]));
            }
            recordLength_ += f.width;
            fields_.append(f);
        }
        // The library writes the header only as it closes, and the hooks report any failed write.
        DBFClose(dbf);
        if (ioFailed)
            return fail(QStringLiteral("cannot write the header"));
        if (!file_.open(QIODevice::ReadWrite))
            return fail(file_.errorString());
        const QByteArray h = file_.read(12);
        // The header's record length must equal the widths summed here: an Integer and a Date give
        // 1 + 11 + 8 = 20.
        if (h.size() != 12 || (quint8(h[10]) | quint8(h[11]) << 8) != recordLength_)
            return fail(QStringLiteral("unexpected header"));
        headerLength_ = quint8(h[8]) | quint8(h[9]) << 8;
        // The library ends the header with an end-of-file mark; records go after the header.
        return file_.seek(headerLength_) || fail(file_.errorString());
    }

    bool write(const ExtRow &row) override
    {
        // Cells past the end of row are written as nulls; rows are kept in buffer_ and written
        // once it reaches 1 MiB.
        buffer_.append(' ');  // not deleted
        for (int i = 0; i < fields_.size(); ++i) {
            const QVariant &v = i < row.size() ? row[i] : QVariant();
            if (!appendField(fields_[i], v))
                return false;
        }
        ++records_;
        if (buffer_.size() >= (1 << 20))
            return flush();
        return true;
    }

    bool finish() override
    {
        // The records end with the 0x1A mark, then the record count is written little-endian at
        // bytes 4..7 of the header, since the library wrote the header before any record existed.
        buffer_.append('\x1A');
        if (!flush())
            return false;
        uchar count[4];
        qToLittleEndian<quint32>(quint32(records_), count);
        if (!file_.seek(4) || file_.write(reinterpret_cast<const char *>(count), 4) != 4 || !file_.flush())
            return fail(file_.errorString());
        file_.close();
        // Closing can still fail while writing the last buffered bytes, so the error is checked
        // before the file counts as finished.
        if (file_.error() != QFileDevice::NoError)
            return fail(file_.errorString());
        finished_ = true;
        return true;
    }

private:
    struct Field {
        ExtKind kind = ExtKind::Text;
        char type = 'C';
        int width = 0;
        int decimals = 0;
    };

    bool flush()
    {
        if (file_.write(buffer_) != buffer_.size())
            return fail(file_.errorString());
        buffer_.clear();
        return true;
    }

    // The field's text, padded as the format wants; refused when it does not fit.
    bool appendField(const Field &f, const QVariant &v)
    {
        if (v.isNull()) {
            // A missing number is left blank, as dBASE itself leaves it ('*' fill means a
            // value too wide for its field); dates and logicals take the library's marks.
            const char mark = f.type == 'D' ? '0' : f.type == 'L' ? '?' : ' ';
            buffer_.append(f.width, mark);
            return true;
        }
        QByteArray text;
        switch (f.kind) {
            case ExtKind::Short:
            case ExtKind::Integer:
            case ExtKind::BigInt: text = QByteArray::number(v.toLongLong()); break;
            case ExtKind::Float: {
                const double d = v.toDouble();
                if (!std::isfinite(d))
                    return tooWide(f, v);
                // A Float keeps its 6 decimals: 3.5 becomes "3.500000", eight characters
                // right-aligned in a 20-wide field. Infinity and NaN, and dates that do not parse,
                // are refused as too wide.
                text = QByteArray::number(d, 'f', f.decimals);
                break;
            }
            case ExtKind::Boolean: text = v.toBool() ? "T" : "F"; break;
            case ExtKind::Date: {
                int y, m, d, ms;
                if (!parseIsoDateTime(v.toString(), &y, &m, &d, &ms))
                    return tooWide(f, v);
                text = QString::asprintf("%04d%02d%02d", y, m, d).toLatin1();
                break;
            }
            default: text = encode(v.toString(), codec_);
        }
        // The width is checked on the encoded bytes. Numbers are padded with spaces on the left,
        // so 42 in an 11-wide field is nine spaces then "42"; other fields are padded on the
        // right.
        if (text.size() > f.width)
            return tooWide(f, v);
        if (f.type == 'N')
            buffer_.append(f.width - text.size(), ' ').append(text);
        else
            buffer_.append(text).append(f.width - text.size(), ' ');
        return true;
    }

    bool tooWide(const Field &f, const QVariant &v)
    {
        // The record is counted from 1: records_ still holds the number of earlier records, since
        // write increments it only after all fields are appended.
        return fail(QStringLiteral("the value %1 of record %2 does not fit its field of %3 characters")
                        .arg(v.toString())
                        .arg(records_ + 1)
                        .arg(f.width));
    }

    QFile file_;
    QByteArray codec_ = "windows-1251";
    QList<Field> fields_;
    QByteArray buffer_;
    int headerLength_ = 0;
    // Starts at 1 for each record's deletion flag, matching the header's record length once define
    // has added every width.
    int recordLength_ = 1;
    qint64 records_ = 0;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<TableReader> openDbf(const QString &path, QString *error)
{
    // The flag and the exact path must be set before the library opens, since the hooks read them.
    // The reader takes over the handle, so a failed init closes it as the reader is destroyed.
    ioFailed = false;
    exactPath = QFile::encodeName(path);
    SAHooks hooks = checkedHooks();
    DBFHandle dbf = DBFOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    if (!dbf) {
        *error = QStringLiteral("%1 is not a dBASE table").arg(path);
        return nullptr;
    }
    auto reader = std::make_unique<DbfReader>(dbf, codecOf(dbf));
    if (!reader->init(path)) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

std::unique_ptr<TableWriter> createDbf(const QString &path, const QList<ExtColumn> &columns, QString *error)
{
    // An existing file is refused before any hook or writer is made. When define fails, the writer
    // is destroyed and its destructor removes the partly written file.
    if (QFileInfo::exists(path)) {  // the library would empty it
        *error = QStringLiteral("%1 exists").arg(path);
        return nullptr;
    }
    auto writer = std::make_unique<DbfWriter>(path);
    if (!writer->define(columns)) {
        *error = writer->error();
        return nullptr;
    }
    return writer;
}

}  // namespace ext
