#pragma once
// The archive query builder's statements, built from what the user ticked and set:
// the fields to show, the conditions (tree of meters, date, error) and the ticked
// meters' keys in; the statement, its bound parameters and its two halves out.
//
//   QueryChoice choice;
//   choice.fields = {"TTip.PTipCH", "TIdent.PNumber"};
//   choice.conditions.byError = true;
//   choice.conditions.errorMode = ErrorMode::Above;
//   choice.conditions.error1 = "0,5";
//   if (const QString problem = queryProblem(choice, QueryMode::Archive); !problem.isEmpty())
//       ...show it, let the user mend the choice...
//   const BuiltQuery q = buildArchiveQuery(choice);
//   view.setSql(q.statement, q.parameters);
//
// Tables are always joined by their links (TTip -> TIdent -> TResult), whatever mix of
// fields and conditions the user picked. The ticked meters travel as one bound JSON
// array of keys, so any number of them stays one small expression.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// One field list of the builder: its table, qualified fields and their captions.
struct TInitData {
    QString table;
    QStringList fields;    // "TTip.PTipCH" ...
    QStringList captions;  // same length and order
};

// The three lists (types, meters, results), captions in the language now in force.
// The results list ends with the verdict, which no table stores (kVerdictQueryField).
QList<TInitData> initSQLpole();
inline const QString kVerdictQueryField = QStringLiteral("TResult.PVerdict");

// Column names the statements use and the buffer selection's select list.
struct TInitSQL {
    QString dateColumn = QStringLiteral("PDateMeasure");
    QString errorColumn = QStringLiteral("PMistakeMeasure");
    QString bufferSelect = QStringLiteral("TTip.PTipCH, TTip.PReductRate, TIdent.PNumber, TIdent.PAddress ");
};

enum class DateMode { Before, After, Between, Extreme };
enum class ErrorMode { Below, Above, Between, Extreme };
enum class Extreme { Minimum, Maximum };
enum class VerdictFilter { Failed, Passed };

// The condition controls; they keep their settings from one use of the builder to the next.
struct QueryConditions {
    bool byMeters = false;  // "По типу и номеру "
    bool byDate = false;    // "По дате измерения"
    DateMode dateMode = DateMode::Before;
    QDate date1 = QDate::currentDate();
    QDate date2 = QDate::currentDate();
    Extreme dateExtreme = Extreme::Maximum;
    bool byError = false;  // "По значению погрешности"
    ErrorMode errorMode = ErrorMode::Below;
    QString error1 = QStringLiteral("0");  // the number fields' text, "." or "," as decimal mark
    QString error2 = QStringLiteral("0");
    Extreme errorExtreme = Extreme::Maximum;
    // Results judged against their type's accuracy class; results without a verdict
    // (no class, no error) are in neither.
    bool byVerdict = false;
    VerdictFilter verdict = VerdictFilter::Failed;
    // Meters due for verification: the newest result older than the day (one taken on
    // that day is not older), or none at all.
    bool byLastVerified = false;
    QDate lastVerifiedBefore = QDate::currentDate();
};

struct QueryChoice {
    QStringList fields;  // ticked qualified fields, lists in order type, meter, result
    QueryConditions conditions;
    std::vector<qint64> tickedMeters;  // TIdent.PIndex of the ticked meters
};

// SQLSelectPart and SQLFromPart of an archive query; every parameter belongs to the
// FROM part (the select list takes none).
struct QueryHalves {
    QString selectPart;
    QString fromPart;
    QVariantList parameters;
    bool isEmpty() const { return selectPart.isEmpty() && fromPart.isEmpty(); }
};

struct BuiltQuery {
    QString statement;
    QVariantList parameters;
    QueryHalves halves;  // archive queries only
};

enum class QueryMode { Archive, BufferSelection };

// Why the choice cannot be run, as the text to show (caption: the builder's "Запрос");
// empty when it can.
QString queryProblem(const QueryChoice &choice, QueryMode mode);

// Both assume queryProblem() found nothing.
BuiltQuery buildArchiveQuery(const QueryChoice &choice);
// The statement whose rows (type name, constant, serial number, address) go into TSTip.
BuiltQuery buildBufferSelection(const QueryChoice &choice);
// The columns of TSTip that the buffer selection's rows fill, in its select order.
QString bufferSelectionColumns();
