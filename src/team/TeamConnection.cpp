/*
 * Opens the team archive's PostgreSQL connection and turns libpq's failures into TeamError values
 * with a message in the user's language. open strips any password from the connection string. It
 * then tries the password typed in the string, then one remembered this session, then libpq's own
 * sources, and asks through the PasswordAsker only when the server still wants one. An accepted
 * password is remembered under the stripped string and a refused one is forgotten. The settings
 * helpers save only the stripped string. exec, value and queryError serve later statements on the
 * open handle.
 */
#include "team/TeamConnection.h"

#include "common/AppSettings.h"
#include "lang/LangFile.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include <libpq-fe.h>

namespace {

const QString kSettingKey = QStringLiteral("TeamArchive/Connection");

// Passwords the user gave this session, by the connection string they belong to.
QHash<QString, QString> &sessionPasswords()
{
    // A function-local static, built on first use and kept for the whole process. Its keys are
    // strings as withoutPassword returns them, so a string typed with or without its password
    // shares one entry.
    static QHash<QString, QString> passwords;
    return passwords;
}

// Installed as the connection's notice processor in open, so server notices are dropped instead of
// going to libpq's default printing on stderr.
void ignoreNotice(void *, const char *) {}

// libpq's value quoting: single quotes, with backslashes before quotes and backslashes.
QString quoted(const QString &value)
{
    // A nonempty value without blanks, quotes or backslashes goes bare and everything else is
    // wrapped. Examples: db1 stays db1, my db becomes 'my db', a'b becomes 'a\'b', and an empty
    // value becomes '' so the keyword keeps an explicit empty value.
    if (!value.isEmpty() && !value.contains(QRegularExpression(QStringLiteral(R"([\s'\\])"))))
        return value;
    QString out = value;
    out.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// True when any one phrase occurs in the text, ignoring case. connectError combines two calls to
// require two phrases together.
bool mentions(const QString &text, std::initializer_list<const char *> phrases)
{
    for (const char *p : phrases)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// Gives "host" or "host:port" for messages; a host h on port 5432 gives "h:5432".
QString whereTo(PGconn *conn)
{
    const QString host = QString::fromUtf8(PQhost(conn));
    const QString port = QString::fromUtf8(PQport(conn));
    return port.isEmpty() ? host : QStringLiteral("%1:%2").arg(host, port);
}

// Tells libpq's connection failure apart by what it says: libpq gives no error code
// for it. Whatever is not recognised stays a general failure with libpq's text below.
TeamError connectError(PGconn *conn)
{
    TeamError e;
    e.detail = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const QString role = QString::fromUtf8(PQuser(conn));
    const QString db = QString::fromUtf8(PQdb(conn));
    const QString where = whereTo(conn);
    // The branches are tried in order and the first match wins. The password branch also needs
    // libpq to have actually sent a password, so an authentication failure of another method falls
    // through to the later branches.
    if (PQconnectionUsedPassword(conn)
        && mentions(e.detail, {"password authentication failed", "authentication failed"})) {
        e.kind = TeamFailure::WrongPassword;
        e.message = teamText("WrongPassword", QStringLiteral("Сервер общего архива не принял пароль роли «%1»."),
                             QStringLiteral("The team archive server did not accept the password of the role \"%1\"."))
                        .arg(role);
    } else if (mentions(e.detail, {"database \""}) && mentions(e.detail, {"does not exist"})) {
        e.kind = TeamFailure::NoDatabase;
        e.message = teamText("NoDatabase", QStringLiteral("На сервере общего архива нет базы данных «%1»."),
                             QStringLiteral("The team archive server has no database \"%1\"."))
                        .arg(db);
    } else if (mentions(e.detail, {"role \""}) && mentions(e.detail, {"does not exist"})) {
        e.kind = TeamFailure::NoRole;
        e.message = teamText("NoRole", QStringLiteral("На сервере общего архива нет роли «%1»."),
                             QStringLiteral("The team archive server has no role \"%1\"."))
                        .arg(role);
    } else if (mentions(e.detail, {"permission denied", "not permitted to log in", "no pg_hba.conf entry"})) {
        e.kind = TeamFailure::Permission;
        e.message = teamText("NoAccess", QStringLiteral("Роли «%1» не разрешено подключаться к базе данных «%2»."),
                             QStringLiteral("The role \"%1\" is not allowed to connect to the database \"%2\"."))
                        .arg(role, db);
    } else if (mentions(e.detail, {"No such file or directory", "Connection refused", "could not connect",
                                   "could not translate host name", "timeout expired", "Network is unreachable",
                                   "No route to host", "server closed the connection"})) {
        e.kind = TeamFailure::NoServer;
        e.message = teamText("NoServer", QStringLiteral("Сервер общего архива недоступен (%1)."),
                             QStringLiteral("The team archive server cannot be reached (%1)."))
                        .arg(where);
    } else {
        e.kind = TeamFailure::Other;
        e.message = teamText("ConnectFailed", QStringLiteral("Не удалось подключиться к общему архиву (%1)."),
                             QStringLiteral("Unable to connect to the team archive (%1)."))
                        .arg(where);
    }
    return e;
}

PGconn *connectWith(const QString &connection, const QString *password)
{
    // The user's string comes after the time-out, so what it says wins; the encoding
    // comes after it, because the program reads and writes UTF-8.
    const QByteArray conninfo = connection.toUtf8();
    // conninfo and secret must outlive the PQconnectdbParams call, because values keeps only
    // pointers into them.
    const QByteArray secret = password ? password->toUtf8() : QByteArray();
    // The user's string goes in as "dbname" with expand_dbname set to 1 in the call below, so
    // libpq reads it as a whole connection string rather than a database name.
    std::vector<const char *> keys = {"connect_timeout", "dbname"};
    std::vector<const char *> values = {"10", conninfo.constData()};
    // The password follows the expanded string, so it applies over whatever the string sets.
    // Without one, libpq falls back to its password file, service file or environment.
    if (password) {
        keys.push_back("password");
        values.push_back(secret.constData());
    }
    // Both arrays must end in a null keyword and value, as PQconnectdbParams requires.
    // fallback_application_name is used only when the user's string sets no application_name.
    keys.insert(keys.end(), {"fallback_application_name", "client_encoding", nullptr});
    values.insert(values.end(), {"rt519", "UTF8", nullptr});
    return PQconnectdbParams(keys.data(), values.data(), 1);
}

}  // namespace

QString TeamError::text() const
{
    return detail.isEmpty() ? message : message + QStringLiteral("\n\n") + detail;
}

QString teamText(const char *key, const QString &russian, const QString &english)
{
    // The Russian is built in and needs no lookup. Only the English goes through the language
    // file, with the given English as the default when the key is missing.
    if (!englishChosen())
        return russian;
    LangSection section(QStringLiteral("TeamArchive"));
    // The file keeps a text on one line; "\n" in it stands for a line break.
    return section.text(QLatin1String(key), english).replace(QLatin1String("\\n"), QLatin1String("\n"));
}

QString withoutPassword(const QString &connection, QString *password, QString *error)
{
    char *message = nullptr;
    // PQconninfoParse checks the syntax without connecting. On failure it fills message, which
    // becomes error and is freed, and the empty return tells the caller the string could not be
    // read.
    PQconninfoOption *options = PQconninfoParse(connection.toUtf8().constData(), &message);
    if (!options) {
        if (error)
            *error = message ? QString::fromUtf8(message).trimmed() : QString();
        PQfreemem(message);
        return QString();
    }
    QStringList kept;
    bool hadPassword = false;
    // The parsed array lists every option libpq knows and ends with a null keyword. Only options
    // with a value are kept, in libpq's order, each quoted as needed. Example: "user=x password=s
    // host=h" yields password "s" and a string with host=h and user=x but no password entry.
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString value = QString::fromUtf8(o->val);
        if (qstrcmp(o->keyword, "password") == 0) {
            hadPassword = true;
            if (password)
                *password = value;
            continue;
        }
        kept << QStringLiteral("%1=%2").arg(QLatin1String(o->keyword), quoted(value));
    }
    PQconninfoFree(options);
    // Without a password the string stays as the user wrote it.
    return hadPassword ? kept.join(QLatin1Char(' ')) : connection.trimmed();
}

QString teamConnectionSetting()
{
    return openAppSettings()->value(kSettingKey).toString();
}

void setTeamConnectionSetting(const QString &connection)
{
    QString password;
    QString stripped = withoutPassword(connection, &password);
    // withoutPassword returns empty both for an empty string and for one it cannot parse, and only
    // the second case reaches this branch. An unparsable text that mentions "password" anywhere is
    // saved as an empty setting, so a password written in it is never stored.
    if (stripped.isEmpty() && !connection.trimmed().isEmpty()) {
        // Unreadable: kept as typed, unless it may hold a password.
        stripped =
            connection.contains(QLatin1String("password"), Qt::CaseInsensitive) ? QString() : connection.trimmed();
    }
    // The password is filed under the same stripped string that is saved. open computes that same
    // key from the saved setting, so the next open finds the password without asking.
    if (!password.isEmpty())
        sessionPasswords().insert(stripped, password);
    openAppSettings()->setValue(kSettingKey, stripped);
}

TeamConnection::~TeamConnection()
{
    close();
}

void TeamConnection::close()
{
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
}

void TeamConnection::forgetPasswords()
{
    sessionPasswords().clear();
}

bool TeamConnection::open(const QString &connection, const PasswordAsker &ask)
{
    // A second open drops any earlier connection first and clears the last error.
    close();
    error_ = {};
    if (connection.trimmed().isEmpty()) {
        error_.kind = TeamFailure::NotSet;
        error_.message = teamText("NotSet", QStringLiteral("Подключение к общему архиву не настроено."),
                                  QStringLiteral("The connection to the team archive is not set up."));
        return false;
    }
    QString typed, parseError;
    const QString key = withoutPassword(connection, &typed, &parseError);
    if (key.isEmpty()) {
        error_.kind = TeamFailure::BadSettings;
        error_.message = teamText("BadSettings", QStringLiteral("Строка подключения к общему архиву неверна."),
                                  QStringLiteral("The connection string of the team archive is not valid."));
        error_.detail = parseError;
        return false;
    }
    // A password typed in the string comes first, then one remembered this session for the same
    // stripped string. With neither, libpq is left to find one itself.
    std::optional<QString> password;
    if (!typed.isEmpty())
        password = typed;
    else if (sessionPasswords().contains(key))
        password = sessionPasswords().value(key);

    PGconn *conn = connectWith(key, password ? &*password : nullptr);
    // The user is asked at most once, and only when no password was offered. A typed or remembered
    // password that was refused goes on to connectError instead. After a successful ask the
    // connection is made afresh with the answer among its parameters.
    if (PQstatus(conn) != CONNECTION_OK && PQconnectionNeedsPassword(conn) && !password) {
        const QString role = QString::fromUtf8(PQuser(conn));
        const QString where = QStringLiteral("%1 / %2").arg(whereTo(conn), QString::fromUtf8(PQdb(conn)));
        password = ask ? ask(role, where) : std::nullopt;
        if (!password) {
            error_.kind = TeamFailure::NoPassword;
            error_.message =
                teamText("NoPassword", QStringLiteral("Сервер общего архива просит пароль роли «%1», а он не указан."),
                         QStringLiteral("The team archive server asks for the password of the role "
                                        "\"%1\", and none was given."))
                    .arg(role);
            error_.detail = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            PQfinish(conn);
            return false;
        }
        PQfinish(conn);
        conn = connectWith(key, &*password);
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        error_ = connectError(conn);
        // Forgetting a refused remembered password means the next open of the same string asks the
        // user again instead of failing the same way.
        if (error_.kind == TeamFailure::WrongPassword)
            sessionPasswords().remove(key);
        PQfinish(conn);
        return false;
    }
    // A password is stored only after the connection succeeds. A typed one is stored too, so later
    // opens of the saved, stripped string reuse it.
    if (password)
        sessionPasswords().insert(key, *password);
    // The session settings run through exec on conn_, so the handle must be in place first.
    // DateStyle ISO is what lets fetchChanged read changed_at by swapping the space for a 'T'.
    conn_ = conn;
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    // Dates travel as ISO text, numbers with every digit they need.
    // A batch's rows wait in a temporary table: let it stay in memory (taken only as used).
    return exec(QStringLiteral("SET DateStyle = ISO, YMD; SET extra_float_digits = 1; SET TimeZone = UTC; "
                               "SET temp_buffers = '256MB'"));
}

bool TeamConnection::exec(const QString &sql)
{
    // PQexec accepts several semicolon-separated statements, as open sends, and returns the last
    // result or the failing one. Both command and row results count as success, so a SELECT may
    // run here with its rows discarded.
    PGresult *r = PQexec(conn_, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        error_ = queryError(conn_, QString(), PQresultErrorField(r, PG_DIAG_SQLSTATE),
                            QString::fromUtf8(PQresultErrorMessage(r)).trimmed());
    PQclear(r);
    return ok;
}

bool TeamConnection::value(const QString &sql, QString *out)
{
    PGresult *r = PQexec(conn_, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    if (ok)
        *out = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    else
        error_ = queryError(conn_, QString(), PQresultErrorField(r, PG_DIAG_SQLSTATE),
                            QString::fromUtf8(PQresultErrorMessage(r)).trimmed());
    PQclear(r);
    return ok;
}

QString TeamConnection::role() const
{
    return conn_ ? QString::fromUtf8(PQuser(conn_)) : QString();
}

QString TeamConnection::database() const
{
    return conn_ ? QString::fromUtf8(PQdb(conn_)) : QString();
}

QString TeamConnection::serverVersion() const
{
    if (!conn_)
        return QString();
    // For servers numbered 10 and later, PQserverVersion packs the major version times 10000 plus
    // the minor, so 160002 shows as "16.2".
    const int v = PQserverVersion(conn_);
    return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
}

TeamError queryError(PGconn *conn, const QString &what, const char *sqlState, const QString &detail)
{
    TeamError e;
    e.sqlState = QString::fromLatin1(sqlState ? sqlState : "");
    // An empty detail falls back to the connection's last error text.
    e.detail = detail.isEmpty() ? QString::fromUtf8(conn ? PQerrorMessage(conn) : "").trimmed() : detail;
    // SQLSTATE 42501 is PostgreSQL's insufficient_privilege and is reported as Permission with the
    // role's name. Otherwise a connection no longer OK means the link dropped, and anything else
    // is a refused query. A nonempty `what` is put in front of whichever message was chosen.
    if (e.sqlState == QLatin1String("42501")) {
        e.kind = TeamFailure::Permission;
        e.message = teamText("NoRight", QStringLiteral("Роли «%1» это не разрешено на сервере общего архива."),
                             QStringLiteral("The role \"%1\" is not allowed to do this on the team archive server."))
                        .arg(QString::fromUtf8(conn ? PQuser(conn) : ""));
    } else if (PQstatus(conn) != CONNECTION_OK) {
        e.kind = TeamFailure::NoServer;
        e.message = teamText("Lost", QStringLiteral("Связь с сервером общего архива прервана."),
                             QStringLiteral("The connection to the team archive server was lost."));
    } else {
        e.kind = TeamFailure::Query;
        e.message = teamText("QueryFailed", QStringLiteral("Сервер общего архива отказал в запросе."),
                             QStringLiteral("The team archive server refused the request."));
    }
    if (!what.isEmpty())
        e.message = what + QLatin1Char(' ') + e.message;
    return e;
}
