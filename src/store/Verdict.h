#pragma once
// Whether a result lies within its meter type's accuracy class: |error| <= class. It is
// derived wherever it is shown and never stored, so a corrected class changes every
// verdict at once.
#include <QObject>
#include <QString>
#include <QVariant>

class Connection;
class DataView;
class TDM;

#include <optional>

enum class Verdict { None, Pass, Fail };

// A stored value as a finite number; none for NULL, a text that is not a number, NaN or
// infinity.
std::optional<double> finiteNumber(const QVariant &value);

// None when the class is missing or not above 0, or when the error is missing or not a
// number.
Verdict verdictOf(const QVariant &error, const QVariant &accuracyClass);

// The same rule as an SQL expression over two columns: 1 pass, 0 fail, NULL none.
QString verdictSql(const QString &errorColumn, const QString &classColumn);

// A verdict as the stored-like value the grids and reports show through their code
// list (0 fail, 1 pass): null when there is none.
QVariant verdictValue(Verdict verdict);

// Buffer meters carry only a type name: their class is that of the archive type of the
// same name, matched as the copy into the archive matches types (trailing blanks
// removed, letter case ignored, the first such type by key). Null when there is none.
QVariant archiveTypeClass(Connection &connection, const QString &typeName);
// The same as an SQL expression over an expression giving the type name.
QString archiveTypeClassSql(const QString &nameExpression);

// The class the verdicts of the two results views use: the archive results take their
// meter's type (ADOTip's current row), the buffer results the archive type named like
// their buffer meter. Kept current as types are edited, added or removed and as the
// meters move, so whatever shows verdicts only repaints on `changed`.
class VerdictClasses : public QObject {
    Q_OBJECT
public:
    explicit VerdictClasses(TDM &dm, QObject *parent = nullptr);

    QVariant archiveClass() const { return archive_; }
    QVariant bufferClass() const { return buffer_; }
    // The class for the rows of `results` (ADOResult or ADOSinhroResult); null for any other view.
    QVariant classFor(const DataView *results) const;

signals:
    void changed();

private:
    void reread();

    TDM &dm_;
    QVariant archive_;
    QVariant buffer_;
};
