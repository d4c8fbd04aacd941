/*
 * Holds the column tables for each grid as constant rows: field, Russian title and hint, language
 * keys, display format, code list and whether the column starts hidden. gridColumns picks a grid's
 * table and findColumn finds a row in it by field name. russianColumn builds a ColumnDef from a
 * row, and toEnglish replaces its title, hint and code texts. codeTexts gives the display texts of
 * coded columns by position, and verdictWithLimit builds a verdict line from the Verdicts list.
 */
#include "lang/ColumnTables.h"

#include "lang/LangFile.h"

namespace {

// Grid formats.
constexpr const char *kVolts = "0.##";
// Display patterns are kept as text and copied unchanged into ColumnDef.format.
constexpr const char *kAmps = "0.####";
constexpr const char *kWatts = "0.###";
constexpr const char *kSliceTime = "dd.mm.yyyy, hh:mm:ss";

// Under the English interface the buffer meters take their titles from section DM,
// every other grid from section FMain.
constexpr ColumnRow kBufferMeters[] = {
    {.field = "PTipCH",
     .title = u"Тип",
     .hint = u"Тип счетчика",
     .languageKey = "PTipCH",
     .englishHint = u"Meter type",
     .hintKey = "Hint_MeterType"},
    {.field = "PReductRate",
     .title = u"А, имп/кВт*ч",
     .hint = u"Постоянная счетчика",
     .languageKey = "PReductRate",
     .englishHint = u"Meter constant",
     .hintKey = "Hint_Constant"},
    {.field = "PNumber",
     .title = u"Номер",
     .hint = u"Серийный номер счетчика",
     .languageKey = "PNumber",
     .englishHint = u"Meter serial number",
     .hintKey = "Hint_Number"},
    {.field = "PAddress",
     .title = u"Адрес",
     .hint = u"Адресс счетчика",
     .languageKey = "PAddress",
     .englishHint = u"Meter address",
     .hintKey = "Hint_Address"},
};

// The two results grids differ only in the error's title.
constexpr ColumnRow kBufferResults[] = {
    {.field = "PU", .title = u"U, В", .languageKey = "U_V", .format = kVolts, .hidden = true},
    {.field = "PI", .title = u"I, А", .languageKey = "I_A", .format = kAmps, .hidden = true},
    {.field = "PFreq", .title = u"F, Гц", .languageKey = "F_Hz", .format = "#.##"},
    {.field = "PFPMeasure", .title = u"Кф. мощ.", .languageKey = "K_pow"},
    {.field = "PTimeMeasure", .title = u"Время изм.", .languageKey = "Time_izm"},
    {.field = "PMistakeMeasure", .title = u"Погр. , %", .languageKey = "Pogr", .format = kVolts},
    {.field = "PDateMeasure", .title = u"Дата/Время", .languageKey = "Date_Time", .format = "dd.mm.yy '/' hh:nn"},
    {.field = kVerdictField, .title = u"Заключение", .languageKey = "Zakl", .codes = CodeList::Verdicts},
};
// Rows are matched to their English titles through languageKey.
constexpr ColumnRow kArchiveResults[] = {
    {.field = "PU", .title = u"U, В", .languageKey = "U_V", .format = kVolts, .hidden = true},
    {.field = "PI", .title = u"I, А", .languageKey = "I_A", .format = kAmps, .hidden = true},
    {.field = "PFreq", .title = u"F, Гц", .languageKey = "F_Hz", .format = "#.##"},
    {.field = "PFPMeasure", .title = u"Кф. мощ.", .languageKey = "K_pow"},
    {.field = "PTimeMeasure", .title = u"Время изм.", .languageKey = "Time_izm"},
    {.field = "PMistakeMeasure", .title = u"Погр, %", .languageKey = "Pogr", .format = kVolts},
    {.field = "PDateMeasure", .title = u"Дата/Время", .languageKey = "Date_Time", .format = "dd.mm.yy '/' hh:nn"},
    {.field = kVerdictField, .title = u"Заключение", .languageKey = "Zakl", .codes = CodeList::Verdicts},
};

// Buffer and archive show their profiles alike.
constexpr ColumnRow kProfileDays[] = {
    {.field = "PData", .title = u"Дата", .languageKey = "PData", .format = "dd.mm.yyyy"},
    {.field = "PInterval", .title = u"Интервал, м", .languageKey = "PInterval"},
};
// Both the buffer and the archive slice grids use these six rows.
constexpr ColumnRow kProfileSlices[] = {
    {.field = "PBeginTime", .title = u"Время начала", .languageKey = "PBeginTime", .format = kSliceTime},
    {.field = "PEndTime", .title = u"Время окончания", .languageKey = "PEndTime", .format = kSliceTime},
    {.field = "PActEnergy", .title = u"P+", .languageKey = "PActEnergy"},
    {.field = "PActEnergyNot", .title = u"P-", .languageKey = "PActEnergyNot"},
    {.field = "PReactEnergy", .title = u"Q+", .languageKey = "PReactEnergy"},
    {.field = "PReactEnergyNot", .title = u"Q-", .languageKey = "PReactEnergyNot"},
};

// The languageKey need not be spelled like the field; "PTipCh" here is the key looked up.
constexpr ColumnRow kTypes[] = {
    {.field = "PTipCH",
     .title = u"Тип",
     .hint = u"Тип",
     .languageKey = "PTipCh",
     .englishHint = u"Type",
     .hintKey = "Hint_Type"},
    {.field = "PUnom",
     .title = u"Uном, В",
     .hint = u"Номинальное напряжение",
     .languageKey = "PUnom",
     .englishHint = u"Nominal voltage",
     .hintKey = "Hint_Unom"},
    {.field = "PInom",
     .title = u"Iном, А",
     .hint = u"Номинальный ток",
     .languageKey = "PInom",
     .englishHint = u"Nominal current",
     .hintKey = "Hint_Inom"},
    {.field = "PReductRate",
     .title = u"А, имп/кВт*ч",
     .hint = u"Постоянная счетчика",
     .languageKey = "PReductRate",
     .englishHint = u"Meter constant",
     .hintKey = "Hint_Constant"},
    {.field = "PClassT", .title = u"Класс точности", .languageKey = "PClassT"},
    {.field = "PPhaseMode", .title = u"Сх. включения", .languageKey = "PPhaseMode", .codes = CodeList::PhaseModes},
    {.field = "PTipEnergy", .title = u"Энергия", .languageKey = "PTipEnergy", .codes = CodeList::EnergyKinds},
};

// Rows without a hint also get no English hint in toEnglish unless one is passed in.
constexpr ColumnRow kMeters[] = {
    {.field = "PNumber", .title = u"Номер", .languageKey = "PNumber"},
    {.field = "PMaker", .title = u"Изготовитель", .languageKey = "PMaker"},
    {.field = "PYearOutput", .title = u"Год выпуска", .languageKey = "PYearOutput"},
    {.field = "PAddress", .title = u"Адрес", .languageKey = "PAddress"},
};

// Coded columns show texts from codeTexts in place of stored numbers. PPhaseIndex starts hidden.
constexpr ColumnRow kDetailUpper[] = {
    {.field = "PPowerPMeasure", .title = u"P, Вт", .languageKey = "PPowerPMeasure", .format = kWatts},
    {.field = "PPowerQMeasure", .title = u"Q, Вар", .languageKey = "PPowerQMeasure", .format = kWatts},
    {.field = "PPowerSMeasure", .title = u"S, ВA", .languageKey = "PPowerSMeasure", .format = kWatts},
    {.field = "PINDICATION", .title = u"Показание сч. пр.", .languageKey = "PIndication"},
    {.field = "PIndicationInverse", .title = u"Показание сч. обр.", .languageKey = "PIndInverse"},
    {.field = "PPowerType", .title = u"Энергия", .languageKey = "PPowerType", .codes = CodeList::PowerTypes},
    {.field = "PConType", .title = u"Сх. вкл.", .languageKey = "PConType", .codes = CodeList::ConnectionTypes},
    {.field = "PPhaseIndex",
     .title = u"Раб. фаза.",
     .languageKey = "PPhaseIndex",
     .codes = CodeList::Phases,
     .hidden = true},
    {.field = kVerdictField, .title = u"Заключение", .languageKey = "Zakl", .codes = CodeList::Verdicts},
};

// Column 9 is retitled and refilled as the connection scheme asks (TFMain::refreshDetailPanel).
constexpr ColumnRow kDetailLower[] = {
    {.field = "PUMeasureA", .title = u"U1, В", .languageKey = "PUMeasureA", .format = kVolts},
    {.field = "PUMeasureB", .title = u"U2, В", .languageKey = "PUMeasureB", .format = kVolts},
    {.field = "PUMeasureC", .title = u"U3, В", .languageKey = "PUMeasureC", .format = kVolts},
    {.field = "PUMeasureAB", .title = u"U12, B", .languageKey = "PUMeasureAB", .format = kVolts},
    {.field = "PUMeasureBC", .title = u"U23, B", .languageKey = "PUMeasureBC", .format = kVolts},
    {.field = "PUMeasureCA", .title = u"U31, B", .languageKey = "PUMeasureCA", .format = kVolts},
    {.field = "PIMeasureA", .title = u"I1, А", .languageKey = "PIMeasureA", .format = kAmps},
    {.field = "PIMeasureB", .title = u"I2, А", .languageKey = "PIMeasureB", .format = kAmps},
    {.field = "PIMeasureC", .title = u"I3, А", .languageKey = "PIMeasureC", .format = kAmps},
    {.field = "PRectUA", .title = u"U1^U2, град", .languageKey = "PRectUA", .format = kVolts},
    {.field = "PRectUB", .title = u"U2^U3, град", .languageKey = "PRectUB", .format = kVolts},
    {.field = "PRectUC", .title = u"U3^U1, град", .languageKey = "PRectUC", .format = kVolts},
    {.field = "PRectIA", .title = u"U1^I1, град", .languageKey = "PRectIA", .format = kVolts},
    {.field = "PRectIB", .title = u"U2^I2, град", .languageKey = "PRectIB", .format = kVolts},
    {.field = "PRectIC", .title = u"U3^I3, град", .languageKey = "PRectIC", .format = kVolts},
};

// The row's UTF-16 literal becomes a QString.
QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

QStringList texts(std::initializer_list<const char16_t *> list)
{
    QStringList out;
    for (const char16_t *s : list)
        out << text(s);
    return out;
}

}  // namespace

// Position in each list is the meaning: PhaseModes and ConnectionTypes hold the same codes in
// different orders. Phases reads the same in both languages.
QStringList codeTexts(CodeList list, bool english)
{
    switch (list) {
        case CodeList::None: return {};
        case CodeList::PhaseModes:
            return english ? texts({u"1p2w", u"3p3w", u"3p4w", u"-"}) : texts({u"1Ф2П", u"3Ф3П", u"3Ф4П", u"-"});
        case CodeList::EnergyKinds:
            return english ? texts({u"Active", u"Reactive", u"-"}) : texts({u"активная", u"реактивная", u"-"});
        case CodeList::PowerTypes:
            return english ? texts({u"Active", u"Reactive"}) : texts({u"Активная", u"Реактивная"});
        case CodeList::ConnectionTypes:
            return english ? texts({u"3p4w", u"3p3w", u"1p2w"}) : texts({u"3Ф4П", u"3Ф3П", u"1Ф2П"});
        case CodeList::Phases: return texts({u"A", u"B", u"C"});
        case CodeList::Verdicts: {
            // The Russian verdicts come in the order fail, pass, limit; verdictWithLimit depends
            // on that order.
            if (!english)
                return texts({u"Не годен", u"Годен", u"предел ±%1 %"});
            // Read only, from the program folder's file even when a report runs from
            // Report_Eng: code lists are asked for while a window's section is being
            // applied, and must not write the file ahead of it.
            const ProfileFile file = ProfileFile::load(reportLanguageFilePath());
            // A missing or empty key in section Verdict keeps the built-in English word.
            const auto text = [&file](const char *key, const char16_t *fallback) {
                const std::optional<QString> found = file.read(u"Verdict", QString::fromLatin1(key));
                return found && !found->isEmpty() ? *found : QString::fromUtf16(fallback);
            };
            return {text("Fail", u"Fail"), text("Pass", u"Pass"), text("Limit", u"limit ±%1 %")};
        }
    }
    // A value outside the listed cases gives an empty list.
    return {};
}

QString verdictWithLimit(const QStringList &codes, const QVariant &verdict, const QString &limit)
{
    // A null verdict or a list shorter than three gives an empty string.
    if (verdict.isNull() || codes.size() < 3)
        return QString();
    // A verdict of 0 picks the fail word, and any other number picks the pass word. With the
    // Russian list, verdict 1 and limit "1.0" give "Годен (предел ±1.0 %)".
    const QString word = codes.value(verdict.toInt() == 0 ? 0 : 1);
    return QStringLiteral("%1 (%2)").arg(word, codes.at(2).arg(limit));
}

// The language keys are not used here; only the Russian texts and the row's settings are copied.
ColumnDef russianColumn(const ColumnRow &row)
{
    ColumnDef def;
    def.field = QLatin1String(row.field);
    def.title = text(row.title);
    def.hint = text(row.hint);
    def.format = QLatin1String(row.format);
    def.codes = codeTexts(row.codes, false);
    def.hidden = row.hidden;
    return def;
}

// The Russian definition is built first, so the format and hidden flag carry over, and only the
// title, hint and codes change.
ColumnDef englishColumn(const ColumnRow &row)
{
    ColumnDef def = russianColumn(row);
    return toEnglish(row, def, text(row.englishTitle));
}

QList<ColumnDef> russianColumns(ColumnTable table)
{
    QList<ColumnDef> defs;
    for (const ColumnRow &row : table)
        defs << russianColumn(row);
    return defs;
}

// A hint passed in wins. Otherwise the row's English hint is used when it is not empty, and
// otherwise the Russian hint stays. Code texts are replaced only for coded columns.
ColumnDef toEnglish(const ColumnRow &row, ColumnDef shown, const QString &title, const QString &hint)
{
    shown.title = title;
    if (!hint.isEmpty())
        shown.hint = hint;
    else if (*row.englishHint)
        shown.hint = text(row.englishHint);
    if (row.codes != CodeList::None)
        shown.codes = codeTexts(row.codes, true);
    return shown;
}

// Field names are compared without regard to letter case, and the first match is returned; nullptr
// means the grid has no such column.
const ColumnRow *findColumn(ColumnTable table, QStringView field)
{
    for (const ColumnRow &row : table)
        if (field.compare(QLatin1String(row.field), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

// The buffer and archive profile grids share one table each, so a change to those rows shows in
// both. A value outside the cases gives an empty table.
ColumnTable gridColumns(Grid grid)
{
    switch (grid) {
        case Grid::BufferMeters: return kBufferMeters;
        case Grid::BufferResults: return kBufferResults;
        case Grid::BufferProfileDays:
        case Grid::ArchiveProfileDays: return kProfileDays;
        case Grid::BufferProfileSlices:
        case Grid::ArchiveProfileSlices: return kProfileSlices;
        case Grid::Types: return kTypes;
        case Grid::Meters: return kMeters;
        case Grid::ArchiveResults: return kArchiveResults;
        case Grid::DetailUpper: return kDetailUpper;
        case Grid::DetailLower: return kDetailLower;
    }
    return {};
}
