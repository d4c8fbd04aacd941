/*
 * A test fixture for transfers to and from external files. Before each test it creates a fresh
 * database in the temporary folder, adds a Src table and fills it with four awkward rows: Cyrillic
 * text, quotes, NULLs, a large negative integer and a leap day. The source and grid views share
 * one connection. The source view starts on all of Src in insertion order, and tests can re-point
 * it through showSource. rowsOf turns any view into plain value lists for comparison.
 */
#include "ExternalFixture.h"

#include "store/Schema.h"

void ExternalTest::SetUp()
{
    const QString path = work.file(QStringLiteral("EnergyDB.mdb"));
    QString error;
    ASSERT_TRUE(Schema::createDatabase(path, &error)) << error.toStdString();
    ASSERT_TRUE(connection.open(path, &error)) << error.toStdString();
    // The TEXT widths set the column sizes that exports see, for example 9 characters for PNumber.
    ASSERT_TRUE(
        connection.exec(QStringLiteral("CREATE TABLE Src (PNumber TEXT(9), PMaker TEXT(16), PYearOutput INTEGER, "
                                       "PAddress TEXT(16), PValue REAL, PWhen DATETIME)"),
                        &error))
        << error.toStdString();
    ASSERT_TRUE(connection.exec(
        QStringLiteral("INSERT INTO Src VALUES "
                       "('123456789', 'Энергомера', 2019, 'ул. Ленина 5', 220.125, '2024-03-01 13:45:59'),"
                       "('Ж-2', 'Завод \"Прибор\"', 1998, 'Адрес №7', -0.5, '1999-12-31 23:59:59'),"
                       "('N3', NULL, NULL, 'x', NULL, NULL),"
                       "('N4', 'Ёлка', -2147483647, 'y', 1234567.75, '2000-02-29 00:00:00')"),
        &error))
        << error.toStdString();
    source = std::make_unique<DataView>(connection);
    grid = std::make_unique<DataView>(connection);
    // ORDER BY rowid keeps the rows in the order they were inserted, so tests can compare by
    // position.
    showSource(QStringLiteral("SELECT * FROM Src ORDER BY rowid"));
}

void ExternalTest::TearDown()
{
    // The views are built on the connection and are released before it is closed.
    source.reset();
    grid.reset();
    connection.close();
}

void ExternalTest::showSource(const QString &select)
{
    // The view is closed before its SQL is replaced. A failed ASSERT here only leaves this helper,
    // so the calling test runs on.
    source->close();
    source->setSql(select);
    ASSERT_TRUE(source->open()) << source->lastError().toStdString();
}

QList<QVariantList> ExternalTest::rowsOf(const DataView &view)
{
    QList<QVariantList> rows;
    // Rows are collected in view order, and each row holds its values in column order.
    for (int r = 0; r < view.recordCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < view.columnCount(); ++c)
            row.append(view.value(r, c));
        rows.append(row);
    }
    return rows;
}
