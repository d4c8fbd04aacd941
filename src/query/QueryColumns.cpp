/*
 * Maps the name of a result column to its title and display format, in Russian or in English,
 * using one fixed table of the builder's fields.
 */
#include "query/QueryColumns.h"

namespace {

// Fixed texts, never taken from the language file.
constexpr ColumnRow kColumns[] = {
    {.field = "PTipCH", .title = u"Тип", .englishTitle = u"Type"},
    {.field = "PUnom", .title = u"Uном, В", .englishTitle = u"Unom, V"},
    {.field = "PInom", .title = u"Iном, А", .englishTitle = u"Inom, A"},
    {.field = "PReductRate", .title = u"A, имп/кВтч", .englishTitle = u"A, pulse/kW*h"},
    {.field = "PClassT", .title = u"Класс точности", .englishTitle = u"Accuracy class"},
    {.field = "PPhaseMode", .title = u"Тип включения", .englishTitle = u"Connection type"},
    {.field = "PNumber", .title = u"Номер", .englishTitle = u"Number"},
    {.field = "PMaker", .title = u"Изготовитель", .englishTitle = u"Manufacturer"},
    {.field = "PYearOutput", .title = u"Год выпуска", .englishTitle = u"Year of manufacture"},
    {.field = "PAddress", .title = u"Адрес", .englishTitle = u"Address"},
    {.field = "PU", .title = u"Uср, В", .englishTitle = u"Uср, V", .format = "#.#"},
    {.field = "PI", .title = u"Iср, А", .englishTitle = u"Iср, A"},
    {.field = "PPowerPMeasure", .title = u"Pакт, Вт", .englishTitle = u"P,W"},
    {.field = "PPowerQMeasure", .title = u"Pреакт, Вар", .englishTitle = u"Q,Var"},
    {.field = "PPowerSMeasure", .title = u"Pполн, Вт", .englishTitle = u"S,VA"},
    {.field = "PFPMeasure", .title = u"Кф. мощности", .englishTitle = u"Power factor"},
    {.field = "PMistakeMeasure", .title = u"Погрешность, %", .englishTitle = u"Error, %"},
    {.field = "PDateMeasure", .title = u"Дата", .englishTitle = u"Date"},
    {.field = "PTimeMeasure", .title = u"Время, с", .englishTitle = u"Time, s"},
    {.field = "PFreq", .title = u"F, Гц", .englishTitle = u"F,Hz"},
    {.field = "PIndication", .title = u"Пок. счет. прям", .englishTitle = u"Meter readings direct"},
    {.field = "PIndicationInverse", .title = u"Пок. счет. обр", .englishTitle = u"Meter readings reverse"},
    {.field = "PPowerType", .title = u"Вид мощ", .englishTitle = u"Power type"},
    {.field = "PConType", .title = u"Сх. вкл", .englishTitle = u"Connection diagramm"},
    {.field = "PPhaseIndex", .title = u"Рабочая фаза", .englishTitle = u"Operating phase"},
    {.field = kVerdictField, .title = u"Заключение", .englishTitle = u"Verdict"},
};

}  // namespace

// Looks the name up with findColumn and takes the English or the Russian form of the row found.
// The name is then stamped back exactly as the caller gave it, so a column that comes back as
// PINDICATION keeps that spelling rather than the table's.
std::optional<ColumnDef> queryColumn(QStringView field, bool english)
{
    const ColumnRow *row = findColumn(kColumns, field);
    // A name the table lacks gives nothing, and the caller has to title that column some other
    // way.
    if (!row)
        return std::nullopt;
    // Both forms carry the row's format; in the table only PU has one, "#.#".
    ColumnDef def = english ? englishColumn(*row) : russianColumn(*row);
    def.field = field.toString();
    return def;
}
