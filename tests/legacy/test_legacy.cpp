// Archives of the previous version (Access EnergyDB.mdb): recognised by their header,
// converted table by table into a new archive renamed into place only when complete,
// the original kept byte for byte; and merged into an open archive by the copy's
// identities, so a second merge of the same file adds nothing.
#include "LegacyFixture.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "external/LegacyArchive.h"
#include "external/LegacyMerge.h"
#include "external/LegacyTexts.h"
#include "store/Connection.h"
#include "store/Schema.h"
#include "store/TDM.h"

#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace {

// The files of a folder with their bytes.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    // Keys the snapshot by file name, so two snapshots compare equal only when the same files hold
    // the same bytes. Hidden files are included, but subfolders are not.
    QMap<QString, QByteArray> out;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        out.insert(name, readTestFile(dir.filePath(name)));
    return out;
}

// Reads every column of `table` in PIndex order, so the n-th stored row lines up with the n-th
// expected row. The table name is pasted straight into the SQL text, so it must be a plain table
// name.
QList<QVariantList> rowsOf(const QString &path, const QString &table)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(db, QStringLiteral("SELECT * FROM %1 ORDER BY PIndex").arg(table).toStdString());
    QList<QVariantList> rows;
    while (query.executeStep()) {
        QVariantList row;
        for (int c = 0; c < query.getColumnCount(); ++c)
            row.append(columnValue(query.getColumn(c)));
        rows.append(row);
    }
    return rows;
}

qint64 countOf(const QString &path, const QString &table)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet(QStringLiteral("SELECT count(*) FROM %1").arg(table).toStdString()).getInt64();
}

// Puts each value's type name after its text, so a right value with the wrong type still fails the
// comparison: 5 held as qlonglong renders as "5/qlonglong", but held as a string it renders as
// "5/QString".
QString show(const QVariantList &row)
{
    QStringList cells;
    for (const QVariant &v : row)
        cells << (v.isNull() ? QStringLiteral("<null>")
                             : v.toString() + QLatin1Char('/') + QLatin1String(v.typeName()));
    return cells.join(QStringLiteral(" | "));
}

// Each test starts with cleared application settings, a scoped work folder and scripted prompts.
// database() is the EnergyDB.mdb inside that folder.
class Legacy : public ::testing::Test {
protected:
    void SetUp() override { clearAppSettings(); }
    QString database() const { return work.file(QStringLiteral("EnergyDB.mdb")); }

    ScopedWorkDir work;
    ScriptedPrompts prompts;
};

TEST_F(Legacy, TellsTheKindOfFileByItsHeader)
{
    const QString path = work.file(QStringLiteral("f.mdb"));
    // A path with no file behind it is reported as Missing before any file is written.
    EXPECT_EQ(archiveFileKind(path), ArchiveFileKind::Missing);
    const struct {
        JetVersion version;
        ArchiveFileKind kind;
    } jets[] = {{JetVersion::Jet3, ArchiveFileKind::Jet3},
                {JetVersion::Jet4, ArchiveFileKind::Jet4},
                {JetVersion::Ace, ArchiveFileKind::Ace}};
    for (const auto &j : jets) {
        // Each Jet version starts from no file, so bytes left from the previous round cannot
        // decide the kind.
        QFile::remove(path);
        ASSERT_TRUE(JetFile(j.version).save(path));
        EXPECT_EQ(archiveFileKind(path), j.kind);
    }
    QFile::remove(path);
    QString error;
    ASSERT_TRUE(Schema::createDatabase(path, &error)) << error.toStdString();
    EXPECT_EQ(archiveFileKind(path), ArchiveFileKind::Store);
    // None of these three is Other by accident: the empty file, a long plain text, and a 16-byte
    // file that opens with the Jet signature text but stops there.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("just some text, long enough to hold a header"),
                                    QByteArray("\0\1\0\0Standard Jet", 16)}) {
        writeTestFile(path, bytes);
        EXPECT_EQ(archiveFileKind(path), ArchiveFileKind::Other) << bytes.constData();
    }
}

TEST_F(Legacy, ConvertsEveryTableRowByRowAndKeepsTheOriginalByteForByte)
{
    for (JetVersion version : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(version == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        // Clears the folder between versions, because a round leaves behind a kept copy and a
        // rejects file that would change the names chosen in the next round.
        for (const QString &name : QDir(work.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(work.file(name));
        const LegacyFixture fixture = LegacyFixture::sample(true);
        ASSERT_TRUE(fixture.save(database(), version));
        const QByteArray original = readTestFile(database());
        // A file already kept from an earlier conversion is never overwritten.
        writeTestFile(work.file(QStringLiteral("EnergyDB.jet.mdb")), "an earlier copy");

        // Both start at -1, so a progress callback that is never called leaves values the checks
        // below reject.
        qint64 lastDone = -1, total = -1;
        const LegacyConversion run = convertLegacyArchive(database(), [&](const LegacyProgress &p) {
            EXPECT_GE(p.done, lastDone);
            lastDone = p.done;
            total = p.total;
            return true;
        });
        ASSERT_EQ(run.outcome, LegacyConversion::Done) << run.error.toStdString();
        // 22 is every row in the file: the 20 converted rows counted in the summary plus the 2
        // rejected ones.
        EXPECT_EQ(total, 22);
        EXPECT_EQ(lastDone, 22);
        // EnergyDB.jet.mdb already exists, so the kept original takes the next numbered name
        // instead of replacing it.
        EXPECT_EQ(run.keptPath, work.file(QStringLiteral("EnergyDB.jet.2.mdb")));
        EXPECT_EQ(readTestFile(run.keptPath), original);
        EXPECT_EQ(readTestFile(work.file(QStringLiteral("EnergyDB.jet.mdb"))), QByteArray("an earlier copy"));
        EXPECT_EQ(archiveFileKind(database()), ArchiveFileKind::Store);

        // Every row as it was, keys and links kept; the orphan and the over-long text left out.
        for (auto it = fixture.tables.cbegin(); it != fixture.tables.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QList<QVariantList> stored = rowsOf(database(), it.key());
            QList<QVariantList> expected;
            for (int r = 0; r < it->rows.size(); ++r) {
                // The first cell of a fixture row is its PIndex. TResult 11 is the orphan
                // (PSecIndex 99) and TIdent 12 carries the over-long number; both are expected to
                // be absent.
                const qint64 key = it->rows[r][0].toLongLong();
                if (!(it.key() == QLatin1String("TResult") && key == 11)
                    && !(it.key() == QLatin1String("TIdent") && key == 12))
                    expected.append(fixture.expectedRow(it.key(), r));
            }
            ASSERT_EQ(stored.size(), expected.size());
            for (int r = 0; r < stored.size(); ++r)
                EXPECT_EQ(show(stored[r]), show(expected[r]));
        }
        ASSERT_EQ(run.rejects.size(), 2);
        const QString rejects = QString::fromUtf8(readTestFile(run.rejectsPath));
        // The rejects file is named after the kept copy, ".2" included.
        EXPECT_EQ(run.rejectsPath, work.file(QStringLiteral("EnergyDB.jet.2.rejected.txt")));
        EXPECT_TRUE(rejects.contains(QStringLiteral("TResult\tPIndex=11\tнет родительской записи (PSecIndex=99)")))
            << rejects.toStdString();
        EXPECT_TRUE(rejects.contains(QStringLiteral("TIdent\tPIndex=12\tтекст длиннее поля PNumber")));
        const QString summary = legacyConversionSummary(run);
        EXPECT_TRUE(summary.contains(QStringLiteral("таблиц 10, записей 20"))) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QDir::toNativeSeparators(run.keptPath)));
        EXPECT_TRUE(summary.contains(QDir::toNativeSeparators(run.rejectsPath)));

        // The program opens the result as its own archive; new keys follow the kept ones.
        TDM dm;
        dm.setKeepsBackups(false);
        ASSERT_TRUE(dm.open()) << dm.lastError().toStdString();
        ASSERT_TRUE(dm.ADOTip.append());
        dm.ADOTip.setField(u"PTipCH", QStringLiteral("Новый"));
        // Every remaining type column gets 1, which leaves only the key for the store to choose.
        for (const char *c : {"PUnom", "PInom", "PReductRate", "PClassT", "PPhaseMode", "PTipEnergy"})
            dm.ADOTip.setField(QString::fromLatin1(c), 1);
        ASSERT_TRUE(dm.ADOTip.post()) << dm.ADOTip.lastError().toStdString();
        // Expecting 8 rather than a low key shows that the store's key counter continues after the
        // converted TTip rows.
        EXPECT_EQ(dm.ADOTip.currentKey().value_or(0), 8);
        dm.close();
    }
}

TEST_F(Legacy, ExtraTablesAndColumnsAreNamedAndLeftOut)
{
    LegacyFixture fixture = LegacyFixture::sample();
    // The added column has the value "заметка" in every TTip row.
    fixture.addColumn(QStringLiteral("TTip"), {QStringLiteral("PNote"), JetType::Text, 20}, QStringLiteral("заметка"));
    // The added table has one Long column N and two rows.
    fixture.extra[QStringLiteral("Мои поверки")] = {{{QStringLiteral("N"), JetType::Long}}, {{1}, {2}}};
    ASSERT_TRUE(fixture.save(database(), JetVersion::Jet4));
    const LegacyConversion run = convertLegacyArchive(database());
    ASSERT_EQ(run.outcome, LegacyConversion::Done) << run.error.toStdString();
    EXPECT_EQ(run.extraTables, QStringList{QStringLiteral("Мои поверки")});
    EXPECT_EQ(run.extraColumns, QStringList{QStringLiteral("TTip.PNote")});
    // With nothing rejected, no rejects file is made and rejectsPath stays empty.
    EXPECT_TRUE(run.rejects.isEmpty());
    EXPECT_TRUE(run.rejectsPath.isEmpty());
    const QString summary = legacyConversionSummary(run);
    EXPECT_TRUE(summary.contains(QStringLiteral("Мои поверки")));
    EXPECT_TRUE(summary.contains(QStringLiteral("TTip.PNote")));
    // The extra column does not stop the table itself from converting: all 3 fixture rows of TTip
    // arrive.
    EXPECT_EQ(countOf(database(), QStringLiteral("TTip")), 3);
}

// Whatever stops the conversion, the folder is as it was: no new file, the original whole.
TEST_F(Legacy, AFileThatCannotBeConvertedOrACancelChangesNothing)
{
    // The fixture lacks a whole table and one column, so the conversion is expected to refuse it
    // as Missing and list both.
    LegacyFixture missing = LegacyFixture::sample();
    missing.tables.remove(QStringLiteral("TProfile"));
    missing.removeColumn(QStringLiteral("TIdent"), QStringLiteral("PAddress"));
    const QString folder = work.path();

    struct Case {
        const char *name;
        std::function<void()> make;
        LegacyConversion::Outcome outcome;
        int cancelAt;  // the progress call answered "stop"; 0 never
    };
    // The valid file is written once and its bytes are reused, so every case after the first
    // begins from the same file.
    QByteArray valid;
    {
        ASSERT_TRUE(LegacyFixture::sample().save(database(), JetVersion::Jet4));
        valid = readTestFile(database());
    }
    const Case cases[] = {
        {"missing table and column", [&] { ASSERT_TRUE(missing.save(database(), JetVersion::Jet4)); },
         LegacyConversion::Missing, 0},
        {"damaged: the catalog cut off", [&] { writeTestFile(database(), valid.left(4096)); },
         LegacyConversion::Damaged, 0},
        {"cancel at the first table", [&] { writeTestFile(database(), valid); }, LegacyConversion::Cancelled, 1},
        {"cancel in the middle", [&] { writeTestFile(database(), valid); }, LegacyConversion::Cancelled, 6},
        {"cancel at the last table", [&] { writeTestFile(database(), valid); }, LegacyConversion::Cancelled, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case's file is written before the snapshot, so the snapshot shows the folder exactly
        // as the conversion finds it.
        c.make();
        const auto before = folderContents(folder);
        int calls = 0;
        const LegacyConversion run =
            convertLegacyArchive(database(), [&](const LegacyProgress &) { return ++calls != c.cancelAt; });
        EXPECT_EQ(run.outcome, c.outcome) << run.error.toStdString();
        // An equal snapshot means no kept copy, no rejects file and no partial store remain, and
        // the original is unchanged.
        EXPECT_EQ(folderContents(folder), before);
        if (c.cancelAt > 0) {
            // No progress call follows the one that answered stop.
            EXPECT_EQ(calls, c.cancelAt);
        }
        if (c.outcome == LegacyConversion::Missing) {
            // A missing column is named as "table.column" and a missing table by its bare name.
            EXPECT_EQ(run.missing, (QStringList{QStringLiteral("TIdent.PAddress"), QStringLiteral("TProfile")}));
            const QString text = legacyFailureText(run, database());
            EXPECT_TRUE(text.contains(QStringLiteral("TProfile")) && text.contains(QStringLiteral("TIdent.PAddress")))
                << text.toStdString();
        }
        if (c.outcome == LegacyConversion::Damaged)
            EXPECT_FALSE(run.error.isEmpty());
    }
}

// Merges into a new, empty store that is opened through TDM.
TEST_F(Legacy, MergingTheSameFileTwiceAddsNothingTheSecondTime)
{
    QString error;
    ASSERT_TRUE(Schema::createDatabase(database(), &error)) << error.toStdString();
    TDM dm;
    dm.setKeepsBackups(false);
    ASSERT_TRUE(dm.open());
    // The archive knows the first type already, in other letters and with trailing blanks,
    // and the first meter under it.
    {
        // Rows are inserted directly through SQL. Type 40 spells the first type in lower case with
        // trailing blanks, and meter 50 sits under it, so the merge has to recognise both by
        // content.
        SQLite::Database &db = dm.connection().database();
        db.exec("INSERT INTO TTip (PIndex, PTipCH, PUnom, PInom, PReductRate, PClassT, PPhaseMode, PTipEnergy) "
                "VALUES (40, 'со-505  ', 230, 10, 1600, 1, 0, 0)");
        db.exec("INSERT INTO TIdent (PIndex, PSecIndex, PNumber, PMaker, PYearOutput, PAddress) "
                "VALUES (50, 40, '0012345', 'Энергомера', 2005, 'УЛ. ЛЕНИНА, 1')");
        // Requery makes the type dataset see the rows that were inserted behind it.
        dm.ADOTip.requery();
    }
    const QString other = work.file(QStringLiteral("colleague.mdb"));
    ASSERT_TRUE(LegacyFixture::sample(true).save(other, JetVersion::Jet4));
    const QByteArray otherBytes = readTestFile(other);

    const LegacyMerge first = mergeLegacyArchive(dm, other);
    ASSERT_EQ(first.outcome, LegacyMerge::Done) << first.error.toStdString();
    // 3 meters in the file split into 2 new and 1 known. The 2 rejected are the orphan result and
    // the over-long number.
    EXPECT_EQ(first.metersInFile, 3);
    EXPECT_EQ(first.counts.newTypes, 2);  // ЦЭ6803В, and Меркурий without meters
    EXPECT_EQ(first.counts.newMeters, 2);
    EXPECT_EQ(first.counts.knownMeters, 1);
    EXPECT_EQ(first.counts.newResults, 3);
    EXPECT_EQ(first.counts.newDays, 2);
    EXPECT_EQ(first.counts.newSlices, 3);
    EXPECT_EQ(first.counts.rejected, 2);
    const QStringList tables = legacyArchiveTables();
    QMap<QString, qint64> after;
    for (const QString &t : tables)
        after[t] = countOf(database(), t);
    // Each table holds 3 rows. TTip has the 1 row already there plus the 2 new types, and TIdent
    // has meter 50 plus the 2 new meters.
    EXPECT_EQ(after[QStringLiteral("TTip")], 3);
    EXPECT_EQ(after[QStringLiteral("TIdent")], 3);
    EXPECT_EQ(after[QStringLiteral("TResult")], 3);
    // The buffer of the file stays out.
    EXPECT_EQ(countOf(database(), QStringLiteral("TSTip")), 0);
    // The results went to the meter the archive had: filed under key 50.
    const QList<QVariantList> results = rowsOf(database(), QStringLiteral("TResult"));
    // The second column of the first result holds 50. The results were filed under the existing
    // meter's key, not under a key taken from the file.
    EXPECT_EQ(results.value(0).value(1).toLongLong(), 50);

    const LegacyMerge second = mergeLegacyArchive(dm, other);
    ASSERT_EQ(second.outcome, LegacyMerge::Done) << second.error.toStdString();
    // The second run finds everything the first added. Its known counts equal the first run's new
    // plus known counts: 3 meters, 3 results, 2 days and 3 slices.
    EXPECT_EQ(second.counts.newTypes + second.counts.newMeters, 0);
    EXPECT_EQ(second.counts.newResults + second.counts.newDays + second.counts.newSlices, 0);
    EXPECT_EQ(second.counts.knownMeters, 3);
    EXPECT_EQ(second.counts.knownResults, 3);
    EXPECT_EQ(second.counts.knownDays, 2);
    EXPECT_EQ(second.counts.knownSlices, 3);
    for (const QString &t : tables)
        EXPECT_EQ(countOf(database(), t), after[t]) << t.toStdString();
    // Merging only reads the other file; its bytes stay as they were.
    EXPECT_EQ(readTestFile(other), otherBytes);
    EXPECT_TRUE(legacyMergeSummary(other, second.counts, false)
                    .contains(QStringLiteral("Уже были в архиве: счетчиков: 3, результатов: 3")));

    // Cancelled while filing: the meters before the stop stay, each whole.
    QString cleanError;
    // Restores the state before the first merge: only type 40 and meter 50 remain, and there are
    // no results or profile rows.
    ASSERT_TRUE(dm.connection().exec(
        QStringLiteral("DELETE FROM TProfile; DELETE FROM TDataProfile; DELETE FROM TResult; DELETE FROM TIdent "
                       "WHERE PIndex <> 50; DELETE FROM TTip WHERE PIndex <> 40"),
        &cleanError))
        << cleanError.toStdString();
    int filingCalls = 0;
    const LegacyMerge stopped =
        mergeLegacyArchive(dm, other, [&](const LegacyProgress &p) { return !p.filing || ++filingCalls < 3; });
    EXPECT_EQ(stopped.outcome, LegacyMerge::Cancelled);
    EXPECT_EQ(stopped.counts.meters, 2);
    EXPECT_EQ(countOf(database(), QStringLiteral("TIdent")), 2);
    dm.close();
}

TEST_F(Legacy, MergeRefusesWhatIsNotAnArchiveOfThePreviousVersion)
{
    QString error;
    ASSERT_TRUE(Schema::createDatabase(database(), &error));
    TDM dm;
    dm.setKeepsBackups(false);
    ASSERT_TRUE(dm.open());
    const QString ace = work.file(QStringLiteral("new.accdb"));
    ASSERT_TRUE(JetFile(JetVersion::Ace).save(ace));
    // An Access 2007 file is refused as not an archive of the previous version, before anything is
    // read.
    EXPECT_EQ(mergeLegacyArchive(dm, ace).outcome, LegacyMerge::NotLegacy);
    LegacyFixture missing = LegacyFixture::sample();
    missing.tables.remove(QStringLiteral("TResult"));
    const QString partial = work.file(QStringLiteral("partial.mdb"));
    ASSERT_TRUE(missing.save(partial, JetVersion::Jet3));
    const LegacyMerge run = mergeLegacyArchive(dm, partial);
    // A Jet 3 file without TResult fails at reading and names what is missing, and TTip staying at
    // 0 shows nothing was merged.
    EXPECT_EQ(run.outcome, LegacyMerge::ReadFailed);
    EXPECT_EQ(run.read.missing, QStringList{QStringLiteral("TResult")});
    EXPECT_EQ(countOf(database(), QStringLiteral("TTip")), 0);
    dm.close();
}

}  // namespace
