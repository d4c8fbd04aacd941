// One program per archive: a second start on a folder whose archive is open elsewhere
// is refused before it touches the file, and the lock of a killed instance is taken over.
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "store/InstanceLock.h"
#include "store/TDM.h"
#include "workspace/ui/Program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

class OneProgramPerArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearAppSettings();
        QString error;
        ASSERT_TRUE(createSampleDatabase(work.path(), &error)) << error.toStdString();
        TDM dm;
        dm.setKeepsBackups(false);
        ASSERT_TRUE(dm.open());
        ASSERT_TRUE(fillSampleData(dm));
    }
    QString db() const { return work.file(TDM::databaseFileName()); }
    // The archive and its write-ahead log, as another program would find them.
    QByteArray files() const { return readTestFile(db()) + '|' + readTestFile(db() + QStringLiteral("-wal")); }
    void expectRefusal()
    {
        ASSERT_EQ(prompts.shown().size(), 1) << prompts.shownTexts().join(u'\n').toStdString();
        EXPECT_EQ(prompts.shown().first().text,
                  QStringLiteral("Архив %1 уже открыт другим экземпляром программы.\n"
                                 "Работайте в нем или закройте его и запустите программу снова.")
                      .arg(QDir::toNativeSeparators(db())));
    }

    ScopedWorkDir work;
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(OneProgramPerArchive, ASecondStartIsRefusedWithoutTouchingTheFileAndTheFolderIsFreeAfterTheFirst)
{
    std::unique_ptr<Program> first = Program::start();
    ASSERT_NE(first, nullptr);
    const QByteArray before = files();

    EXPECT_EQ(Program::start(), nullptr);
    expectRefusal();
    EXPECT_EQ(files(), before);
    EXPECT_EQ(first->dm().ADOSinhro.recordCount(), 5);  // the first works on

    first.reset();
    prompts.clear();
    std::unique_ptr<Program> next = Program::start();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(prompts.shown().isEmpty()) << prompts.shownTexts().join(u'\n').toStdString();
}

#ifdef RT519_PROGRAM
TEST_F(OneProgramPerArchive, TheProgramRunningInAnotherProcessRefusesAndItsLockIsTakenOverOnceItIsKilled)
{
    QTemporaryDir home;
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());  // its settings stay out of the user's
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    other.setProcessEnvironment(env);
    other.setWorkingDirectory(work.path());
    other.start(QStringLiteral(RT519_PROGRAM), {});
    ASSERT_TRUE(other.waitForStarted());
    // It writes its process id into the lock file once the lock is its own.
    const QString lockFile = InstanceLock::lockFileFor(db());
    const QByteArray pid = QByteArray::number(other.processId()) + '\n';
    ASSERT_TRUE(waitUntil([&] { return readTestFile(lockFile) == pid; }, 20000))
        << other.readAllStandardError().toStdString();

    const QByteArray before = files();
    EXPECT_EQ(Program::start(), nullptr);
    expectRefusal();
    EXPECT_EQ(files(), before);

    // Killed, it leaves its lock file behind; the next start takes it over.
    ::kill(pid_t(other.processId()), SIGKILL);
    ASSERT_TRUE(other.waitForFinished());
    EXPECT_TRUE(QFile::exists(lockFile));
    prompts.clear();
    std::unique_ptr<Program> next = Program::start();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->dm().ADOSinhro.recordCount(), 5);
    EXPECT_TRUE(prompts.shown().isEmpty()) << prompts.shownTexts().join(u'\n').toStdString();
}
#endif
