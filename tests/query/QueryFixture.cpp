/*
 * Fills the store with the small archive described in the header after the base setup. It also
 * runs a built query through the shared data view and returns its rows as sorted text, so results
 * can be compared without regard to order.
 */
#include "QueryFixture.h"

void QueryArchiveTest::SetUp()
{
    StoreTest::SetUp();
    // Stops if the base store setup failed, so no inserts run without a store.
    if (HasFatalFailure())
        return;
    // Type 4 gets no meters, and type 3 reuses type 1's name.
    exec(QStringLiteral(
        "INSERT INTO TTip (PIndex, PTipCH, PUnom, PInom, PReductRate, PClassT, PPhaseMode, PTipEnergy) VALUES "
        "(1, 'СЕ301', 220, 5, 1000, 1, 2, 0), (2, 'СЕ102', 220, 10, 500, 1, 0, 0), "
        "(3, 'СЕ301', 220, 60, 1000, 1, 2, 0), (4, 'ПУСТОЙ', 220, 5, 1000, 1, 2, 0);"));
    exec(QStringLiteral("INSERT INTO TIdent (PIndex, PSecIndex, PNumber, PMaker, PYearOutput, PAddress) VALUES "
                        "(10, 1, '111', 'Завод', 2020, 'ул. Мира 1'), (11, 1, '112', 'Завод', 2020, 'ул. Мира 2'), "
                        "(20, 2, '201', 'Завод', 2021, 'ул. Мира 3'), (30, 3, '301', 'Завод', 2022, 'ул. Мира 4');"));
    exec(QStringLiteral(
        "INSERT INTO TResult (PIndex, PSecIndex, PMistakeMeasure, PDateMeasure, PINDICATION, PPowerType) VALUES "
        "(100, 10, 0.2, '2024-03-10 00:00:00', 1000.5, 0), (101, 10, 0.7, '2024-03-15 09:30:00', 1001.5, 1), "
        "(102, 11, 1.5, '2024-03-15 00:00:00', 1002.5, 0), (105, 11, 2.0, '2024-03-16 08:00:00', 1005.5, 0), "
        "(103, 20, 0.1, '2024-04-01 12:00:00', 1003.5, 0), (104, 30, -0.6, '2024-02-28 23:59:59', 1004.5, 0);"));
}

void QueryArchiveTest::exec(const QString &sql)
{
    QString error;
    // The assertion ends only this helper; the test that called it goes on.
    ASSERT_TRUE(dm->connection().exec(sql, &error)) << error.toStdString();
}

QStringList QueryArchiveTest::rowsOf(const BuiltQuery &query)
{
    DataView &view = dm->ADODataSetSQL;
    // The view is shared, so it is closed before its SQL is replaced and closed again after
    // reading.
    view.close();
    view.setSql(query.statement, query.parameters);
    EXPECT_TRUE(view.open()) << view.lastError().toStdString() << "\n" << query.statement.toStdString();
    QStringList rows;
    for (int r = 0; r < view.recordCount(); ++r) {
        QStringList values;
        for (int c = 0; c < view.columnCount(); ++c)
            values.append(view.value(r, c).toString());
        rows.append(values.join(QLatin1Char('|')));
    }
    // Sorting makes the result independent of the order in which the query returned its rows.
    rows.sort();
    view.close();
    return rows;
}
