/*
 * Turns a QueryChoice into SQL text and its bound parameters for the archive query and for the
 * buffer selection, and checks a choice before it is built. Statement turns each ticked condition
 * into a Condition: its text with ? marks, plus the values for those marks in the same order.
 * appendCondition chains the conditions with " and ", so the parameters keep the order of their
 * marks. buildArchiveQuery takes its select list from initSQLpole()'s field lists, works out which
 * of TTip, TIdent and TResult the fields and conditions touch, and lets joinedTables link them.
 * queryProblem is meant to run first, because the builders read an unreadable error bound as 0.
 */
#include "query/QueryBuilder.h"

#include "common/NumberText.h"
#include "lang/ColumnTables.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "store/Verdict.h"

#include <optional>

namespace {

// Table names used by the list definitions, by joinedTables' single-table cases and by
// initSQLpole's check for the result list.
const QString kTip = QStringLiteral("TTip");
const QString kIdent = QStringLiteral("TIdent");
const QString kResult = QStringLiteral("TResult");
// While the date condition is on, buildArchiveQuery adds this field to the select list even if it
// is not ticked.
const QString kDateField = QStringLiteral("TResult.PDateMeasure");

// Qualified fields of each list with the switchable message that captions them.
struct ListDef {
    // Refers to one of the namespace-scope table constants above, which last for the whole run.
    const QString &table;
    std::vector<std::pair<const char *, Msg>> fields;
};

// Built once, on the first call. Only the Msg ids are stored, so initSQLpole looks the captions up
// again, in the language then in force, each time it runs.
const std::vector<ListDef> &listDefs()
{
    static const std::vector<ListDef> lists = {
        {kTip,
         {{"PTipCH", Msg::FieldType},
          {"PUnom", Msg::FieldNominalVoltage},
          {"PInom", Msg::FieldNominalCurrent},
          {"PReductRate", Msg::FieldMeterConstant},
          {"PClassT", Msg::FieldAccuracyClass},
          {"PPhaseMode", Msg::FieldConnectionType}}},
        {kIdent,
         {{"PNumber", Msg::FieldSerialNumber},
          {"PMaker", Msg::FieldMaker},
          {"PYearOutput", Msg::FieldYearOfOutput},
          {"PAddress", Msg::FieldAddress}}},
        {kResult,
         {{"PU", Msg::FieldVoltage},
          {"PI", Msg::FieldCurrent},
          {"PPowerPMeasure", Msg::FieldActivePower},
          {"PPowerQMeasure", Msg::FieldReactivePower},
          {"PPowerSMeasure", Msg::FieldApparentPower},
          {"PFreq", Msg::FieldFrequency},
          {"PFPMeasure", Msg::FieldPowerFactor},
          {"PMistakeMeasure", Msg::FieldError},
          {"PDateMeasure", Msg::FieldDate},
          {"PTimeMeasure", Msg::FieldTime},
          {"PIndication", Msg::FieldIndicationDirect},
          {"PIndicationInverse", Msg::FieldIndicationInverse},
          {"PPowerType", Msg::FieldPowerType},
          {"PConType", Msg::FieldConnectionType},
          {"PPhaseIndex", Msg::FieldPhaseIndex}}},
    };
    return lists;
}

// Blank or whitespace-only text gives no value. Otherwise the trimmed text goes to TextToFloat,
// and its result decides whether queryProblem calls the text a number.
std::optional<double> boundValue(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return TextToFloat(text.trimmed());
}

// The ticked meters as one bound value: a JSON array of their keys.
QString keyArray(const std::vector<qint64> &keys)
{
    QString json;
    // Keys {12, 7} give "[12,7]" and no keys give "[]"; json_each reads the text back as one row
    // per key. The reserve is only a size guess.
    json.reserve(int(keys.size()) * 8 + 2);
    json += QLatin1Char('[');
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        json += QString::number(keys[i]);
    }
    json += QLatin1Char(']');
    return json;
}

// The verdict of a TResult row against its TTip row's class (both joined).
QString resultVerdictSql()
{
    // Written inline into the SQL by verdict() and verdictSelect(), so it adds no bound parameter.
    return verdictSql(QStringLiteral("TResult.PMistakeMeasure"), QStringLiteral("TTip.PClassT"));
}

QString sqlText(const QString &text)
{
    // Quotes text as an SQL string literal by doubling each single quote, so it's becomes 'it''s'.
    // The verdict words are inlined this way because the select list takes no bound parameters.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The verdict column as its words, so that the grid and every export show them.
QString verdictSelect()
{
    // Word 1 labels a verdict of 1 and word 0 a verdict of 0. The CASE has no ELSE branch, so a
    // result without a verdict shows as NULL.
    const QStringList words = codeTexts(CodeList::Verdicts, Messages::isEnglish());
    return QStringLiteral("CASE %1 WHEN 1 THEN %2 WHEN 0 THEN %3 END AS PVerdict")
        .arg(resultVerdictSql(), sqlText(words.value(1)), sqlText(words.value(0)));
}

QString verdictCaption()
{
    // The Russian caption is fixed. The English one comes from the language file, falling back to
    // "Verdict" when the key is missing.
    if (!Messages::isEnglish())
        return QStringLiteral("Заключение");
    LangSection sec(QStringLiteral("FSQLShape"));
    return sec.text(QStringLiteral("FieldVerdict"), QStringLiteral("Verdict"));
}

// One condition of the WHERE part with the parameters it binds, in text order.
struct Condition {
    QString text;
    QVariantList parameters;
    // Empty text means the condition is off, and appendCondition then skips both it and its
    // parameters.
    bool isEmpty() const { return text.isEmpty(); }
};

class Statement {
public:
    // Holds references only, so a Statement must not outlive the choice it was made from.
    explicit Statement(const QueryChoice &choice) : choice_(choice), c_(choice.conditions) {}

    // Tree condition: the ticked meters (the type follows from the meter).
    Condition meters() const
    {
        // With the tree box ticked but no meter ticked, the condition is dropped, so the query
        // covers every meter rather than none.
        if (!treeOn())
            return {};
        return {QStringLiteral("(TIdent.PIndex IN (SELECT value FROM json_each(?)))"),
                {keyArray(choice_.tickedMeters)}};
    }

    Condition date() const
    {
        if (!c_.byDate)
            return {};
        const QString column = TInitSQL().dateColumn;
        // Each day is bound as the text of its midnight. Between compares strictly against both
        // midnights.
        const auto day = [](const QDate &d) { return QVariant(d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))); };
        switch (c_.dateMode) {
            case DateMode::Before: return {QStringLiteral("(%1 < ?)").arg(column), {day(c_.date1)}};
            case DateMode::After: return {QStringLiteral("(%1 > ?)").arg(column), {day(c_.date1)}};
            case DateMode::Between:
                return {QStringLiteral("((%1 > ?) and (%1 < ?))").arg(column), {day(c_.date1), day(c_.date2)}};
            case DateMode::Extreme: return extreme(column, c_.dateExtreme);
        }
        // Reached only when dateMode holds a value outside the enum.
        return {};
    }

    Condition error(QueryMode mode) const
    {
        if (!c_.byError)
            return {};
        const QString column = TInitSQL().errorColumn;
        // A blank or unreadable bound becomes 0 here. For the non-extreme modes, queryProblem
        // refuses such bounds before any query is built.
        const QVariant first = boundValue(c_.error1).value_or(0.0);
        const QVariant second = boundValue(c_.error2).value_or(0.0);
        const bool archive = mode == QueryMode::Archive;
        switch (c_.errorMode) {
            // Below and Above bind only the first bound, which conditions() takes from the field
            // of the chosen mode.
            case ErrorMode::Below: return {QStringLiteral("(%1 < ?)").arg(column), {first}};
            case ErrorMode::Above: return {QStringLiteral("(%1 > ?)").arg(column), {first}};
            case ErrorMode::Between:
                // The archive query takes both bounds, the buffer selection neither.
                return {archive ? QStringLiteral("((%1 >= ?) and (%1 <= ?))").arg(column)
                                : QStringLiteral("((%1 > ?) and (%1 < ?))").arg(column),
                        {first, second}};
            case ErrorMode::Extreme: return extreme(column, c_.errorExtreme);
        }
        return {};
    }

    Condition verdict() const
    {
        if (!c_.byVerdict)
            return {};
        // The wanted verdict goes into the text as a literal 0 or 1, so this condition binds no
        // parameter.
        return {QStringLiteral("(%1 = %2)")
                    .arg(resultVerdictSql(),
                         c_.verdict == VerdictFilter::Failed ? QStringLiteral("0") : QStringLiteral("1")),
                {}};
    }

    // No result of the meter on or after the day. The meter's results are found by
    // their PSecIndex index, so this stays one index probe per meter.
    Condition lastVerified() const
    {
        if (!c_.byLastVerified)
            return {};
        // The subquery is correlated on TIdent.PIndex, so the statement must have TIdent joined. A
        // meter with no result at all passes, since no row exists to exclude it.
        return {QStringLiteral("(NOT EXISTS (SELECT 1 FROM TResult lv WHERE lv.PSecIndex = TIdent.PIndex "
                               "AND lv.%1 >= ?))")
                    .arg(TInitSQL().dateColumn),
                {c_.lastVerifiedBefore.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))}};
    }

    // Ticking the tree box with no meter ticked leaves the meters unrestricted.
    bool treeOn() const { return c_.byMeters && !choice_.tickedMeters.empty(); }
    bool extremeWanted() const
    {
        // buildArchiveQuery uses this to add DISTINCT even when result fields are shown.
        return (c_.byDate && c_.dateMode == DateMode::Extreme) || (c_.byError && c_.errorMode == ErrorMode::Extreme);
    }

private:
    // The smallest or largest value of the column, over the ticked meters' results
    // while the tree condition is on, else over all results.
    Condition extreme(const QString &column, Extreme which) const
    {
        // Example: the error column with Maximum and meters ticked gives (PMistakeMeasure=(select
        // max(PMistakeMeasure) from TResult where TResult.PSecIndex IN (SELECT value FROM
        // json_each(?)))), with the key array as its only parameter. Every row equal to that
        // extreme matches.
        Condition c;
        c.text = QStringLiteral("(%1=(select %2(%1) from TResult")
                     .arg(column, which == Extreme::Minimum ? QStringLiteral("min") : QStringLiteral("max"));
        if (treeOn()) {
            c.text += QStringLiteral(" where TResult.PSecIndex IN (SELECT value FROM json_each(?))");
            c.parameters.append(keyArray(choice_.tickedMeters));
        }
        c.text += QStringLiteral("))");
        return c;
    }

    const QueryChoice &choice_;
    const QueryConditions &c_;
};

// The tables joined by their links, from the first used to the last used.
QString joinedTables(bool tip, bool ident, bool result)
{
    // TTip is joined to TIdent first. Any mix that uses TTip and TResult goes through TIdent,
    // because TResult is linked to TIdent by PSecIndex.
    const QString j2 = QStringLiteral("(TTip INNER JOIN TIdent ON TTip.PIndex = TIdent.PSecIndex)");
    if (tip && result)
        return j2 + QStringLiteral("INNER JOIN TResult ON (TIdent.PIndex = TResult.PSecIndex)");
    if (tip && ident)
        return j2;
    if (ident && result)
        return QStringLiteral("(TIdent INNER JOIN TResult ON TIdent.PIndex = TResult.PSecIndex)");
    if (tip)
        return kTip;
    if (ident)
        return kIdent;
    if (result)
        return kResult;
    // When no table is used, the text is empty and the FROM part names no table.
    return {};
}

void appendCondition(QString *text, QVariantList *parameters, const Condition &c, const QString &separator)
{
    if (c.isEmpty())
        return;
    // The separator goes only between conditions, never before the first. Text and parameters grow
    // together, so the values keep the order of the ? marks.
    if (!text->isEmpty())
        *text += separator;
    *text += c.text;
    *parameters += c.parameters;
}

}  // namespace

QList<TInitData> initSQLpole()
{
    // Makes one TInitData per ListDef, in list order: types, meters, results. Each field is
    // qualified as table.field, and its caption is resolved at this point.
    QList<TInitData> lists;
    for (const ListDef &def : listDefs()) {
        TInitData list;
        list.table = def.table;
        for (const auto &[field, caption] : def.fields) {
            list.fields.append(def.table + QLatin1Char('.') + QLatin1String(field));
            list.captions.append(msg(caption));
        }
        if (def.table == kResult) {
            // The verdict pseudo-field is always the last entry of the results list.
            list.fields.append(kVerdictQueryField);
            list.captions.append(verdictCaption());
        }
        lists.append(list);
    }
    return lists;
}

QString queryProblem(const QueryChoice &choice, QueryMode mode)
{
    // Only the archive query needs ticked fields; the buffer selection's select list is fixed.
    if (mode == QueryMode::Archive && choice.fields.isEmpty())
        return msg(Msg::NoFieldTicked);
    const QueryConditions &c = choice.conditions;
    // Without an error condition, or in Extreme mode, no bound text is read, so there is nothing
    // more to check.
    if (!c.byError || c.errorMode == ErrorMode::Extreme)
        return {};
    const bool range = c.errorMode == ErrorMode::Between;
    // Between checks both texts; the other modes check only the first. Example: Below with "abc"
    // reports that "abc" is not a number.
    const QStringList texts = range ? QStringList{c.error1, c.error2} : QStringList{c.error1};
    for (const QString &text : texts) {
        if (text.trimmed().isEmpty())
            return ruEn(QStringLiteral("Не задано значение погрешности."),
                        QStringLiteral("The error value is not given."));
        if (!boundValue(text))
            return ruEn(QStringLiteral("Значение погрешности \"%1\" не является числом.").arg(text),
                        QStringLiteral("The error value \"%1\" is not a number.").arg(text));
    }
    // Both values exist at this point, because the loop has already returned on any blank or
    // unreadable text. Example: 5 to 2 is refused, while equal bounds pass.
    if (range && *boundValue(c.error1) > *boundValue(c.error2))
        return ruEn(QStringLiteral("Нижняя граница погрешности больше верхней."),
                    QStringLiteral("The lower error bound is greater than the upper one."));
    return {};
}

BuiltQuery buildArchiveQuery(const QueryChoice &choice)
{
    const QueryConditions &c = choice.conditions;
    // Field list, lists in order; the date joins it (untouched ticks) while it filters.
    QString fields;
    // Marks which of the three lists supplied a select field, indexed like initSQLpole's lists.
    bool fromList[3] = {false, false, false};
    bool verdictField = false;
    const QList<TInitData> lists = initSQLpole();
    for (int l = 0; l < lists.size(); ++l) {
        for (const QString &field : lists.at(l).fields) {
            // Fields come out in list order, not in choice.fields order.
            if (!choice.fields.contains(field) && !(c.byDate && field == kDateField))
                continue;
            if (!fields.isEmpty())
                fields += QLatin1Char(',');
            if (field == kVerdictQueryField) {
                // The verdict is computed by verdictSelect, which reads TTip.PClassT, so TTip has
                // to be joined.
                fields += QLatin1Char(' ') + verdictSelect();
                verdictField = true;
            } else {
                fields += QLatin1Char(' ') + field;
            }
            fromList[l] = true;
        }
    }
    const bool typeList = fromList[0], meterList = fromList[1], resultList = fromList[2];

    const Statement s(choice);
    const Condition meters = s.meters(), date = s.date(), error = s.error(QueryMode::Archive);
    const Condition verdict = s.verdict(), due = s.lastVerified();
    // The verdict needs the type's class beside the result.
    const bool tip = typeList || verdictField || !verdict.isEmpty();
    // TIdent is needed for the meter keys and for the last-verified subquery, since both are keyed
    // on TIdent.PIndex.
    const bool ident = meterList || !meters.isEmpty() || !due.isEmpty();
    const bool result = resultList || !date.isEmpty() || !error.isEmpty() || !verdict.isEmpty();
    // Without result fields, each type or meter row repeats once per joined result, and DISTINCT
    // collapses those repeats. DISTINCT is also used whenever a condition asks for an extreme.
    const bool distinct = !resultList || s.extremeWanted();

    QString where;
    QVariantList parameters;
    appendCondition(&where, &parameters, meters, QStringLiteral(" and "));
    appendCondition(&where, &parameters, date, QStringLiteral(" and "));
    appendCondition(&where, &parameters, error, QStringLiteral(" and "));
    appendCondition(&where, &parameters, verdict, QStringLiteral(" and "));
    appendCondition(&where, &parameters, due, QStringLiteral(" and "));
    // The WHERE text is wrapped in parentheses unless the error condition is the only one present.
    if (!where.isEmpty())
        where = (meters.isEmpty() && date.isEmpty() && verdict.isEmpty() && due.isEmpty())
                    ? QStringLiteral(" Where ") + where
                    : QStringLiteral(" Where (") + where + QLatin1Char(')');

    BuiltQuery q;
    const QString distinctPart = distinct ? QStringLiteral(" DISTINCT ") : QString();
    // Example: fields {"TTip.PTipCH"} with error Above "0,5" give tip and result but not ident,
    // yet the join still runs through TIdent. With DISTINCT, the FROM part ends in " Where
    // (PMistakeMeasure > ?)", bound to 0.5.
    q.halves.selectPart = QStringLiteral("Select ") + distinctPart + fields;
    q.halves.fromPart = QStringLiteral(" From ") + joinedTables(tip, ident, result) + where;
    q.halves.parameters = parameters;
    // The full statement is the two halves behind a leading space, and the halves and the
    // statement carry the same parameter list.
    q.statement = QLatin1Char(' ') + q.halves.selectPart + q.halves.fromPart;
    q.parameters = parameters;
    return q;
}

BuiltQuery buildBufferSelection(const QueryChoice &choice)
{
    const Statement s(choice);
    const Condition date = s.date(), error = s.error(QueryMode::BufferSelection), verdict = s.verdict();
    QString where;
    QVariantList parameters;
    // The conditions go in the same order as in the archive query. The last-verified subquery does
    // not need TResult joined.
    for (const Condition &c : {s.meters(), date, error, verdict, s.lastVerified()})
        appendCondition(&where, &parameters, c, QStringLiteral(" and "));

    BuiltQuery q;
    // TTip and TIdent are always joined because the fixed select list reads from both. TResult is
    // joined only when a condition reads its columns.
    const bool results = !date.isEmpty() || !error.isEmpty() || !verdict.isEmpty();
    // DISTINCT keeps each type and meter row once, however many results matched it.
    q.statement = QStringLiteral("select DISTINCT ") + TInitSQL().bufferSelect + QStringLiteral(" from ")
                  + joinedTables(true, true, results)
                  + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where);
    q.parameters = parameters;
    return q;
}

QString bufferSelectionColumns()
{
    // Must name the TSTip columns in the same order as TInitSQL().bufferSelect selects them.
    return QStringLiteral("PTipCH, PReductRate, PNumber, PAddress");
}
