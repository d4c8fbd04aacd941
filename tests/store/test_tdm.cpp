// The data module: opening (and refusing) the file, the working views and their
// notifications, emptying the exchange buffer, clearing pictures and compacting at close.
#include "StoreFixture.h"
#include "store/Compaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the exact text of the error prompt. It names EnergyDb.mdb in the current directory, not
// in the work folder, and uses native separators, so what is expected depends on the working
// directory when the test runs.
QString notFoundMessage()
{
    return QStringLiteral("Файл ") + QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/EnergyDb.mdb"))
           + QStringLiteral(" не найден !!!");
}

// Returns 0 when stat fails, for example when the file is missing. The tests compare the inode
// before and after close: a file replaced by a renamed copy gets a new inode, while a file changed
// in place keeps its old one.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A missing file and an empty file both give an empty array, so the caller pairs this with
// QFileInfo::exists when that difference matters.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns from the helper only, not from the calling test. An empty
// array gives a zero-length file. The data reaches the disk when f is destroyed at the end of the
// call.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A database made from the schema text with one change.
void makeAlteredDatabase(const QString &path, const QString &from, const QString &to)
{
    // Starts from the built-in schema text, so the file differs from a valid one by this single
    // replacement only. The assertion catches a `from` that is no longer in the text; without it,
    // replace would do nothing and the case would build a valid database.
    QString schema = Schema::text();
    ASSERT_TRUE(schema.contains(from));
    schema.replace(from, to);
    // OPEN_CREATE makes the file when it is missing. exec runs the whole multi-statement schema in
    // one call.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(schema.toStdString());
}

QStringList leftovers(const QString &folder)
{
    // Hidden files are listed too. An empty result means no temporary copy and no rollback
    // journal, write-ahead log or shared-memory file is left in the folder.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("tmp|-wal|-shm|-journal"));
}

}  // namespace

// Each test gets its own work folder and scripted prompts, which record what would be shown to the
// user instead of showing it. path() is the database file inside that folder.
class Opening : public ::testing::Test {
protected:
    QString path() const { return work.file("EnergyDB.mdb"); }
    ScopedWorkDir work;
    ScriptedPrompts user;
};

// Every case damages or replaces the file in one way. Each must end the same way: open returns
// false, no view is active, exactly one error prompt with the not-found text is shown, and the
// file is byte for byte as it was (or still absent), with no journal or temporary file left.
TEST_F(Opening, AnyFailureShowsTheNotFoundMessageAndLeavesTheFileAsItWas)
{
    // what labels the case in the trace. prepare makes the file, or the thing in its place, at the
    // given path.
    struct Case {
        const char *what;
        std::function<void(const QString &)> prepare;
    };
    const QByteArray text = "This is a text file, not a database of the program.\n";
    const Case cases[] = {
        {"missing", [](const QString &) {}},
        {"text file", [&](const QString &p) { writeFile(p, text); }},
        {"empty file", [](const QString &p) { writeFile(p, {}); }},
        {"column of another type",
         [](const QString &p) { makeAlteredDatabase(p, "PUnom       REAL", "PUnom       TEXT(10)"); }},
        {"text size differs",
         [](const QString &p) { makeAlteredDatabase(p, "PMaker      TEXT(16)", "PMaker      TEXT(20)"); }},
        {"column missing",
         [](const QString &p) { makeAlteredDatabase(p, "    PTipEnergy  INTEGER\n", "    PTipEnergy2 INTEGER\n"); }},
        {"extra column",
         [](const QString &p) {
             // Replaces the last column line together with the table's closing bracket, so that
             // one more column follows PReductRate inside the same table.
             makeAlteredDatabase(p, "PReductRate REAL\n);\n", "PReductRate REAL,\n    PMore REAL\n);\n");
         }},
        {"table missing",
         [](const QString &p) { makeAlteredDatabase(p, "CREATE TABLE TTableTip", "CREATE TABLE TTableTip2"); }},
        {"a folder of that name", [](const QString &p) { QDir().mkpath(p); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is removed and made again for every case. Otherwise the directory made by the
        // last case, or files left by a failed open, would carry over into the next case.
        QDir(work.path()).removeRecursively();
        QDir().mkpath(work.path());
        c.prepare(path());
        const bool existed = QFileInfo::exists(path());
        const QByteArray before = readAll(path());
        // Clearing the prompts makes the size check below count this case's prompts only.
        user.clear();

        TDM dm;
        EXPECT_FALSE(dm.open());
        EXPECT_FALSE(dm.isOpen());
        EXPECT_FALSE(dm.ADOTip.isActive());
        // The detailed reason is kept in lastError, even though the user only sees the general
        // not-found text.
        EXPECT_FALSE(dm.lastError().isEmpty());
        ASSERT_EQ(user.shown().size(), 1);
        EXPECT_EQ(user.shown().at(0).text, notFoundMessage());
        EXPECT_EQ(user.shown().at(0).caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(user.shown().at(0).icon, PromptIcon::Error);
        EXPECT_EQ(QFileInfo::exists(path()), existed);
        EXPECT_EQ(readAll(path()), before);
        EXPECT_TRUE(leftovers(work.path()).isEmpty()) << leftovers(work.path()).join(' ').toStdString();
    }
}

// A second connection holds an exclusive transaction, and open gives the same not-found prompt.
// After ROLLBACK releases the lock, the same TDM object opens with no prompt. This shows that a
// failed open leaves the object usable for another try.
TEST_F(Opening, FileLockedByAnotherProgramIsNotOpened)
{
    makeDatabase(work.path());
    SQLite::Database other(path().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    TDM dm;
    EXPECT_FALSE(dm.open());
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().at(0).text, notFoundMessage());
    other.exec("ROLLBACK");
    user.clear();
    EXPECT_TRUE(dm.open()) << dm.lastError().toStdString();
    EXPECT_TRUE(user.shown().isEmpty());
}

TEST_F(Opening, OpensTheWorkingViewsOnTheirFirstRowsAndNamesTheType)
{
    makeDatabase(work.path());
    // Worked example of the links: type 1 (СЕ301) has the idents A1 and A2 (PSecIndex 1), and type
    // 2 (СЕ102) has B1. The only result has PSecIndex 1, which is B1's PIndex, because B1 is
    // inserted first. So on type 1 the ident view holds 2 rows and the result view holds none.
    // After next() it holds B1 and the result with PU 220.
    execSql(path(), "INSERT INTO TTip (PTipCH) VALUES ('СЕ301'), ('СЕ102');"
                    "INSERT INTO TIdent (PSecIndex, PNumber) VALUES (2, 'B1'), (1, 'A1'), (1, 'A2');"
                    "INSERT INTO TResult (PSecIndex, PU) VALUES (1, 220);"
                    "INSERT INTO TTableTip (PTip) VALUES ('X');");
    TDM dm;
    // The spy is attached before open, so the name sent while opening is recorded.
    QSignalSpy names(&dm, &TDM::currentTypeNameChanged);
    ASSERT_TRUE(dm.open());
    for (DataView *v : {&dm.ADOTip, &dm.ADOIdent, &dm.ADOResult, &dm.ADODataProfile, &dm.ADOProfile, &dm.ADOSinhro,
                        &dm.ADOSinhroResult, &dm.ADOSDataProfile, &dm.ADOSinhroProfile, &dm.ADOTableTip})
        EXPECT_TRUE(v->isActive()) << v->objectName().toStdString();
    // open starts the working views only. The report views stay closed until they are opened
    // themselves.
    EXPECT_FALSE(dm.ADOrepTip.isActive());
    EXPECT_EQ(dm.ADOTip.currentRow(), 0);
    EXPECT_EQ(dm.ADOIdent.recordCount(), 2);
    EXPECT_EQ(dm.ADOIdent.field(u"PNumber").toString(), QStringLiteral("A1"));
    EXPECT_EQ(dm.ADOResult.recordCount(), 0);
    EXPECT_EQ(dm.ADOTableTip.recordCount(), 1);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last().at(0).toString(), QStringLiteral("СЕ301"));

    // Moving the type view must re-link the ident and result views and announce the new type name.
    dm.ADOTip.next();
    EXPECT_EQ(names.last().at(0).toString(), QStringLiteral("СЕ102"));
    EXPECT_EQ(dm.ADOIdent.field(u"PNumber").toString(), QStringLiteral("B1"));
    EXPECT_EQ(dm.ADOResult.field(u"PU").toDouble(), 220.0);

    // Report views open on demand with their own links; TTip's report view stops at PClassT.
    ASSERT_TRUE(dm.ADOrepTip.open());
    ASSERT_TRUE(dm.ADORepIdent.open());
    EXPECT_EQ(dm.ADOrepTip.columnCount(), 6);
    // ADORepIdent follows ADOrepTip, not ADOTip. On type 1 it shows A1 and A2; after last() moves
    // to type 2 it shows only B1.
    EXPECT_EQ(dm.ADORepIdent.recordCount(), 2);
    dm.ADOrepTip.last();
    EXPECT_EQ(dm.ADORepIdent.recordCount(), 1);
    EXPECT_EQ(dm.ADOIdent.field(u"PNumber").toString(), QStringLiteral("B1"));  // the working set is untouched
}

// The result views report moves and posts through currentResultChanged, and pass the view as the
// argument. While controls are disabled, moves are not reported; enableControls sends at least one
// report again.
TEST_F(Opening, CurrentResultChangesAreReportedAndHeldWhileDisplayIsSuspended)
{
    makeDatabase(work.path());
    // One buffer type (PIndex 1) with three results that all link to it, so the result view can
    // move without changing its parent.
    execSql(path(), "INSERT INTO TSTip (PTipCH) VALUES ('T');"
                    "INSERT INTO TSResult (PSecIndex, PU) VALUES (1, 1), (1, 2), (1, 3);");
    TDM dm;
    ASSERT_TRUE(dm.open());
    // The spy starts after open, so the first check counts the single move from row 0 to row 1
    // only.
    QSignalSpy changed(&dm, &TDM::currentResultChanged);
    dm.ADOSinhroResult.next();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<DataView *>(), &dm.ADOSinhroResult);
    ASSERT_TRUE(dm.ADOSinhroResult.edit());
    dm.ADOSinhroResult.setField(u"PU", 5);
    ASSERT_TRUE(dm.ADOSinhroResult.post());
    // Only "at least one more" is checked, because edit and post together may report more than
    // once.
    EXPECT_GE(changed.count(), 2);

    changed.clear();
    // last() then first() would each report while controls are enabled. Here both must stay silent
    // until enableControls.
    dm.ADOSinhroResult.disableControls();
    dm.ADOSinhroResult.last();
    dm.ADOSinhroResult.first();
    EXPECT_EQ(changed.count(), 0);
    dm.ADOSinhroResult.enableControls();
    EXPECT_GE(changed.count(), 1);
}

// StoreTest supplies the opened dm, the prompts and the database helpers used below.
class Closing : public StoreTest {
protected:
    // One archive meter with a result holding a picture, and buffer rows with pictures.
    void addPictures()
    {
        addTip("A");
        addIdent("1", "x");
        // 20000-byte pictures go into one archive result and one buffer result, so closing has
        // pictures to clear in both tables.
        ASSERT_TRUE(dm->ADOResult.append());
        dm->ADOResult.setField(u"PDiagramm", QByteArray(20000, 'p'));
        ASSERT_TRUE(dm->ADOResult.post());
        addBufferMeter("T", "1", "x");
        ASSERT_TRUE(dm->ADOSinhroResult.append());
        dm->ADOSinhroResult.setField(u"PDiagramm", QByteArray(20000, 'q'));
        ASSERT_TRUE(dm->ADOSinhroResult.post());
    }
    // Sums the non-null pictures of TResult and TSResult. A result of 0 means both tables were
    // cleared.
    qint64 pictures() const
    {
        return queryValue(dbPath(), "SELECT (SELECT count(*) FROM TResult WHERE PDiagramm IS NOT NULL)"
                                    " + (SELECT count(*) FROM TSResult WHERE PDiagramm IS NOT NULL)")
            .toLongLong();
    }
};

// Builds a file with pictures and many freed pages. Closing must then clear the pictures and
// replace the file with a compacted copy, with no free pages, the same rows, no prompt and no
// leftover files. The compacted copy must open again.
TEST_F(Closing, ClearsEveryPictureAndCompactsTheOpenedFile)
{
    addPictures();
    {
        // The braces end the batch before the DELETE below runs, so the 3000 rows are in the file
        // when they are deleted.
        TDM::WriteBatch batch(*dm);
        for (int i = 0; i < 3000; ++i)
            addBufferMeter("T", QStringLiteral("n%1").arg(i), "Адрес");
    }
    // Keeps only the meter numbered 1 from addPictures. The pages of the 3000 deleted rows become
    // free, which gives compaction something to reclaim.
    dm->ADOExport.setSql("DELETE FROM TSTip WHERE PNumber <> '1'");
    ASSERT_TRUE(dm->ADOExport.execute());
    const ino_t before = inodeOf(dbPath());
    dm->close();
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('|').toStdString();
    EXPECT_FALSE(dm->isOpen());
    EXPECT_EQ(pictures(), 0);
    EXPECT_NE(inodeOf(dbPath()), before);  // replaced by the compacted copy
    // A freelist count of 0 shows that the new file holds no unused pages.
    EXPECT_EQ(queryValue(dbPath(), "PRAGMA freelist_count").toLongLong(), 0);
    EXPECT_EQ(count("TResult"), 1);
    EXPECT_EQ(count("TSTip"), 1);
    EXPECT_TRUE(leftovers(work.path()).isEmpty()) << leftovers(work.path()).join(' ').toStdString();
    // The compacted copy must not be written next to the program instead of next to the opened
    // file.
    EXPECT_FALSE(QFileInfo::exists(QDir(QCoreApplication::applicationDirPath()).filePath("EnergyDB.mdb")));
    // The compacted file opens again.
    EXPECT_TRUE(dm->open());
    EXPECT_EQ(dm->ADOTip.field(u"PTipCH").toString(), QStringLiteral("A"));
}

// With one small row, no pictures and few free pages, close must keep the same file (same inode)
// and say nothing.
TEST_F(Closing, FileWithLittleFreeSpaceAndNoPicturesIsNotCompacted)
{
    addTip("A");
    const ino_t before = inodeOf(dbPath());
    dm->close();
    EXPECT_TRUE(user.shown().isEmpty());
    EXPECT_EQ(inodeOf(dbPath()), before);
    EXPECT_EQ(count("TTip"), 1);
}

TEST_F(Closing, PostsOfAnOpenBatchAreStoredAtClose)
{
    // The batch is still open when close runs, because it is destroyed at the end of the test. The
    // row must still be in the file after close.
    TDM::WriteBatch batch(*dm);
    addBufferMeter("T", "1", "x");
    dm->close();
    EXPECT_EQ(count("TSTip"), 1);
}

TEST_F(Closing, FileHeldByAnotherProgramStaysAsItWasAndTheUserIsTold)
{
    addPictures();
    // other stays open until the end of the test, so a second connection holds the file while
    // close runs. The statement has been stepped and reset, but it is not finalized.
    SQLite::Database other(dbPath().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement read(other, "SELECT count(*) FROM TTip");
    ASSERT_TRUE(read.executeStep());
    read.reset();
    const ino_t before = inodeOf(dbPath());
    dm->close();
    // The compaction's message, then the backup copy's: the file was not closed for good.
    ASSERT_EQ(user.shown().size(), 2);
    EXPECT_TRUE(user.shown().at(1).text.contains(QStringLiteral("файл открыт другой программой")))
        << user.shown().at(1).text.toStdString();
    EXPECT_EQ(user.shown().at(0).caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(user.shown().at(0).icon, PromptIcon::Error);
    EXPECT_TRUE(user.shown().at(0).text.contains(QDir::toNativeSeparators(dbPath())))
        << user.shown().at(0).text.toStdString();
    // Clearing still happened (no pictures remain); only the replacement by the compacted copy
    // failed, so the inode is the same. Only temporary copies are checked here, not journal files.
    EXPECT_EQ(inodeOf(dbPath()), before);
    EXPECT_EQ(pictures(), 0);
    EXPECT_EQ(count("TIdent"), 1);
    EXPECT_TRUE(leftovers(work.path()).filter("tmp").isEmpty());
}

TEST_F(Closing, FailedClearingIsReportedAndSkipsCompaction)
{
    addPictures();
    // The trigger aborts any update of PDiagramm in TResult, so clearing the pictures fails with
    // this message.
    execSql(dbPath(), "CREATE TRIGGER keep BEFORE UPDATE OF PDiagramm ON TResult "
                      "BEGIN SELECT RAISE(ABORT, 'pictures are kept'); END;");
    const ino_t before = inodeOf(dbPath());
    dm->close();
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().at(0).caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(user.shown().at(0).text.contains("pictures are kept")) << user.shown().at(0).text.toStdString();
    EXPECT_FALSE(dm->isOpen());
    // The same inode shows that no compaction ran after the failed clearing.
    EXPECT_EQ(inodeOf(dbPath()), before);
    EXPECT_EQ(count("TResult"), 1);
}

TEST_F(Closing, CompactionInAReadOnlyFolderLeavesTheOriginal)
{
    addPictures();
    // 0555 takes away write permission on the folder, so no copy can be made beside the file.
    ASSERT_EQ(::chmod(QFile::encodeName(work.path()).constData(), 0555), 0);
    // Some users, root for example, can still write into such a folder. The probe finds this out,
    // and the test is skipped after the permission is put back.
    const bool folderRefusesWrites = !QFile(work.file("probe")).open(QIODevice::WriteOnly);
    if (!folderRefusesWrites) {
        QFile::remove(work.file("probe"));
        ::chmod(QFile::encodeName(work.path()).constData(), 0755);
        GTEST_SKIP() << "this user may write into read-only folders";
    }
    const ino_t before = inodeOf(dbPath());
    dm->close();
    ::chmod(QFile::encodeName(work.path()).constData(), 0755);
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(inodeOf(dbPath()), before);
    EXPECT_EQ(count("TResult"), 1);
}

TEST_F(Closing, FailureOfTheFinalReplaceLeavesTheOriginalAndNoTemporaryFile)
{
    addPictures();
    // The pictures are cleared by hand first. close then leaves a file that the direct call below
    // can compact.
    dm->ADOExport.setSql("UPDATE TResult SET PDiagramm = NULL");
    ASSERT_TRUE(dm->ADOExport.execute());
    dm->close();
    // Taken after close, because close may already have replaced the file with a compacted copy.
    const ino_t before = inodeOf(dbPath());

    Connection connection;
    QString error;
    ASSERT_TRUE(connection.open(dbPath(), &error)) << error.toStdString();
    QString seen;
    // The callback gets the path of the compacted copy and the target path, and does the final
    // replace. Returning false, with a reason written to why, makes compactDatabase fail with that
    // reason as its error. The copy must then be removed and the connection left closed.
    const bool ok = compactDatabase(connection, &error, [&](const QString &from, const QString &, QString *why) {
        seen = from;
        *why = QStringLiteral("disk went away");
        return false;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("disk went away"));
    EXPECT_FALSE(connection.isOpen());
    // The temporary copy is made in the folder of the opened file, not in a system temporary
    // folder.
    EXPECT_EQ(QFileInfo(seen).absolutePath(), QFileInfo(dbPath()).absolutePath());  // beside the opened file
    EXPECT_FALSE(QFileInfo::exists(seen));
    EXPECT_EQ(inodeOf(dbPath()), before);
    EXPECT_EQ(count("TIdent"), 1);
    EXPECT_TRUE(leftovers(work.path()).isEmpty()) << leftovers(work.path()).join(' ').toStdString();
}

// The built-in schema text must match schema.sql. A newly made file must pass Schema::verify (an
// empty string means no difference) and start with an empty TTableTip. createDatabase must refuse
// to overwrite an existing file and must leave it unchanged.
TEST(SchemaFile, BuiltInTextIsTheShippedSchemaAndNewFilesMatchIt)
{
    QFile shipped(sourceDataDir() + "/schema.sql");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(Schema::text(), QString::fromUtf8(shipped.readAll()));
    ASSERT_EQ(Schema::tables().size(), 10);
    // The lower-case name still finds the table, and column 1 of that table has a text size of 10.
    EXPECT_EQ(Schema::table(u"ttip")->columns.at(1).textSize, 10);

    ScopedWorkDir work;
    const QString path = makeDatabase(work.path());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(Schema::verify(db.getHandle()), QString());
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM TTableTip").getInt(), 0);

    const QByteArray before = readAll(path);
    QString error;
    EXPECT_FALSE(Schema::createDatabase(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), before);
}

class ExchangeBuffer : public StoreTest {
protected:
    // A buffer meter with one result and one profile day holding one slice.
    void addBufferRows(const QString &number)
    {
        // Each view is linked to the row added just before it. So the meter gets one result, one
        // profile day and one slice under that day.
        ASSERT_GT(addBufferMeter("T", number, "x"), 0);
        for (DataView *view : {&dm->ADOSinhroResult, &dm->ADOSDataProfile, &dm->ADOSinhroProfile}) {
            ASSERT_TRUE(view->append());
            ASSERT_TRUE(view->post()) << view->lastError().toStdString();
        }
    }
    // The four views that emptyExchangeBuffer must reopen.
    std::vector<DataView *> bufferViews() const
    {
        return {&dm->ADOSinhro, &dm->ADOSinhroResult, &dm->ADOSDataProfile, &dm->ADOSinhroProfile};
    }
};

// Two buffer meters and one archive meter are set up. Emptying must remove every buffer row, keep
// the archive rows, leave the views active and empty, and show no prompt.
TEST_F(ExchangeBuffer, EmptyingClearsEveryBufferTableKeepsTheArchiveAndReopensTheViews)
{
    addTip("A");
    addIdent("1", "x");
    addBufferRows("1");
    addBufferRows("2");
    QString error;
    EXPECT_TRUE(dm->emptyExchangeBuffer(&error)) << error.toStdString();
    for (const char *table : {"TSTip", "TSResult", "TSDataProfile", "TSProfile"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(count("TTip"), 1);
    EXPECT_EQ(count("TIdent"), 1);
    for (DataView *view : bufferViews())
        EXPECT_TRUE(view->isActive() && view->isEmpty()) << view->objectName().toStdString();
    EXPECT_TRUE(user.shown().isEmpty());

    // Filled again at once, as a read from the device does next.
    addBufferRows("3");
    // One slice in TSProfile shows that the reopened views write to the file again at once.
    EXPECT_EQ(count("TSProfile"), 1);
}

TEST_F(ExchangeBuffer, ATableThatCannotBeEmptiedStopsTheEmptyingAndIsReportedToTheCaller)
{
    addBufferRows("1");
    // The trigger refuses any delete from TSTip, so emptying stops at that table with this
    // message.
    execSql(dbPath(), "CREATE TRIGGER keep BEFORE DELETE ON TSTip BEGIN SELECT RAISE(ABORT, 'locked'); END");
    QString error;
    EXPECT_FALSE(dm->emptyExchangeBuffer(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("locked"))) << error.toStdString();
    EXPECT_TRUE(user.shown().isEmpty());  // the caller tells the user
    EXPECT_EQ(count("TSTip"), 1);
    EXPECT_EQ(count("TSResult"), 0);  // emptied before the refusing table
    for (DataView *view : bufferViews())
        EXPECT_TRUE(view->isActive()) << view->objectName().toStdString();
    // The views were reopened after the failure, so ADOSinhro shows the one row that was kept.
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 1);
}
