#pragma once
// The sheet dimensions of a BIFF5/BIFF8 workbook stream checked before freexl reads it:
// freexl sizes its cell table from each DIMENSION record it meets and corrupts its heap
// when a sheet carries a second one.
#include <QByteArrayView>
#include <QString>

namespace biff {

// False, with the reason in *why, when a sheet has more than one DIMENSION record or one
// beyond the rows and columns a sheet of that version can have.
bool dimensionsSound(QByteArrayView stream, int version, QString *why);

}  // namespace biff
