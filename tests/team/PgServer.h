#pragma once
// A real PostgreSQL server for the tests: Debian's initdb into a temporary folder, the
// server listening only on a Unix socket in that folder, stopped and removed when the
// test program ends (a watchdog does it when the program dies instead). Run as the
// "postgres" system user when the tests run as root (initdb refuses root).
//
//   PgServer *pg = PgServer::shared();          // one per test program, started once
//   if (!pg->binariesFound()) GTEST_SKIP() << pg->problem();
//   ASSERT_TRUE(pg->running()) << pg->problem();
//   QString db = pg->freshDatabase();           // owned by PgServer::kOwner
//   team.open(pg->connection(PgServer::kOwner, db));
//
// Roles: kOwner (may make schemas in its databases), kReader (may only connect and
// read), kPasswordRole (password kPassword, checked by scram-sha-256 on the socket).
#include <QString>
#include <QTemporaryDir>
#include <memory>

class PgServer {
public:
    static constexpr const char *kOwner = "rt519owner";
    static constexpr const char *kReader = "rt519reader";
    static constexpr const char *kPasswordRole = "rt519pw";
    static constexpr const char *kPassword = "Пароль-519 secret";

    static PgServer *shared();
    ~PgServer();

    bool binariesFound() const { return !binDir_.isEmpty(); }
    bool running() const { return running_; }
    QString problem() const { return problem_; }
    QString socketDir() const { return socketDir_; }
    QString dataDir() const { return dataDir_; }
    int port() const { return 5432; }

    // A libpq connection string for a role and database on this server.
    QString connection(const QString &role, const QString &database) const;
    // A new empty database owned by kOwner; empty (and a test failure) when it fails.
    QString freshDatabase();
    // Runs statements as the superuser in a database; false with `error` set.
    bool admin(const QString &database, const QString &sql, QString *error = nullptr) const;

private:
    PgServer();
    bool start();
    bool runTool(const QString &tool, const QStringList &args, QString *output = nullptr) const;
    void stop();

    QString binDir_;
    QString problem_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString dataDir_;
    QString socketDir_;
    bool asPostgres_ = false;
    bool running_ = false;
    int databases_ = 0;
};
