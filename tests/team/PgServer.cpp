#include "PgServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QVersionNumber>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The newest server version installed the Debian way.
QString findBinDir()
{
    const QString root = qEnvironmentVariable("RT519_PG_ROOT", QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString &v : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = QDir(root).filePath(v + QStringLiteral("/bin"));
        if (!QFile::exists(bin + QStringLiteral("/initdb")) || !QFile::exists(bin + QStringLiteral("/pg_ctl")))
            continue;
        const QVersionNumber version = QVersionNumber::fromString(v);
        if (best.isEmpty() || version > bestVersion) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

// The tests must see only the servers and passwords they set up themselves.
void isolateLibpq()
{
    for (const char *name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGUSER", "PGDATABASE", "PGPASSWORD", "PGSERVICE",
                             "PGSSLMODE", "PGOPTIONS", "PGAPPNAME", "PGCONNECT_TIMEOUT"})
        qunsetenv(name);
    qputenv("PGPASSFILE", "/nonexistent/rt519-pgpass");
    qputenv("PGSERVICEFILE", "/nonexistent/rt519-pg_service.conf");
    qputenv("PGSYSCONFDIR", "/nonexistent");
}

QString quotedLiteral(const QString &text)
{
    QString out = text;
    return QLatin1Char('\'') + out.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

}  // namespace

PgServer *PgServer::shared()
{
    static std::unique_ptr<PgServer> server;
    if (!server) {
        isolateLibpq();
        server.reset(new PgServer);
        if (server->binariesFound())
            server->start();
    }
    return server.get();
}

PgServer::PgServer() : binDir_(findBinDir())
{
    if (binDir_.isEmpty())
        problem_ = QStringLiteral("no PostgreSQL server binaries (initdb, pg_ctl) under /usr/lib/postgresql/*/bin; "
                                  "scripts/deps.sh installs the package postgresql");
}

PgServer::~PgServer()
{
    stop();
}

bool PgServer::runTool(const QString &tool, const QStringList &args, QString *output) const
{
    QProcess p;
    QStringList command = {QDir(binDir_).filePath(tool)};
    command += args;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (dir_)
        p.setWorkingDirectory(dir_->path());  // one the postgres user may enter
    if (asPostgres_)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + command);
    else
        p.start(command.first(), command.mid(1));
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

bool PgServer::start()
{
    asPostgres_ = ::geteuid() == 0;
    dir_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("rt519pg-XXXXXX")));
    if (!dir_->isValid()) {
        problem_ = QStringLiteral("no temporary folder: ") + dir_->errorString();
        return false;
    }
    dataDir_ = dir_->filePath(QStringLiteral("data"));
    socketDir_ = dir_->path();
    if (asPostgres_) {
        const passwd *pw = ::getpwnam("postgres");
        if (!pw || ::chown(QFile::encodeName(socketDir_).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            problem_ = QStringLiteral("running as root, and the system user postgres cannot own %1").arg(socketDir_);
            return false;
        }
    }
    QString out;
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataDir_, QStringLiteral("-U"), QStringLiteral("rt519super"),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
                 &out)) {
        problem_ = QStringLiteral("initdb failed:\n") + out;
        return false;
    }
    // Only the socket, in the folder of its own; nothing written to the disk that a
    // test run does not need.
    QFile conf(dataDir_ + QStringLiteral("/postgresql.conf"));
    QFile hba(dataDir_ + QStringLiteral("/pg_hba.conf"));
    if (!conf.open(QIODevice::Append) || !hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        problem_ = QStringLiteral("cannot write the server's configuration in ") + dataDir_;
        return false;
    }
    conf.write(QStringLiteral("\nlisten_addresses = ''\nunix_socket_directories = '%1'\nport = %2\n"
                              "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
                              "max_wal_size = 4GB\nshared_buffers = 128MB\n")
                   .arg(socketDir_)
                   .arg(port())
                   .toUtf8());
    hba.write(QStringLiteral("local all %1 scram-sha-256\nlocal all all trust\n").arg(kPasswordRole).toUtf8());
    conf.close();
    hba.close();

    // Whatever ends this program, the server goes with it.
    const QString stopCommand = (asPostgres_ ? QStringLiteral("runuser -u postgres -- ") : QString())
                                + QStringLiteral("'%1/pg_ctl' -D '%2' -m immediate stop").arg(binDir_, dataDir_);
    QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec >/dev/null 2>&1 </dev/null; while kill -0 %1; do sleep 1; done; "
                                              "%2; rm -rf '%3'")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(stopCommand, socketDir_)});

    if (!runTool(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), dataDir_, QStringLiteral("-l"), dir_->filePath(QStringLiteral("server.log")),
                  QStringLiteral("-w"), QStringLiteral("start")},
                 &out)) {
        QFile log(dir_->filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        problem_ = QStringLiteral("the server did not start:\n") + out + QString::fromUtf8(log.readAll());
        return false;
    }
    running_ = true;
    QString error;
    if (!admin(QStringLiteral("postgres"),
               QStringLiteral("CREATE ROLE %1 LOGIN; CREATE ROLE %2 LOGIN; CREATE ROLE %3 LOGIN PASSWORD %4")
                   .arg(QLatin1String(kOwner), QLatin1String(kReader), QLatin1String(kPasswordRole),
                        quotedLiteral(QString::fromUtf8(kPassword))),
               &error)) {
        problem_ = QStringLiteral("the test roles were not made: ") + error;
        return false;
    }
    return true;
}

void PgServer::stop()
{
    if (dir_ && QFile::exists(dataDir_ + QStringLiteral("/postmaster.pid")))
        runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDir_, QStringLiteral("-m"),
                                           QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    running_ = false;
    dir_.reset();  // removes the folder
}

QString PgServer::connection(const QString &role, const QString &database) const
{
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(socketDir_).arg(port()).arg(database, role);
}

bool PgServer::admin(const QString &database, const QString &sql, QString *error) const
{
    PGconn *c = PQconnectdb(connection(QStringLiteral("rt519super"), database).toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult *r = PQexec(c, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    if (!ok && error)
        *error = QString::fromUtf8(PQerrorMessage(c));
    PQfinish(c);
    return ok;
}

QString PgServer::freshDatabase()
{
    const QString name = QStringLiteral("team%1").arg(++databases_);
    QString error;
    if (!admin(QStringLiteral("postgres"),
               QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, QLatin1String(kOwner)), &error))
        return QString();
    return name;
}
