/*
 * Moves archive rows between the program and the team server's rt519 tables. tables() describes
 * each table once: its identity columns, its fields and its link to its parent. chain, ancestors
 * and parentJoins turn that description into column lists and joins for every statement. sendRows
 * streams a batch with COPY into a temporary table inside one transaction, refuses the batch if
 * any row's parent is missing, and upserts the rest so that the later change wins. fetchChanged
 * reads back, page by page, the rows changed after a given change number, with their parents'
 * identity joined in.
 */
#include "team/TeamRows.h"

#include "lang/LangFile.h"
#include "store/UTools.h"
#include "team/TeamConnection.h"

#include <QCryptographicHash>

#include <charconv>
#include <cstdio>
#include <libpq-fe.h>
#include <vector>

namespace {

// Kind decides a column's SQL type, how a value is written into COPY text, how it enters the
// digest and how it is read back.
enum class Kind { Real, Int, Date, Text };

struct Column {
    const char *name;  // the archive's; the server's is the same in lower case
    Kind kind;
    // For a folded own column the server keeps both the folded form, in column "id_" plus the
    // name, and the text as written, under the plain name.
    bool folded = false;  // an identity text: compared without trailing blanks and case
};

struct TableDef {
    const char *server;
    int parent;             // index into kTables, -1 for none
    const char *parentKey;  // the server's link to the parent
    // own holds the table's identity columns, which with its ancestors' make a row's full identity
    // (see chain). fields holds the rest, which a later change overwrites.
    std::vector<Column> own;
    std::vector<Column> fields;
    // Own identity columns from this one on are matched through one digest of their
    // values (id_measured) instead of each: a result's 27 measured values made a unique
    // index ten times the width of the row's key, and slowed every filing.
    int digestFrom = -1;
};

// The vector's order gives the parent indexes: ttip 0, tident 1, tresult 2, tdataprofile 3,
// tprofile 4. So tresult and tdataprofile hang under tident, and tprofile hangs under
// tdataprofile.
const std::vector<TableDef> &tables()
{
    using enum Kind;
    static const std::vector<TableDef> defs = {
        {"ttip",
         -1,
         nullptr,
         {{"PTipCH", Text, true}},
         {{"PUnom", Real},
          {"PInom", Real},
          {"PReductRate", Real},
          {"PClassT", Real},
          {"PPhaseMode", Int},
          {"PTipEnergy", Int}}},
        {"tident",
         0,
         "tip_key",
         {{"PNumber", Text, true}, {"PAddress", Text, true}},
         {{"PMaker", Text}, {"PYearOutput", Int}}},
        {"tresult",
         1,
         "ident_key",
         // The order of the server's identity index.
         {{"PDateMeasure", Date},
          {"PUMeasureA", Real},
          {"PUMeasureB", Real},
          {"PUMeasureC", Real},
          {"PUMeasureAB", Real},
          {"PUMeasureBC", Real},
          {"PUMeasureCA", Real},
          {"PIMeasureA", Real},
          {"PIMeasureB", Real},
          {"PIMeasureC", Real},
          {"PPowerPMeasure", Real},
          {"PPowerQMeasure", Real},
          {"PPowerSMeasure", Real},
          {"PFPMeasure", Text},
          {"PMistakeMeasure", Real},
          {"PTimeMeasure", Int},
          {"PRectUA", Real},
          {"PRectUB", Real},
          {"PRectUC", Real},
          {"PRectIA", Real},
          {"PRectIB", Real},
          {"PRectIC", Real},
          {"PFreq", Real},
          {"PINDICATION", Real},
          {"PIndicationInverse", Real},
          {"PPowerType", Int},
          {"PConType", Int},
          {"PPhaseIndex", Int}},
         {{"PU", Real}, {"PI", Real}},
         1},
        {"tdataprofile", 1, "ident_key", {{"PData", Date}, {"PInterval", Int}}, {}},
        {"tprofile",
         3,
         "day_key",
         {{"PBeginTime", Date}},
         {{"PEndTime", Date},
          {"PActEnergy", Real},
          {"PActEnergyNot", Real},
          {"PReactEnergy", Real},
          {"PReactEnergyNot", Real}}},
    };
    return defs;
}

const TableDef &def(TeamTable t)
{
    // TeamTable's values index this vector directly, so they must follow the order of tables().
    return tables()[std::size_t(t)];
}

QString lower(const char *name)
{
    return QString::fromLatin1(name).toLower();
}

// Identity columns from the root down, with the table each belongs to.
struct ChainColumn {
    int level;  // index into kTables
    Column column;
};
// Recursing to the parent first puts the root's columns first. For tprofile the chain is PTipCH
// (ttip), PNumber and PAddress (tident), PData and PInterval (tdataprofile), then PBeginTime. The
// other functions number these six columns c0 to c5.
std::vector<ChainColumn> chain(int table)
{
    std::vector<ChainColumn> out;
    if (tables()[std::size_t(table)].parent >= 0)
        out = chain(tables()[std::size_t(table)].parent);
    for (const Column &c : tables()[std::size_t(table)].own)
        out.push_back({table, c});
    return out;
}

// Inserting at the front puts the root first, so the ancestors of tprofile are 0, 1 and 3. A root
// table has none.
std::vector<int> ancestors(int table)
{
    std::vector<int> out;
    for (int p = tables()[std::size_t(table)].parent; p >= 0; p = tables()[std::size_t(p)].parent)
        out.insert(out.begin(), p);
    return out;
}

const char *sqlType(Kind kind)
{
    switch (kind) {
        case Kind::Real: return "double precision";
        case Kind::Int: return "bigint";
        case Kind::Date: return "timestamp without time zone";
        case Kind::Text: break;
    }
    return "text";
}

// The joins from a row up to its parents, aliased p<level>: for incoming rows (whose
// identity columns are c<n>) from the root down, matching identities; for the server's
// rows from the nearest parent up, following the keys.
QString parentJoins(int table, const QString &rowAlias, bool onServer)
{
    const std::vector<ChainColumn> ids = chain(table);
    const std::vector<int> ups = ancestors(table);
    QString sql;
    auto join = [&sql](int level, const QStringList &on) {
        sql += QStringLiteral(" JOIN rt519.%1 p%2 ON %3")
                   .arg(QLatin1String(tables()[std::size_t(level)].server))
                   .arg(level)
                   .arg(on.join(QLatin1String(" AND ")));
    };
    // On the server each level joins by key to the level below it, starting from the row. For
    // tprofile with alias i this gives p3 ON p3.key = i.day_key, then p1 ON p1.key = p3.ident_key,
    // then p0 ON p0.key = p1.tip_key.
    if (onServer) {
        int child = table;
        QString childAlias = rowAlias;
        for (auto level = ups.rbegin(); level != ups.rend(); ++level) {
            join(*level, {QStringLiteral("p%1.key = %2.%3")
                              .arg(*level)
                              .arg(childAlias, QLatin1String(tables()[std::size_t(child)].parentKey))});
            child = *level;
            childAlias = QStringLiteral("p%1").arg(*level);
        }
        return sql;
    }
    // Each ancestor of an incoming row is found by its own identity and, below the root, by its
    // link to the ancestor already joined. For tprofile, p0 matches id_ptipch to i.c0. p1 matches
    // tip_key to p0.key and id_pnumber, id_paddress to i.c1, i.c2. p3 matches ident_key to p1.key
    // and pdata, pinterval to i.c3, i.c4. A root table gets no joins.
    for (int level : ups) {
        const TableDef &d = tables()[std::size_t(level)];
        QStringList on;
        if (d.parent >= 0)
            on << QStringLiteral("p%1.%2 = p%3.key").arg(level).arg(QLatin1String(d.parentKey)).arg(d.parent);
        for (std::size_t n = 0; n < ids.size(); ++n)
            if (ids[n].level == level)
                on << QStringLiteral("p%1.%2%3 = %4.c%5")
                          .arg(level)
                          .arg(ids[n].column.folded ? QStringLiteral("id_") : QString(), lower(ids[n].column.name),
                               rowAlias)
                          .arg(n);
        join(level, on);
    }
    return sql;
}

// ---------------------------------------------------------------- COPY text

void appendEscaped(QByteArray &out, const QByteArray &text)
{
    // COPY's text format ends a field at a tab and a row at a newline, and it reads backslash
    // sequences. These four characters are therefore escaped, and all others go as they are.
    for (char ch : text) {
        switch (ch) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += ch;
        }
    }
}

void appendValue(QByteArray &out, const QVariant &v, Kind kind)
{
    // A missing or null value becomes \N, COPY's null marker, whatever the column's kind.
    if (!v.isValid() || v.isNull()) {
        out += "\\N";
        return;
    }
    switch (kind) {
        case Kind::Real: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok) {
                appendEscaped(out, v.toString().toUtf8());  // the server says what is wrong with it
                return;
            }
            char buf[32];
            // to_chars without a precision gives the shortest text that reads back as the same
            // double. So 0.1 goes as "0.1", and the server stores the identical value.
            const auto r = std::to_chars(buf, buf + sizeof buf, d);  // the shortest exact form
            out.append(buf, r.ptr - buf);
            return;
        }
        case Kind::Int:
            // Texts and doubles go as written so that the server's bigint input judges them. "12",
            // and 12.0 written as "12", pass; 2.5 is refused instead of being cut to 2 by
            // toLongLong.
            if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::Double)
                appendEscaped(out, v.toString().toUtf8());
            else
                out += QByteArray::number(v.toLongLong());
            return;
        case Kind::Date:
            if (v.typeId() == QMetaType::QDateTime) {
                // By hand: QDateTime's own formatting costs more than the rest of a row.
                const QDateTime t = v.toDateTime();
                const QDate d = t.date();
                const QTime c = t.time();
                char buf[40];
                int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                                      c.hour(), c.minute(), c.second());
                // Milliseconds are added only when nonzero, giving "hh:mm:ss" or "hh:mm:ss.fff".
                if (c.msec())
                    n += std::snprintf(buf + n, sizeof buf - std::size_t(n), ".%03d", c.msec());
                out.append(buf, n);
            } else {
                // Other types, such as a date already held as text, go as text for the server to
                // parse.
                appendEscaped(out, v.toString().toUtf8());
            }
            return;
        case Kind::Text: appendEscaped(out, v.toString().toUtf8()); return;
    }
}

// The identity digest: the values by their column's kind, so that 1 and 1.0 or 0.0 and
// -0.0 are one value, as they are one in the archive's comparisons.
QByteArray digestOf(const QVariantList &values, qsizetype from, const std::vector<ChainColumn> &ids)
{
    // Each value gets a tag byte for its kind, and each text gets its length first, so two
    // different lists never produce the same bytes. A null (a lone zero byte) differs from an
    // empty text, and "ab","c" differs from "a","bc". Index n into ids must name the same column
    // as values[n], so both come from the same chain.
    QByteArray bytes;
    for (qsizetype n = from; n < values.size(); ++n) {
        const QVariant &v = values.at(n);
        if (!v.isValid() || v.isNull()) {
            bytes += '\0';
            continue;
        }
        switch (ids[std::size_t(n)].column.kind) {
            case Kind::Real: {
                double d = v.toDouble();
                if (d == 0)
                    d = 0;  // -0.0
                bytes += '\1';
                bytes.append(reinterpret_cast<const char *>(&d), sizeof d);
                break;
            }
            case Kind::Int: {
                const qint64 i = v.toLongLong();
                bytes += '\2';
                bytes.append(reinterpret_cast<const char *>(&i), sizeof i);
                break;
            }
            case Kind::Date:
            case Kind::Text: {
                const QByteArray text = v.toString().toUtf8();
                const qint32 size = qint32(text.size());
                bytes += '\3';
                bytes.append(reinterpret_cast<const char *>(&size), sizeof size);
                bytes += text;
                break;
            }
        }
    }
    // The 32 hex digits of the MD5 fill the temporary table's uuid column h, which PostgreSQL
    // accepts in that undashed form, and they reach the server's id_measured.
    const QByteArray hex = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    return hex;
}

// Dates and texts come back as the server's text. Dates arrive in ISO form because open sets
// DateStyle.
QVariant readValue(const PGresult *r, int row, int col, Kind kind)
{
    if (PQgetisnull(r, row, col))
        return QVariant();
    const char *text = PQgetvalue(r, row, col);
    switch (kind) {
        case Kind::Real: return QByteArray(text).toDouble();
        case Kind::Int: return QByteArray(text).toInt();
        case Kind::Date:
        case Kind::Text: break;
    }
    return QString::fromUtf8(text);
}

// Runs a statement with text parameters; null with the connection's error set when it fails.
PGresult *run(TeamConnection &team, const QString &sql, const QList<QByteArray> &params, ExecStatusType wanted)
{
    std::vector<const char *> values;
    for (const QByteArray &p : params)
        values.push_back(p.constData());
    PGresult *r = PQexecParams(team.handle(), sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0);
    if (PQresultStatus(r) == wanted)
        return r;
    team.setError(queryError(team.handle(), QString(), PQresultErrorField(r, PG_DIAG_SQLSTATE),
                             QString::fromUtf8(PQresultErrorMessage(r)).trimmed()));
    PQclear(r);
    return nullptr;
}

QString rowsText(qint64 n)
{
    return QString::number(n);
}

}  // namespace

// The archive's names for the full identity, root first, in the order TeamRow::identity holds its
// values for sendRows and fetchChanged.
QStringList identityColumns(TeamTable table)
{
    QStringList names;
    for (const ChainColumn &c : chain(int(table)))
        names << QLatin1String(c.column.name);
    return names;
}

QStringList fieldColumns(TeamTable table)
{
    QStringList names;
    for (const Column &c : def(table).fields)
        names << QLatin1String(c.name);
    return names;
}

// Trailing blanks go and case is folded, so "AB12  " and "ab12" are one identity.
QString identityText(const QString &text)
{
    return trimRight(text).toCaseFolded();
}

bool sendRows(TeamConnection &team, TeamTable table, const QString &laptop, const QList<TeamRow> &rows,
              SendCounts *counts)
{
    qsizetype at = 0;
    // The list is handed to the other overload as a generator that copies one row per call and
    // returns false after the last.
    return sendRows(
        team, table, laptop,
        [&](TeamRow &row) {
            if (at == rows.size())
                return false;
            row = rows.at(at++);
            return true;
        },
        counts);
}

bool sendRows(TeamConnection &team, TeamTable table, const QString &laptop, const std::function<bool(TeamRow &)> &next,
              SendCounts *counts)
{
    const int t = int(table);
    const TableDef &d = def(table);
    const std::vector<ChainColumn> ids = chain(t);
    // ownFrom is where this table's own columns start in the chain. For tresult the chain holds
    // one ttip column, two tident columns and 28 of its own, 31 in all, so ownFrom is 3. With
    // digestFrom 1, digestAt is 4: c4 to c30 enter the digest, while c3, the measuring date, is
    // matched alone.
    const std::size_t ownFrom = ids.size() - d.own.size();

    // The incoming rows: c<n> the identity (folded where identities fold), o<n> the own
    // identity texts as written, f<n> the fields. Texts stay unlimited here, so that a
    // text too long for its column is refused by the insert below, inside the transaction.
    QStringList temp;
    for (std::size_t n = 0; n < ids.size(); ++n)
        temp << QStringLiteral("c%1 %2").arg(n).arg(QLatin1String(sqlType(ids[n].column.kind)));
    for (std::size_t n = ownFrom; n < ids.size(); ++n)
        if (ids[n].column.folded)
            temp << QStringLiteral("o%1 text").arg(n);
    for (std::size_t n = 0; n < d.fields.size(); ++n)
        temp << QStringLiteral("f%1 %2").arg(n).arg(QLatin1String(sqlType(d.fields[n].kind)));
    temp << QStringLiteral("changed_at timestamp without time zone") << QStringLiteral("deleted boolean");
    const qsizetype digestAt = d.digestFrom < 0 ? -1 : qsizetype(ownFrom) + d.digestFrom;
    if (digestAt >= 0)
        temp << QStringLiteral("h uuid");

    // ROLLBACK runs through exec, which would overwrite the error if it failed. So the error that
    // caused the rollback is saved and restored, and the caller sees the first cause. The
    // temporary table, made inside the transaction, disappears with it.
    auto rollback = [&team] {
        const TeamError e = team.error();
        team.exec(QStringLiteral("ROLLBACK"));
        team.setError(e);
        return false;
    };
    // One sender at a time: change numbers then follow the order of the commits, so a
    // pull that has seen a number has seen every change before it.
    if (!team.exec(QStringLiteral("BEGIN")))
        return false;
    // A transaction-level advisory lock on a fixed key, released by COMMIT or ROLLBACK. A second
    // sender waits in this statement until the first one ends.
    if (!team.exec(QStringLiteral("SELECT pg_advisory_xact_lock(519002)"))
        || !team.exec(QStringLiteral("SET LOCAL work_mem = '256MB'"))
        || !team.exec(
            QStringLiteral("CREATE TEMP TABLE rt519_in (%1) ON COMMIT DROP").arg(temp.join(QLatin1String(", ")))))
        return rollback();
    // The server answers COPY FROM STDIN with a copy-in state. From here until PQputCopyEnd the
    // connection takes only copy data, so no other statement may run.
    if (PGresult *r = run(team, QStringLiteral("COPY rt519_in FROM STDIN"), {}, PGRES_COPY_IN))
        PQclear(r);
    else
        return rollback();

    const QStringList fieldKeys = fieldColumns(table);
    qint64 sent = 0;
    QByteArray buffer;
    buffer.reserve(1 << 20);
    PGconn *conn = team.handle();
    // PQputCopyData returns 1 when the data is queued. Each row is written whole into the buffer,
    // which is sent once it passes 1 MiB less 4 KiB.
    auto flush = [&] {
        if (buffer.isEmpty())
            return true;
        const bool ok = PQputCopyData(conn, buffer.constData(), int(buffer.size())) == 1;
        buffer.clear();
        return ok;
    };
    TeamRow row;
    bool copied = true;
    QString malformed;
    // Each row becomes one tab-separated line in the temporary table's column order: identity, own
    // folded texts as written, fields in fieldColumns order, changed_at, deleted, and for tresult
    // the digest. The loop stops at the first row of the wrong width or the first failed send.
    while (copied && next(row)) {
        if (row.identity.size() != qsizetype(ids.size())) {
            malformed =
                teamText("BadRow", QStringLiteral("Строка таблицы %1 передана с %2 значениями ее описания вместо %3."),
                         QStringLiteral("A row of the table %1 came with %2 identity values instead of %3."))
                    .arg(QLatin1String(d.server))
                    .arg(row.identity.size())
                    .arg(ids.size());
            break;
        }
        for (std::size_t n = 0; n < ids.size(); ++n) {
            const QVariant &v = row.identity.at(qsizetype(n));
            // Folded identities are sent folded at every level, so they match the server's id_
            // columns in the parent joins and in the conflict target. The o<n> columns carry the
            // text as written.
            if (ids[n].column.folded)
                appendEscaped(buffer, identityText(v.toString()).toUtf8());
            else
                appendValue(buffer, v, ids[n].column.kind);
            buffer += '\t';
        }
        for (std::size_t n = ownFrom; n < ids.size(); ++n)
            if (ids[n].column.folded) {
                appendValue(buffer, row.identity.at(qsizetype(n)), Kind::Text);
                buffer += '\t';
            }
        for (std::size_t n = 0; n < d.fields.size(); ++n) {
            // A field missing from row.fields gives an invalid QVariant and is sent as null.
            appendValue(buffer, row.fields.value(fieldKeys.at(qsizetype(n))), d.fields[n].kind);
            buffer += '\t';
        }
        appendValue(buffer, row.changedAt.isValid() ? QVariant(row.changedAt) : QVariant(), Kind::Date);
        buffer += row.deleted ? "\tt" : "\tf";
        if (digestAt >= 0)
            buffer += '\t' + digestOf(row.identity, digestAt, ids);
        buffer += '\n';
        ++sent;
        if (buffer.size() > (1 << 20) - 4096)
            copied = flush();
    }
    copied = copied && flush();
    const QByteArray why = malformed.toUtf8();
    // An error text passed to PQputCopyEnd makes the server abort the COPY. The malformed row's
    // message is used when there is one, and "send failed" covers a failed PQputCopyData.
    PQputCopyEnd(conn, copied && malformed.isEmpty() ? nullptr : (why.isEmpty() ? "send failed" : why.constData()));
    bool copyOk = true;
    // PQgetResult must be read until it returns null before the connection takes another
    // statement. Any result other than success marks the copy as failed and sets the connection's
    // error.
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            copyOk = false;
            team.setError(queryError(conn, QString(), PQresultErrorField(r, PG_DIAG_SQLSTATE),
                                     QString::fromUtf8(PQresultErrorMessage(r)).trimmed()));
        }
        PQclear(r);
    }
    // The malformed-row message replaces the server's report of the aborted COPY, because it names
    // the table and the count of values.
    if (!malformed.isEmpty()) {
        TeamError e;
        e.kind = TeamFailure::Query;
        e.message = malformed;
        team.setError(e);
        return rollback();
    }
    // Temporary tables are not analysed automatically, so ANALYZE gives the planner the batch's
    // real size before the joins below.
    if (!copyOk || !team.exec(QStringLiteral("ANALYZE rt519_in")))
        return rollback();

    // Every row's parent must be there: a row without one is refused, with the others.
    const QString joins = parentJoins(t, QStringLiteral("i"), false);
    QString matched;
    // Under the server's unique identity indexes each incoming row meets at most one parent chain.
    // So the count falls short of sent by exactly the rows whose parent is missing. For ttip there
    // are no joins, and the count always equals sent.
    if (!team.value(QStringLiteral("SELECT count(*) FROM rt519_in i%1").arg(joins), &matched))
        return rollback();
    if (matched.toLongLong() != sent) {
        TeamError e;
        e.kind = TeamFailure::Query;
        e.message = teamText("NoParent",
                             QStringLiteral("Строк таблицы %1 без родительской записи в общем архиве: %2. "
                                            "Ничего не передано."),
                             QStringLiteral("Rows of the table %1 whose parent row is not in the team archive: %2. "
                                            "Nothing was sent."))
                        .arg(QLatin1String(d.server), rowsText(sent - matched.toLongLong()));
        team.setError(e);
        return rollback();
    }

    // These lists are built together. target and source pair the inserted columns with their
    // values, and distinct names the identity for DISTINCT ON. conflict must name exactly the
    // columns of the server's unique identity index so ON CONFLICT can find it. update lists what
    // a later change overwrites.
    QStringList target, source, distinct, conflict, update;
    if (d.parent >= 0) {
        target << QLatin1String(d.parentKey);
        source << QStringLiteral("p%1.key").arg(d.parent);
        distinct << source.last();
        conflict << target.last();
    }
    for (std::size_t n = ownFrom; n < ids.size(); ++n) {
        const QString name = lower(ids[n].column.name);
        // A folded own column is inserted twice: folded into id_<name>, and as written into
        // <name>. The conflict uses the folded form, and the written text is updated, so the
        // latest spelling wins.
        if (ids[n].column.folded) {
            target << QStringLiteral("id_") + name << name;
            source << QStringLiteral("i.c%1").arg(n) << QStringLiteral("i.o%1").arg(n);
            conflict << QStringLiteral("id_") + name;
            update << name;
        } else {
            target << name;
            source << QStringLiteral("i.c%1").arg(n);
            // Digested columns are still stored one by one, so fetchChanged can read them, but the
            // conflict uses id_measured in their place.
            if (digestAt >= 0 && qsizetype(n) >= digestAt)
                continue;  // matched through the digest
            conflict << name;
        }
        distinct << QStringLiteral("i.c%1").arg(n);
    }
    if (digestAt >= 0) {
        target << QStringLiteral("id_measured");
        source << QStringLiteral("i.h");
        conflict << target.last();
        distinct << source.last();
    }
    for (std::size_t n = 0; n < d.fields.size(); ++n) {
        target << lower(d.fields[n].name);
        source << QStringLiteral("i.f%1").arg(n);
        update << target.last();
    }
    target << QStringLiteral("changed_at") << QStringLiteral("changed_by") << QStringLiteral("deleted");
    // $1 is the laptop, bound by run below, so every row of the batch records the same changed_by.
    source << QStringLiteral("i.changed_at") << QStringLiteral("$1") << QStringLiteral("i.deleted");
    update << QStringLiteral("changed_at") << QStringLiteral("changed_by") << QStringLiteral("deleted");
    QStringList sets;
    for (const QString &u : update)
        sets << QStringLiteral("%1 = EXCLUDED.%1").arg(u);
    // A row sent twice in one batch counts once, its latest change.
    const QString sql =
        QStringLiteral("INSERT INTO rt519.%1 (%2) SELECT DISTINCT ON (%3) %4 FROM rt519_in i%5 "
                       "ORDER BY %3, i.changed_at DESC NULLS LAST "
                       "ON CONFLICT (%6) DO UPDATE SET %7 WHERE rt519.%1.changed_at < EXCLUDED.changed_at")
            .arg(QLatin1String(d.server), target.join(QLatin1String(", ")), distinct.join(QLatin1String(", ")),
                 source.join(QLatin1String(", ")), joins, conflict.join(QLatin1String(", ")),
                 sets.join(QLatin1String(", ")));
    // DISTINCT ON ordered by changed_at DESC NULLS LAST keeps one row per identity, the latest; ON
    // CONFLICT DO UPDATE needs this because one statement may not update the same row twice. The
    // WHERE keeps the server's row unless the incoming one is strictly later. A change from 09:00
    // does not replace one from 10:00, and a null changed_at on either side never replaces.
    PGresult *r = run(team, sql, {laptop.toUtf8()}, PGRES_COMMAND_OK);
    if (!r)
        return rollback();
    // PQcmdTuples counts the rows inserted plus those updated. Rows held back by the WHERE are not
    // counted, so changed can be below sent.
    const qint64 changed = QByteArray(PQcmdTuples(r)).toLongLong();
    PQclear(r);
    // A failed COMMIT still ends the transaction on the server, so there is nothing left to roll
    // back.
    if (!team.exec(QStringLiteral("COMMIT")))
        return false;
    // counts are filled only on success; on failure they stay as the caller left them.
    if (counts) {
        counts->sent = sent;
        counts->changed = changed;
    }
    return true;
}

TeamPage fetchChanged(TeamConnection &team, TeamTable table, qint64 afterSeq, int pageSize)
{
    const int t = int(table);
    const TableDef &d = def(table);
    const std::vector<ChainColumn> ids = chain(t);
    // The reading loop below depends on this order: change_seq, deleted, changed_at and changed_by
    // at 0 to 3, then the full identity root first, then the fields.
    QStringList columns = {QStringLiteral("i.change_seq"), QStringLiteral("i.deleted"), QStringLiteral("i.changed_at"),
                           QStringLiteral("i.changed_by")};
    // Ancestors' identity comes from the joined parent rows p<level>, and own identity from the
    // row itself. Both use the plain column, the text as written, not the folded id_ form.
    for (const ChainColumn &c : ids)
        columns << (c.level == t ? QStringLiteral("i.") : QStringLiteral("p%1.").arg(c.level)) + lower(c.column.name);
    for (const Column &c : d.fields)
        columns << QStringLiteral("i.") + lower(c.name);
    const QString sql =
        QStringLiteral("SELECT %1 FROM rt519.%2 i%3 WHERE i.change_seq > $1 ORDER BY i.change_seq "
                       "LIMIT $2")
            .arg(columns.join(QLatin1String(", ")), QLatin1String(d.server), parentJoins(t, QStringLiteral("i"), true));
    TeamPage page;
    // On failure the page keeps ok false and lastSeq equal to afterSeq, and the error is left on
    // the connection.
    page.lastSeq = afterSeq;
    // afterSeq is exclusive. A caller passes the previous page's lastSeq and gets the rows after
    // it, in change_seq order.
    PGresult *r = run(team, sql, {QByteArray::number(afterSeq), QByteArray::number(pageSize)}, PGRES_TUPLES_OK);
    if (!r)
        return page;
    const int n = PQntuples(r);
    page.rows.reserve(n);
    for (int row = 0; row < n; ++row) {
        TeamRow out;
        out.table = table;
        out.changeSeq = QByteArray(PQgetvalue(r, row, 0)).toLongLong();
        out.deleted = PQgetvalue(r, row, 1)[0] == 't';
        // Under the ISO DateStyle set in open, the server sends timestamps as "YYYY-MM-DD
        // HH:MM:SS" with an optional fraction. Replacing the space with 'T' gives the ISO form Qt
        // reads. A null changed_at gives an empty text and an invalid QDateTime.
        out.changedAt = QDateTime::fromString(
            QString::fromLatin1(PQgetvalue(r, row, 2)).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
        out.changedBy = QString::fromUtf8(PQgetvalue(r, row, 3));
        int col = 4;
        for (const ChainColumn &c : ids)
            out.identity << readValue(r, row, col++, c.column.kind);
        for (const Column &c : d.fields)
            out.fields.insert(QLatin1String(c.name), readValue(r, row, col++, c.kind));
        page.lastSeq = out.changeSeq;
        page.rows << std::move(out);
    }
    PQclear(r);
    // A full page signals that more may follow. When the rows end exactly at a page's size, the
    // next call returns an empty page with more false.
    page.more = n == pageSize;
    page.ok = true;
    return page;
}
