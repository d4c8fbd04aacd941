#pragma once
// A small archive of the previous version as an Access file: the ten tables with their
// columns as the previous version kept them, a few rows each (Cyrillic texts, nulls,
// dates), and the ways a real file departs from it (an orphan result, an over-long
// text, a table or column the user added, one missing).
#include "JetFile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

struct LegacyTable {
    QList<JetColumn> columns;
    QList<QVariantList> rows;
};

struct LegacyFixture {
    QMap<QString, LegacyTable> tables;  // by name
    QMap<QString, LegacyTable> extra;   // tables the user added

    // The sample archive; `orphanAndLongText` adds a result of a meter that does not exist
    // and a meter whose number is longer than the archive's column.
    static LegacyFixture sample(bool orphanAndLongText = false);

    bool save(const QString &path, JetVersion version) const;
    void removeColumn(const QString &table, const QString &column);
    void addColumn(const QString &table, const JetColumn &column, const QVariant &value);

    // The row of `table` with PIndex `key`, as the new archive must hold it.
    QVariantList expectedRow(const QString &table, int row) const;
};

// The value a converted column holds for a value written to the Access file.
QVariant storedValue(const QVariant &written, JetType type);
