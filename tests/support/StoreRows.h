#pragma once
// Rows of a store file read straight through SQLite, past the program's own views, so
// tests compare what was really written: column name -> value (null, integer, real, text).
#include <QString>
#include <QVariantMap>
#include <vector>

std::vector<QVariantMap> storeRows(const QString &dbPath, const QString &sql);
