// The archive's backup copies: the day's copy made at the close, their rotation over
// days, a failed copy that leaves the archive as it was, and the restore command.
#include "StoreFixture.h"

#include "store/Backups.h"
#include "store/Schema.h"
#include "store/ui/URestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <SQLiteCpp/Database.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Sets the copies' clock for one test.
class FixedClock {
public:
    // The fixed day is set in the constructor, so every copy made during the test is named after
    // that day rather than the real date.
    explicit FixedClock(QDate day) { set(day); }
    // Passing nullptr when the fixture is destroyed clears the clock set here, so the lambda
    // holding this test's time does not outlive the test.
    ~FixedClock() { Backups::setClock(nullptr); }
    // The time defaults to 18:00. The lambda captures `at` by value, so every call returns the
    // same moment until the next set().
    void set(QDate day, QTime time = QTime(18, 0))
    {
        const QDateTime at(day, time);
        Backups::setClock([at] { return at; });
    }
};

// Sorting by name here also sorts by date, because each daily name carries a zero-padded
// yyyy-MM-dd. The rotation tests rely on this when they compare against lists written oldest
// first.
QStringList copyNames(const QString &dbPath)
{
    return QDir(Backups::folderFor(dbPath)).entryList(QDir::Files, QDir::Name);
}

QString dailyName(QDate day)
{
    // For 13 March 2024 this gives EnergyDB_2024-03-13.mdb. Zero-padding keeps text order the same
    // as date order.
    return QStringLiteral("EnergyDB_%1.mdb").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

class Backup : public StoreTest {
protected:
    // A closed archive holding `meters` meters, the day's copy made at that close.
    void closeWithMeters(int meters, QDate day)
    {
        // The clock is set before the close, so the copy made at the close carries `day`.
        clock.set(day);
        // An earlier call leaves the archive closed, so it is opened again before adding rows.
        if (!dm->isOpen()) {
            ASSERT_TRUE(dm->open());
        }
        // Meters are added until TIdent holds `meters` rows, numbered from the current count plus
        // one. With one meter already present and `meters` = 3, this adds "2" and then "3". If the
        // archive already holds as many or more, nothing is added.
        while (count(QStringLiteral("TIdent")) < meters) {
            // A meter is filed under a type, so one type is added the first time no type exists.
            if (dm->ADOTip.recordCount() == 0)
                addTip(QStringLiteral("СЕ301"));
            addIdent(QString::number(count(QStringLiteral("TIdent")) + 1), QStringLiteral("ул. Ленина"));
        }
        dm->close();
    }
    qint64 metersIn(const QString &path) const
    {
        return queryValue(path, QStringLiteral("SELECT COUNT(*) FROM TIdent")).toLongLong();
    }

    // Each test starts with copies dated 13 March 2024 until closeWithMeters or set() moves the
    // day.
    FixedClock clock{QDate(2024, 3, 13)};
};

}  // namespace

TEST_F(Backup, TheCloseKeepsTheClosedFileAsTheDaysCopyReplacingThatDaysEarlierOne)
{
    closeWithMeters(1, QDate(2024, 3, 13));
    const QString copy = QDir(Backups::folderFor(dbPath())).filePath(dailyName(QDate(2024, 3, 13)));
    ASSERT_TRUE(QFileInfo::exists(copy));
    // A successful close gives a copy that matches the closed archive byte for byte.
    EXPECT_EQ(readTestFile(copy), readTestFile(dbPath()));
    // Nothing is shown to the user when the copy succeeds.
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join(u'\n').toStdString();

    // A second close the same day: still one copy, now of the later state.
    closeWithMeters(3, QDate(2024, 3, 13));
    // The second close replaced the 13th's copy instead of adding another file.
    EXPECT_EQ(copyNames(dbPath()), QStringList{dailyName(QDate(2024, 3, 13))});
    EXPECT_EQ(metersIn(copy), 3);
    EXPECT_EQ(readTestFile(copy), readTestFile(dbPath()));
}

TEST_F(Backup, RotationKeepsTheSevenNewestDaysAndTheNewestCopyOfFourEarlierWeeks)
{
    // The archive is closed first, because keepDailyCopy is called directly on the closed file
    // throughout this test.
    dm->close();
    struct Case {
        const char *what;
        int everyDays;
        QDate last;
        QList<QDate> kept;
    };
    // Daily case: 70 days from 3 January to 13 March. The seven newest copies are 7 to 13 March,
    // and they cover the ISO week of 4 to 10 March. The four earlier weeks each keep their Sunday:
    // 11, 18 and 25 February and 3 March. Every-third-day case: the seven newest copies run from
    // 31 December to 18 January. Week 16 to 22 December keeps the 22nd, week 9 to 15 keeps the
    // 13th, and week 2 to 8 keeps the 7th. Week 23 to 29 keeps the 28th.
    const Case cases[] = {
        // Wednesday: the seven days reach back into the week before, which they stand for.
        {"daily",
         1,
         QDate(2024, 3, 13),
         {QDate(2024, 2, 11), QDate(2024, 2, 18), QDate(2024, 2, 25), QDate(2024, 3, 3), QDate(2024, 3, 7),
          QDate(2024, 3, 8), QDate(2024, 3, 9), QDate(2024, 3, 10), QDate(2024, 3, 11), QDate(2024, 3, 12),
          QDate(2024, 3, 13)}},
        // Every third day, across a new year (ISO week 1 of 2025 begins on 30.12.2024).
        {"every third day",
         3,
         QDate(2025, 1, 18),
         {QDate(2024, 12, 7), QDate(2024, 12, 13), QDate(2024, 12, 22), QDate(2024, 12, 28), QDate(2024, 12, 31),
          QDate(2025, 1, 3), QDate(2025, 1, 6), QDate(2025, 1, 9), QDate(2025, 1, 12), QDate(2025, 1, 15),
          QDate(2025, 1, 18)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty copy folder, so the first case's copies do not count in
        // the second.
        QDir(Backups::folderFor(dbPath())).removeRecursively();
        // This covers 70 days inclusive, stepping by everyDays, with one copy per visited day.
        for (QDate day = c.last.addDays(-69); day <= c.last; day = day.addDays(c.everyDays)) {
            clock.set(day);
            QString error;
            ASSERT_TRUE(Backups::keepDailyCopy(dbPath(), &error)) << error.toStdString();
        }
        QStringList expected;
        for (QDate day : c.kept)
            expected << dailyName(day);
        EXPECT_EQ(copyNames(dbPath()), expected);
    }
}

TEST_F(Backup, WhatARestoreKeptStaysFourWeeks)
{
    dm->close();
    const QDir folder(Backups::folderFor(dbPath()));
    // mkpath(".") creates the copy folder itself, which does not exist yet because the archive was
    // never closed with copies.
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString recent = QStringLiteral("EnergyDB_2024-02-20_10-15-00_replaced.mdb");
    const QString old = QStringLiteral("EnergyDB_2024-02-10_10-15-00_replaced.mdb");
    // Plain copies of the archive under the `_replaced` pattern stand in for files a restore kept.
    // The recent one is 22 days before the 13th and the old one is 32 days before.
    for (const QString &name : {recent, old})
        ASSERT_TRUE(QFile::copy(dbPath(), folder.filePath(name)));
    clock.set(QDate(2024, 3, 13));
    QString error;
    ASSERT_TRUE(Backups::keepDailyCopy(dbPath(), &error)) << error.toStdString();
    // Only the restore-kept file within four weeks survives alongside the new daily copy. It comes
    // first because its name sorts before 2024-03-13.
    EXPECT_EQ(copyNames(dbPath()), (QStringList{recent, dailyName(QDate(2024, 3, 13))}));
}

// ------------------------------------------------------------------ failed copies

TEST_F(Backup, AFolderThatCannotBeWrittenIsReportedAndTheArchiveStaysByteForByte)
{
    // A read-only folder (root writes there anyway: skipped then), and a file where
    // the folder should be.
    const struct {
        const char *what;
        std::function<bool(const QString &folder)> spoil;  // false: not possible here
        std::function<void(const QString &folder)> mend;
    } cases[] = {
        {"read-only folder",
         [](const QString &folder) {
             ::chmod(QFile::encodeName(folder).constData(), 0555);
             // After chmod 0555 a write probe is tried. If it opens, this user ignores the
             // permission, so the probe is removed and false tells the loop to skip this case.
             QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
             if (!probe.open(QIODevice::WriteOnly))
                 return true;
             probe.remove();
             return false;
         },
         [](const QString &folder) { ::chmod(QFile::encodeName(folder).constData(), 0755); }},
        {"no folder can be made",
         [](const QString &folder) {
             // A plain file is put where the copy folder belongs, so the folder can neither be
             // created nor written into.
             QDir(folder).removeRecursively();
             writeTestFile(folder, "not a folder");
             return true;
         },
         [](const QString &folder) { QFile::remove(folder); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a closed archive with two meters and a copy for the 12th.
        closeWithMeters(2, QDate(2024, 3, 12));
        const QString folder = Backups::folderFor(dbPath());
        // These bytes are kept to show that the failed copy left the archive untouched.
        const QByteArray closed = readTestFile(dbPath());
        const bool spoilt = c.spoil(folder);
        // When the folder could not be spoilt, it is mended and the case is skipped rather than
        // failed.
        if (!spoilt) {
            c.mend(folder);
            std::printf("skipped: %s (this user writes there anyway)\n", c.what);
            continue;
        }
        // Earlier prompts are cleared, so only the failure message of this close is counted.
        user.clear();
        // The 13th has no copy yet, so the close must write a new file into the spoilt folder.
        clock.set(QDate(2024, 3, 13));
        ASSERT_TRUE(dm->open());
        dm->close();  // nothing changed since the last close: the file stays as it was
        const bool madeCopy = QFileInfo::exists(QDir(folder).filePath(dailyName(QDate(2024, 3, 13))));
        // The folder is mended before any assertion. A failing ASSERT returns from the test and
        // would otherwise leave a read-only folder or a stray file behind.
        c.mend(folder);

        ASSERT_EQ(user.shown().size(), 1) << user.shownTexts().join(u'\n').toStdString();
        EXPECT_EQ(user.shown().first().icon, PromptIcon::Error);
        // The message names the archive in native separators, then gives the reason after the
        // colon.
        EXPECT_TRUE(user.shown().first().text.startsWith(
            QStringLiteral("Резервная копия архива %1 не сделана: ").arg(QDir::toNativeSeparators(dbPath()))))
            << user.shown().first().text.toStdString();
        EXPECT_EQ(readTestFile(dbPath()), closed);
        EXPECT_FALSE(madeCopy);
    }
}

TEST_F(Backup, ADiskThatFillsUpMidCopyLeavesTheArchiveAndTheDaysEarlierCopyWhole)
{
    // This makes the 13th's copy with one meter, which the failed copy must leave intact.
    closeWithMeters(1, QDate(2024, 3, 13));
    const QString copy = QDir(Backups::folderFor(dbPath())).filePath(dailyName(QDate(2024, 3, 13)));
    const QByteArray earlierCopy = readTestFile(copy);
    closeWithMeters(40, QDate(2024, 3, 12));  // yesterday's copy is made; today's must fail
    // From here on the closes make no copies. The restore fixture also relies on this, since only
    // the 11th and 12th are offered there.
    dm->setKeepsBackups(false);
    const QByteArray archive = readTestFile(dbPath());
    // The archive must be larger than the 8192-byte limit set below, so the copy fails partway
    // through the write.
    ASSERT_GT(archive.size(), 8192);

    // Writes beyond 8 KiB fail as on a full disk (the signal that would end the
    // process is ignored, so the write reports the error).
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would end the process. With the signal ignored,
    // the write fails with an error instead.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, and the hard limit stays as saved, so setrlimit can raise it
    // back afterwards.
    small.rlim_cur = 8192;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The 13th already has a copy, so the failing copy is one that would replace an existing file.
    clock.set(QDate(2024, 3, 13));
    QString error;
    // No ASSERT stands between lowering the limit and restoring it, so both the limit and the
    // signal handler are put back whatever the copy returns.
    const bool ok = Backups::keepDailyCopy(dbPath(), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readTestFile(dbPath()), archive);
    // The 13th's earlier copy survives byte for byte, so the failed copy did not overwrite it in
    // place.
    EXPECT_EQ(readTestFile(copy), earlierCopy);
    EXPECT_EQ(copyNames(dbPath()), (QStringList{dailyName(QDate(2024, 3, 12)), dailyName(QDate(2024, 3, 13))}))
        << "no partial copy is left";
}

// ------------------------------------------------------------------ restore

class Restore : public Backup {
protected:
    // Copies of two days: one meter on the 11th, three on the 12th; the archive holds five.
    void SetUp() override
    {
        Backup::SetUp();
        // This leaves copies for the 11th with one meter and the 12th with three.
        closeWithMeters(1, QDate(2024, 3, 11));
        closeWithMeters(3, QDate(2024, 3, 12));
        dm->setKeepsBackups(false);
        // The archive now holds five meters, and no copy exists for the 13th because copies were
        // turned off above.
        closeWithMeters(5, QDate(2024, 3, 13));
        ASSERT_TRUE(dm->open());
        // Prompts raised during setup are dropped, so each test counts only its own.
        user.clear();
        // The seconds matter: a restore at 09:30:15 keeps the replaced archive under the name in
        // `kept`.
        clock.set(QDate(2024, 3, 13), QTime(9, 30, 15));
    }
    void TearDown() override
    {
        // The chooser is cleared before the fixture goes away, because the lambda set in choose()
        // captures `this`.
        setCopyChooser(nullptr);
        Backup::TearDown();
    }
    // The user picks the copy of `day`; what the list offered is kept in `offered`.
    void choose(QDate day)
    {
        // The test installs this lambda as the restore's chooser. It records the offered list and
        // returns the non-replaced copy of `day`. It returns std::nullopt when no such copy was
        // offered.
        setCopyChooser([this, day](const QList<Backups::Copy> &copies, QWidget *) -> std::optional<Backups::Copy> {
            offered = copies;
            for (const Backups::Copy &copy : copies)
                if (copy.date == day && !copy.replaced)
                    return copy;
            return std::nullopt;
        });
    }
    QList<Backups::Copy> offered;
    // The name is built from the restore time set in SetUp, as yyyy-MM-dd_HH-mm-ss followed by
    // _replaced.
    const QString kept = QStringLiteral("EnergyDB_2024-03-13_09-30-15_replaced.mdb");
};

TEST_F(Restore, TheChosenCopysRowsComeBackAndTheReplacedFileIsKeptAsACopy)
{
    choose(QDate(2024, 3, 11));
    ASSERT_TRUE(restoreFromBackup(*dm, nullptr));

    // The list: newest first, with each copy's meters and results.
    ASSERT_EQ(offered.size(), 2);
    // The list is newest first, so the 12th comes before the 11th.
    EXPECT_EQ(offered[0].date, QDate(2024, 3, 12));
    EXPECT_EQ(offered[0].meters, 3);
    EXPECT_EQ(offered[1].meters, 1);
    // No results were ever added, so each copy reports zero results.
    EXPECT_EQ(offered[1].results, 0);

    // The archive is open again on the copy's rows.
    ASSERT_TRUE(dm->isOpen());
    EXPECT_EQ(count(QStringLiteral("TIdent")), 1);
    // The view shows the restored rows as well as the file, so the archive was reopened and
    // re-read.
    EXPECT_EQ(dm->ADOIdent.recordCount(), 1);
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().first().text,
              QStringLiteral("Архив восстановлен из резервной копии от 11.03.2024: счетчиков 1, результатов 0.\n"
                             "Прежний архив сохранен как %1.")
                  .arg(QDir::toNativeSeparators(QDir(Backups::folderFor(dbPath())).filePath(kept))));

    // The file it replaced, five meters, is a copy of its own and can be restored in turn.
    setCopyChooser([](const QList<Backups::Copy> &copies, QWidget *) -> std::optional<Backups::Copy> {
        // The second chooser picks the replaced file, which shows that a restore's leftover is
        // offered like any other copy.
        for (const Backups::Copy &copy : copies)
            if (copy.replaced)
                return copy;
        return std::nullopt;
    });
    ASSERT_TRUE(restoreFromBackup(*dm, nullptr));
    EXPECT_EQ(count(QStringLiteral("TIdent")), 5);
}

TEST_F(Restore, ACopyOfAnOlderVersionIsUpgradedWhenItOpens)
{
    // This puts a copy for the 10th into the folder by hand instead of through a close.
    const QString old = QDir(Backups::folderFor(dbPath())).filePath(dailyName(QDate(2024, 3, 10)));
    QString error;
    // Schema::createDatabase is given 0 as its last argument. The test then expects user_version
    // to reach ArchiveVersions::latest() after the restore.
    ASSERT_TRUE(Schema::createDatabase(old, &error, 0)) << error.toStdString();
    execSql(old, QStringLiteral("INSERT INTO TTip (PTipCH) VALUES ('СО-2'); "
                                "INSERT INTO TIdent (PSecIndex, PNumber) VALUES (1, '77')"));
    choose(QDate(2024, 3, 10));
    ASSERT_TRUE(restoreFromBackup(*dm, nullptr));
    // user_version is read through a separate connection. It matches latest(), so the restored
    // file was upgraded on opening.
    EXPECT_EQ(queryValue(dbPath(), QStringLiteral("PRAGMA user_version")).toInt(), ArchiveVersions::latest());
    // The meter added to the old file survives the upgrade and becomes the current row.
    EXPECT_EQ(dm->ADOIdent.field(u"PNumber").toString(), QStringLiteral("77"));
    ASSERT_FALSE(user.shown().isEmpty());
    EXPECT_TRUE(
        user.shown().last().text.startsWith(QStringLiteral("Архив восстановлен из резервной копии от 10.03.2024")));
}

TEST_F(Restore, ACopyThatDoesNotOpenPutsThePreviousArchiveBack)
{
    const QString broken = QDir(Backups::folderFor(dbPath())).filePath(dailyName(QDate(2024, 3, 10)));
    // 4096 'x' bytes under a daily copy's name, a file that is listed but cannot be opened as a
    // database.
    writeTestFile(broken, QByteArray(4096, 'x'));
    choose(QDate(2024, 3, 10));
    EXPECT_FALSE(restoreFromBackup(*dm, nullptr));
    EXPECT_EQ(offered.last().meters, -1);  // listed, its counts unknown
    ASSERT_TRUE(dm->isOpen());
    // The five-meter archive is open again after the failed restore.
    EXPECT_EQ(count(QStringLiteral("TIdent")), 5);
    ASSERT_FALSE(user.shown().isEmpty());
    EXPECT_EQ(user.shown().last().text, QStringLiteral("Копия от 10.03.2024 не открывается. Возвращен прежний архив."));
}

TEST_F(Restore, TheWindowListsEachCopyWithItsDateAndCountsAndNoCopiesIsSaid)
{
    // The window is built straight from Backups::list, outside of restoreFromBackup.
    TFRestore window(Backups::list(dbPath(), true));
    ASSERT_EQ(window.List->topLevelItemCount(), 2);
    const QTreeWidgetItem *newest = window.List->topLevelItem(0);
    EXPECT_EQ(newest->text(0), QStringLiteral("12.03.2024"));
    EXPECT_EQ(newest->text(1), QStringLiteral("3"));
    // The columns are date, meters and results, so the 12th shows three meters and zero results.
    EXPECT_EQ(newest->text(2), QStringLiteral("0"));
    EXPECT_EQ(window.chosen()->date, QDate(2024, 3, 12));  // the newest is offered first

    // With the copy folder removed there is nothing to offer. The restore returns false after one
    // information prompt and leaves the archive open.
    QDir(Backups::folderFor(dbPath())).removeRecursively();
    EXPECT_FALSE(restoreFromBackup(*dm, nullptr));
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().first().icon, PromptIcon::Information);
    EXPECT_TRUE(dm->isOpen());
}
