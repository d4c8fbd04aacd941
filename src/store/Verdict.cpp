/*
 * Holds the accuracy-class verdict rule in two equal forms, a C++ function and an SQL expression,
 * plus the lookup of a buffer meter's class through the archive type of the same name.
 * VerdictClasses keeps two classes: the archive one, read from ADOTip's current row, and the
 * buffer one, looked up by ADOSinhro's current type name. Signals from either view trigger reread.
 * changed is emitted only when a value or its nullness differs from the kept one.
 */
#include "store/Verdict.h"

#include "store/Connection.h"
#include "store/TDM.h"
#include "store/UTools.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <cmath>
#include <optional>

std::optional<double> finiteNumber(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

Verdict verdictOf(const QVariant &error, const QVariant &accuracyClass)
{
    const std::optional<double> limit = finiteNumber(accuracyClass);
    const std::optional<double> measured = finiteNumber(error);
    // The class must be strictly above 0. With class 0.5, an error of -0.4 passes (0.4 <= 0.5) and
    // 0.6 fails. A class of 0 or below, or a missing class or error, gives None.
    if (!limit || !(*limit > 0.0) || !measured)
        return Verdict::None;
    return std::fabs(*measured) <= *limit ? Verdict::Pass : Verdict::Fail;
}

QString verdictSql(const QString &errorColumn, const QString &classColumn)
{
    // The CASE has no ELSE, so a class not above 0 or a NULL error gives NULL. Otherwise the
    // comparison yields 1 or 0.
    return QStringLiteral("(CASE WHEN %2 > 0 AND %1 IS NOT NULL THEN ABS(%1) <= %2 END)").arg(errorColumn, classColumn);
}

QVariant verdictValue(Verdict verdict)
{
    switch (verdict) {
        case Verdict::Pass: return 1;
        case Verdict::Fail: return 0;
        case Verdict::None: break;
    }
    return QVariant();
}

QString archiveTypeClassSql(const QString &nameExpression)
{
    // Both names are trimmed before comparison. ORDER BY PIndex LIMIT 1 picks the lowest-keyed
    // type among those named alike, and the subquery yields NULL when none matches.
    return QStringLiteral("(SELECT vt.PClassT FROM TTip vt WHERE rtrim(vt.PTipCH, ' ') = rtrim(%1, ' ') COLLATE %2 "
                          "ORDER BY vt.PIndex LIMIT 1)")
        .arg(nameExpression, QLatin1String(kFoldCollation));
}

QVariant archiveTypeClass(Connection &connection, const QString &typeName)
{
    if (!connection.isOpen())
        return QVariant();
    QString error;
    try {
        auto st = connection.prepare(QStringLiteral("SELECT ") + archiveTypeClassSql(QStringLiteral("?")), &error);
        if (!st)
            return QVariant();
        // The name is trimmed before binding, in addition to the rtrim in the SQL.
        st->bind(1, trimRight(typeName).toStdString());
        return st->executeStep() ? columnValue(st->getColumn(0)) : QVariant();
    } catch (const std::exception &) {
        return QVariant();  // unreadable: no verdict rather than a wrong one
    }
}

VerdictClasses::VerdictClasses(TDM &dm, QObject *parent) : QObject(parent), dm_(dm)
{
    // A type's class or name edited, a type added or removed, another type or buffer
    // meter made current: the classes may have changed.
    for (DataView *view : {&dm_.ADOTip, &dm_.ADOSinhro}) {
        connect(view, &DataView::posted, this, &VerdictClasses::reread);
        connect(view, &DataView::scrolled, this, &VerdictClasses::reread);
        connect(view, &DataView::rowsReset, this, &VerdictClasses::reread);
        connect(view, &DataView::rowRemoved, this, &VerdictClasses::reread);
        connect(view, &DataView::stateChanged, this, &VerdictClasses::reread);
    }
    // Fills the classes once at construction.
    reread();
}

QVariant VerdictClasses::classFor(const DataView *results) const
{
    if (results == &dm_.ADOResult)
        return archive_;
    if (results == &dm_.ADOSinhroResult)
        return buffer_;
    return QVariant();
}

void VerdictClasses::reread()
{
    // The stored class, not one being typed: an edit counts once it is posted.
    const auto current = [](DataView &view, const char *column, const QVariant &kept) {
        if (!view.isActive() || view.currentRow() < 0)
            return QVariant();
        // While the view is editing, the previously kept class stays, so unposted typing does not
        // change verdicts.
        return view.isEditing() ? kept : view.field(QString::fromLatin1(column));
    };
    QVariant archive = current(dm_.ADOTip, "PClassT", archive_);
    QVariant buffer;
    if (dm_.ADOSinhro.isActive() && dm_.ADOSinhro.currentRow() >= 0) {
        const QVariant name = dm_.ADOSinhro.isEditing() ? QVariant() : dm_.ADOSinhro.field(u"PTipCH");
        // The class is looked up by name only when ADOSinhro is not editing. Without an active
        // current row the buffer class becomes null.
        buffer = dm_.ADOSinhro.isEditing() ? buffer_ : archiveTypeClass(dm_.connection(), name.toString());
    }
    // Returns without emitting only when both values and both nullness states match the kept ones.
    if (archive == archive_ && buffer == buffer_ && archive.isNull() == archive_.isNull()
        && buffer.isNull() == buffer_.isNull())
        return;
    archive_ = archive;
    buffer_ = buffer;
    emit changed();
}
