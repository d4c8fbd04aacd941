#pragma once
// What a Paradox table's header says, checked against itself and the file before pxlib
// opens it: pxlib trusts the header and follows the data-block chain with no end, so a
// damaged table could hold it for ever or send it far past the file.
#include <QString>

namespace ext {

// False, with the reason in *why, when the table cannot be read safely.
bool paradoxHeaderSound(const QString &path, QString *why);

}  // namespace ext
