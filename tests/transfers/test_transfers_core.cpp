// The transfers on a real store file, without a window: matching keys, defaults, the
// buffer's constant, each buffer meter whole or not at all, external rows, archive
// meters into the buffer, and deleting by key.
#include "StoreFixture.h"
#include "lang/Messages.h"
#include "store/RowDeletion.h"
#include "store/Transfers.h"

#include <gtest/gtest.h>

namespace {

class TransfersTest : public StoreTest {
protected:
    // Appends a buffer meter, posts it and returns its PIndex key. `constant` may be a null
    // QVariant, leaving the meter without a constant.
    qint64 bufferMeter(const QString &type, const QVariant &constant, const QString &number, const QString &address)
    {
        DataView &v = dm->ADOSinhro;
        EXPECT_TRUE(v.append());
        v.setField(u"PTipCH", type);
        v.setField(u"PReductRate", constant);
        v.setField(u"PNumber", number);
        v.setField(u"PAddress", address);
        EXPECT_TRUE(v.post());
        return v.field(u"PIndex").toLongLong();
    }
    // Results and one day of slices under the current buffer meter; `energy` marks the slices.
    void bufferData(int results, int slices, double energy = 1.5)
    {
        // Rows go under the buffer meter currently selected. Result i has PMistakeMeasure
        // 0.1·(i+1), PUMeasureA 230+i and i as its seconds, so results of one meter differ.
        // Results made by two calls with equal counts are identical. PDiagramm is filled so tests
        // can check that it is not copied.
        for (int i = 0; i < results; ++i) {
            DataView &r = dm->ADOSinhroResult;
            ASSERT_TRUE(r.append());
            r.setField(u"PMistakeMeasure", 0.1 * (i + 1));
            r.setField(u"PUMeasureA", 230.0 + i);
            r.setField(u"PFPMeasure", QStringLiteral("0.99i"));
            r.setField(u"PDateMeasure", QStringLiteral("2024-03-05 12:30:%1").arg(i, 2, 10, QChar('0')));
            r.setField(u"PDiagramm", QByteArray("png"));
            ASSERT_TRUE(r.post());
        }
        // With no slices, no day is added either.
        if (slices == 0)
            return;
        DataView &day = dm->ADOSDataProfile;
        ASSERT_TRUE(day.append());
        day.setField(u"PData", QStringLiteral("2024-03-05 00:00:00"));
        day.setField(u"PInterval", 30);
        ASSERT_TRUE(day.post());
        // Slice s begins at hour s and has energy `energy` + s; the default 1.5 gives 1.5, 2.5,
        // 3.5, and so on.
        for (int s = 0; s < slices; ++s) {
            DataView &slice = dm->ADOSinhroProfile;
            ASSERT_TRUE(slice.append());
            slice.setField(u"PBeginTime", QStringLiteral("2024-03-05 %1:00:00").arg(s, 2, 10, QChar('0')));
            slice.setField(u"PActEnergy", energy + s);
            ASSERT_TRUE(slice.post());
        }
    }
    QList<qint64> allBuffer() { return keysOfAllRows(dm->ADOSinhro); }
    // Reads one value straight from the store file, past the views.
    QVariant value(const QString &sql) { return queryValue(dbPath(), sql); }
};

TEST_F(TransfersTest, TypeNamesDifferingInCaseAndTrailingBlanksAreOneTypeWithTheLaterConstant)
{
    // The two names differ only in case and trailing blanks. The archive keeps the first spelling,
    // with the second meter's constant 6000.
    bufferMeter(QStringLiteral("сэт-4тм"), 5000.0, QStringLiteral("1"), QStringLiteral("ул. Ленина"));
    bufferMeter(QStringLiteral("СЭТ-4ТМ  "), 6000.0, QStringLiteral("2 "), QStringLiteral("ул. Мира "));
    Transfers copy(*dm);
    EXPECT_EQ(copy.copyBufferMeters(allBuffer()), TransferOutcome::Done);
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();

    ASSERT_EQ(count("TTip"), 1);
    EXPECT_EQ(value("SELECT PTipCH FROM TTip").toString(), QStringLiteral("сэт-4тм"));
    EXPECT_EQ(value("SELECT PReductRate FROM TTip").toDouble(), 6000.0);
    // The values a new type gets for the columns the buffer does not give.
    EXPECT_EQ(
        value("SELECT PUnom || '/' || PInom || '/' || PClassT || '/' || PPhaseMode || '/' || PTipEnergy FROM TTip")
            .toString(),
        QStringLiteral("0.0/0.0/0.0/3/2"));
    ASSERT_EQ(count("TIdent"), 2);
    // "2 " and "ул. Мира " are filed without trailing blanks, with a default maker and year 0.
    EXPECT_EQ(
        value("SELECT group_concat(PNumber || '|' || PAddress || '|' || PMaker || '|' || PYearOutput, ';') FROM TIdent")
            .toString(),
        QStringLiteral("1|ул. Ленина|Неизвестен|0;2|ул. Мира|Неизвестен|0"));
    EXPECT_EQ(copy.counts().meters, 2);
}

// Order: new results, days, slices, then those already in the archive.
std::vector<qint64> newAndKnown(const CopyCounts &c)
{
    return {c.newResults, c.newDays, c.newSlices, c.knownResults, c.knownDays, c.knownSlices};
}

// Every archive row with its key and parent, as another program would read it.
QStringList archiveRows(const QString &path)
{
    // Each archive table's rows in PIndex order, with key, parent (PSecIndex) and key values;
    // quote() shows how PBeginTime is stored. An identical dump on the second pass shows no
    // archive row was renumbered, reparented or rewritten.
    QStringList rows;
    const char *const tables[][2] = {{"TTip", "PTipCH || PReductRate"},
                                     {"TIdent", "PSecIndex || PNumber || PAddress"},
                                     {"TResult", "PSecIndex || PDateMeasure || PMistakeMeasure"},
                                     {"TDataProfile", "PSecIndex || PData || PInterval"},
                                     {"TProfile", "PSecIndex || quote(PBeginTime) || PActEnergy"}};
    for (const auto &t : tables)
        rows << queryValue(path, QStringLiteral("SELECT group_concat(r, ';') FROM (SELECT PIndex || '|' || %2 AS r "
                                                "FROM %1 ORDER BY PIndex)")
                                     .arg(QLatin1String(t[0]), QLatin1String(t[1])))
                    .toString();
    return rows;
}

TEST_F(TransfersTest, CopyingTwiceFilesEveryReadingOnceLeavingTheBufferAndTheArchiveRowsAsTheyWere)
{
    bufferMeter(QStringLiteral("ЦЭ6803"), 1600.0, QStringLiteral("77"), QStringLiteral("пр. Мира, 7"));
    bufferData(2, 3);
    // The first and third calls make the same meter of the same type; the second is the same
    // number and address under another type.
    bufferMeter(QStringLiteral("Другой"), 1000.0, QStringLiteral("77"),
                QStringLiteral("пр. Мира, 7"));  // same meter, other type: its own readings
    bufferData(1, 2);
    // The same meter again in other letters: its readings are those of the first.
    bufferMeter(QStringLiteral("цэ6803 "), 1600.0, QStringLiteral("77"), QStringLiteral("ПР. МИРА, 7"));
    // Trace for pass 1: meter 1 files 2 results, 1 day, 3 slices; meter 2 files 1, 1, 2. Meter 3's
    // rows equal meter 1's, so they count as known: 2, 1, 3. c.results is 3 + 5 = 8 rows filed.
    // Pass 2 finds all 5, 3, 8 known and files 0.
    bufferData(2, 3);
    QStringList filed;
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        Transfers copy(*dm);
        ASSERT_EQ(copy.copyBufferMeters(allBuffer()), TransferOutcome::Done);
        const CopyCounts &c = copy.counts();
        EXPECT_EQ(c.meters, 3);
        EXPECT_EQ(c.results, pass == 1 ? 8 : 0);  // results and slices filed
        // New results, days, slices; those already in the archive.
        const std::vector<qint64> wanted =
            pass == 1 ? std::vector<qint64>{3, 2, 5, 2, 1, 3} : std::vector<qint64>{0, 0, 0, 5, 3, 8};
        EXPECT_EQ(newAndKnown(c), wanted);
        EXPECT_EQ(count("TTip"), 2);
        EXPECT_EQ(count("TIdent"), 2);
        EXPECT_EQ(count("TResult"), 3);
        EXPECT_EQ(count("TDataProfile"), 2);
        EXPECT_EQ(count("TProfile"), 5);
        if (pass == 2) {
            EXPECT_EQ(archiveRows(dbPath()), filed);
        }
        filed = archiveRows(dbPath());
        EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
    }
    // Every copied column, the parents, and no picture.
    EXPECT_EQ(
        value("SELECT count(*) FROM TResult r JOIN TSResult s ON "
              "r.PMistakeMeasure = s.PMistakeMeasure AND r.PUMeasureA = s.PUMeasureA AND r.PFPMeasure = s.PFPMeasure "
              "AND r.PDateMeasure = s.PDateMeasure "
              "JOIN TIdent i ON i.PIndex = r.PSecIndex JOIN TTip t ON t.PIndex = i.PSecIndex "
              "WHERE t.PTipCH = 'ЦЭ6803' AND i.PNumber = '77' AND r.PDiagramm IS NULL AND s.PSecIndex = 1")
            .toLongLong(),
        2);
    // The buffer is left whole: 3 meters, 5 results with their pictures, 8 slices.
    EXPECT_EQ(count("TSTip"), 3);
    EXPECT_EQ(count("TSResult"), 5);
    EXPECT_EQ(count("TSProfile"), 8);
    EXPECT_EQ(value("SELECT count(*) FROM TSResult WHERE PDiagramm IS NOT NULL").toLongLong(), 5);
}

// Which differences make a buffer result another reading: a table of changes made to the
// filed copy of a result in the archive, and whether the buffer's then counts as new.
TEST_F(TransfersTest, AResultIsTheSameReadingWhenItsMomentAndMeasuredValuesAreTheSameAsStored)
{
    struct Case {
        const char *change;  // applied to the archive's copy
        bool filedAgain;
    };
    // Each case alters the archived copy of the one buffer result. PU, PI and PDiagramm may differ
    // and it is still the same reading. A different moment, measured value, letter case or a 0
    // against the buffer's null makes it new.
    const Case cases[] = {
        {"PU = PU + 1, PI = 7", false},  // computed by the program, not measured
        {"PDiagramm = x'01'", false},
        {"PDateMeasure = '2024-03-05 12:31:00'", true},
        {"PMistakeMeasure = PMistakeMeasure + 1e-12", true},
        {"PFPMeasure = '0.99I'", true},  // text compared as stored, letter case too
        {"PUMeasureB = 0", true},        // null in the buffer
        {"PPhaseIndex = 2", true},
        {"PIndicationInverse = 5", true},
    };
    bufferMeter(QStringLiteral("СЕ301"), 1000.0, QStringLiteral("5"), QStringLiteral("a"));
    bufferData(1, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts with no archived results, so the first copy files exactly one.
        execSql(dbPath(), "DELETE FROM TResult");
        Transfers first(*dm);
        ASSERT_EQ(first.copyBufferMeters(allBuffer()), TransferOutcome::Done);
        ASSERT_EQ(count("TResult"), 1);
        execSql(dbPath(), QStringLiteral("UPDATE TResult SET %1").arg(QLatin1String(c.change)));
        NotInArchive pending;
        QString error;
        // countNotInArchive must predict what the second copy then files.
        ASSERT_TRUE(countNotInArchive(*dm, &pending, &error)) << error.toStdString();
        EXPECT_EQ(pending.results, c.filedAgain ? 1 : 0);
        Transfers again(*dm);
        ASSERT_EQ(again.copyBufferMeters(allBuffer()), TransferOutcome::Done);
        EXPECT_EQ(count("TResult"), c.filedAgain ? 2 : 1);
        EXPECT_EQ(again.counts().newResults, c.filedAgain ? 1 : 0);
        EXPECT_EQ(again.counts().knownResults, c.filedAgain ? 0 : 1);
    }
}

TEST_F(TransfersTest, ANewResultAndADayLackingSlicesAddOnlyWhatTheArchiveLacks)
{
    bufferMeter(QStringLiteral("СЕ301"), 1000.0, QStringLiteral("5"), QStringLiteral("a"));
    bufferData(3, 6);
    {
        Transfers copy(*dm);
        ASSERT_EQ(copy.copyBufferMeters(allBuffer()), TransferOutcome::Done);
    }
    NotInArchive pending;
    QString error;
    ASSERT_TRUE(countNotInArchive(*dm, &pending, &error));
    EXPECT_FALSE(pending.any());

    // The archive's day lost two slices (an older program filed half a day), the buffer
    // gained one result, and a second day of another interval.
    execSql(dbPath(), "DELETE FROM TProfile WHERE PActEnergy IN (2.5, 4.5)");
    // Selects the buffer meter so the new result and day go under it.
    dm->ADOSinhro.first();
    DataView &r = dm->ADOSinhroResult;
    ASSERT_TRUE(r.append());
    r.setField(u"PDateMeasure", QStringLiteral("2024-03-06 09:00:00"));
    r.setField(u"PMistakeMeasure", 0.5);
    ASSERT_TRUE(r.post());
    DataView &day = dm->ADOSDataProfile;
    ASSERT_TRUE(day.append());
    day.setField(u"PData", QStringLiteral("2024-03-05 00:00:00"));
    // Same date as the filed day, but interval 60, so it is another day.
    day.setField(u"PInterval", 60);
    ASSERT_TRUE(day.post());
    // One slice under the new day, with energy 9.0.
    ASSERT_TRUE(dm->ADOSinhroProfile.append());
    dm->ADOSinhroProfile.setField(u"PActEnergy", 9.0);
    ASSERT_TRUE(dm->ADOSinhroProfile.post());
    // The archive holds one day before the copy; its key finds its slices afterwards.
    const QVariant filedDay = value("SELECT min(PIndex) FROM TDataProfile");

    ASSERT_TRUE(countNotInArchive(*dm, &pending, &error));
    EXPECT_EQ(pending.results, 1);
    EXPECT_EQ(pending.days, 2);  // the one lacking slices and the new one

    Transfers copy(*dm);
    ASSERT_EQ(copy.copyBufferMeters(allBuffer()), TransferOutcome::Done);
    const CopyCounts &c = copy.counts();
    // Trace: new are 1 result, the interval-60 day, and 3 slices (the two restored and 9.0). Known
    // are 3 results, the filed day (counted known though it lacked slices), and 4 slices.
    EXPECT_EQ(newAndKnown(c), (std::vector<qint64>{1, 1, 3, 3, 1, 4}));
    EXPECT_EQ(count("TResult"), 4);
    EXPECT_EQ(count("TDataProfile"), 2);
    // The filed day again holds all six of its slices.
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(PActEnergy, ',') FROM (SELECT PActEnergy FROM TProfile "
                                   "WHERE PSecIndex = %1 ORDER BY PActEnergy)")
                        .arg(filedDay.toLongLong()))
                  .toString(),
              QStringLiteral("1.5,2.5,3.5,4.5,5.5,6.5"));
    ASSERT_TRUE(countNotInArchive(*dm, &pending, &error));
    EXPECT_FALSE(pending.any());
}

TEST_F(TransfersTest, ABufferMeterWithoutConstantKeepsTheArchiveConstantAndCannotMakeANewType)
{
    dm->ADOTip.append();
    for (auto [f, v] : {std::pair{u"PTipCH", QVariant("Меркурий")},
                        {u"PUnom", 220.0},
                        {u"PInom", 5.0},
                        {u"PReductRate", 3200.0},
                        {u"PClassT", 1.0}})
        dm->ADOTip.setField(f, v);
    ASSERT_TRUE(dm->ADOTip.post());
    // No constant in the buffer: the copy keeps the archive type's 3200.
    const qint64 known = bufferMeter(QStringLiteral("МЕРКУРИЙ"), QVariant(), QStringLiteral("5"), QStringLiteral("a"));
    {
        Transfers copy(*dm);
        EXPECT_EQ(copy.copyBufferMeters({known}), TransferOutcome::Done);
        EXPECT_EQ(value("SELECT PReductRate FROM TTip").toDouble(), 3200.0);
        EXPECT_EQ(count("TIdent"), 1);
    }
    // No archive type matches this name, and without a constant none can be made. The whole call
    // stops, and the known meter is not filed a second time.
    const qint64 unknown = bufferMeter(QStringLiteral("Новый"), QVariant(), QStringLiteral("6"), QStringLiteral("b"));
    Transfers copy(*dm);
    EXPECT_EQ(copy.copyBufferMeters({known, unknown}), TransferOutcome::Stopped);
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().front().caption, msg(Msg::ErrorCaption));
    EXPECT_EQ(count("TIdent"), 1);  // checked before anything was written
    EXPECT_EQ(count("TTip"), 1);
}

TEST_F(TransfersTest, AnEmptyNameNumberOrAddressAnywhereStopsTheCopyBeforeAnythingIsWritten)
{
    for (const char *hole : {"type", "number", "address"}) {
        SCOPED_TRACE(hole);
        // Empties the buffer each round and requeries so the view sees it.
        execSql(dbPath(), "DELETE FROM TSTip");
        dm->ADOSinhro.requery();
        user.clear();
        bufferMeter(QStringLiteral("СЕ102"), 1000.0, QStringLiteral("1"), QStringLiteral("a"));
        // The second meter lacks one of the three in turn. Blanks alone count as empty, as does a
        // null number. The valid first meter is not filed either.
        bufferMeter(hole == std::string("type") ? QStringLiteral("   ") : QStringLiteral("СЕ102"), 1000.0,
                    hole == std::string("number") ? QString() : QStringLiteral("2"),
                    hole == std::string("address") ? QStringLiteral(" ") : QStringLiteral("b"));
        Transfers copy(*dm);
        EXPECT_EQ(copy.copyBufferMeters(allBuffer()), TransferOutcome::Stopped);
        ASSERT_EQ(user.shown().size(), 1);
        EXPECT_TRUE(user.shown().front().text.startsWith(QStringLiteral("Необходимо заполнить все поля данных!")));
        EXPECT_EQ(count("TTip"), 0);
        EXPECT_EQ(count("TIdent"), 0);
    }
}

TEST_F(TransfersTest, AMeterThatFailsHalfwayGoesWholeAndEveryMeterBeforeItStays)
{
    // The store refuses the second meter's third slice.
    execSql(dbPath(), "CREATE TRIGGER refuse_slice BEFORE INSERT ON TProfile WHEN NEW.PActEnergy = 666 "
                      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    bufferMeter(QStringLiteral("Первый"), 100.0, QStringLiteral("1"), QStringLiteral("a"));
    bufferData(2, 4);
    bufferMeter(QStringLiteral("Второй"), 200.0, QStringLiteral("2"), QStringLiteral("b"));
    bufferData(3, 5, 664);
    bufferMeter(QStringLiteral("Третий"), 300.0, QStringLiteral("3"), QStringLiteral("c"));
    bufferData(1, 1);

    Transfers copy(*dm);
    EXPECT_EQ(copy.copyBufferMeters(allBuffer()), TransferOutcome::Stopped);
    ASSERT_EQ(user.shown().size(), 1) << user.shownTexts().join('\n').toStdString();
    EXPECT_TRUE(user.shown().front().text.contains(QStringLiteral("disk trouble")));
    EXPECT_EQ(value("SELECT group_concat(PTipCH) FROM TTip").toString(), QStringLiteral("Первый"));
    EXPECT_EQ(count("TIdent"), 1);
    EXPECT_EQ(count("TResult"), 2);
    EXPECT_EQ(count("TDataProfile"), 1);
    EXPECT_EQ(count("TProfile"), 4);
    // Only the first meter stays: results counts its 2 results and 4 slices, 6 in all. The third
    // meter is never reached.
    EXPECT_EQ(copy.counts().meters, 1);
    EXPECT_EQ(copy.counts().results, 6);
    // The views hold only what is stored, and nothing is left half-edited.
    EXPECT_EQ(dm->ADOTip.recordCount(), 1);
    EXPECT_EQ(dm->ADOTip.state(), ViewState::Browse);
    EXPECT_EQ(dm->ADOIdent.state(), ViewState::Browse);
}

TEST_F(TransfersTest, ARefusedPendingEditStopsEverythingBeforeItStarts)
{
    bufferMeter(QStringLiteral("СЕ102"), 1000.0, QStringLiteral("1"), QStringLiteral("a"));
    ASSERT_TRUE(dm->ADOTip.append());
    dm->ADOTip.setField(u"PTipCH", QStringLiteral("Неполный"));  // the rule wants the other values
    Transfers copy(*dm);
    // settleEdits must post the pending ADOTip row first. The incomplete type is refused, so it
    // returns false before any transfer.
    EXPECT_FALSE(copy.settleEdits());
    EXPECT_EQ(dm->ADOTip.state(), ViewState::Insert);  // the user's row stays to be corrected
    EXPECT_EQ(count("TTip"), 0);
}

TEST_F(TransfersTest, ArchiveMetersGoIntoTheBufferOnceWhateverTheLetterCase)
{
    const qint64 t1 = addTip(QStringLiteral("СЕ301"));
    addIdent(QStringLiteral("1"), QStringLiteral("ул. Садовая"));
    addIdent(QStringLiteral("2"), QStringLiteral("ул. Садовая"));
    const qint64 m3 = addIdent(QStringLiteral("3"), QStringLiteral("ул. Садовая"));
    const qint64 t2 = addTip(QStringLiteral("ЦЭ6803"));
    addIdent(QStringLiteral("1"), QStringLiteral("ул. Садовая"));
    bufferMeter(QStringLiteral("се301"), 1.0, QStringLiteral("2"), QStringLiteral("УЛ. САДОВАЯ"));

    Transfers transfers(*dm);
    // Archive: СЕ301 with meters 1, 2, 3 and ЦЭ6803 with meter 1. СЕ301's meter 2 is already in
    // the buffer in other letters, so 3 are added, and a repeat adds 0. Meter 3, now in the
    // buffer, adds 0 too.
    EXPECT_EQ(transfers.putTypesInBuffer({t1, t2}), 3);
    EXPECT_EQ(transfers.putTypesInBuffer({t1, t2}), 0);
    EXPECT_EQ(transfers.putMetersInBuffer({m3}), 0);
    EXPECT_EQ(count("TSTip"), 4);
    EXPECT_EQ(
        value("SELECT group_concat(PTipCH || ':' || PNumber || ':' || PReductRate, ' ') FROM TSTip WHERE PIndex > 1")
            .toString(),
        QStringLiteral("СЕ301:1:1000.0 СЕ301:3:1000.0 ЦЭ6803:1:1000.0"));
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 4);
    EXPECT_TRUE(user.shown().isEmpty());
}

TEST_F(TransfersTest, ExternalRowsBecomeMetersOfTheCurrentTypeAfterTheirChecks)
{
    // Ext has every needed column plus an extra one. Short lacks the address; TextYear, ShortYear
    // and BigYear store the year in the wrong type.
    execSql(dbPath(), "CREATE TABLE Ext (Num TEXT, Maker TEXT, Year INTEGER, Addr TEXT, Extra REAL);"
                      "INSERT INTO Ext VALUES ('10  ', 'Энергомера', 2019, 'ул. Садовая', 1),"
                      "('11', 'Инкотекс', 2020.6, 'пр. Мира', 2), ('12', 'Эльстер', 2021, 'Садовый пер.', 3);"
                      "CREATE TABLE Short (Num TEXT, Maker TEXT, Year INTEGER);"
                      "CREATE TABLE TextYear (Num TEXT, Maker TEXT, Year TEXT, Addr TEXT);"
                      "CREATE TABLE ShortYear (Num TEXT, Maker TEXT, Year SMALLINT, Addr TEXT);"
                      "CREATE TABLE BigYear (Num TEXT, Maker TEXT, Year BIGINT, Addr TEXT)");
    DataView &ext = dm->ADODataSetSQL;
    const auto show = [&](const char *sql) {
        ext.close();
        ext.setSql(QString::fromLatin1(sql));
        ASSERT_TRUE(ext.open()) << ext.lastError().toStdString();
    };
    struct Refusal {
        const char *sql;
        QString text;
    };
    const Refusal refusals[] = {
        {"SELECT * FROM Short", msg(Msg::NotEnoughData)},
        {"SELECT * FROM TextYear", msg(Msg::TypeMismatch)},
        {"SELECT * FROM ShortYear", msg(Msg::TypeMismatch)},  // a 16-bit year is not a 32-bit one
        {"SELECT * FROM BigYear", msg(Msg::TypeMismatch)},
        {"SELECT * FROM Ext", noArchiveTypeText()}};
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.sql);
        user.clear();
        show(r.sql);
        Transfers copy(*dm);
        EXPECT_EQ(copy.addExternalRows(ext, {0}), TransferOutcome::Stopped);
        ASSERT_EQ(user.shown().size(), 1);
        EXPECT_EQ(user.shown().front().text, r.text);
        EXPECT_EQ(user.shown().front().caption, msg(Msg::ErrorCaption));
        EXPECT_EQ(count("TIdent"), 0);
    }

    addTip(QStringLiteral("Другой"));
    // A meter of the same number under another type does not block one under the current type.
    addIdent(QStringLiteral("11"), QStringLiteral("ул. Садовая"));  // same meter under another type
    // Rows go under the type added last, which the query below filters by.
    const qint64 type = addTip(QStringLiteral("СЕ102"));
    // Meter 10 already exists under this type, in other letters and with blanks, so only 11 and 12
    // are filed.
    addIdent(QStringLiteral("10"), QStringLiteral("УЛ. САДОВАЯ  "));
    show("SELECT * FROM Ext");
    user.clear();
    Transfers copy(*dm);
    EXPECT_EQ(copy.addExternalRows(ext, {0, 1, 2}), TransferOutcome::Done);
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
    EXPECT_EQ(copy.counts().meters, 2);
    EXPECT_EQ(copy.counts().results, 0);
    // Year 2020.6 is filed as 2021, and the Extra column is ignored.
    EXPECT_EQ(value(QStringLiteral(
                        "SELECT group_concat(PNumber || '|' || PMaker || '|' || PYearOutput || '|' || PAddress, ';') "
                        "FROM TIdent WHERE PSecIndex = %1 AND PNumber <> '10'")
                        .arg(type))
                  .toString(),
              QStringLiteral("11|Инкотекс|2021|пр. Мира;12|Эльстер|2021|Садовый пер."));
}

TEST_F(TransfersTest, RowsAreDeletedByTheirKeysAndTheCascadeIsCountedBeforehand)
{
    const qint64 type = addTip(QStringLiteral("СЕ301"));
    QList<qint64> meters;
    for (int i = 0; i < 6; ++i)
        meters.append(addIdent(QString::number(i), QStringLiteral("a")));
    // The two results below are filed under the meter the view is moved to.
    dm->ADOIdent.moveTo(1);
    addResult(0.1);
    addResult(0.2);

    bool ok = false;
    QString error;
    // countCascade counts what deleting the type would take, 6 meters and 2 results, without
    // deleting anything.
    const CascadeCounts underType = countCascade(*dm, dm->ADOTip, {type}, &ok, &error);
    EXPECT_TRUE(ok);
    EXPECT_EQ(underType.meters, 6);
    EXPECT_EQ(underType.results, 2);

    int deleted = 0;
    // Only the given keys are deleted, whatever row the view is on.
    ASSERT_TRUE(deleteRowsByKey(*dm, dm->ADOIdent, {meters[1], meters[3], meters[5]}, &deleted, &error));
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(value("SELECT group_concat(PNumber) FROM TIdent").toString(), QStringLiteral("0,2,4"));
    EXPECT_EQ(count("TResult"), 0);  // went with their meter
}

}  // namespace
