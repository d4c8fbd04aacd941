/*
 * Tests the language-file layer in layers. ProfileFile parses and edits profile-style bytes in
 * memory. LangSection reads one section of the language file: a key the file lacks comes back as
 * its own name and gets an empty entry added. LangWriteHold delays those writes, and their failure
 * messages, until the outermost hold ends, and ReportAliases builds the report alias lists from a
 * section. File tests run in a scratch working folder with scripted prompts, so each message is
 * counted instead of shown.
 */
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "lang/LangFile.h"
#include "lang/ProfileFile.h"
#include "lang/ReportAliases.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QByteArray cp1251(const char16_t *text)
{
    // Encodes the text as windows-1251 bytes, so a case can hold a file in that code page instead
    // of UTF-8.
    QStringEncoder encoder("windows-1251");
    return encoder.encode(QString::fromUtf16(text));
}

}  // namespace

TEST(ProfileFile, ReadsByTheProfileRules)
{
    struct Case {
        const char *name;
        QByteArray file;
        const char *section, *key;
        std::optional<QString> expected;
    };
    // 2100 characters of 'x'; a read keeps only the first 2047.
    const QString longText(2100, QLatin1Char('x'));
    // Each case gives one file's bytes and one look-up, and nullopt means the key is absent, which
    // is not the same as an empty text. Names match without regard to case and the first duplicate
    // wins. A section seen a second time, like [s] after [S], is not merged, so K under it is not
    // found.
    const Case cases[] = {
        {"names in any case", "[fmain]\r\nFORM_CAPTION=Main window\r\n", "FMain", "form_caption", u"Main window"_qs},
        {"blanks around name and text", "  [ FMain ]  \r\n  Key  =   text here  \r\n", "FMain", "Key", u"text here"_qs},
        {"quoted blanks kept", "[S]\r\nNumCh=\"Number of meters - \"\r\n", "S", "NumCh", u"Number of meters - "_qs},
        {"single quotes too", "[S]\r\nK='  a '\r\n", "S", "K", u"  a "_qs},
        {"only one pair removed", "[S]\r\nK=\"\"a\"\"\r\n", "S", "K", u"\"a\""_qs},
        {"quote on one side stays", "[S]\r\nK=\"a\r\n", "S", "K", u"\"a"_qs},
        {"= inside the text", "[S]\r\nK=a=b==c\r\n", "S", "K", u"a=b==c"_qs},
        {"key with a blank", "[FMain]\r\nData processing=Data\r\n", "FMain", "data processing", u"Data"_qs},
        {"empty text is present", "[S]\r\nK=\r\n", "S", "K", u""_qs},
        {"line without = is a key", "[S]\r\nK\r\n", "S", "K", u""_qs},
        {"first duplicate key wins", "[S]\r\nK=first\r\nk=second\r\n", "S", "K", u"first"_qs},
        {"first duplicate section wins", "[S]\r\nA=1\r\n[T]\r\n[s]\r\nK=2\r\n", "S", "K", std::nullopt},
        {"comment is no entry", "[S]\r\n;K=commented\r\n", "S", "K", std::nullopt},
        {"commented section header", ";[S]\r\nK=x\r\n", "S", "K", std::nullopt},
        {"other section", "[A]\r\nK=x\r\n[B]\r\n", "B", "K", std::nullopt},
        {"entries before any section", "K=x\r\n[S]\r\n", "S", "K", std::nullopt},
        {"LF line ends", "[S]\nK=unix\n", "S", "K", u"unix"_qs},
        {"no line end at the end", "[S]\r\nK=last", "S", "K", u"last"_qs},
        {"CP1251 text", cp1251(u"[S]\r\nK=Счетчик\r\n"), "S", "K", u"Счетчик"_qs},
        {"2,100 characters give 2,047", "[S]\r\nK=" + longText.toLatin1() + "\r\n", "S", "K", longText.left(2047)},
        {"empty file", "", "S", "K", std::nullopt},
    };
    for (const Case &c : cases) {
        // The file is parsed from bytes in memory; nothing is read from disk.
        const ProfileFile file(c.file);
        EXPECT_EQ(file.read(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.expected) << c.name;
    }
}

TEST(ProfileFile, AddingAnEntryChangesNoOtherByte)
{
    struct Case {
        const char *name;
        QByteArray before;
        const char *section, *key;
        QByteArray after;
    };
    // A new key goes right after the last entry of its section, ahead of trailing blank lines and
    // comments. A missing final line end is added first, and new lines always end in CRLF, even in
    // an LF file. A new section gets one blank line before it, unless the file is empty or already
    // ends in a blank line.
    const Case cases[] = {
        {"end of its section, before blanks and comments",
         "; English texts\r\n[FMain]\r\nA=1 ; not a comment\r\n\r\n; next\r\n[FCom]\r\nB=2\r\n", "fmain", "Table",
         "; English texts\r\n[FMain]\r\nA=1 ; not a comment\r\nTable=\r\n\r\n; next\r\n[FCom]\r\nB=2\r\n"},
        {"section without entries", "[FCom]\r\n[FMain]\r\nA=1\r\n", "FCom", "Btn_OK",
         "[FCom]\r\nBtn_OK=\r\n[FMain]\r\nA=1\r\n"},
        {"last line without its end", "[S]\r\nA=1", "S", "B", "[S]\r\nA=1\r\nB=\r\n"},
        {"LF file keeps its LFs", "[S]\nA=1\n[T]\n", "S", "B", "[S]\nA=1\nB=\r\n[T]\n"},
        {"new section at the end", "[S]\r\nA=1\r\n", "FFrame", "Label", "[S]\r\nA=1\r\n\r\n[FFrame]\r\nLabel=\r\n"},
        {"new section after a blank line", "[S]\r\nA=1\r\n\r\n", "T", "K", "[S]\r\nA=1\r\n\r\n[T]\r\nK=\r\n"},
        {"new section, no line end", "[S]\r\nA=1", "T", "K", "[S]\r\nA=1\r\n\r\n[T]\r\nK=\r\n"},
        {"empty file", "", "FMain", "Data processing", "[FMain]\r\nData processing=\r\n"},
    };
    for (const Case &c : cases) {
        ProfileFile file(c.before);
        file.addEmptyEntry(QString::fromLatin1(c.section), QString::fromLatin1(c.key));
        EXPECT_EQ(file.bytes(), c.after) << c.name;
        // Once added, the key reads as an empty string, not as absent.
        EXPECT_EQ(file.read(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), QString()) << c.name;
    }
}

class LangSectionTest : public ::testing::Test {
protected:
    // Clears the record of language-file failures already reported, which the one-message checks
    // below depend on.
    void SetUp() override { resetLanguageFileReport(); }
    ScopedWorkDir work;
    ScriptedPrompts prompts;
};

TEST_F(LangSectionTest, NoFileShowsKeyNamesThenHoldsEveryKeyEmptyAndASecondRunChangesNothing)
{
    // The fourth key differs from the first only in case, so it matches the same entry and adds no
    // second line. A missing key comes back exactly as it was asked for.
    const auto apply = [] {
        QStringList shown;
        LangSection sec(QStringLiteral("FCom"));
        for (const char *key : {"Form_Caption", "Dost_Port", "Btn_OK", "form_caption"})
            shown << sec.text(QLatin1String(key));
        return shown;
    };
    EXPECT_EQ(apply(), QStringList({"Form_Caption", "Dost_Port", "Btn_OK", "form_caption"}));
    const QByteArray template_ = readTestFile(languageFilePath());
    EXPECT_EQ(template_, "[FCom]\r\nForm_Caption=\r\nDost_Port=\r\nBtn_OK=\r\n");
    // On the second run the file holds the keys with empty texts, and an empty text still gives
    // the key name, so the texts match the first run and the file bytes stay the same.
    EXPECT_EQ(apply(), QStringList({"Form_Caption", "Dost_Port", "Btn_OK", "form_caption"}));
    EXPECT_EQ(readTestFile(languageFilePath()), template_);
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST_F(LangSectionTest, TextsComeFromTheFileReadAfreshForEachSection)
{
    // The file is rewritten between two sections and the second section sees the edit, so texts
    // are not kept from one section to the next.
    writeTestFile(languageFilePath(), "[FMain]\r\nForm_Caption=Main window\r\n");
    EXPECT_EQ(LangSection(QStringLiteral("fmain")).text(QStringLiteral("FORM_caption")), QStringLiteral("Main window"));
    writeTestFile(languageFilePath(), "[FMain]\r\nForm_Caption=Edited\r\n");
    EXPECT_EQ(LangSection(QStringLiteral("FMain")).text(QStringLiteral("Form_Caption")), QStringLiteral("Edited"));
}

TEST_F(LangSectionTest, ReadOnlyFolderGivesOneMessageAndLeavesTheFileUntouched)
{
    // As root, folder modes do not stop writes, so a path under /proc is used. Three runs must
    // still give only one message.
    if (geteuid() == 0) {
        // Folder modes do not stop the administrator; a folder of /proc does.
        const QString path = QStringLiteral("/proc/self/Eng.lng");
        for (int run = 0; run < 3; ++run)
            EXPECT_EQ(LangSection(QStringLiteral("FCom"), path).text(QStringLiteral("Btn_OK")),
                      QStringLiteral("Btn_OK"));
        ASSERT_EQ(prompts.shown().size(), 1);
        EXPECT_EQ(prompts.shown().first().text, QStringLiteral("Unable to write to /proc/self/Eng.lng"));
        return;
    }
    const QByteArray original = "; mine\r\n[FCom]\r\nBtn_OK=OK\r\n";
    writeTestFile(languageFilePath(), original);
    // The folder becomes read and enter only: the file can still be read, but nothing can be
    // written there. Btn_Cancel is missing, so a write is attempted and fails.
    QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    for (int run = 0; run < 3; ++run) {
        LangSection sec(QStringLiteral("FCom"));
        EXPECT_EQ(sec.text(QStringLiteral("Btn_OK")), QStringLiteral("OK"));
        EXPECT_EQ(sec.text(QStringLiteral("Btn_Cancel")), QStringLiteral("Btn_Cancel"));
    }
    QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readTestFile(languageFilePath()), original);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().first().text,
              QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(languageFilePath())));
    EXPECT_EQ(prompts.shown().first().icon, PromptIcon::Error);
    // Only the language file may remain in the folder, so the failed write leaves no temporary
    // file behind.
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden).size() == 1) << "no temporary left";
}

TEST_F(LangSectionTest, ReadOnlyFileIsNotReplaced)
{
    writeTestFile(languageFilePath(), "[FCom]\r\n");
    // Only the file itself is read-only; the folder stays writable, yet the file's content must
    // not change, and one message must be shown.
    QFile::setPermissions(languageFilePath(), QFileDevice::ReadOwner);
    LangSection(QStringLiteral("FCom")).text(QStringLiteral("Btn_OK"));
    EXPECT_EQ(readTestFile(languageFilePath()), "[FCom]\r\n");
    EXPECT_EQ(prompts.shown().size(), 1);
}

TEST_F(LangSectionTest, HeldWritesWaitAndAreReportedAfterTheHold)
{
    {
        // While any hold lives, the write waits. The inner hold ending does not write, and the
        // file appears only when the outer hold ends.
        LangWriteHold hold;
        LangSection(QStringLiteral("FFrame")).text(QStringLiteral("Label"));
        EXPECT_FALSE(QFile::exists(languageFilePath()));
        {
            LangWriteHold inner;
        }
        EXPECT_FALSE(QFile::exists(languageFilePath())) << "the outer hold still waits";
    }
    EXPECT_EQ(readTestFile(languageFilePath()), "[FFrame]\r\nLabel=\r\n");

    QFile::remove(languageFilePath());
    // The write fails, but its message is held too and appears only after the hold ends.
    QDir().mkdir(languageFilePath());  // a folder in the file's place cannot be written
    {
        LangWriteHold hold;
        LangSection(QStringLiteral("FFrame")).text(QStringLiteral("Label"));
        EXPECT_TRUE(prompts.shown().isEmpty()) << "no message while held";
    }
    EXPECT_EQ(prompts.shown().size(), 1);
}

TEST_F(LangSectionTest, ReportBuilderFileLeavesTheReportFolder)
{
    const QString root = QDir::currentPath();
    // From inside Report_Eng, the report file path must be the same as from the root folder,
    // namely root/Eng.lng.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("Report_Eng/sub")));
    QDir::setCurrent(QStringLiteral("Report_Eng"));
    EXPECT_EQ(reportLanguageFilePath(), root + QStringLiteral("/Eng.lng"));
    QDir::setCurrent(root);
    EXPECT_EQ(reportLanguageFilePath(), root + QStringLiteral("/Eng.lng"));
}

TEST_F(LangSectionTest, EnglishReportAliasesKeepTheDiagramAndHideTheKeys)
{
    // The DM section supplies only Freq and DateStart, yet nine lists come back. Lines starting
    // with "-" hide the index keys, the diagram and UC^CA names are fixed, and PInterval gets
    // "Interval" even though the file has no text for it.
    writeTestFile(languageFilePath(), "[DM]\r\nFreq=Frequency\r\nDateStart=Start date\r\n");
    LangSection dm(QStringLiteral("DM"));
    const ReportAliases::Lists lists = ReportAliases::readEnglish(dm);
    EXPECT_EQ(lists.size(), 9);
    for (const char *result : {"DBResult", "DBSinhroResult"}) {
        const QStringList lines = lists.value(QLatin1String(result));
        EXPECT_EQ(lines.mid(0, 2), QStringList({"-PIndex=PIndex", "-PSecIndex=PSecIndex"})) << result;
        EXPECT_TRUE(lines.contains(QStringLiteral("PDiagramm=Vector diagram"))) << result;
        EXPECT_TRUE(lines.contains(QStringLiteral("PFreq=Frequency"))) << result;
        EXPECT_TRUE(lines.contains(QStringLiteral("PRectUC=UC^CA"))) << result;
    }
    EXPECT_EQ(lists.value(QStringLiteral("DBProfileData")),
              QStringList({"-PIndex=PIndex", "-PSecIndex=PSecIndex", "PData=Start date", "PInterval=Interval"}));
    EXPECT_EQ(lists.value(QStringLiteral("DBTip")).first(), QStringLiteral("-PIndex=PIndex"));
}

TEST(ShippedHelp, EveryLinkAndPictureOfBothLanguagesExists)
{
    const QDir help(sourceDataDir() + QStringLiteral("/help"));
    // The capture stops at '#' or a quote and needs at least one character, so anchors are dropped
    // and a bare "#top" link is not checked.
    const QRegularExpression target(QStringLiteral("(?:href|src)=\"([^\"#]+)\""));
    for (const char *lang : {"rus", "eng"}) {
        const QDir pages(help.filePath(QLatin1String(lang)));
        ASSERT_TRUE(pages.exists(QStringLiteral("index.html"))) << lang;
        const QStringList files = pages.entryList({QStringLiteral("*.html")});
        // Each language must have index.html and at least 12 pages, and each page must have a
        // title.
        EXPECT_GE(files.size(), 12) << lang;
        for (const QString &file : files) {
            const QString html = QString::fromUtf8(readTestFile(pages.filePath(file)));
            EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << file.toStdString();
            for (auto m = target.globalMatch(html); m.hasNext();) {
                const QString link = m.next().captured(1);
                // Links starting with "http" are treated as external and skipped; every other link
                // must name a file relative to the language's folder.
                if (!link.startsWith(QLatin1String("http"))) {
                    EXPECT_TRUE(QFileInfo::exists(pages.filePath(link)))
                        << lang << "/" << file.toStdString() << " -> " << link.toStdString();
                }
            }
        }
    }
}
