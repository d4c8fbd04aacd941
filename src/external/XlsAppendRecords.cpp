/*
 * Adds one sheet, built by XlsWriter as the only sheet of its own book, to an existing BIFF8
 * workbook stream by splicing records into the globals and moving every stored stream position.
 * appendSheet drives it: surveyGlobals finds the insertion points in one walk, writerCellFormats
 * and carrySheet lift the new sheet's two cell formats and its records with shared texts made
 * inline, and the builders make the BOUNDSHEET, the NAME and the sheet references. spliceGlobals
 * rebuilds the globals and returns a Relocation, which relocateGlobalPositions and
 * relocateRowIndexes use to rewrite BOUNDSHEET, EXTSST and INDEX positions. The new sheet's
 * records go at the very end of the stream.
 */
#include "external/XlsAppendRecords.h"

#include <QtEndian>
#include <algorithm>

namespace ext::xlsappend {
namespace {

enum : quint16 { kNumber = 0x0203, kLabelSst = 0x00FD, kLabel = 0x0204, kWindow2 = 0x023E, kIndex = 0x020B };

// The limit on one record's data bytes; externSheetWithSheet refuses to grow an EXTERNSHEET past
// it.
constexpr qsizetype kMaxRecordData = 8224;
constexpr quint16 kOwnSheets = 0x0401;  // a SUPBOOK's marker for the book's own sheets

// Reads a little-endian 16-bit value at byte `at` with no bounds check; callers check the length
// first, as surveyGlobals does before reading a SUPBOOK or EXTERNSHEET.
quint16 u16(QByteArrayView d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.data() + at);
}

// Writes only the low 16 bits of `value`, low byte first.
void appendU16(QByteArray &d, int value)
{
    d.append(char(value & 0xFF)).append(char(value >> 8));
}

// UTF-16LE characters with no count or flag byte; callers put those in front.
void appendUtf16(QByteArray &d, const QString &text)
{
    for (QChar c : text)
        appendU16(d, c.unicode());
}

// Stores the reason in `*error`, which must not be null, and returns false so callers can write
// return fail(...).
bool fail(QString *error, const QString &why)
{
    *error = why;
    return false;
}

// The records ahead of which a new sheet reference or name may go, once the sheets are listed.
bool followsTheSheets(quint16 type)
{
    return type == biff::kName || type == biff::kSst || type == biff::kEof || type == 0x00EB || type == biff::kExtSst;
}

// The offset of the last BOUNDSHEET: the one naming the new sheet.
qsizetype lastBoundSheet(QByteArrayView globals)
{
    // Gives -1 when the walk finds no BOUNDSHEET.
    biff::Walk w(globals);
    biff::Record r;
    qsizetype last = -1;
    while (w.next(r))
        if (r.type == biff::kBoundSheet)
            last = r.offset;
    return last;
}

// Only called with offsets surveyGlobals recorded, so the walk's first record is the one wanted.
QByteArrayView recordData(QByteArrayView stream, qsizetype offset)
{
    biff::Walk w(stream, offset);
    biff::Record r;
    w.next(r);
    return r.data;
}

}  // namespace

// The length is stored in 16 bits, so data must stay within kMaxRecordData.
QByteArray record(quint16 type, QByteArrayView data)
{
    QByteArray r(4, '\0');
    qToLittleEndian<quint16>(type, r.data());
    qToLittleEndian<quint16>(quint16(data.size()), r.data() + 2);
    r.append(data.data(), data.size());
    return r;
}

bool surveyGlobals(QByteArrayView globals, GlobalsLayout *layout, QString *error)
{
    GlobalsLayout l;
    int supBooks = 0;
    quint16 previousType = 0;
    bool referencesHeld = true;
    biff::Walk walk(globals);
    biff::Record r;
    while (walk.next(r)) {
        // Where the next record begins: 4 header bytes plus the data; the *End fields hold this so
        // an insertion lands right after the record.
        const qsizetype end = r.offset + 4 + r.data.size();
        if (r.type == biff::kXf) {
            ++l.xfCount;
            l.lastXfEnd = end;
        } else if (r.type == biff::kBoundSheet) {
            l.lastSheetEnd = end;
        } else if (r.type == biff::kSupBook) {
            // Only a 4-byte SUPBOOK with the own-sheets marker in its second word counts; its
            // position among all SUPBOOKs is what EXTERNSHEET entries refer to.
            if (r.data.size() == 4 && u16(r.data, 2) == kOwnSheets) {
                l.internalSupBook = supBooks;
                l.internalSupBookAt = r.offset;
            }
            ++supBooks;
        } else if (r.type == biff::kExternSheet) {
            // With several EXTERNSHEET records the last one is kept.
            l.externSheet = r.offset;
            // The new reference goes after those counted, and the name refers to it by number.
            referencesHeld = r.data.size() >= 2 && r.data.size() == 2 + 6 * qsizetype(u16(r.data, 0));
        } else if (r.type == biff::kName) {
            l.lastNameEnd = end;
        } else if (r.type == biff::kContinue && previousType == biff::kExternSheet) {
            // A continued EXTERNSHEET cannot be rewritten as the single record
            // externSheetWithSheet builds.
            return fail(error, QStringLiteral("the sheet references continue over records"));
        }
        // The first NAME, SST, EOF, EXTSST or 0x00EB record at or past the end of the last
        // BOUNDSHEET seen so far; once set it stays.
        if (l.lastSheetEnd >= 0 && l.firstAfterSheets < 0 && r.offset >= l.lastSheetEnd && followsTheSheets(r.type))
            l.firstAfterSheets = r.offset;
        previousType = r.type;
    }
    // Refused: no XF or BOUNDSHEET, nothing after the sheets, an EXTERNSHEET without the
    // own-sheets SUPBOOK or the reverse, or a reference count that does not match the record's
    // size. Example: a 20-byte EXTERNSHEET with count 3 holds 2 + 3 × 6 = 20 bytes and passes.
    if (l.lastXfEnd < 0 || l.lastSheetEnd < 0 || l.firstAfterSheets < 0
        || (l.externSheet >= 0) != (l.internalSupBook >= 0) || !referencesHeld)
        return fail(error, QStringLiteral("the workbook globals are not as expected"));
    *layout = l;
    return true;
}

// After the 6 zero bytes come a one-byte character count, flag 1 for UTF-16 and the name; "Data"
// gives 6 + 2 + 8 = 16 data bytes.
QByteArray boundSheetRecord(const QString &name)
{
    QByteArray d(6, '\0');  // position filled in later; a visible worksheet
    d.append(char(name.size())).append(char(1));
    appendUtf16(d, name);
    return record(biff::kBoundSheet, d);
}

// Laid out as XlsWriter's linkTable writes a NAME: a 14-byte header with the character count at
// byte 3 and the formula size at bytes 4..5, then flag 1, the UTF-16 name and the 11-byte formula.
// Example: rows 10, columns 3 give the area rows 0..10, columns 0..2 on reference `xti`, a title
// row and ten data rows.
QByteArray sheetNameRecord(const QString &name, int xti, int rows, int columns)
{
    QByteArray d(14, '\0');
    d[3] = char(name.size());
    QByteArray formula(11, '\0');
    formula[0] = char(0x3B);  // an area on another sheet
    qToLittleEndian<quint16>(quint16(xti), formula.data() + 1);
    qToLittleEndian<quint16>(0, formula.data() + 3);
    qToLittleEndian<quint16>(quint16(rows), formula.data() + 5);
    qToLittleEndian<quint16>(0, formula.data() + 7);
    qToLittleEndian<quint16>(quint16(columns - 1), formula.data() + 9);
    qToLittleEndian<quint16>(quint16(formula.size()), d.data() + 4);
    d.append(char(1));
    appendUtf16(d, name);
    d.append(formula);
    return record(biff::kName, d);
}

// The count word goes up by one and a (supBook, sheet, sheet) triple is appended, so the new
// reference's number is the old count, which appendSheet reads as xti before calling. Example:
// count 3 in 20 bytes becomes count 4 in 26 bytes, new reference 3.
QByteArray externSheetWithSheet(QByteArrayView data, int supBook, int sheet)
{
    QByteArray d(data.data(), data.size());
    qToLittleEndian<quint16>(quint16(u16(d, 0) + 1), d.data());
    appendU16(d, supBook);
    appendU16(d, sheet);
    appendU16(d, sheet);
    return d.size() > kMaxRecordData ? QByteArray() : d;
}

QByteArray firstSheetReference(int sheet)
{
    // The SUPBOOK data starts as sheet count 0 and the 0x0401 own-sheets marker; the count, at
    // record byte 4 just past the header, becomes sheet + 1 because the new sheet is the last.
    QByteArray link = record(biff::kSupBook, QByteArray::fromHex("0000").append(QByteArray::fromHex("0104")));
    qToLittleEndian<quint16>(quint16(sheet + 1), link.data() + 4);
    // An EXTERNSHEET of count 1 whose one triple is SUPBOOK 0, the one just built, with first and
    // last sheet `sheet`; so appendSheet leaves xti at 0.
    QByteArray x(2, '\0');
    qToLittleEndian<quint16>(1, x.data());
    x.append(QByteArray(2, '\0'));
    appendU16(x, sheet);
    appendU16(x, sheet);
    return link + record(biff::kExternSheet, x);
}

// The 48-byte check, two records of 4 header and 20 data bytes as formatRecords writes them,
// rejects a book with fewer XFs or other sizes.
QByteArray writerCellFormats(QByteArrayView globals)
{
    QByteArray formats;
    biff::Walk walk(globals);
    biff::Record r;
    int index = 0;
    while (walk.next(r)) {
        if (r.type != biff::kXf)
            continue;
        if (index == 15 || index == 16)  // XlsWriter's general and date-time cell formats
            formats += record(biff::kXf, r.data);
        ++index;
    }
    return formats.size() == 2 * (4 + 20) ? formats : QByteArray();
}

// Copies records one by one from the sheet's BOF through its EOF, giving false if the walk ends
// first. Format 16 maps to dateXf and every other to generalXf, since the writer's cells use only
// 15 and 16.
bool carrySheet(QByteArrayView stream, const biff::Sheet &sheet, const QStringList &strings, quint16 generalXf,
                quint16 dateXf, QByteArray *out)
{
    biff::Walk walk(stream, sheet.position);
    biff::Record r;
    auto mapXf = [&](QByteArray &data) {
        const quint16 xf = u16(data, 4);
        qToLittleEndian<quint16>(xf == 16 ? dateXf : generalXf, data.data() + 4);
    };
    while (walk.next(r)) {
        QByteArray data(r.data.data(), r.data.size());
        quint16 type = r.type;
        // NUMBER and LABEL carry their format at data bytes 4..5, after row and column.
        if ((type == kNumber || type == kLabel) && data.size() >= 6) {
            mapXf(data);
        } else if (type == kLabelSst && data.size() >= 10) {
            // LABELSST indexes the new book's SST, which the receiving book does not have, so it
            // becomes a LABEL: the same 6 bytes, a 16-bit count, flag 1 and UTF-16 text. Example:
            // "abc" gives 6 + 3 + 6 = 15 data bytes. An index past `strings` fails the whole
            // carry.
            const quint32 index = qFromLittleEndian<quint32>(data.constData() + 6);
            if (index >= quint32(strings.size()))
                return false;
            const QString &text = strings[int(index)];
            QByteArray label = data.left(6);
            label.append(char(text.size() & 0xFF)).append(char(text.size() >> 8)).append(char(1));
            appendUtf16(label, text);
            data = label;
            type = kLabel;
            mapXf(data);
        } else if (type == kWindow2 && data.size() >= 2) {
            qToLittleEndian<quint16>(u16(data, 0) & ~0x0600, data.data());  // not selected: the book keeps its own
        }
        out->append(record(type, data));
        if (type == biff::kEof)
            return true;
    }
    return false;
}

// Positions at or past the old globals' end lie in the sheets and move by the whole growth; a
// position inside the globals takes the shift of the last record starting at or before it, via
// upper_bound and one step back. Example: with shift {0:0, 100:0, 200:48}, 210 becomes 258 and 150
// stays 150; before the first record nothing moves.
qsizetype Relocation::moved(qsizetype old) const
{
    if (old >= oldEnd_)
        return old + delta_;
    auto it = shift_.upper_bound(old);
    return it == shift_.begin() ? old : old + std::prev(it)->second;
}

QByteArray spliceGlobals(QByteArrayView globals, QList<Insertion> inserts, const QMap<qsizetype, QByteArray> &replaced,
                         Relocation *relocation)
{
    // stable_sort keeps list order among insertions at one offset: with no NAME yet, the SUPBOOK
    // and EXTERNSHEET and the NAME all go at firstAfterSheets, and the references stay ahead of
    // the NAME that uses them.
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const Insertion &a, const Insertion &b) { return a.before < b.before; });
    QByteArray out;
    std::map<qsizetype, qsizetype> shift;  // old record offset -> bytes added before it
    qsizetype added = 0;
    int next = 0;
    biff::Walk walk(globals);
    biff::Record r;
    while (walk.next(r)) {
        // Every insertion at or before this record's offset is emitted ahead of it.
        while (next < inserts.size() && inserts[next].before <= r.offset) {
            out += inserts[next].bytes;
            added += inserts[next].bytes.size();
            ++next;
        }
        // Re-encoded from type and data, so a replacement's growth is its size minus this.
        const QByteArray original = record(r.type, r.data);
        const QByteArray bytes = replaced.value(r.offset, original);
        // Recorded before this record's own growth is added: a replacement lengthens only what
        // follows it.
        shift[r.offset] = added;
        out += bytes;
        added += bytes.size() - original.size();
    }
    *relocation = Relocation(std::move(shift), globals.size(), out.size() - globals.size());
    return out;
}

// Old BOUNDSHEET positions all point into the sheets, so each moves by delta, and the new one gets
// `newSheetAt`. EXTSST positions point inside the SST, so each 8-byte entry's position from data
// byte 2 goes through moved().
void relocateGlobalPositions(QByteArray &globals, const Relocation &relocation, qsizetype newSheetAt)
{
    const qsizetype newSheetRecord = lastBoundSheet(globals);
    biff::Walk walk{QByteArrayView(globals)};
    biff::Record r;
    while (walk.next(r)) {
        char *d = globals.data() + r.offset + 4;
        if (r.type == biff::kBoundSheet && r.data.size() >= 4) {
            const quint32 old = qFromLittleEndian<quint32>(d);
            qToLittleEndian<quint32>(
                r.offset == newSheetRecord ? quint32(newSheetAt) : quint32(old + relocation.delta()), d);
        } else if (r.type == biff::kExtSst) {
            for (qsizetype at = 2; at + 8 <= r.data.size(); at += 8)
                qToLittleEndian<quint32>(quint32(relocation.moved(qFromLittleEndian<quint32>(d + at))), d + at);
        }
    }
}

// Every 4-byte field of an INDEX from data byte 12 on is taken as a stream position; these sheets
// all follow the globals, so one delta fits all. False when the walk stopped inside a truncated
// record.
bool relocateRowIndexes(QByteArray &sheets, qsizetype delta)
{
    biff::Walk walk{QByteArrayView(sheets)};
    biff::Record r;
    while (walk.next(r))
        if (r.type == kIndex)
            for (qsizetype at = 12; at + 4 <= r.data.size(); at += 4) {
                char *p = sheets.data() + r.offset + 4 + at;
                qToLittleEndian<quint32>(quint32(qFromLittleEndian<quint32>(p) + delta), p);
            }
    return !walk.truncated();
}

bool appendSheet(QByteArrayView book, const biff::Globals &g, const NewSheet &sheet, QByteArray *out, QString *error)
{
    // The globals are a prefix of `book`, so offsets in them are offsets in the book.
    const QByteArrayView globals = book.first(g.end);
    GlobalsLayout at;
    if (!surveyGlobals(globals, &at, error))
        return false;

    // Cell formats: copies of the new book's general and date-time formats, after the book's own.
    const QByteArray formats = writerCellFormats(sheet.stream.first(sheet.globals.end));
    if (formats.isEmpty())
        return fail(error, QStringLiteral("unexpected formats in the new sheet"));
    // The new formats go after the last existing XF, so they take the old count and the one after,
    // and no existing format index changes.
    const quint16 generalXf = quint16(at.xfCount), dateXf = quint16(at.xfCount + 1);
    QByteArray sheetBytes;
    if (!carrySheet(sheet.stream, sheet.globals.sheets.first(), sheet.strings, generalXf, dateXf, &sheetBytes))
        return fail(error, QStringLiteral("the new sheet could not be carried over"));

    // The new sheet follows all existing ones, so its index is their count.
    const int sheetIndex = int(g.sheets.size());
    QList<Insertion> inserts{{at.lastXfEnd, formats}, {at.lastSheetEnd, boundSheetRecord(sheet.name)}};
    QMap<qsizetype, QByteArray> replaced;  // records rewritten in place, by offset
    int xti = 0;                           // the new sheet's reference
    // With references present, the EXTERNSHEET and the own-sheets SUPBOOK are replaced in place,
    // the SUPBOOK's sheet count raised to take in the new sheet.
    if (at.externSheet >= 0) {
        const QByteArrayView data = recordData(book, at.externSheet);
        xti = u16(data, 0);
        const QByteArray references = externSheetWithSheet(data, at.internalSupBook, sheetIndex);
        if (references.isEmpty())
            return fail(error, QStringLiteral("too many sheet references"));
        replaced.insert(at.externSheet, record(biff::kExternSheet, references));
        QByteArray ownSheets = recordData(book, at.internalSupBookAt).toByteArray();
        qToLittleEndian<quint16>(quint16(sheetIndex + 1), ownSheets.data());
        replaced.insert(at.internalSupBookAt, record(biff::kSupBook, ownSheets));
    } else {
        // No references yet: a new SUPBOOK and EXTERNSHEET go ahead of the first record after the
        // sheets, and xti stays 0.
        inserts.append({at.firstAfterSheets, firstSheetReference(sheetIndex)});
    }
    inserts.append({at.lastNameEnd >= 0 ? at.lastNameEnd : at.firstAfterSheets,
                    sheetNameRecord(sheet.name, xti, sheet.rows, sheet.columns)});

    Relocation relocation;
    QByteArray newGlobals = spliceGlobals(globals, inserts, replaced, &relocation);
    // The new sheet goes after all of the old stream, which now sits delta bytes later.
    relocateGlobalPositions(newGlobals, relocation, book.size() + relocation.delta());
    QByteArray rest(book.data() + g.end, book.size() - g.end);
    if (!relocateRowIndexes(rest, relocation.delta()))
        return fail(error, QStringLiteral("the sheets end early"));
    *out = newGlobals + rest + sheetBytes;
    return true;
}

}  // namespace ext::xlsappend
