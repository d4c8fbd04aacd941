#pragma once
// A small archive and buffer written straight into a fresh database, opened by a TDM
// in a temporary working folder.
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "store/TDM.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows written with a connection of their own; return the new PIndex.
    qint64 insert(const QString &table, const QVariantMap &values);
    qint64 addType(const QString &name);
    qint64 addMeter(qint64 type, const QString &number);
    qint64 addResult(qint64 meter, const QString &table = QStringLiteral("TResult"), double error = 0.5,
                     int conType = 0);
    qint64 addBufferMeter(const QString &type, const QString &number);
    qint64 addDay(qint64 meter, const QString &start, const QString &table = QStringLiteral("TDataProfile"));
    qint64 addSlice(qint64 day, double energy, const QString &table = QStringLiteral("TProfile"));
    void openStore();

    QString dbPath() const { return work.file(QStringLiteral("EnergyDB.mdb")); }

    ScopedWorkDir work;
    ScriptedPrompts user;
    std::unique_ptr<TDM> dm;
};
