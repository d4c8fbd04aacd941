/*
 * Builds report-test data by writing rows straight into a freshly created database file with
 * SQLiteCpp, then opening the store over that file. SetUp creates the schema at dbPath() inside
 * the fixture's work folder. Each add* helper goes through insert(), which opens a connection of
 * its own and returns the new row id. Helpers chain by those ids: a type id feeds addMeter, a
 * meter id feeds addResult or addDay, and a day id feeds addSlice, each stored as the child's
 * PSecIndex. The tests write all their rows first and call openStore() afterwards.
 */
#include "ReportFixture.h"

#include "store/Schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

void ReportFixture::SetUp()
{
    QString error;
    // ASSERT_TRUE in SetUp returns from SetUp on failure, and gtest then skips the test body; the
    // schema error text is shown with the failure.
    ASSERT_TRUE(Schema::createDatabase(dbPath(), &error)) << error.toStdString();
}

void ReportFixture::TearDown()
{
    // Drops the store in TearDown, before the fixture's members are destroyed.
    dm.reset();
}

void ReportFixture::openStore()
{
    // Replaces any store opened earlier. A failed ASSERT here only returns from openStore, so the
    // calling test keeps running.
    dm = std::make_unique<TDM>();
    ASSERT_TRUE(dm->open());
}

qint64 ReportFixture::insert(const QString &table, const QVariantMap &values)
{
    // The third argument is SQLiteCpp's busy timeout in milliseconds. The connection closes when
    // db leaves scope, after the row id has been read.
    SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE, 2000);
    // One "?" per value, e.g. two values give "?,?".
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    // Table and column names are pasted into the SQL and only the values are bound. QVariantMap
    // keeps its keys sorted, so keys() and the loop below visit columns in the same order. For
    // example {PTipCH, PUnom} gives "INSERT INTO TTip (PTipCH,PUnom) VALUES (?,?)".
    SQLite::Statement st(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, values.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                 .toStdString());
    // SQLite numbers its parameters from 1.
    int index = 1;
    for (const QVariant &value : values) {
        // A null QVariant binds SQL NULL, doubles bind as REAL and strings as TEXT. Everything
        // else, such as the int 2020 or qint64 ids, goes through toLongLong and binds as an
        // integer.
        if (value.isNull())
            st.bind(index++);
        else if (value.typeId() == QMetaType::Double)
            st.bind(index++, value.toDouble());
        else if (value.typeId() == QMetaType::QString)
            st.bind(index++, value.toString().toStdString());
        else
            st.bind(index++, static_cast<int64_t>(value.toLongLong()));
    }
    st.exec();
    // The rowid of this insert on this connection.
    return db.getLastInsertRowid();
}

qint64 ReportFixture::addType(const QString &name)
{
    // Fixed nominal values; the data tests expect them back as "220", "5", "1600" and "1".
    return insert(QStringLiteral("TTip"), {{QStringLiteral("PTipCH"), name},
                                           {QStringLiteral("PUnom"), 220.0},
                                           {QStringLiteral("PInom"), 5.0},
                                           {QStringLiteral("PReductRate"), 1600.0},
                                           {QStringLiteral("PClassT"), 1.0}});
}

qint64 ReportFixture::addMeter(qint64 type, const QString &number)
{
    // The address is built from the number, so "111" becomes "Адрес 111".
    return insert(QStringLiteral("TIdent"), {{QStringLiteral("PSecIndex"), type},
                                             {QStringLiteral("PNumber"), number},
                                             {QStringLiteral("PMaker"), QStringLiteral("Завод")},
                                             {QStringLiteral("PYearOutput"), 2020},
                                             {QStringLiteral("PAddress"), QStringLiteral("Адрес ") + number}});
}

qint64 ReportFixture::addResult(qint64 meter, const QString &table, double error, int conType)
{
    // One result row with a fixed measurement date.
    QVariantMap row{{QStringLiteral("PSecIndex"), meter},
                    {QStringLiteral("PMistakeMeasure"), error},
                    {QStringLiteral("PConType"), conType},
                    {QStringLiteral("PDateMeasure"), QStringLiteral("2024-03-15 10:30:00")}};
    // Connection type 2 zeroes all three phase voltages and currents; every other type gets 220
    // and 5 on each phase.
    for (const char *phase : {"A", "B", "C"}) {
        row.insert(QStringLiteral("PUMeasure") + QLatin1String(phase), conType == 2 ? 0.0 : 220.0);
        row.insert(QStringLiteral("PIMeasure") + QLatin1String(phase), conType == 2 ? 0.0 : 5.0);
    }
    // Fixed voltage angles of 120 and current angles of 10.
    for (const char *angle : {"PRectUA", "PRectUB", "PRectUC"})
        row.insert(QLatin1String(angle), 120.0);
    for (const char *angle : {"PRectIA", "PRectIB", "PRectIC"})
        row.insert(QLatin1String(angle), 10.0);
    // The table is a parameter, so the same row shape serves TResult and TSResult.
    return insert(table, row);
}

qint64 ReportFixture::addBufferMeter(const QString &type, const QString &number)
{
    // A buffer meter stores its type name as text on its own row, not as a type id.
    return insert(QStringLiteral("TSTip"), {{QStringLiteral("PTipCH"), type},
                                            {QStringLiteral("PNumber"), number},
                                            {QStringLiteral("PReductRate"), 1600.0},
                                            {QStringLiteral("PAddress"), QStringLiteral("Адрес ") + number}});
}

qint64 ReportFixture::addDay(qint64 meter, const QString &start, const QString &table)
{
    // A profile day with a 30 interval; start is passed as text exactly as given.
    return insert(
        table,
        {{QStringLiteral("PSecIndex"), meter}, {QStringLiteral("PData"), start}, {QStringLiteral("PInterval"), 30}});
}

qint64 ReportFixture::addSlice(qint64 day, double energy, const QString &table)
{
    // PActEnergyNot is written as NULL, which the data tests expect to read back as an empty
    // string.
    return insert(table, {{QStringLiteral("PSecIndex"), day},
                          {QStringLiteral("PBeginTime"), QStringLiteral("2024-03-15 00:00:00")},
                          {QStringLiteral("PEndTime"), QStringLiteral("2024-03-15 00:30:00")},
                          {QStringLiteral("PActEnergy"), energy},
                          {QStringLiteral("PActEnergyNot"), QVariant()},
                          {QStringLiteral("PReactEnergy"), 0.25},
                          {QStringLiteral("PReactEnergyNot"), 0.0}});
}
