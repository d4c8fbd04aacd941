#pragma once
// A small archive whose query answers are worked out by hand:
//
//   type 1 "СЕ301" (Inom 5)   meter 10 "111": results 100 ( 0.2, 2024-03-10 00:00:00)
//                                             101 ( 0.7, 2024-03-15 09:30:00)
//                             meter 11 "112": results 102 ( 1.5, 2024-03-15 00:00:00)
//                                             105 ( 2.0, 2024-03-16 08:00:00)
//   type 2 "СЕ102" (Inom 10)  meter 20 "201": result  103 ( 0.1, 2024-04-01 12:00:00)
//   type 3 "СЕ301" (Inom 60)  meter 30 "301": result  104 (-0.6, 2024-02-28 23:59:59)
//   type 4 "ПУСТОЙ"           no meters
//
// Type 3 shares type 1's name, as files written before the name rule may.
#include "StoreFixture.h"

#include "query/QueryBuilder.h"

#include <QStringList>

class QueryArchiveTest : public StoreTest {
protected:
    void SetUp() override;

    // Rows of a built query run the way the external-data grid runs it, each row's
    // values joined by "|" (numbers as written by QVariant).
    QStringList rowsOf(const BuiltQuery &query);
    void exec(const QString &sql);
};
