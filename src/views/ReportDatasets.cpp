/*
 * Defines the report datasets: for each dataset name, a table and a column list with Russian and
 * English titles, formats and code lists, turned into ReportDataset values. English aliases come
 * from the user's alias lines through englishAlias, which can rename or hide a column; Russian
 * aliases are the titles themselves. Result datasets gain a derived per-result verdict and a
 * picture alias. For results kinds, the meter dataset gains an overall verdict; both verdicts are
 * SQL expressions that the builder selects as "expression AS column". forKind gathers a kind's
 * datasets in the order ReportKinds lists them.
 */
#include "views/ReportDatasets.h"

#include "lang/ColumnTables.h"
#include "lang/ReportAliases.h"
#include "store/Verdict.h"
#include "views/ReportKinds.h"

namespace {

// field is the stored column, also used as the row's raw key. title is the Russian alias,
// englishTitle is the default English one, and format or codes go to DisplayFormat.
constexpr ColumnRow kTip[] = {
    {.field = "PTipCH", .title = u"Тип счетчика", .englishTitle = u"Meter type"},
    {.field = "PUnom", .title = u"Номинальное напряжение", .englishTitle = u"Nominal voltage"},
    {.field = "PInom", .title = u"Номинальный ток", .englishTitle = u"Nominal current"},
    {.field = "PReductRate", .title = u"Постоянная счетчика", .englishTitle = u"Meter constant"},
    {.field = "PClassT", .title = u"Класс точности", .englishTitle = u"Accuracy class"},
};

constexpr ColumnRow kIdent[] = {
    {.field = "PNumber", .title = u"Номер счетчика", .englishTitle = u"Meter number"},
    {.field = "PMaker", .title = u"Изготовитель", .englishTitle = u"Manufacturer"},
    {.field = "PYearOutput", .title = u"Год выпуска", .englishTitle = u"Year of manufacture"},
    {.field = "PAddress", .title = u"Адрес", .englishTitle = u"Address"},
};

// The buffer's meter table carries type and identity columns in one row.
constexpr ColumnRow kSinhroTip[] = {
    {.field = "PTipCH", .title = u"Тип счетчика", .englishTitle = u"Meter type"},
    {.field = "PReductRate", .title = u"Постоянная счетчика", .englishTitle = u"Meter constant"},
    {.field = "PNumber", .title = u"Номер счетчика", .englishTitle = u"Meter number"},
    {.field = "PAddress", .title = u"Адрес", .englishTitle = u"Address"},
};

// Both result datasets; they differ only in the alias of the picture.
constexpr ColumnRow kResult[] = {
    {.field = "PIndex", .title = u"PIndex", .englishTitle = u"PIndex"},
    {.field = "PSecIndex", .title = u"PSecIndex", .englishTitle = u"PSecIndex"},
    {.field = "PUMeasureA", .title = u"UA", .englishTitle = u"UA", .format = "0.##"},
    {.field = "PUMeasureB", .title = u"UB", .englishTitle = u"UB", .format = "0.##"},
    {.field = "PUMeasureC", .title = u"UC", .englishTitle = u"UC", .format = "0.##"},
    {.field = "PUMeasureAB", .title = u"UAB", .englishTitle = u"UAB", .format = "0.##"},
    {.field = "PUMeasureBC", .title = u"UBC", .englishTitle = u"UBC", .format = "0.##"},
    {.field = "PUMeasureCA", .title = u"UCA", .englishTitle = u"UCA", .format = "0.##"},
    {.field = "PIMeasureA", .title = u"IA", .englishTitle = u"IA", .format = "0.####"},
    {.field = "PIMeasureB", .title = u"IB", .englishTitle = u"IB", .format = "0.####"},
    {.field = "PIMeasureC", .title = u"IC", .englishTitle = u"IC", .format = "0.####"},
    {.field = "PPowerPMeasure", .title = u"Активная мощность", .englishTitle = u"Active power", .format = "0.###"},
    {.field = "PPowerQMeasure", .title = u"Реактивная мощность", .englishTitle = u"Reactive power", .format = "0.###"},
    {.field = "PPowerSMeasure", .title = u"Полная мощность", .englishTitle = u"Apparent power", .format = "0.###"},
    {.field = "PFPMeasure", .title = u"Коэффициент мощности", .englishTitle = u"Power factor"},
    {.field = "PMistakeMeasure", .title = u"Погрешность", .englishTitle = u"Error", .format = "0.##"},
    {.field = "PDateMeasure", .title = u"Дата", .englishTitle = u"Date of measurement", .format = "dd.mm.yyyy hh:nn"},
    {.field = "PTimeMeasure", .title = u"Время измерения", .englishTitle = u"Measurement time"},
    {.field = "PRectUA", .title = u"UA^UB", .englishTitle = u"UA^UB", .format = "0.##"},
    {.field = "PRectUB", .title = u"UB^UC", .englishTitle = u"UB^UC", .format = "0.##"},
    {.field = "PRectUC", .title = u"UC^CA", .englishTitle = u"UC^CA", .format = "0.##"},
    {.field = "PRectIA", .title = u"UA^IA", .englishTitle = u"UA^IA", .format = "0.##"},
    {.field = "PRectIB", .title = u"UB^IB", .englishTitle = u"UB^IB", .format = "0.##"},
    {.field = "PRectIC", .title = u"UC^IC", .englishTitle = u"UC^IC", .format = "0.##"},
    {.field = "PFreq", .title = u"Частота", .englishTitle = u"Frequency", .format = "0.##"},
    {.field = "PINDICATION",
     .title = u"Показания счетчика прямая энергия",
     .englishTitle = u"Meter readings direct energy"},
    {.field = "PIndicationInverse",
     .title = u"Показания счетчика обратная энергия",
     .englishTitle = u"Meter readings reverse energy"},
    {.field = "PPowerType", .title = u"Вид мощности", .englishTitle = u"Power type", .codes = CodeList::PowerTypes},
    {.field = "PConType",
     .title = u"Схема включения",
     .englishTitle = u"Connection type",
     .codes = CodeList::ConnectionTypes},
    {.field = "PPhaseIndex", .title = u"Рабочая фаза", .englishTitle = u"Operating phase", .codes = CodeList::Phases},
    {.field = "PU", .title = u"Среднее значение напряжения", .englishTitle = u"Mean voltage", .format = "0.##"},
    {.field = "PI", .title = u"Среднее значение тока", .englishTitle = u"Mean current", .format = "0.####"},
};

// The per-day header of a profile, used for both the archive and buffer profile tables.
constexpr ColumnRow kDataProfile[] = {
    {.field = "PData", .title = u"Дата начала", .englishTitle = u"Start date", .format = "dd.mm.yyyy"},
    {.field = "PInterval", .title = u"Интервал", .englishTitle = u"Interval"},
};

constexpr ColumnRow kProfile[] = {
    {.field = "PBeginTime", .title = u"Время начала", .englishTitle = u"Start time", .format = "hh:nn:ss"},
    {.field = "PEndTime", .title = u"Время окончания", .englishTitle = u"End time", .format = "hh:nn:ss"},
    {.field = "PActEnergy", .title = u"Акт. принятая", .englishTitle = u"Act. received"},
    {.field = "PActEnergyNot", .title = u"Акт. выданная", .englishTitle = u"Act. delivered"},
    {.field = "PReactEnergy", .title = u"Реакт. принятая", .englishTitle = u"React. received"},
    {.field = "PReactEnergyNot", .title = u"Реакт. выданная", .englishTitle = u"React. delivered"},
};

// Builds the fields in array order. A column whose English alias is hidden gets no field, so it is
// neither selected nor shown. The empty expression makes build() select the column as it stands.
ReportDataset dataset(const char *name, const char *table, ColumnTable columns, bool english)
{
    // The field list and picture alias start empty.
    ReportDataset set{QLatin1String(name), QLatin1String(table), {}, {}};
    for (const ColumnRow &row : columns) {
        const ColumnDef def = english ? englishColumn(row) : russianColumn(row);
        const std::optional<QString> alias =
            english ? ReportDatasets::englishAlias(set.name, def.field, def.title) : def.title;
        if (alias)
            set.fields.push_back({def.field, *alias, def.format, def.codes, QString()});
    }
    return set;
}

// The verdicts, derived when the report is built: each result's against its type's
// class, and each meter's over its results (fail when one fails, none when no result
// has one). The archive's meters take their type's class, the buffer's that of the
// archive type of the same name.
constexpr ColumnRow kResultVerdict = {
    .field = "PVerdict", .title = u"Заключение", .englishTitle = u"Verdict", .codes = CodeList::Verdicts};
constexpr ColumnRow kMeterVerdict = {.field = "PMeterVerdict",
                                     .title = u"Заключение по счетчику",
                                     .englishTitle = u"Meter verdict",
                                     .codes = CodeList::Verdicts};

// The correlated subquery goes from the result's PSecIndex to its meter in TIdent, then from the
// meter's PSecIndex to the type in TTip, and yields that type's PClassT.
QString archiveClassOfResult(const QString &resultTable)
{
    return QStringLiteral("(SELECT vc.PClassT FROM TIdent vi JOIN TTip vc ON vc.PIndex = vi.PSecIndex "
                          "WHERE vi.PIndex = %1.PSecIndex)")
        .arg(resultTable);
}

// Only TResult takes the archive path. Any other table looks up the meter's type name in TSTip and
// passes it to archiveTypeClassSql.
QString classOfResult(const QString &resultTable)
{
    if (resultTable == QLatin1String("TResult"))
        return archiveClassOfResult(resultTable);
    return archiveTypeClassSql(
        QStringLiteral("(SELECT vs.PTipCH FROM TSTip vs WHERE vs.PIndex = %1.PSecIndex)").arg(resultTable));
}

// Uses the same alias rule as dataset(), so a hidden verdict column is left out entirely.
void addVerdict(ReportDataset &set, const ColumnRow &row, const QString &expression, bool english)
{
    const ColumnDef def = english ? englishColumn(row) : russianColumn(row);
    const std::optional<QString> alias =
        english ? ReportDatasets::englishAlias(set.name, def.field, def.title) : def.title;
    if (alias)
        set.fields.push_back({def.field, *alias, def.format, def.codes, expression});
}

// For TResult, classSql refers to the outer TIdent row. Otherwise it refers to the outer TSTip
// row's type name.
ReportDataset withMeterVerdict(ReportDataset set, const char *resultTable, bool english)
{
    const QString results = QLatin1String(resultTable);
    const QString classSql = results == QLatin1String("TResult")
                                 ? QStringLiteral("(SELECT PClassT FROM TTip WHERE TTip.PIndex = TIdent.PSecIndex)")
                                 : archiveTypeClassSql(QStringLiteral("TSTip.PTipCH"));
    // %1 is the verdict of each result row vr, %2 is the results table, and %3 is the meter table
    // whose PIndex the results point at. A meter with no results gets NULL from MIN.
    const QString expression = QStringLiteral("(SELECT MIN(%1) FROM %2 vr WHERE vr.PSecIndex = %3.PIndex)")
                                   .arg(verdictSql(QStringLiteral("vr.PMistakeMeasure"), classSql), results, set.table);
    addVerdict(set, kMeterVerdict, expression, english);
    return set;
}

// The English picture alias becomes empty when it is hidden. Then assemble() adds no picture
// entries and keeps no picture rows.
ReportDataset results(const char *name, const char *table, const char16_t *picture, bool english)
{
    ReportDataset set = dataset(name, table, kResult, english);
    const QString resultTable = QLatin1String(table);
    addVerdict(set, kResultVerdict,
               verdictSql(resultTable + QStringLiteral(".PMistakeMeasure"), classOfResult(resultTable)), english);
    set.pictureAlias =
        english ? ReportDatasets::englishAlias(set.name, QStringLiteral("PDiagramm"), QStringLiteral("Vector diagram"))
                      .value_or(QString())
                : QString::fromUtf16(picture);
    return set;
}

// Every dataset a kind may name (ReportKinds), in the order allNames() gives.
struct Named {
    const char *name;
    // Each entry's make builds the dataset fresh for the requested language, so alias changes are
    // picked up on every call.
    ReportDataset (*make)(bool english);
};

// The array order is the order allNames() returns.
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

// A linear search by exact name. An unknown name gives nothing.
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
    // Names that named() does not know are skipped, so out can be shorter than the kind's list.
    for (const QString &name : ReportKinds::of(kind).datasets)
        if (std::optional<ReportDataset> set = named(name, english))
            out.push_back(std::move(*set));
    // The meters of a results report carry their overall verdict.
    if (kind == ReportKind::ArchiveResults || kind == ReportKind::BufferResults) {
        // Archive results put the meter verdict on TIdent, computed over TResult. Buffer results
        // put it on TSTip, computed over TSResult.
        const bool archive = kind == ReportKind::ArchiveResults;
        for (ReportDataset &set : out)
            if (set.table == QLatin1String(archive ? "TIdent" : "TSTip"))
                set = withMeterVerdict(std::move(set), archive ? "TResult" : "TSResult", english);
    }
    return out;
}

QString markerDataset(ReportKind kind)
{
    const QStringList &names = ReportKinds::of(kind).datasets;
    // The last dataset name the kind lists, or empty when the kind lists none.
    return names.isEmpty() ? QString() : names.back();
}

QStringList allNames()
{
    QStringList names;
    for (const Named &d : kDatasets)
        names << QLatin1String(d.name);
    return names;
}

// Alias lines have the form "column=alias", or "-column=..." to hide a column. The first line
// whose column matches, ignoring case, decides the result. For example, "PFreq=Hz" gives "Hz",
// "-pfreq=x" gives nothing, and "PFreq=" gives an empty alias.
std::optional<QString> englishAlias(const QString &dataset, const QString &column, const QString &builtIn)
{
    for (const QString &line : ReportAliases::current(dataset)) {
        const bool hidden = line.startsWith(QLatin1Char('-'));
        const qsizetype nameStart = hidden ? 1 : 0;
        // The search starts after a leading '-', so the column name never includes it. Lines
        // without '=' are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='), nameStart);
        if (equals < 0
            || QStringView(line).sliced(nameStart, equals - nameStart).compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (hidden)
            return std::nullopt;
        return line.mid(equals + 1);
    }
    // With no matching line, the title from the column table is used.
    return builtIn;
}

}  // namespace ReportDatasets
