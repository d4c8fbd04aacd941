#pragma once
// A store with a table of source rows and the statement views an export reads from and
// an import fills, in a temporary working folder.
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "external/ExternalTransfer.h"
#include "store/Connection.h"
#include "store/DataView.h"

#include <QDir>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

class ExternalTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The source view over `select` (run against the store).
    void showSource(const QString &select);
    // The rows of a view as lists of values.
    static QList<QVariantList> rowsOf(const DataView &view);
    QString file(const QString &name) const { return work.file(name); }
    QStringList folderEntries() const { return QDir(work.path()).entryList(QDir::Files | QDir::Hidden); }

    ScopedWorkDir work;
    ScriptedPrompts user;
    Connection connection;
    std::unique_ptr<DataView> source;  // what ADODataSetSQL holds after a query
    std::unique_ptr<DataView> grid;    // what an import fills
};
