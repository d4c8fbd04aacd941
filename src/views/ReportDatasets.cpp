#include "views/ReportDatasets.h"

#include "lang/ReportAliases.h"
#include "views/ReportKinds.h"

namespace {

struct FieldSpec {
    const char *column;
    const char16_t *russian;
    const char16_t *english;
    const char *format;
    int codes;  // index into codeLists, -1 when not coded
};

const char16_t *const kPowerTypes[2][2] = {{u"Активная", u"Active"}, {u"Реактивная", u"Reactive"}};
// The English names are those the main window's English detail panel shows.
const char16_t *const kConTypes[3][2] = {{u"3Ф4П", u"3p4w"}, {u"3Ф3П", u"3p3w"}, {u"1Ф2П", u"1p2w"}};
const char16_t *const kPhases[3] = {u"A", u"B", u"C"};

QStringList codeList(int which, bool english)
{
    QStringList list;
    switch (which) {
        case 0:
            for (const auto &pair : kPowerTypes)
                list << QString::fromUtf16(pair[english ? 1 : 0]);
            break;
        case 1:
            for (const auto &pair : kConTypes)
                list << QString::fromUtf16(pair[english ? 1 : 0]);
            break;
        case 2:
            for (const char16_t *text : kPhases)
                list << QString::fromUtf16(text);
            break;
        default: break;
    }
    return list;
}

const FieldSpec kTip[] = {
    {"PTipCH", u"Тип счетчика", u"Meter type", "", -1},
    {"PUnom", u"Номинальное напряжение", u"Nominal voltage", "", -1},
    {"PInom", u"Номинальный ток", u"Nominal current", "", -1},
    {"PReductRate", u"Постоянная счетчика", u"Meter constant", "", -1},
    {"PClassT", u"Класс точности", u"Accuracy class", "", -1},
};

const FieldSpec kIdent[] = {
    {"PNumber", u"Номер счетчика", u"Meter number", "", -1},
    {"PMaker", u"Изготовитель", u"Manufacturer", "", -1},
    {"PYearOutput", u"Год выпуска", u"Year of manufacture", "", -1},
    {"PAddress", u"Адрес", u"Address", "", -1},
};

const FieldSpec kSinhroTip[] = {
    {"PTipCH", u"Тип счетчика", u"Meter type", "", -1},
    {"PReductRate", u"Постоянная счетчика", u"Meter constant", "", -1},
    {"PNumber", u"Номер счетчика", u"Meter number", "", -1},
    {"PAddress", u"Адрес", u"Address", "", -1},
};

// Both result datasets; they differ only in the alias of the picture.
const FieldSpec kResult[] = {
    {"PIndex", u"PIndex", u"PIndex", "", -1},
    {"PSecIndex", u"PSecIndex", u"PSecIndex", "", -1},
    {"PUMeasureA", u"UA", u"UA", "0.##", -1},
    {"PUMeasureB", u"UB", u"UB", "0.##", -1},
    {"PUMeasureC", u"UC", u"UC", "0.##", -1},
    {"PUMeasureAB", u"UAB", u"UAB", "0.##", -1},
    {"PUMeasureBC", u"UBC", u"UBC", "0.##", -1},
    {"PUMeasureCA", u"UCA", u"UCA", "0.##", -1},
    {"PIMeasureA", u"IA", u"IA", "0.####", -1},
    {"PIMeasureB", u"IB", u"IB", "0.####", -1},
    {"PIMeasureC", u"IC", u"IC", "0.####", -1},
    {"PPowerPMeasure", u"Активная мощность", u"Active power", "0.###", -1},
    {"PPowerQMeasure", u"Реактивная мощность", u"Reactive power", "0.###", -1},
    {"PPowerSMeasure", u"Полная мощность", u"Apparent power", "0.###", -1},
    {"PFPMeasure", u"Коэффициент мощности", u"Power factor", "", -1},
    {"PMistakeMeasure", u"Погрешность", u"Error", "0.##", -1},
    {"PDateMeasure", u"Дата", u"Date of measurement", "dd.mm.yyyy hh:nn", -1},
    {"PTimeMeasure", u"Время измерения", u"Measurement time", "", -1},
    {"PRectUA", u"UA^UB", u"UA^UB", "0.##", -1},
    {"PRectUB", u"UB^UC", u"UB^UC", "0.##", -1},
    {"PRectUC", u"UC^CA", u"UC^CA", "0.##", -1},
    {"PRectIA", u"UA^IA", u"UA^IA", "0.##", -1},
    {"PRectIB", u"UB^IB", u"UB^IB", "0.##", -1},
    {"PRectIC", u"UC^IC", u"UC^IC", "0.##", -1},
    {"PFreq", u"Частота", u"Frequency", "0.##", -1},
    {"PINDICATION", u"Показания счетчика прямая энергия", u"Meter readings direct energy", "", -1},
    {"PIndicationInverse", u"Показания счетчика обратная энергия", u"Meter readings reverse energy", "", -1},
    {"PPowerType", u"Вид мощности", u"Power type", "", 0},
    {"PConType", u"Схема включения", u"Connection type", "", 1},
    {"PPhaseIndex", u"Рабочая фаза", u"Operating phase", "", 2},
    {"PU", u"Среднее значение напряжения", u"Mean voltage", "0.##", -1},
    {"PI", u"Среднее значение тока", u"Mean current", "0.####", -1},
};

const FieldSpec kDataProfile[] = {
    {"PData", u"Дата начала", u"Start date", "dd.mm.yyyy", -1},
    {"PInterval", u"Интервал", u"Interval", "", -1},
};

const FieldSpec kProfile[] = {
    {"PBeginTime", u"Время начала", u"Start time", "hh:nn:ss", -1},
    {"PEndTime", u"Время окончания", u"End time", "hh:nn:ss", -1},
    {"PActEnergy", u"Акт. принятая", u"Act. received", "", -1},
    {"PActEnergyNot", u"Акт. выданная", u"Act. delivered", "", -1},
    {"PReactEnergy", u"Реакт. принятая", u"React. received", "", -1},
    {"PReactEnergyNot", u"Реакт. выданная", u"React. delivered", "", -1},
};

template <size_t N>
ReportDataset dataset(const char *name, const char *table, const FieldSpec (&specs)[N], bool english)
{
    ReportDataset set{QLatin1String(name), QLatin1String(table), {}, {}};
    for (const FieldSpec &fieldDef : specs) {
        const QString column = QLatin1String(fieldDef.column);
        const std::optional<QString> alias =
            english ? ReportDatasets::englishAlias(set.name, column, QString::fromUtf16(fieldDef.english))
                    : QString::fromUtf16(fieldDef.russian);
        if (alias)
            set.fields.push_back({column, *alias, QLatin1String(fieldDef.format), codeList(fieldDef.codes, english)});
    }
    return set;
}

ReportDataset results(const char *name, const char *table, const char16_t *picture, bool english)
{
    ReportDataset set = dataset(name, table, kResult, english);
    set.pictureAlias =
        english ? ReportDatasets::englishAlias(set.name, QStringLiteral("PDiagramm"), QStringLiteral("Vector diagram"))
                      .value_or(QString())
                : QString::fromUtf16(picture);
    return set;
}

// Every dataset a kind may name (ReportKinds), in the order allNames() gives.
struct Named {
    const char *name;
    ReportDataset (*make)(bool english);
};

const Named kDatasets[] = {
    {"DBTip", [](bool english) { return dataset("DBTip", "TTip", kTip, english); }},
    {"DBIdent", [](bool english) { return dataset("DBIdent", "TIdent", kIdent, english); }},
    {"DBResult", [](bool english) { return results("DBResult", "TResult", u"Вектораня диаграмма", english); }},
    {"DBProfileData", [](bool english) { return dataset("DBProfileData", "TDataProfile", kDataProfile, english); }},
    {"DBProfile", [](bool english) { return dataset("DBProfile", "TProfile", kProfile, english); }},
    {"DBSinhroTip", [](bool english) { return dataset("DBSinhroTip", "TSTip", kSinhroTip, english); }},
    {"DBSinhroResult",
     [](bool english) { return results("DBSinhroResult", "TSResult", u"Векторная диаграмма", english); }},
    {"DBSinhroProfileData",
     [](bool english) { return dataset("DBSinhroProfileData", "TSDataProfile", kDataProfile, english); }},
    {"DBSinhroProfile", [](bool english) { return dataset("DBSinhroProfile", "TSProfile", kProfile, english); }},
};

}  // namespace

namespace ReportDatasets {

std::optional<ReportDataset> named(const QString &name, bool english)
{
    for (const Named &d : kDatasets)
        if (name == QLatin1String(d.name))
            return d.make(english);
    return std::nullopt;
}

std::vector<ReportDataset> forKind(ReportKind kind, bool english)
{
    std::vector<ReportDataset> out;
    for (const QString &name : ReportKinds::of(kind).datasets)
        if (std::optional<ReportDataset> set = named(name, english))
            out.push_back(std::move(*set));
    return out;
}

QString markerDataset(ReportKind kind)
{
    const QStringList &names = ReportKinds::of(kind).datasets;
    return names.isEmpty() ? QString() : names.back();
}

QStringList allNames()
{
    QStringList names;
    for (const Named &d : kDatasets)
        names << QLatin1String(d.name);
    return names;
}

std::optional<QString> englishAlias(const QString &dataset, const QString &column, const QString &builtIn)
{
    for (const QString &line : ReportAliases::current(dataset)) {
        const bool hidden = line.startsWith(QLatin1Char('-'));
        const qsizetype nameStart = hidden ? 1 : 0;
        const qsizetype equals = line.indexOf(QLatin1Char('='), nameStart);
        if (equals < 0
            || QStringView(line).sliced(nameStart, equals - nameStart).compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (hidden)
            return std::nullopt;
        return line.mid(equals + 1);
    }
    return builtIn;
}

}  // namespace ReportDatasets
