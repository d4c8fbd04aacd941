#pragma once
// Deleting rows of a view by key. Keys are collected before anything is deleted, so
// a row removed earlier never shifts the next one onto the wrong row. The store takes
// the children along (meters of a type, results and profiles of a meter).
#include <QList>
#include <QString>

class DataView;
class TDM;

// What goes with the deleted rows.
struct CascadeCounts {
    qint64 meters = 0;
    qint64 results = 0;
    qint64 slices = 0;
};

// Meters, results and profile slices under the given types (TTip) or meters (TIdent);
// nothing for other tables. ok false with `error` when the store failed.
CascadeCounts countCascade(TDM &dm, const DataView &view, const QList<qint64> &keys, bool *ok, QString *error);

// Deletes the rows of the view's table with these keys, in order, in one write batch,
// and stops at the first failure (false, error). `deleted` counts the rows removed.
// The view is not told; re-read it afterwards.
bool deleteRowsByKey(TDM &dm, const DataView &view, const QList<qint64> &keys, int *deleted, QString *error);
