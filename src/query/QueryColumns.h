#pragma once
// How the external-data grid titles the columns of an archive query's result: the
// builder's fields by their names, letter case ignored (SQLite names an unaliased
// column as the table declares it, e.g. PINDICATION).
#include "lang/ColumnTables.h"

#include <QStringView>
#include <optional>

// A result column's title and format under the name the result gives it (its code list
// is the caller's); nothing when the name is not one of the builder's fields.
std::optional<ColumnDef> queryColumn(QStringView field, bool english);
