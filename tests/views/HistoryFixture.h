#pragma once
// A small archive for the verification history and the type summary, written straight
// into the store with keys chosen so that key order and date order differ:
//
//   type 1 "СЕ301" class 1:   meter 10 "1001": results 100..104, measured 2023, 2019,
//                             2021, 2022 (no error), 2020 by key order
//                             meter 11 "1002": no results
//   type 2 "ПУСТОЙ" class 0.5: no meters
//   type 3 "БЕЗКЛАССА" no class: meter 30 "3001": results 300, 301
#include "store/Command.h"
#include "store/TDM.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

inline void writeHistoryFixture(TDM &dm)
{
    const QStringList statements = {
        "INSERT INTO TTip (PIndex, PTipCH, PUnom, PInom, PReductRate, PClassT) VALUES "
        "(1, 'СЕ301', 230, 5, 1000, 1.0), (2, 'ПУСТОЙ', 230, 5, 1000, 0.5), (3, 'БЕЗКЛАССА', 230, 5, 1000, NULL)",
        "INSERT INTO TIdent (PIndex, PSecIndex, PNumber) VALUES (10, 1, '1001'), (11, 1, '1002'), (30, 3, '3001')",
        "INSERT INTO TResult (PIndex, PSecIndex, PDateMeasure, PMistakeMeasure, PUMeasureA, PIMeasureA, PFPMeasure, "
        "PINDICATION) VALUES "
        "(100, 10, '2023-05-01 10:00:00', 0.7, 230.1, 5, '0.5i', 1234.5), "
        "(101, 10, '2019-03-10 09:30:00', 0.2, 229.8, 5, '1', 100.25), "
        "(102, 10, '2021-07-15 14:00:00', -1.4, 231, 5, '0.8c', 700), "
        "(103, 10, '2022-01-01 08:00:00', NULL, 230, 5, '1', 900), "
        "(104, 10, '2020-11-20 11:15:00', 0.4, 230.4, 5, '1', 400)",
        "INSERT INTO TResult (PIndex, PSecIndex, PDateMeasure, PMistakeMeasure) VALUES "
        "(300, 30, '2018-02-02 10:00:00', -3.5), (301, 30, '2024-06-30 10:00:00', 2)",
    };
    for (const QString &sql : statements) {
        dm.ADOExport.setSql(sql);
        ASSERT_TRUE(dm.ADOExport.execute()) << dm.ADOExport.lastError().toStdString();
    }
    ASSERT_TRUE(dm.ADOTip.requery());
}
