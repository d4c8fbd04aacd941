// The connection to a real server over its socket: what each failure says, and where a
// password may and may not go.
#include "TeamFixture.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "lang/LangFile.h"
#include "team/ServerSchema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <libpq-fe.h>

namespace {

using Connection = TeamTest;

TEST_F(Connection, ReachesTheServerOverItsSocket)
{
    TeamConnection team;
    openOwner(team);
    QString who;
    ASSERT_TRUE(team.value(QStringLiteral("SELECT current_user || '@' || current_database()"), &who));
    EXPECT_EQ(who, QStringLiteral("%1@%2").arg(QLatin1String(PgServer::kOwner), db));
    EXPECT_EQ(QString::fromUtf8(PQhost(team.handle())), pg->socketDir());
    EXPECT_EQ(team.role(), QLatin1String(PgServer::kOwner));
    EXPECT_FALSE(team.serverVersion().isEmpty());
}

struct FailureCase {
    const char *name;
    std::function<QString(const TeamTest &)> connection;
    std::optional<QString> typedPassword;  // what the user answers when asked
    TeamFailure kind;
    const char *messageHas;  // a piece of the Russian message
};

TEST_F(Connection, EachFailureSaysWhatHappenedWithLibpqTextBelow)
{
    QTemporaryDir nothing;  // a socket folder where no server listens
    const FailureCase cases[] = {
        {"no server",
         [&](const TeamTest &) { return QStringLiteral("host=%1 port=5432 dbname=x user=y").arg(nothing.path()); },
         std::nullopt, TeamFailure::NoServer, "недоступен"},
        {"unknown database",
         [](const TeamTest &t) { return t.pg->connection(QLatin1String(PgServer::kOwner), "nodb"); }, std::nullopt,
         TeamFailure::NoDatabase, "нет базы данных «nodb»"},
        {"unknown role", [](const TeamTest &t) { return t.pg->connection(QStringLiteral("nobody"), t.db); },
         std::nullopt, TeamFailure::NoRole, "нет роли «nobody»"},
        {"wrong password",
         [](const TeamTest &t) { return t.pg->connection(QLatin1String(PgServer::kPasswordRole), t.db); },
         QStringLiteral("not the password"), TeamFailure::WrongPassword, "не принял пароль роли «rt519pw»"},
        {"password asked for and not given",
         [](const TeamTest &t) { return t.pg->connection(QLatin1String(PgServer::kPasswordRole), t.db); }, std::nullopt,
         TeamFailure::NoPassword, "просит пароль роли «rt519pw»"},
        {"string libpq cannot read", [](const TeamTest &) { return QStringLiteral("host='unclosed"); }, std::nullopt,
         TeamFailure::BadSettings, "неверна"},
        {"nothing set", [](const TeamTest &) { return QStringLiteral("  "); }, std::nullopt, TeamFailure::NotSet,
         "не настроено"},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        TeamConnection::forgetPasswords();
        TeamConnection team;
        int asked = 0;
        EXPECT_FALSE(team.open(c.connection(*this), [&](const QString &, const QString &) {
            ++asked;
            return c.typedPassword;
        }));
        EXPECT_FALSE(team.isOpen());
        EXPECT_EQ(team.error().kind, c.kind) << team.error().text().toStdString();
        EXPECT_TRUE(team.error().message.contains(QString::fromUtf8(c.messageHas)))
            << team.error().message.toStdString();
        if (c.kind != TeamFailure::NotSet) {
            EXPECT_FALSE(team.error().detail.isEmpty());
            EXPECT_TRUE(team.error().text().endsWith(team.error().detail));
        }
        const bool passwordCase = c.kind == TeamFailure::WrongPassword || c.kind == TeamFailure::NoPassword;
        EXPECT_EQ(asked, passwordCase ? 1 : 0);
    }
}

TEST_F(Connection, PasswordIsAskedOnceKeptForTheSessionAndNeverWritten)
{
    const QString secret = QString::fromUtf8(PgServer::kPassword);
    const QString connection = pg->connection(QLatin1String(PgServer::kPasswordRole), db);
    QStringList asked;
    auto ask = [&](const QString &role, const QString &) {
        asked << role;
        return std::optional<QString>(secret);
    };
    {
        TeamConnection team;
        ASSERT_TRUE(team.open(connection, ask)) << team.error().text().toStdString();
        EXPECT_EQ(asked, QStringList{QLatin1String(PgServer::kPasswordRole)});
    }
    {
        TeamConnection team;  // the same session: not asked again
        ASSERT_TRUE(team.open(connection, ask)) << team.error().text().toStdString();
        EXPECT_EQ(asked.size(), 1);
    }

    // A password typed into the string is taken out before the string is saved, and
    // serves the session.
    TeamConnection::forgetPasswords();
    setTeamConnectionSetting(connection + QStringLiteral(" password='%1'").arg(secret));
    const QString saved = teamConnectionSetting();
    EXPECT_FALSE(saved.contains(secret));
    EXPECT_FALSE(saved.contains(QLatin1String("password")));
    EXPECT_TRUE(saved.contains(QLatin1String(PgServer::kPasswordRole)));
    const QString settingsFile = openAppSettings()->fileName();
    openAppSettings()->sync();
    const QByteArray onDisk = readTestFile(settingsFile);
    EXPECT_TRUE(onDisk.contains("rt519pw")) << settingsFile.toStdString();
    EXPECT_FALSE(onDisk.contains(secret.toUtf8()));
    EXPECT_FALSE(onDisk.contains("Пароль-519"));
    {
        TeamConnection team;
        ASSERT_TRUE(team.open(saved, ask)) << team.error().text().toStdString();
        EXPECT_EQ(asked.size(), 1);
    }

    // A refused password is forgotten, so the next attempt asks again.
    TeamConnection::forgetPasswords();
    {
        TeamConnection team;
        EXPECT_FALSE(team.open(connection, [](const QString &, const QString &) {
            return std::optional<QString>(QStringLiteral("wrong"));
        }));
        ASSERT_TRUE(team.open(connection, ask)) << team.error().text().toStdString();
        EXPECT_EQ(asked.size(), 2);
    }
}

TEST_F(Connection, OptionsOfTheStringWorkAsWritten)
{
    TeamConnection team;
    // sslmode=disable holds on a socket; application_name shows on the server.
    ASSERT_TRUE(team.open(as(PgServer::kOwner) + QStringLiteral(" sslmode=disable application_name=rt519test")))
        << team.error().text().toStdString();
    QString name;
    ASSERT_TRUE(team.value(QStringLiteral("SHOW application_name"), &name));
    EXPECT_EQ(name, QStringLiteral("rt519test"));
    // A URI is a connection string as well.
    TeamConnection uri;
    const QString socket = QString::fromLatin1(QUrl::toPercentEncoding(pg->socketDir()));
    EXPECT_TRUE(uri.open(QStringLiteral("postgresql:///%1?host=%2&user=%3").arg(db, socket, PgServer::kOwner)))
        << uri.error().text().toStdString();
    // A password in a URI is kept out of the settings too.
    setTeamConnectionSetting(QStringLiteral("postgresql://someone:hidden@example.org/db"));
    EXPECT_FALSE(teamConnectionSetting().contains(QLatin1String("hidden")));
    EXPECT_TRUE(teamConnectionSetting().contains(QLatin1String("example.org")));
}

TEST_F(Connection, EnglishMessagesComeFromTheLanguageFile)
{
    ScopedWorkDir work;
    ASSERT_TRUE(
        QFile::copy(QDir(sourceDataDir()).filePath(QStringLiteral("Eng.lng")), work.file(QStringLiteral("Eng.lng"))));
    setLanguageSetting(QStringLiteral("English"));
    TeamConnection team;
    EXPECT_FALSE(team.open(pg->connection(QLatin1String(PgServer::kOwner), QStringLiteral("nodb"))));
    setLanguageSetting(QStringLiteral("Russian"));
    EXPECT_EQ(team.error().message, QStringLiteral("The team archive server has no database \"nodb\"."));
}

}  // namespace
