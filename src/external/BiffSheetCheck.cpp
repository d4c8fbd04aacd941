/*
 * Checks each sheet of a BIFF5/BIFF8 workbook stream for at most one DIMENSION record whose row
 * and column bounds fit a sheet of that version. dimensionsSound walks every record with Walk,
 * restarts a per-sheet count at kBof or either of two other record types, and hands each DIMENSION
 * body to boundsFit; the first bad record stops the walk with its stream offset in the reason.
 */
#include "BiffSheetCheck.h"

#include "BiffRecords.h"

#include <QtEndian>

namespace biff {
namespace {

constexpr quint16 kDimension = 0x0200;
constexpr quint32 kColumns = 256;

bool boundsFit(QByteArrayView d, int version)
{
    const auto *p = reinterpret_cast<const uchar *>(d.data());
    quint32 firstRow, endRow;   // endRow and endColumn are one past the last
    qsizetype at;
    if (version >= 8) {
        if (d.size() < 12)
            return false;
        firstRow = qFromLittleEndian<quint32>(p);
        endRow = qFromLittleEndian<quint32>(p + 4);
        at = 8;
    } else {
        if (d.size() < 8)
            return false;
        firstRow = qFromLittleEndian<quint16>(p);
        endRow = qFromLittleEndian<quint16>(p + 2);
        at = 4;
    }
    // The columns follow the rows, at byte 8 in BIFF8 and byte 4 in BIFF5, so a 12-byte BIFF8 body
    // with rows 0..65536 and columns 0..256 passes, while endRow 65537 or firstRow above endRow
    // fails.
    const quint32 firstColumn = qFromLittleEndian<quint16>(p + at), endColumn = qFromLittleEndian<quint16>(p + at + 2);
    const quint32 rows = version >= 8 ? 65536 : 16384;
    return firstRow <= endRow && endRow <= rows && firstColumn <= endColumn && endColumn <= kColumns;
}

}  // namespace

bool dimensionsSound(QByteArrayView stream, int version, QString *why)
{
    Walk walk(stream);
    Record r;
    int inSheet = 0;
    while (walk.next(r)) {
        if (r.type == kBof || r.type == 0x0209 || r.type == 0x0409)
            inSheet = 0;
        if (r.type != kDimension)
            continue;
        // The count is reset only by the record types tested above, so a second DIMENSION before
        // any of them fails even when its bounds fit.
        if (++inSheet > 1 || !boundsFit(r.data, version)) {
            *why = QStringLiteral("not a readable workbook: a sheet's dimensions at %1 are damaged").arg(r.offset);
            return false;
        }
    }
    return true;
}

}  // namespace biff
