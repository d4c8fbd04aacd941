// The start with an archive of the previous version where the program's archive is
// expected, through the program's real start: the question, the conversion with its
// progress window and summary, and the files that are no archive at all.
#include "LegacyFixture.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "external/LegacyArchive.h"
#include "external/ui/ULegacy.h"
#include "store/Schema.h"
#include "store/TDM.h"
#include "workspace/ui/Program.h"
#include "workspace/ui/UMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each start test begins with cleared settings, an empty work folder and scripted prompts. files()
// lists the plain and hidden files in that folder.
class LegacyStart : public ::testing::Test {
protected:
    void SetUp() override { clearAppSettings(); }
    QString database() const { return work.file(QStringLiteral("EnergyDB.mdb")); }
    QStringList files() const { return QDir(work.path()).entryList(QDir::Files | QDir::Hidden); }

    ScopedWorkDir work;
    ScriptedPrompts prompts;
};

TEST_F(LegacyStart, NoEndsTheProgramAndLeavesTheFileUntouched)
{
    ASSERT_TRUE(LegacyFixture::sample().save(database(), JetVersion::Jet4));
    const QByteArray original = readTestFile(database());
    const QStringList before = files();
    // The scripted answer is given to the first question the start shows.
    prompts.answer(PromptButton::No);
    EXPECT_EQ(Program::start(), nullptr);
    ASSERT_EQ(prompts.shown().size(), 1);
    const PromptMessage &question = prompts.shown().first();
    EXPECT_EQ(question.caption, QStringLiteral("Kelvatron RT519"));
    EXPECT_TRUE(question.buttons.testFlag(PromptButton::Yes) && question.buttons.testFlag(PromptButton::No));
    EXPECT_TRUE(question.text.contains(QStringLiteral("прежней версии")));
    // The question already names the path where the original would be kept, EnergyDB.jet.mdb.
    EXPECT_TRUE(question.text.contains(QDir::toNativeSeparators(work.file(QStringLiteral("EnergyDB.jet.mdb")))));
    // The question is not the message for a missing archive.
    EXPECT_FALSE(question.text.contains(QStringLiteral("не найден")));
    EXPECT_EQ(readTestFile(database()), original);
    EXPECT_EQ(files(), before);
    // Declining leaves no window open, and no file is made or changed.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(LegacyStart, YesConvertsSaysWhatWasDoneAndStartsOnTheConvertedArchive)
{
    ASSERT_TRUE(LegacyFixture::sample(true).save(database(), JetVersion::Jet3));
    const QByteArray original = readTestFile(database());
    prompts.answer(PromptButton::Yes);
    std::unique_ptr<Program> program = Program::start();
    ASSERT_NE(program, nullptr) << prompts.shownTexts().join(u'\n').toStdString();
    // Two messages are shown: the question and then the summary.
    ASSERT_EQ(prompts.shown().size(), 2);
    const QString summary = prompts.shown().at(1).text;
    EXPECT_TRUE(summary.contains(QStringLiteral("Архив преобразован"))) << summary.toStdString();
    // The 2 records not transferred are the orphan result and the over-long meter number of
    // sample(true).
    EXPECT_TRUE(summary.contains(QStringLiteral("Не перенесено записей: 2")));
    EXPECT_TRUE(summary.contains(QDir::toNativeSeparators(work.file(QStringLiteral("EnergyDB.jet.mdb")))));
    EXPECT_EQ(readTestFile(work.file(QStringLiteral("EnergyDB.jet.mdb"))), original);
    EXPECT_TRUE(QFile::exists(work.file(QStringLiteral("EnergyDB.jet.rejected.txt"))));
    EXPECT_EQ(program->dm().ADOTip.recordCount(), 3);
    // The name reads "СО-505" on the dataset the program opened from the converted archive.
    EXPECT_EQ(program->dm().ADOTip.field(u"PTipCH").toString(), QStringLiteral("СО-505"));
    program->stop();
}

TEST_F(LegacyStart, FilesThatAreNoArchiveGetTheirOwnMessage)
{
    const struct {
        const char *name;
        std::function<void()> make;
        const char16_t *says;
    } cases[] = {
        {"accdb", [&] { ASSERT_TRUE(JetFile(JetVersion::Ace).save(database())); }, u"Access 2007"},
        {"text", [&] { writeTestFile(database(), "a text file where the archive should be"); }, u"не является архивом"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Shown prompts pile up across cases, so they are cleared first.
        prompts.clear();
        c.make();
        const QByteArray before = readTestFile(database());
        EXPECT_EQ(Program::start(), nullptr);
        ASSERT_EQ(prompts.shown().size(), 1);
        EXPECT_TRUE(prompts.shown().first().text.contains(QString::fromUtf16(c.says)))
            << prompts.shown().first().text.toStdString();
        EXPECT_FALSE(prompts.shown().first().text.contains(QStringLiteral("не найден")));
        // Refusing a file leaves its bytes unchanged.
        EXPECT_EQ(readTestFile(database()), before);
    }
}

TEST_F(LegacyStart, TheMergeCommandAsksForAFileAndSaysWhatItAdded)
{
    QString error;
    ASSERT_TRUE(Schema::createDatabase(database(), &error)) << error.toStdString();
    TDM dm;
    dm.setKeepsBackups(false);
    ASSERT_TRUE(dm.open());
    const QString other = work.file(QStringLiteral("laptop.mdb"));
    ASSERT_TRUE(LegacyFixture::sample().save(other, JetVersion::Jet4));
    // Scripts the file dialog to return the other archive. The nullptr passed below stands for the
    // parent window.
    prompts.answerFile(other);
    // The call returns true only when the merge added something. Both later calls add nothing and
    // return false.
    EXPECT_TRUE(mergeLegacyArchiveFile(dm, nullptr));
    ASSERT_EQ(prompts.fileRequests().size(), 1);
    EXPECT_TRUE(prompts.fileRequests().first().filters.value(0).contains(QStringLiteral("*.mdb")));
    ASSERT_EQ(prompts.shown().size(), 1);
    // The message lists each kind of record added, with its count.
    EXPECT_TRUE(prompts.shown().first().text.contains(
        QStringLiteral("типов счетчиков: 3, счетчиков: 3, результатов: 3, дней профиля: 2, срезов профиля: 3")))
        << prompts.shown().first().text.toStdString();
    EXPECT_EQ(dm.ADOTip.recordCount(), 3);

    // The same file again adds nothing; the user is told so.
    prompts.clear();
    prompts.answerFile(other);
    EXPECT_FALSE(mergeLegacyArchiveFile(dm, nullptr));
    EXPECT_TRUE(prompts.shown().value(0).text.contains(QStringLiteral("Уже были в архиве: счетчиков: 3")));
    // A cancelled file dialog does nothing.
    prompts.clear();
    // Cancelling the dialog returns false and shows no message.
    prompts.cancelFile();
    EXPECT_FALSE(mergeLegacyArchiveFile(dm, nullptr));
    EXPECT_TRUE(prompts.shown().isEmpty());
    dm.close();
}

}  // namespace
