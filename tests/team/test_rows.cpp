// Rows sent to a real server and read back: identities make one row of one reading,
// the later change wins, deletions travel, pulls see exactly what changed, and a batch
// the server refuses changes nothing.
#include "TeamFixture.h"
#include "team/ServerSchema.h"
#include "team/TeamRows.h"

namespace {

// Base moment for every row's changedAt. Each helper adds whole minutes to it, so minutes = 20
// gives 09:20 on that day, and the tests order changes by these offsets alone.
const QDateTime t0(QDate(2024, 3, 1), QTime(9, 0));

// A Types row is identified by its name alone. `unom` goes into PUnom so a test can tell which
// change the server kept, while the other fields stay fixed. `deleted` is the deletion mark sent
// with the row.
TeamRow typeRow(const QString &name, double unom, int minutes, bool deleted = false)
{
    TeamRow r;
    r.table = TeamTable::Types;
    r.identity = {name};
    r.fields = {{"PUnom", unom}, {"PInom", 5.0}, {"PReductRate", 1000.0}, {"PClassT", 1.0}, {"PPhaseMode", 2}};
    r.changedAt = t0.addSecs(60 * minutes);
    r.deleted = deleted;
    return r;
}

// A Meters row is identified by type name, number and address, in that order. Its type must
// already be on the server: the refusal test shows a meter of an unknown type being refused.
TeamRow meterRow(const QString &type, const QString &number, const QString &address, int minutes)
{
    TeamRow r;
    r.table = TeamTable::Meters;
    r.identity = {type, number, address};
    r.fields = {{"PMaker", QStringLiteral("Неизвестен")}, {"PYearOutput", 2020}};
    r.changedAt = t0.addSecs(60 * minutes);
    return r;
}

// A result whose measured values follow from `seed`; `pu` is one of its other fields.
TeamRow resultRow(const QString &number, int seed, double pu, int minutes)
{
    TeamRow r;
    r.table = TeamTable::Results;
    r.identity = {QStringLiteral("CE301"), number, QStringLiteral("ул. Ленина")};
    // The first three identity values are the meter's type, number and address. The loop fills the
    // remaining columns by their names, so it follows whatever identityColumns lists for Results.
    const QStringList names = identityColumns(TeamTable::Results);
    for (int i = 3; i < names.size(); ++i) {
        const QString &n = names.at(i);
        // The day of PDateMeasure follows `seed`: seed 1 gives day 02, and seed 28 wraps around to
        // day 01. Columns holding small codes get (seed + i) % 3. Every other column gets 220.1 +
        // seed/1000 + i, so two seeds differ in every measured value.
        if (n == QLatin1String("PDateMeasure"))
            r.identity << QStringLiteral("2024-02-%1 10:15:00").arg(seed % 28 + 1, 2, 10, QLatin1Char('0'));
        else if (n == QLatin1String("PFPMeasure"))
            r.identity << QStringLiteral("0.5L");
        else if (n == QLatin1String("PTimeMeasure") || n == QLatin1String("PPowerType")
                 || n == QLatin1String("PConType") || n == QLatin1String("PPhaseIndex"))
            r.identity << (seed + i) % 3;
        else
            r.identity << 220.1 + seed * 0.001 + i;
    }
    // PU and PI are fields, not identity, so a different `pu` changes the same reading rather than
    // making another one.
    r.fields = {{"PU", pu}, {"PI", 5.0}};
    r.changedAt = t0.addSecs(60 * minutes);
    return r;
}

// A Days row is identified by the meter's three parts, the day's start and the interval 30. It
// carries no fields.
TeamRow dayRow(const QString &number, int minutes)
{
    TeamRow r;
    r.table = TeamTable::Days;
    r.identity = {QStringLiteral("CE301"), number, QStringLiteral("ул. Ленина"), QStringLiteral("2024-02-01 00:00:00"),
                  30};
    r.changedAt = t0.addSecs(60 * minutes);
    return r;
}

TeamRow sliceRow(const QString &number, int slot, double energy, int minutes)
{
    TeamRow r;
    r.table = TeamTable::Slices;
    // `slot` counts half hours from midnight: slot 47 begins at 23:30. Its PEndTime, begin + 1800
    // s, is 2024-02-02 00:00:00, as the values test checks.
    const QDateTime begin(QDate(2024, 2, 1), QTime(0, 0).addSecs(slot * 1800));
    r.identity = {QStringLiteral("CE301"),
                  number,
                  QStringLiteral("ул. Ленина"),
                  QStringLiteral("2024-02-01 00:00:00"),
                  30,
                  begin};
    r.fields = {{"PEndTime", begin.addSecs(1800).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                {"PActEnergy", energy}};
    r.changedAt = t0.addSecs(60 * minutes);
    return r;
}

// Each test starts with an owner connection and the server schema ensured. send and pull wrap
// sendRows and fetchChanged with the checks every test repeats.
class Rows : public TeamTest {
protected:
    void SetUp() override
    {
        TeamTest::SetUp();
        // An ASSERT inside SetUp only leaves SetUp. Returning here when the base setup skipped or
        // failed keeps the test from opening a connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        openOwner(team);
        ASSERT_TRUE(ensureServerSchema(team).ok) << team.error().text().toStdString();
    }

    // `expectChanged` of -1 skips the changed count. Otherwise the count must match exactly; for
    // example, identical rows resent from another laptop expect 0.
    void send(TeamTable table, const QList<TeamRow> &rows, const QString &laptop = QStringLiteral("laptop-A"),
              qint64 expectChanged = -1)
    {
        SendCounts counts;
        ASSERT_TRUE(sendRows(team, table, laptop, rows, &counts)) << team.error().text().toStdString();
        // `sent` counts every row given, duplicates within the batch included. `changed` may be
        // smaller: two identical rows in one batch give sent 2 and changed 1.
        EXPECT_EQ(counts.sent, rows.size());
        if (expectChanged >= 0)
            EXPECT_EQ(counts.changed, expectChanged);
    }

    // Everything of a table changed after `after`, read in small pages.
    QList<TeamRow> pull(TeamTable table, qint64 after = 0, int pageSize = 3)
    {
        QList<TeamRow> all;
        for (;;) {
            const TeamPage page = fetchChanged(team, table, after, pageSize);
            EXPECT_TRUE(page.ok) << team.error().text().toStdString();
            if (!page.ok)
                break;
            all += page.rows;
            EXPECT_LE(page.rows.size(), pageSize);
            if (!page.more)
                break;
            after = page.lastSeq;
        }
        return all;
    }

    // The fixture's meter with its type, for results, days and slices.
    void sendMeter()
    {
        // The type goes first, since the server refuses a meter whose type it does not hold.
        send(TeamTable::Types, {typeRow(QStringLiteral("CE301"), 230, 0)});
        send(TeamTable::Meters,
             {meterRow(QStringLiteral("CE301"), QStringLiteral("0001"), QStringLiteral("ул. Ленина"), 0)});
    }

    TeamConnection team;
};

TEST_F(Rows, TheSameReadingFromTwoLaptopsIsOneRow)
{
    // The type's name and the meter's number and address count without trailing blanks
    // and letter case, Cyrillic too.
    send(TeamTable::Types, {typeRow(QStringLiteral("CE301"), 230, 0), typeRow(QStringLiteral("Меркурий"), 230, 0)});
    // The same two names in other spellings, sent from laptop-B, change 0 rows.
    send(TeamTable::Types, {typeRow(QStringLiteral("ce301  "), 230, 0), typeRow(QStringLiteral("МЕРКУРИЙ"), 230, 0)},
         QStringLiteral("laptop-B"), 0);
    send(TeamTable::Meters,
         {meterRow(QStringLiteral("CE301"), QStringLiteral("0001"), QStringLiteral("ул. Ленина"), 0)});
    // The first meter matches laptop-A's despite the case and the trailing blank. The second is
    // new because its type differs, hence 1 changed.
    send(TeamTable::Meters,
         {meterRow(QStringLiteral("ce301"), QStringLiteral("0001 "), QStringLiteral("УЛ. ЛЕНИНА"), 0),
          meterRow(QStringLiteral("Меркурий"), QStringLiteral("0001"), QStringLiteral("ул. Ленина"), 0)},
         QStringLiteral("laptop-B"), 1);
    const QList<TeamRow> results = {resultRow(QStringLiteral("0001"), 1, 220, 0),
                                    resultRow(QStringLiteral("0001"), 2, 220, 0)};
    const QList<TeamRow> slices = {sliceRow(QStringLiteral("0001"), 0, 1.5, 0),
                                   sliceRow(QStringLiteral("0001"), 1, 2.5, 0)};
    for (const QString &laptop : {QStringLiteral("laptop-A"), QStringLiteral("laptop-B")}) {
        // laptop-A files 2 results, 1 day (expect / 2) and 2 slices. laptop-B sends identical
        // rows, expecting 0 and 0 / 2 = 0.
        const qint64 expect = laptop == QLatin1String("laptop-A") ? 2 : 0;
        send(TeamTable::Results, results, laptop, expect);
        send(TeamTable::Days, {dayRow(QStringLiteral("0001"), 0)}, laptop, expect / 2);
        send(TeamTable::Slices, slices, laptop, expect);
    }
    // A result with a null among its measured values is still one reading.
    TeamRow withNull = resultRow(QStringLiteral("0001"), 3, 220, 0);
    // With PFreq null, the same row twice in one batch changes 1, and once more from laptop-B
    // changes 0, so a null matches a null in identity.
    withNull.identity[identityColumns(TeamTable::Results).indexOf(QLatin1String("PFreq"))] = QVariant();
    send(TeamTable::Results, {withNull, withNull}, QStringLiteral("laptop-A"), 1);
    send(TeamTable::Results, {withNull}, QStringLiteral("laptop-B"), 0);
    // Another measured value is another reading.
    TeamRow other = results.first();
    // A difference of 1e-9 in the sixth identity value makes a new row: the changed count of 1
    // shows values are compared exactly, not rounded.
    other.identity[5] = other.identity[5].toDouble() + 1e-9;
    send(TeamTable::Results, {other}, QStringLiteral("laptop-B"), 1);

    // Totals: 2 types, 2 meters, 4 results (2 + withNull + other), 1 day and 2 slices.
    EXPECT_EQ(pull(TeamTable::Types).size(), 2);
    EXPECT_EQ(pull(TeamTable::Meters).size(), 2);
    EXPECT_EQ(pull(TeamTable::Results).size(), 4);
    EXPECT_EQ(pull(TeamTable::Days).size(), 1);
    EXPECT_EQ(pull(TeamTable::Slices).size(), 2);
    // The first laptop's spelling stays: the second one's came no later.
    EXPECT_EQ(pull(TeamTable::Types).first().identity.first(), QStringLiteral("CE301"));
}

TEST_F(Rows, TheLaterChangeWinsAndDeletionMarksTravel)
{
    // One send, and the single Types row expected after it.
    struct Step {
        const char *what;
        TeamRow row;
        const char *laptop;
        double unomAfter;
        bool deletedAfter;
        const char *changedByAfter;
    };
    // Trace: 20 beats 10; 15 loses to 20; another 20 also loses, so a tie keeps the stored change.
    // The deletion at 30 under the lowercase name hits the same row, and its PUnom 260 is kept. An
    // undeletion at 25 loses; one at 40 brings the row back. changedBy follows the laptop of the
    // kept change.
    const Step steps[] = {
        {"first filing", typeRow(QStringLiteral("CE301"), 220, 10), "A", 220, false, "A"},
        {"a later edit wins", typeRow(QStringLiteral("CE301"), 230, 20), "B", 230, false, "B"},
        {"an earlier edit loses", typeRow(QStringLiteral("CE301"), 240, 15), "C", 230, false, "B"},
        {"the same moment loses too", typeRow(QStringLiteral("CE301"), 250, 20), "C", 230, false, "B"},
        {"a later deletion marks it", typeRow(QStringLiteral("ce301"), 260, 30, true), "A", 260, true, "A"},
        {"an earlier undeletion loses", typeRow(QStringLiteral("CE301"), 270, 25), "B", 260, true, "A"},
        {"a later one brings it back", typeRow(QStringLiteral("CE301"), 280, 40), "B", 280, false, "B"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        send(TeamTable::Types, {s.row}, QLatin1String(s.laptop));
        const QList<TeamRow> rows = pull(TeamTable::Types);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().fields.value(QStringLiteral("PUnom")).toDouble(), s.unomAfter);
        EXPECT_EQ(rows.first().deleted, s.deletedAfter);
        EXPECT_EQ(rows.first().changedBy, QLatin1String(s.changedByAfter));
    }
    // Within one batch the latest of two changes of a row is the one kept.
    send(TeamTable::Types, {typeRow(QStringLiteral("CE301"), 300, 60), typeRow(QStringLiteral("CE301"), 290, 50)});
    EXPECT_EQ(pull(TeamTable::Types).first().fields.value(QStringLiteral("PUnom")).toDouble(), 300.0);
    EXPECT_EQ(pull(TeamTable::Types).first().changedAt, t0.addSecs(3600));
}

TEST_F(Rows, APullAfterAChangeNumberReturnsExactlyTheRowsChangedSince)
{
    sendMeter();
    QList<TeamRow> slices;
    // Energy equals the slot number, so slot 1 has energy 1, which the direct UPDATE below finds.
    for (int slot = 0; slot < 7; ++slot)
        slices << sliceRow(QStringLiteral("0001"), slot, slot, 0);
    send(TeamTable::Days, {dayRow(QStringLiteral("0001"), 0)});
    send(TeamTable::Slices, slices);
    const QList<TeamRow> first = pull(TeamTable::Slices);
    ASSERT_EQ(first.size(), 7);
    // Change numbers strictly increase in the order pull returns them.
    for (int i = 1; i < first.size(); ++i)
        EXPECT_LT(first[i - 1].changeSeq, first[i].changeSeq);
    const qint64 seen = first.last().changeSeq;

    // Two new slices, one changed later, one changed earlier (ignored), one resent as it is.
    send(TeamTable::Slices,
         {sliceRow(QStringLiteral("0001"), 7, 70, 5), sliceRow(QStringLiteral("0001"), 8, 80, 5),
          sliceRow(QStringLiteral("0001"), 2, 20, 5), sliceRow(QStringLiteral("0001"), 3, 30, -5), slices[4]},
         QStringLiteral("laptop-B"), 3);
    // Sending slices numbers no Days row, so Days has nothing after that change number.
    EXPECT_TRUE(pull(TeamTable::Days, first.last().changeSeq).isEmpty());
    // Page size 2 for 3 rows forces a second page.
    const QList<TeamRow> since = pull(TeamTable::Slices, seen, 2);
    QList<double> energies;
    for (const TeamRow &r : since) {
        EXPECT_GT(r.changeSeq, seen);
        energies << r.fields.value(QStringLiteral("PActEnergy")).toDouble();
    }
    std::sort(energies.begin(), energies.end());
    EXPECT_EQ(energies, (QList<double>{20, 70, 80}));
    // An empty page says where it stands.
    const TeamPage none = fetchChanged(team, TeamTable::Slices, since.last().changeSeq);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_FALSE(none.more);
    EXPECT_EQ(none.lastSeq, since.last().changeSeq);
    // The server numbers a change made by any other statement too.
    ASSERT_TRUE(team.exec(QStringLiteral("UPDATE rt519.tprofile SET pactenergy = 99 WHERE pactenergy = 1")));
    const QList<TeamRow> edited = pull(TeamTable::Slices, since.last().changeSeq);
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited.first().fields.value(QStringLiteral("PActEnergy")).toDouble(), 99.0);
}

TEST_F(Rows, ValuesComeBackAsTheyWereSent)
{
    // Tab, newline, backslash and Cyrillic in the identity must come back byte for byte.
    TeamRow type = typeRow(QStringLiteral("T\tN\nl\\ Ж"), 0.1, 0);
    type.fields.insert(QStringLiteral("PInom"), 1e-300);
    type.fields.insert(QStringLiteral("PClassT"), -123456.789012345678);
    // A field left out comes back null.
    type.fields.remove(QStringLiteral("PPhaseMode"));  // null
    type.fields.insert(QStringLiteral("PTipEnergy"), 0);
    send(TeamTable::Types, {type});
    // The number holds quotes and №, and the address is a null QString. The meter's identity must
    // still come back equal.
    TeamRow meter = meterRow(type.identity.first().toString(), QStringLiteral("№ 1'\""), QString(), 0);
    meter.fields.insert(QStringLiteral("PMaker"), QString());  // empty, not null
    send(TeamTable::Meters, {meter});
    // A plainly named type and meter, under which the result, day and slice below are filed.
    send(TeamTable::Types, {typeRow(QStringLiteral("CE301"), 230, 0)});
    send(TeamTable::Meters,
         {meterRow(QStringLiteral("CE301"), QStringLiteral("0001"), QStringLiteral("ул. Ленина"), 0)});
    const TeamRow result = resultRow(QStringLiteral("0001"), 5, 219.99999999999997, 0);
    send(TeamTable::Results, {result});
    send(TeamTable::Days, {dayRow(QStringLiteral("0001"), 0)});
    send(TeamTable::Slices, {sliceRow(QStringLiteral("0001"), 47, 0.30000000000000004, 0)});

    const QList<TeamRow> types = pull(TeamTable::Types);
    const TeamRow t = types.first();
    EXPECT_EQ(t.identity, type.identity);
    EXPECT_EQ(t.fields.value(QStringLiteral("PUnom")).toDouble(), 0.1);
    EXPECT_EQ(t.fields.value(QStringLiteral("PInom")).toDouble(), 1e-300);
    EXPECT_EQ(t.fields.value(QStringLiteral("PClassT")).toDouble(), -123456.789012345678);
    EXPECT_TRUE(t.fields.value(QStringLiteral("PPhaseMode")).isNull());
    EXPECT_EQ(t.fields.value(QStringLiteral("PTipEnergy")), QVariant(0));
    EXPECT_EQ(t.changedAt, type.changedAt);
    EXPECT_EQ(t.changedBy, QStringLiteral("laptop-A"));

    const TeamRow m = pull(TeamTable::Meters).first();
    EXPECT_EQ(m.identity, meter.identity);
    EXPECT_FALSE(m.fields.value(QStringLiteral("PMaker")).isNull());
    EXPECT_EQ(m.fields.value(QStringLiteral("PMaker")).toString(), QString());

    const TeamRow r = pull(TeamTable::Results).first();
    ASSERT_EQ(r.identity.size(), result.identity.size());
    // Compared through toString, so a value returned as another QVariant type still matches when
    // its text does.
    for (int i = 0; i < r.identity.size(); ++i)
        EXPECT_EQ(r.identity[i].toString(), result.identity[i].toString())
            << identityColumns(TeamTable::Results)[i].toStdString();
    EXPECT_EQ(r.fields.value(QStringLiteral("PU")).toDouble(), 219.99999999999997);

    const TeamRow s = pull(TeamTable::Slices).first();
    EXPECT_EQ(s.identity.last().toString(), QStringLiteral("2024-02-01 23:30:00"));
    EXPECT_EQ(s.fields.value(QStringLiteral("PEndTime")).toString(), QStringLiteral("2024-02-02 00:00:00"));
    EXPECT_EQ(s.fields.value(QStringLiteral("PActEnergy")).toDouble(), 0.30000000000000004);
    // PReactEnergy was never sent and comes back null.
    EXPECT_TRUE(s.fields.value(QStringLiteral("PReactEnergy")).isNull());
}

TEST_F(Rows, ABatchTheServerRefusesLeavesTheServerAsItWas)
{
    sendMeter();
    send(TeamTable::Results,
         {resultRow(QStringLiteral("0001"), 1, 220, 0), resultRow(QStringLiteral("0001"), 2, 220, 0)});
    send(TeamTable::Types, {typeRow(QStringLiteral("Other"), 100, 0)});
    // A text dump of every row of three tables: change number, deletion mark, laptop, moment and
    // all fields. Any row changed, added or renumbered by a refused batch alters it. Page size 100
    // reads each table in one page.
    auto snapshot = [&] {
        QStringList lines;
        for (TeamTable t : {TeamTable::Types, TeamTable::Meters, TeamTable::Results})
            for (const TeamRow &r : pull(t, 0, 100))
                lines << QStringLiteral("%1 %2 %3 %4")
                                 .arg(r.changeSeq)
                                 .arg(r.deleted)
                                 .arg(r.changedBy, r.changedAt.toString(Qt::ISODate))
                             + QVariant(r.fields).toString();
        return lines;
    };
    const QStringList before = snapshot();

    // An eleven-character number, as the case name says, too long for its column.
    TeamRow tooLong = meterRow(QStringLiteral("CE301"), QStringLiteral("12345678901"), QStringLiteral("x"), 5);
    TeamRow orphan = meterRow(QStringLiteral("No such type"), QStringLiteral("1"), QStringLiteral("x"), 5);
    TeamRow malformed = typeRow(QStringLiteral("X"), 1, 5);
    // One identity value more than Types has columns.
    malformed.identity << QStringLiteral("one too many");
    TeamRow badNumber = typeRow(QStringLiteral("Y"), 1, 5);
    badNumber.fields.insert(QStringLiteral("PUnom"), QStringLiteral("not a number"));
    struct Case {
        const char *what;
        TeamTable table;
        QList<TeamRow> rows;
        TeamFailure kind;
    };
    // Each batch first changes rows the server holds and adds new ones.
    const Case cases[] = {
        {"a text too long for its column",
         TeamTable::Meters,
         {meterRow(QStringLiteral("CE301"), QStringLiteral("0001"), QStringLiteral("ул. Ленина"), 5),
          meterRow(QStringLiteral("CE301"), QStringLiteral("0002"), QStringLiteral("x"), 5), tooLong},
         TeamFailure::Query},
        {"a row without its parent",
         TeamTable::Meters,
         {meterRow(QStringLiteral("Other"), QStringLiteral("0003"), QStringLiteral("x"), 5), orphan},
         TeamFailure::Query},
        {"a row of the wrong shape",
         TeamTable::Types,
         {typeRow(QStringLiteral("Other"), 50, 5), malformed},
         TeamFailure::Query},
        {"a value of the wrong type",
         TeamTable::Types,
         {typeRow(QStringLiteral("Other"), 50, 5), badNumber},
         TeamFailure::Query},
    };
    // Each batch holds valid rows before its bad one. changed 0 and an unchanged snapshot show the
    // valid rows were not kept either.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SendCounts counts;
        EXPECT_FALSE(sendRows(team, c.table, QStringLiteral("laptop-B"), c.rows, &counts));
        EXPECT_EQ(team.error().kind, c.kind);
        EXPECT_FALSE(team.error().message.isEmpty());
        EXPECT_EQ(counts.changed, 0);
        EXPECT_EQ(snapshot(), before);
        // The connection is usable again at once.
        QString one;
        // A query right after the refusal must succeed on the same connection.
        EXPECT_TRUE(team.value(QStringLiteral("SELECT 1"), &one)) << team.error().text().toStdString();
    }
    // After the loop, the error is the last case's; its message must carry one of these two
    // phrases.
    EXPECT_TRUE(team.error().message.contains(QStringLiteral("Ничего не передано"))
                || team.error().message.contains(QStringLiteral("отказал")));
}

}  // namespace
