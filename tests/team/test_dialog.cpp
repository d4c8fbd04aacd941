// The connection dialog against a real server: "Проверить" says what it found, and OK
// saves the string and never the password.
#include "TeamFixture.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "team/ui/UTeamConnection.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

class Dialog : public TeamTest {
protected:
    void TearDown() override { setTeamPasswordAsker({}); }
};

TEST_F(Dialog, CheckSaysWhatItFound)
{
    QTemporaryDir nothing;
    struct Case {
        const char *what;
        QString connection;
        bool connects;
        QString says;
    };
    const Case cases[] = {
        {"the owner of an empty database", as(PgServer::kOwner), true,
         QStringLiteral("Подключение установлено: PostgreSQL")},
        {"the owner sees no schema yet", as(PgServer::kOwner), true,
         QStringLiteral("она будет создана при первой синхронизации")},
        {"a reader may not make it", as(PgServer::kReader), true, QStringLiteral("роли «rt519reader» не разрешено")},
        {"no server", QStringLiteral("host=%1 dbname=x").arg(nothing.path()), false, QStringLiteral("недоступен")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFTeamConnection dialog;
        dialog.EConnection->setText(c.connection);
        EXPECT_EQ(dialog.check(), c.connects);
        EXPECT_TRUE(dialog.Result->toPlainText().contains(c.says)) << dialog.Result->toPlainText().toStdString();
    }
}

TEST_F(Dialog, TheAskedPasswordServesTheSessionAndIsNeverSaved)
{
    clearAppSettings();
    const QString secret = QString::fromUtf8(PgServer::kPassword);
    int asked = 0;
    setTeamPasswordAsker([&](const QString &role, const QString &) {
        ++asked;
        EXPECT_EQ(role, QLatin1String(PgServer::kPasswordRole));
        return std::optional<QString>(secret);
    });
    TFTeamConnection dialog;
    EXPECT_TRUE(dialog.EConnection->text().isEmpty());
    dialog.EConnection->setText(as(PgServer::kPasswordRole));
    dialog.BCheck->click();
    EXPECT_TRUE(dialog.Result->toPlainText().contains(QStringLiteral("роль «rt519pw»")))
        << dialog.Result->toPlainText().toStdString();
    dialog.BOk->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(teamConnectionSetting(), as(PgServer::kPasswordRole));

    // The saved string opens in the same session without asking again, and the file
    // the settings live in holds no password.
    TFTeamConnection again;
    EXPECT_EQ(again.EConnection->text(), as(PgServer::kPasswordRole));
    EXPECT_TRUE(again.check());
    EXPECT_EQ(asked, 1);
    const auto settings = openAppSettings();
    settings->sync();
    const QByteArray bytes = readTestFile(settings->fileName());
    EXPECT_TRUE(bytes.contains("rt519pw"));
    EXPECT_FALSE(bytes.contains(secret.toUtf8()));

    // Cancel keeps what was saved.
    TFTeamConnection cancelled;
    cancelled.EConnection->setText(QStringLiteral("host=elsewhere"));
    cancelled.BCancel->click();
    EXPECT_EQ(teamConnectionSetting(), as(PgServer::kPasswordRole));
}

}  // namespace
