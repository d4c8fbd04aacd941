#pragma once
// A view's sort clause turned into the terms of its ORDER BY.
//
// A clause is column names, each optionally followed by ASC or DESC, separated by
// commas ("PSecindex ASC, PAddress DESC"); a name may be written in [brackets] or
// "quotes". Texts sort ignoring letter case, and the key ends the order so equal
// values keep a stable one. Anything else is refused: a clause never reaches SQL as
// it was typed.
#include <QString>
#include <functional>
#include <optional>

namespace SortClause {

// How a column name of the clause is written in SQL; empty for an unknown column.
using SqlNameOf = std::function<QString(const QString &name)>;

// The ORDER BY terms of `clause` (empty for an empty clause: key order); nullopt
// with *error when the clause is refused.
std::optional<QString> orderBy(const QString &clause, const SqlNameOf &sqlNameOf, const QString &keyColumn,
                               QString *error);

}  // namespace SortClause
