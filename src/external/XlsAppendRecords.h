#pragma once
// The byte work of adding a sheet to an existing BIFF8 workbook stream, apart from the
// files (XlsAppend.cpp reads and writes those): where the new records go in the globals,
// the records built from values, and how far every stream position moves once they are in.
#include "external/BiffRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <map>

namespace ext::xlsappend {

// A record: its type, its size and its data.
QByteArray record(quint16 type, QByteArrayView data);

// Where the new records go, from one walk over the existing globals (offsets in the stream).
struct GlobalsLayout {
    qsizetype lastXfEnd = -1;          // the new cell formats follow the last XF
    qsizetype lastSheetEnd = -1;       // the new BOUNDSHEET follows the last one
    qsizetype firstAfterSheets = -1;   // a new sheet reference or name goes in front of it
    qsizetype lastNameEnd = -1;        // the new NAME follows the last one; -1: none yet
    qsizetype externSheet = -1;        // the EXTERNSHEET record; -1: none yet
    qsizetype internalSupBookAt = -1;  // the SUPBOOK of the book's own sheets
    int internalSupBook = -1;          // its index among the SUPBOOKs
    int xfCount = 0;
};
// False, with the reason, when the globals are not laid out as the appender needs.
bool surveyGlobals(QByteArrayView globals, GlobalsLayout *layout, QString *error);

// The BOUNDSHEET of a visible worksheet; its stream position is set once it is known.
QByteArray boundSheetRecord(const QString &name);
// The NAME `name` over rows 0..rows and columns 0..columns-1 of the sheet behind reference `xti`.
QByteArray sheetNameRecord(const QString &name, int xti, int rows, int columns);
// An EXTERNSHEET's data (as surveyGlobals found it) with one more reference, to sheet
// `sheet` of SUPBOOK `supBook`; empty when that overflows a record.
QByteArray externSheetWithSheet(QByteArrayView data, int supBook, int sheet);
// For a book without sheet references: the SUPBOOK of its own sheets, `sheet` the last of
// them, and an EXTERNSHEET whose one reference is that sheet.
QByteArray firstSheetReference(int sheet);

// The two cell formats of the one-sheet book XlsWriter made (general, date-time), as
// records; empty when that book does not hold them.
QByteArray writerCellFormats(QByteArrayView globals);
// The records of the one-sheet book's sheet at `sheet.position`, texts inline (LABEL
// instead of LABELSST from `strings`) and cells in the formats given; false when it is damaged.
bool carrySheet(QByteArrayView stream, const biff::Sheet &sheet, const QStringList &strings, quint16 generalXf,
                quint16 dateXf, QByteArray *out);

struct Insertion {
    qsizetype before;  // offset of the record it goes in front of
    QByteArray bytes;
};

// Where a position of the old stream is in the new one.
class Relocation {
public:
    Relocation() = default;
    // `shift`: for each record of the old globals, the bytes added before it; `oldEnd`:
    // where the old globals ended; `delta`: how much longer the globals became.
    Relocation(std::map<qsizetype, qsizetype> shift, qsizetype oldEnd, qsizetype delta)
        : shift_(std::move(shift)), oldEnd_(oldEnd), delta_(delta)
    {}
    qsizetype moved(qsizetype old) const;
    qsizetype delta() const { return delta_; }

private:
    std::map<qsizetype, qsizetype> shift_;
    qsizetype oldEnd_ = 0;
    qsizetype delta_ = 0;
};

// The globals (the stream up to their end) with each insertion put in front of the record
// it names and the records at the offsets of `replaced` rewritten; `relocation` tells where
// the old positions went.
QByteArray spliceGlobals(QByteArrayView globals, QList<Insertion> inserts, const QMap<qsizetype, QByteArray> &replaced,
                         Relocation *relocation);
// The stream positions the globals hold: the sheets' (the last BOUNDSHEET, the new sheet,
// at `newSheetAt`) and the shared-string index's.
void relocateGlobalPositions(QByteArray &globals, const Relocation &relocation, qsizetype newSheetAt);
// The row indexes of the existing sheets (the stream after the globals) moved by `delta`;
// false when the sheets end inside a record.
bool relocateRowIndexes(QByteArray &sheets, qsizetype delta);

// What goes in: the table as the one sheet of a book XlsWriter made, its shared texts,
// and the size of the name over it.
struct NewSheet {
    QString name;
    QByteArrayView stream;
    const biff::Globals &globals;
    const QStringList &strings;
    int rows;
    int columns;
};
// The workbook stream `book` (globals `g`) with the new sheet added as its last sheet and
// a name over its cells; false with the reason when the book cannot take it.
bool appendSheet(QByteArrayView book, const biff::Globals &g, const NewSheet &sheet, QByteArray *out, QString *error);

}  // namespace ext::xlsappend
