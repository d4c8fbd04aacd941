#pragma once
// The connection to the team archive: a department's PostgreSQL server, reached through
// libpq with a connection string the user sets ("host=… port=… dbname=… user=…" or
// "service=…"; sslmode and every other libpq option work as written).
//
//   TeamConnection team;
//   if (!team.open(teamConnectionSetting(), askPassword))
//       showMessage(team.error().text(), …);          // in the user's language
//
// Passwords come from libpq's own sources (the password file, the service file, the
// environment). When the server still asks for one, `ask` asks the user; the answer is
// kept in this process's memory for the session and never written anywhere, and a
// "password=" typed into the connection string is taken out before it is saved.
#include <QString>
#include <functional>
#include <optional>

struct pg_conn;
using PGconn = pg_conn;

// Why the team archive could not be reached or used.
enum class TeamFailure {
    None,
    NotSet,         // no connection string in the settings
    BadSettings,    // libpq cannot read the connection string
    NoServer,       // nothing answers where the string points
    NoPassword,     // the server wants a password and none was given
    WrongPassword,  // the server refused the password
    NoDatabase,
    NoRole,
    Permission,  // the role may not connect, or may not do what was asked
    Query,       // a statement failed
    Schema,      // the server's schema is missing, too new or cannot be made
    Other,
};

struct TeamError {
    TeamFailure kind = TeamFailure::None;
    QString message;  // what happened, in the user's language
    QString detail;   // libpq's or the server's own text, as it came
    QString sqlState;
    // The message with the detail below it, for a message box.
    QString text() const;
};

// The saved connection string (settings value "TeamArchive/Connection").
QString teamConnectionSetting();
// Saves the string without any password in it; a password it held is kept for the session.
void setTeamConnectionSetting(const QString &connection);

// The string without its "password" entry, in libpq's own form; empty when it cannot be
// read. `password` receives what the entry held.
QString withoutPassword(const QString &connection, QString *password = nullptr, QString *error = nullptr);

// A text of the team archive in the user's language (the English from the language
// file's section "TeamArchive", with the built-in English as the fallback).
QString teamText(const char *key, const QString &russian, const QString &english);

// Asks the user for the password of `role` at `target`; nothing when they cancel.
using PasswordAsker = std::function<std::optional<QString>(const QString &role, const QString &target)>;

class TeamConnection {
public:
    TeamConnection() = default;
    ~TeamConnection();
    TeamConnection(const TeamConnection &) = delete;
    TeamConnection &operator=(const TeamConnection &) = delete;

    // Connects; false with error() set. An empty string is "not set".
    bool open(const QString &connection, const PasswordAsker &ask = {});
    void close();
    bool isOpen() const { return conn_ != nullptr; }
    PGconn *handle() const { return conn_; }

    const TeamError &error() const { return error_; }
    void setError(const TeamError &error) { error_ = error; }
    // Runs statements that return nothing; false with error() set (the server's message).
    bool exec(const QString &sql);
    // The first column of the first row of a statement (empty for none or null); false
    // with error() set when it fails.
    bool value(const QString &sql, QString *out);

    // What the connection reached, for saying so: role, database, server version.
    QString role() const;
    QString database() const;
    QString serverVersion() const;

    // Forgets the passwords given this session (tests).
    static void forgetPasswords();

private:
    PGconn *conn_ = nullptr;
    TeamError error_;
};

// The message for a failed statement: `what` says what was being done.
TeamError queryError(PGconn *conn, const QString &what, const char *sqlState = nullptr, const QString &detail = {});
