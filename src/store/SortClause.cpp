/*
 * Turns a typed sort clause into safe ORDER BY terms. Each comma-separated item must match one
 * pattern, its name is mapped to SQL through sqlNameOf, and it gets the folding collation and a
 * direction. The key column is always added last. A bad item or an unknown name refuses the whole
 * clause.
 */
#include "store/SortClause.h"

#include "store/Connection.h"

#include <QRegularExpression>
#include <QStringList>

namespace SortClause {

std::optional<QString> orderBy(const QString &clause, const SqlNameOf &sqlNameOf, const QString &keyColumn,
                               QString *error)
{
    // An item is a [bracketed] name, a "quoted" name, or a bare word with no space, comma, bracket
    // or quote, then an optional ASC or DESC.
    static const QRegularExpression item(
        QStringLiteral("^(\\[[^\\]]+\\]|\"[^\"]+\"|[^\\s,\\[\\]\"]+)(?:\\s+(ASC|DESC))?$"),
        QRegularExpression::CaseInsensitiveOption);
    auto refuse = [&](const QString &why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (clause.trimmed().isEmpty())
        return QString();
    QStringList parts;
    // The split happens before any name is parsed, so a comma inside brackets or quotes splits the
    // name and the clause is refused.
    for (const QString &raw : clause.split(QLatin1Char(','))) {
        const auto m = item.match(raw.trimmed());
        if (!m.hasMatch())
            return refuse(QStringLiteral("Invalid sort clause: %1").arg(clause));
        QString name = m.captured(1);
        if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        const QString sqlName = sqlNameOf(name);
        if (sqlName.isEmpty())
            return refuse(QStringLiteral("Invalid sort clause: unknown column %1").arg(name));
        const QString direction = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0
                                      ? QStringLiteral("DESC")
                                      : QStringLiteral("ASC");
        // For example, "PAddress desc" gives the SQL name of PAddress, then COLLATE with
        // kFoldCollation, then DESC; with no direction written, ASC is used.
        parts.append(QStringLiteral("%1 COLLATE %2 %3").arg(sqlName, QLatin1String(kFoldCollation), direction));
    }
    // The key is added even when the clause already sorts by it, so rows with equal values keep a
    // fixed order.
    parts.append(keyColumn);
    return parts.join(QStringLiteral(", "));
}

}  // namespace SortClause
