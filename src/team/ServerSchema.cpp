/*
 * Defines the versioned PostgreSQL schema of the team archive on the server and brings a server up
 * to it. `steps()` lists upgrades, where entry v turns version v into v+1, and `latest()` is the
 * number of entries. `inspectServerSchema` only reads the version and the CREATE right and
 * describes the state. `ensureServerSchema` works inside one transaction: it takes an advisory
 * lock, reads the version, makes the schema if needed, runs the missing steps, rewrites the
 * version row and commits. Every failure is rolled back, with the reason left on the connection's
 * error.
 */
#include "team/ServerSchema.h"

#include "lang/LangFile.h"
#include "team/TeamConnection.h"

#include <QStringList>

namespace ServerSchema {

namespace {

// The bookkeeping every table carries (see the header).
const QString kBookkeeping = QStringLiteral(
    "change_seq bigint NOT NULL DEFAULT nextval('rt519.change_seq'), deleted boolean NOT NULL DEFAULT false, "
    "changed_at timestamp without time zone NOT NULL, changed_by text NOT NULL");

// Each table gets an identity key first, then its own columns, then the bookkeeping columns. For
// example, `table("ttip", cols)` gives "CREATE TABLE rt519.ttip (key bigint GENERATED ALWAYS AS
// IDENTITY PRIMARY KEY, cols, change_seq ...)".
QString table(const char *name, const QString &columns)
{
    return QStringLiteral("CREATE TABLE rt519.%1 (key bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, %2, %3)")
        .arg(QLatin1String(name), columns, kBookkeeping);
}

// The change number: a new row takes the next by its default, an update by the trigger
// (a trigger on inserts too cost a fifth of a first synchronisation); and the index the
// pulls read in.
std::vector<QString> bookkeepingOf(const char *name)
{
    // For "tident" this gives the index `tident_change_seq` and the trigger `tident_stamp`.
    const QString t = QLatin1String(name);
    return {QStringLiteral("CREATE INDEX %1_change_seq ON rt519.%1 (change_seq)").arg(t),
            QStringLiteral("CREATE TRIGGER %1_stamp BEFORE UPDATE ON rt519.%1 "
                           "FOR EACH ROW EXECUTE FUNCTION rt519.stamp_change()")
                .arg(t)};
}

// Order matters here. The sequence must exist before the tables, whose `change_seq` default calls
// `nextval` on it, and the function must exist before the triggers that execute it, which is why
// the triggers come last.
std::vector<QString> version1()
{
    std::vector<QString> s = {
        QStringLiteral("CREATE TABLE rt519.version (version integer NOT NULL)"),
        QStringLiteral("CREATE SEQUENCE rt519.change_seq"),
        QStringLiteral("CREATE FUNCTION rt519.stamp_change() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$BEGIN NEW.change_seq := nextval('rt519.change_seq'); RETURN NEW; END$$"),
        // A link to a parent (tip_key, ident_key, day_key) is the parent's key, found by
        // its identity in the statement that files the row; rows are never removed (a
        // deletion is a mark), so the links go without foreign keys, whose checks took a
        // quarter of a first synchronisation's time.
        // A type is its name without trailing blanks and letter case (id_ptipch).
        table("ttip", QStringLiteral("id_ptipch text NOT NULL, ptipch varchar(10), punom double precision, "
                                     "pinom double precision, preductrate double precision, "
                                     "pclasst double precision, pphasemode smallint, ptipenergy smallint")),
        QStringLiteral("CREATE UNIQUE INDEX ttip_identity ON rt519.ttip (id_ptipch)"),
        // A meter is its type, number and address, the texts compared as the type's name.
        table("tident", QStringLiteral("tip_key bigint NOT NULL, "
                                       "id_pnumber text NOT NULL, id_paddress text NOT NULL, "
                                       "pnumber varchar(10), pmaker varchar(16), pyearoutput integer, "
                                       "paddress varchar(19)")),
        QStringLiteral("CREATE UNIQUE INDEX tident_identity ON rt519.tident (tip_key, id_pnumber, id_paddress)"),
        // A result is its meter, moment and measured values; nulls count as equal values. The
        // measured values are matched through their digest (id_measured, made by the sender).
        table(
            "tresult",
            QStringLiteral("ident_key bigint NOT NULL, "
                           "pumeasurea double precision, pumeasureb double precision, pumeasurec double precision, "
                           "pumeasureab double precision, pumeasurebc double precision, pumeasureca double precision, "
                           "pimeasurea double precision, pimeasureb double precision, pimeasurec double precision, "
                           "ppowerpmeasure double precision, ppowerqmeasure double precision, "
                           "ppowersmeasure double precision, pfpmeasure varchar(10), pmistakemeasure double precision, "
                           "pdatemeasure timestamp without time zone, ptimemeasure integer, "
                           "prectua double precision, prectub double precision, prectuc double precision, "
                           "prectia double precision, prectib double precision, prectic double precision, "
                           "pfreq double precision, pindication double precision, pindicationinverse double precision, "
                           "ppowertype smallint, pcontype smallint, pphaseindex smallint, "
                           "pu double precision, pi double precision, id_measured uuid NOT NULL")),
        QStringLiteral("CREATE UNIQUE INDEX tresult_identity ON rt519.tresult (ident_key, pdatemeasure, id_measured) "
                       "NULLS NOT DISTINCT"),
        // A profile day is its meter, date and interval.
        table("tdataprofile", QStringLiteral("ident_key bigint NOT NULL, "
                                             "pdata timestamp without time zone, pinterval integer")),
        QStringLiteral("CREATE UNIQUE INDEX tdataprofile_identity ON rt519.tdataprofile (ident_key, pdata, pinterval) "
                       "NULLS NOT DISTINCT"),
        // A slice is its day and start.
        table("tprofile", QStringLiteral("day_key bigint NOT NULL, "
                                         "pbegintime timestamp without time zone, "
                                         "pendtime timestamp without time zone, pactenergy double precision, "
                                         "pactenergynot double precision, preactenergy double precision, "
                                         "preactenergynot double precision")),
        QStringLiteral("CREATE UNIQUE INDEX tprofile_identity ON rt519.tprofile (day_key, pbegintime) "
                       "NULLS NOT DISTINCT"),
    };
    // Appends two statements, an index and a trigger, for each of the five tables, so ten
    // statements follow the table definitions.
    for (const char *t : {"ttip", "tident", "tresult", "tdataprofile", "tprofile"})
        for (QString &statement : bookkeepingOf(t))
            s.push_back(std::move(statement));
    return s;
}

}  // namespace

// A step's index is the version it upgrades from, so a new version is added by appending a step.
// Its Russian and English texts appear in the upgrade summary and in the message when it fails.
const std::vector<Step> &steps()
{
    static const std::vector<Step> table = {
        // 0 -> 1: the schema, its five tables and the change numbers.
        {QStringLiteral("создана схема общего архива"), QStringLiteral("the team archive's schema was made"),
         version1()},
    };
    return table;
}

// With the one step shown, this gives 1; version 0 means the server has no schema.
int latest()
{
    return static_cast<int>(steps().size());
}

}  // namespace ServerSchema

namespace {

// Keeps two laptops from making or upgrading the schema at the same time.
const QString kSchemaLock = QStringLiteral("SELECT pg_advisory_xact_lock(519001)");

QString stepText(const ServerSchema::Step &step)
{
    return englishChosen() ? step.english : step.russian;
}

// The version the server holds (0: none); false with the connection's error set.
bool readVersion(TeamConnection &team, int *version)
{
    QString there;
    // `to_regclass` is null for a missing table, so the query answers "t" only when the version
    // table exists; any other answer means version 0.
    if (!team.value(QStringLiteral("SELECT to_regclass('rt519.version') IS NOT NULL"), &there))
        return false;
    if (there != QLatin1String("t")) {
        *version = 0;
        return true;
    }
    QString v;
    // The highest row is taken; text that is not a number, such as that of an empty table, gives 0
    // through `toInt`.
    if (!team.value(QStringLiteral("SELECT max(version) FROM rt519.version"), &v))
        return false;
    *version = v.toInt();
    return true;
}

// False both when the query fails and when the role lacks the right.
bool mayCreate(TeamConnection &team)
{
    QString may;
    return team.value(QStringLiteral("SELECT has_database_privilege(current_database(), 'CREATE')"), &may)
           && may == QLatin1String("t");
}

QString newerText(int found)
{
    return teamText("SchemaNewer",
                    QStringLiteral("Общий архив на сервере версии %1, а эта программа знает версии до %2. "
                                   "Обновите программу."),
                    QStringLiteral("The team archive on the server is of version %1; this program knows versions "
                                   "up to %2. Update the program."))
        .arg(found)
        .arg(ServerSchema::latest());
}

// A failure kind already set, such as `Permission`, is kept; only `None` becomes `Schema`. The
// message is always replaced.
void schemaError(TeamConnection &team, const QString &message)
{
    TeamError e = team.error();
    e.kind = e.kind == TeamFailure::None ? TeamFailure::Schema : e.kind;
    e.message = message;
    team.setError(e);
}

}  // namespace

// Reads without a transaction or lock, so the state can change before `ensureServerSchema` runs.
// `ok` stays false only when the version cannot be read. For example, found 0 with no CREATE right
// gives the text naming the role.
SchemaCheck inspectServerSchema(TeamConnection &team)
{
    SchemaCheck c;
    if (!readVersion(team, &c.found))
        return c;
    c.version = c.found;
    c.canCreate = mayCreate(team);
    c.ok = true;
    const QString role = team.role();
    if (c.found == 0 && c.canCreate)
        c.summary = teamText("SchemaNone",
                             QStringLiteral("Схемы общего архива на сервере еще нет: она будет создана "
                                            "при первой синхронизации."),
                             QStringLiteral("The server holds no team archive yet: it will be made at the first "
                                            "synchronisation."));
    else if (c.found == 0)
        c.summary = teamText("SchemaNoneNoRight",
                             QStringLiteral("Схемы общего архива на сервере еще нет, а роли «%1» не разрешено ее "
                                            "создать. Ее создаст роль с правом CREATE в этой базе данных."),
                             QStringLiteral("The server holds no team archive yet, and the role \"%1\" may not make "
                                            "it. A role with the CREATE right in this database will make it."))
                        .arg(role);
    else if (c.found > ServerSchema::latest())
        c.summary = newerText(c.found);
    else if (c.found < ServerSchema::latest())
        c.summary = teamText("SchemaOlder",
                             QStringLiteral("Общий архив на сервере версии %1; при первой синхронизации он будет "
                                            "обновлен до версии %2."),
                             QStringLiteral("The team archive on the server is of version %1; the first "
                                            "synchronisation will upgrade it to version %2."))
                        .arg(c.found)
                        .arg(ServerSchema::latest());
    else
        c.summary = teamText("SchemaCurrent", QStringLiteral("Общий архив на сервере готов (версия %1)."),
                             QStringLiteral("The team archive on the server is ready (version %1)."))
                        .arg(c.found);
    return c;
}

SchemaCheck ensureServerSchema(TeamConnection &team)
{
    SchemaCheck c;
    // If BEGIN fails, the connection already holds the error and `ok` stays false.
    if (!team.exec(QStringLiteral("BEGIN")))
        return c;
    // The error is saved before ROLLBACK, because running ROLLBACK can overwrite it; it is then
    // restored and, when a message is given, marked as a schema error.
    auto fail = [&](const QString &message) {
        const TeamError e = team.error();
        team.exec(QStringLiteral("ROLLBACK"));
        team.setError(e);
        if (!message.isEmpty())
            schemaError(team, message);
        return c;
    };
    // The lock lasts until COMMIT or ROLLBACK. A second program waits here and then reads the
    // version the first one wrote.
    if (!team.exec(kSchemaLock) || !readVersion(team, &c.found))
        return fail(QString());
    c.version = c.found;
    if (c.found > ServerSchema::latest()) {
        // Clearing the error first lets `schemaError` set the kind to `Schema`.
        team.setError({});
        return fail(newerText(c.found));
    }
    if (c.found == ServerSchema::latest()) {
        team.exec(QStringLiteral("COMMIT"));
        c.ok = true;
        return c;
    }
    // The schema is made only for version 0. A permission failure gets its own message naming the
    // role; any other failure keeps the connection's message.
    if (c.found == 0 && !team.exec(QStringLiteral("CREATE SCHEMA rt519"))) {
        if (team.error().kind != TeamFailure::Permission)
            return fail(QString());
        return fail(teamText("SchemaNoRight",
                             QStringLiteral("Схемы общего архива на сервере нет, а роли «%1» не разрешено ее "
                                            "создать. Ее создаст роль с правом CREATE в этой базе данных."),
                             QStringLiteral("The server holds no team archive, and the role \"%1\" may not make "
                                            "it. A role with the CREATE right in this database will make it."))
                        .arg(team.role()));
    }
    QStringList done;
    // Runs only the missing steps; found 0 with a latest of 1 runs `steps()[0]` alone. Each
    // finished step's text is gathered for the summary.
    for (int v = c.found; v < ServerSchema::latest(); ++v) {
        const ServerSchema::Step &step = ServerSchema::steps()[std::size_t(v)];
        // The first failing statement ends the run, and ROLLBACK undoes every statement, including
        // CREATE SCHEMA, since PostgreSQL DDL is transactional.
        for (const QString &statement : step.statements)
            if (!team.exec(statement))
                return fail(teamText("SchemaStepFailed",
                                     QStringLiteral("Схема общего архива не обновлена до версии %1: %2."),
                                     QStringLiteral("The team archive's schema was not brought to version %1: %2."))
                                .arg(v + 1)
                                .arg(stepText(step)));
        done << stepText(step);
    }
    // The version table keeps a single row: the old one is deleted and the latest version
    // inserted, in the same transaction as the steps.
    if (!team.exec(QStringLiteral("DELETE FROM rt519.version"))
        || !team.exec(QStringLiteral("INSERT INTO rt519.version VALUES (%1)").arg(ServerSchema::latest()))
        || !team.exec(QStringLiteral("COMMIT")))
        return fail(QString());
    c.ok = true;
    c.version = ServerSchema::latest();
    // Version 0 counts as created, any other version as upgraded; the upgrade summary joins the
    // step texts with "; ".
    c.created = c.found == 0;
    c.upgraded = c.found > 0;
    c.summary = c.created
                    ? teamText("SchemaMade", QStringLiteral("Общий архив на сервере создан (версия %1)."),
                               QStringLiteral("The team archive was made on the server (version %1)."))
                          .arg(c.version)
                    : teamText("SchemaUpgraded", QStringLiteral("Общий архив на сервере обновлен до версии %1: %2."),
                               QStringLiteral("The team archive on the server was upgraded to version %1: %2."))
                          .arg(c.version)
                          .arg(done.join(QStringLiteral("; ")));
    return c;
}
