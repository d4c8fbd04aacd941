#include "query/QueryColumns.h"

namespace {

struct Label {
    const char *field;
    const char16_t *russian;
    const char16_t *english;
};

// Fixed texts, never taken from the language file.
constexpr Label kLabels[] = {
    {"PTipCH", u"Тип", u"Type"},
    {"PUnom", u"Uном, В", u"Unom, V"},
    {"PInom", u"Iном, А", u"Inom, A"},
    {"PReductRate", u"A, имп/кВтч", u"A, pulse/kW*h"},
    {"PClassT", u"Класс точности", u"Accuracy class"},
    {"PPhaseMode", u"Тип включения", u"Connection type"},
    {"PNumber", u"Номер", u"Number"},
    {"PMaker", u"Изготовитель", u"Manufacturer"},
    {"PYearOutput", u"Год выпуска", u"Year of manufacture"},
    {"PAddress", u"Адрес", u"Address"},
    {"PU", u"Uср, В", u"Uср, V"},
    {"PI", u"Iср, А", u"Iср, A"},
    {"PPowerPMeasure", u"Pакт, Вт", u"P,W"},
    {"PPowerQMeasure", u"Pреакт, Вар", u"Q,Var"},
    {"PPowerSMeasure", u"Pполн, Вт", u"S,VA"},
    {"PFPMeasure", u"Кф. мощности", u"Power factor"},
    {"PMistakeMeasure", u"Погрешность, %", u"Error, %"},
    {"PDateMeasure", u"Дата", u"Date"},
    {"PTimeMeasure", u"Время, с", u"Time, s"},
    {"PFreq", u"F, Гц", u"F,Hz"},
    {"PIndication", u"Пок. счет. прям", u"Meter readings direct"},
    {"PIndicationInverse", u"Пок. счет. обр", u"Meter readings reverse"},
    {"PPowerType", u"Вид мощ", u"Power type"},
    {"PConType", u"Сх. вкл", u"Connection diagramm"},
    {"PPhaseIndex", u"Рабочая фаза", u"Operating phase"},
};

}  // namespace

std::optional<QueryColumnLook> queryColumnLook(QStringView field, bool english)
{
    for (const Label &l : kLabels) {
        if (field.compare(QLatin1String(l.field), Qt::CaseInsensitive) != 0)
            continue;
        QueryColumnLook look;
        look.label = QString::fromUtf16(english ? l.english : l.russian);
        if (field.compare(QLatin1String("PU"), Qt::CaseInsensitive) == 0)
            look.format = QStringLiteral("#.#");
        return look;
    }
    return std::nullopt;
}
