#pragma once
// How the external-data grid titles the columns of an archive query's result: the
// builder's fields by their names, letter case ignored (SQLite names an unaliased
// column as the table declares it, e.g. PINDICATION).
#include <QString>
#include <QStringView>
#include <optional>

struct QueryColumnLook {
    QString label;
    QString format;  // display format; empty: as the value stands
};

// The look of a result column; nothing when the name is not one of the builder's fields.
std::optional<QueryColumnLook> queryColumnLook(QStringView field, bool english);
