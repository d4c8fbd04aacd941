/*
 * Tests the merging of a shipped language file (sections of Key=Text lines with ';' comments) into
 * the user's copy. mergedLanguageFile works on bytes and reports how many keys it added, while
 * mergeLanguageFile works on paths and reports an outcome and a problem text. The user's bytes are
 * kept as they are. A missing key goes after the last key of its section, and a missing section
 * goes at the end after a blank line. Section and key names match regardless of case, and a second
 * merge changes nothing. A file that cannot be read as such a file is left untouched.
 */
#include "TestEnvironment.h"
#include "lang/LangFileMerge.h"
#include "lang/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Encodes text as Windows-1251 bytes, so the user's file holds non-UTF-8 bytes that the merge must
// carry through unchanged.
QByteArray cp1251(const char16_t *text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(QString::fromUtf16(text));
}

// Two sections with CRLF line ends, a comment inside FCom, and comment lines before the first
// section and after the last one.
const QByteArray shipped = "; English texts\r\n"
                           "[FMain]\r\n"
                           "Form_Caption=Kelvatron RT519\r\n"
                           "Table=Table\r\n"
                           "NumCh=\"Number of meters - \"\r\n"
                           "\r\n"
                           "[FCom]\r\n"
                           "; the port dialog\r\n"
                           "Form_Caption=Port\r\n"
                           "Btn_OK=OK\r\n"
                           "\r\n"
                           "; trailing notes\r\n";

}  // namespace

TEST(LangMerge, AddsWhatTheUserLacksAndKeepsEveryByteTheyHave)
{
    struct Case {
        const char *name;
        QByteArray user, merged;
        int added;
    };
    // The user has only FMain with a lower-case form_caption, which counts as Form_Caption, so
    // Table and NumCh are missing there and all of FCom is missing.
    const QByteArray edited = cp1251(u"[FMain]\r\nform_caption=Поверка счетчиков\r\n; mine\r\n");
    // Worked counts: the first case adds Table and NumCh plus FCom's two keys, 4 in all. A
    // commented-out key counts as absent, so the third case adds Btn_OK plus FMain's 3 keys. The
    // empty file gets all 5 keys, with the comment inside FCom but without the comments before and
    // after the sections.
    const Case cases[] = {
        {"edited CP1251 text kept, missing keys after the section's last key, missing section at the end", edited,
         edited.left(edited.indexOf("; mine")) + "Table=Table\r\nNumCh=\"Number of meters - \"\r\n; mine\r\n"
             + "\r\n[FCom]\r\n; the port dialog\r\nForm_Caption=Port\r\nBtn_OK=OK\r\n",
         4},
        {"names match without regard to case; an empty text counts as present",
         "[fcom]\r\nBTN_OK=\r\nform_caption=Mine\r\n[FMAIN]\r\nTable=\r\nNumCh=x\r\nForm_Caption=y\r\n",
         "[fcom]\r\nBTN_OK=\r\nform_caption=Mine\r\n[FMAIN]\r\nTable=\r\nNumCh=x\r\nForm_Caption=y\r\n", 0},
        {"a commented key is missing", "[FCom]\r\n;Btn_OK=OK\r\nForm_Caption=P\r\n",
         "[FCom]\r\n;Btn_OK=OK\r\nForm_Caption=P\r\nBtn_OK=OK\r\n\r\n[FMain]\r\nForm_Caption=Kelvatron "
         "RT519\r\nTable=Table\r\nNumCh=\"Number of meters - \"\r\n",
         4},
        {"the user's first section of a name is the one read",
         "[FCom]\r\nForm_Caption=P\r\n[FCom]\r\nBtn_OK=Later\r\n[FMain]\r\nTable=T\r\nNumCh=N\r\nForm_Caption=C\r\n",
         "[FCom]\r\nForm_Caption=P\r\nBtn_OK=OK\r\n[FCom]\r\nBtn_OK=Later\r\n[FMain]\r\nTable=T\r\nNumCh=N\r\n"
         "Form_Caption=C\r\n",
         1},
        {"last line without its end", "[FCom]\r\nForm_Caption=P\r\nBtn_OK=Go",
         "[FCom]\r\nForm_Caption=P\r\nBtn_OK=Go\r\n\r\n[FMain]\r\nForm_Caption=Kelvatron RT519\r\nTable=Table\r\n"
         "NumCh=\"Number of meters - \"\r\n",
         3},
        {"empty file gets every section", "",
         "[FMain]\r\nForm_Caption=Kelvatron RT519\r\nTable=Table\r\nNumCh=\"Number of meters - \"\r\n\r\n[FCom]\r\n; "
         "the port dialog\r\nForm_Caption=Port\r\nBtn_OK=OK\r\n",
         5},
    };
    for (const Case &c : cases) {
        int added = -1;
        const QByteArray merged = mergedLanguageFile(c.user, shipped, &added);
        EXPECT_EQ(merged, c.merged) << c.name;
        EXPECT_EQ(added, c.added) << c.name;
        // Merging the result again must return the same bytes.
        EXPECT_EQ(mergedLanguageFile(merged, shipped), merged) << c.name << ": a second merge";
    }
}

TEST(LangMerge, ShippedDuplicatesAddOnlyWhatReads)
{
    // When the shipped file repeats a key, only the first one is read, K=first. The second [S] is
    // not read, so Hidden is not added.
    const QByteArray source = "[S]\r\nK=first\r\nk=second\r\n[S]\r\nHidden=x\r\n";
    int added = 0;
    EXPECT_EQ(mergedLanguageFile("[S]\r\nA=1\r\n", source, &added), "[S]\r\nA=1\r\nK=first\r\n");
    EXPECT_EQ(added, 1);
}

// The release's own file, as an older release's copy with a text the user translated.
TEST(LangMerge, TheShippedFileIntoAnOlderEditedCopy)
{
    const QByteArray release = readTestFile(sourceDataDir() + QStringLiteral("/Eng.lng"));
    ASSERT_FALSE(release.isEmpty());
    const ProfileFile source(release);
    const QString section = source.sectionNames().first();
    const QStringList keys = source.keys(section);
    ASSERT_GE(keys.size(), 3);
    // The user's copy is the release with its section's last key line removed and its first key
    // translated into Windows-1251 text.
    const QByteArray dropped = source.entryLine(section, keys.last()) + "\r\n";
    const QByteArray editedLine = source.entryLine(section, keys.first()) + "\r\n";
    const QByteArray mine = keys.first().toLatin1() + cp1251(u"=Моя надпись\r\n");
    QByteArray user = release;
    // The removed line must occur exactly once, so that its removal, and the position computed
    // below, are unambiguous.
    ASSERT_EQ(user.count(dropped), 1);
    user.replace(dropped, "");
    user.replace(user.indexOf(editedLine), editedLine.size(), mine);

    ScopedWorkDir work;
    const QString path = work.file(QStringLiteral("Eng.lng"));
    writeTestFile(path, user);
    const QString shippedPath = work.file(QStringLiteral("shipped.lng"));
    writeTestFile(shippedPath, release);
    const LangMerge merge = mergeLanguageFile(path, shippedPath);
    EXPECT_EQ(merge.outcome, LangMerge::Merged);
    EXPECT_EQ(merge.addedKeys, 1);
    EXPECT_TRUE(merge.problem.isEmpty()) << merge.problem.toStdString();
    const QByteArray merged = readTestFile(path);
    // The user's bytes with the dropped line after the section's last key.
    const ProfileFile result(merged);
    EXPECT_EQ(result.read(section, keys.first()), u"Моя надпись"_qs);
    EXPECT_EQ(result.read(section, keys.last()), source.read(section, keys.last()));
    const QByteArray lastKept = source.entryLine(section, keys.at(keys.size() - 2)) + "\r\n";
    QByteArray expected = user;
    // The removed line is expected right after the second-to-last key's line, found by searching
    // from the section's header.
    expected.insert(user.indexOf(lastKept, user.indexOf('[' + section.toLatin1())) + lastKept.size(), dropped);
    EXPECT_EQ(merged, expected);
    // Only the two files remain: the rewrite leaves no other file in the folder.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"Eng.lng", "shipped.lng"}));  // no temporary file left behind

    const LangMerge again = mergeLanguageFile(path, shippedPath);
    EXPECT_EQ(again.outcome, LangMerge::Unchanged);
    EXPECT_EQ(readTestFile(path), merged);
}

TEST(LangMerge, AFileThatCannotBeMergedIntoIsLeftUntouched)
{
    ScopedWorkDir work;
    const QString shippedPath = work.file(QStringLiteral("shipped.lng"));
    writeTestFile(shippedPath, shipped);
    const QString path = work.file(QStringLiteral("Eng.lng"));
    struct Case {
        const char *name;
        QByteArray bytes;
        QFileDevice::Permissions permissions;
    };
    const auto readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // UTF-16 bytes, zeroed bytes, plain text and a read-only file must each be left alone, with a
    // problem text and their bytes unchanged.
    const Case cases[] = {
        {"UTF-16", QByteArray("[\0F\0C\0o\0m\0]\0\r\0\n\0", 16), readWrite},
        {"zeros of a lost write", QByteArray(64, '\0'), readWrite},
        {"not a profile file", "Kelvatron RT519\r\nsome text\r\n", readWrite},
        {"read-only", "[FCom]\r\nForm_Caption=Mine\r\n", QFileDevice::ReadOwner | QFileDevice::ReadGroup},
    };
    for (const Case &c : cases) {
        writeTestFile(path, c.bytes);
        QFile::setPermissions(path, c.permissions);
        const LangMerge merge = mergeLanguageFile(path, shippedPath);
        EXPECT_EQ(merge.outcome, LangMerge::LeftAlone) << c.name;
        EXPECT_FALSE(merge.problem.isEmpty()) << c.name;
        EXPECT_EQ(readTestFile(path), c.bytes) << c.name;
        // Write permission is restored so the next case can rewrite the file.
        QFile::setPermissions(path, readWrite);
    }

    // Not a file at all: a folder, a link to nothing.
    QFile::remove(path);
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("Eng.lng")));
    EXPECT_EQ(mergeLanguageFile(path, shippedPath).outcome, LangMerge::LeftAlone);
    EXPECT_TRUE(QDir(path).exists());
    QDir(path).removeRecursively();
    ASSERT_TRUE(QFile::link(work.file(QStringLiteral("nowhere")), path));
    EXPECT_EQ(mergeLanguageFile(path, shippedPath).outcome, LangMerge::LeftAlone);
    EXPECT_FALSE(QFile::exists(work.file(QStringLiteral("nowhere"))));
}

TEST(LangMerge, MissingFilesAreCopiedOrNothingIsDone)
{
    ScopedWorkDir work;
    const QString path = work.file(QStringLiteral("Eng.lng"));
    const QString shippedPath = work.file(QStringLiteral("shipped.lng"));
    // With no shipped file the merge is Unchanged and creates no file. Once the shipped file
    // exists, it is copied byte for byte to the missing user path.
    EXPECT_EQ(mergeLanguageFile(path, shippedPath).outcome, LangMerge::Unchanged);  // nothing shipped
    EXPECT_FALSE(QFile::exists(path));
    writeTestFile(shippedPath, shipped);
    EXPECT_EQ(mergeLanguageFile(path, shippedPath).outcome, LangMerge::Copied);
    EXPECT_EQ(readTestFile(path), shipped);
}
