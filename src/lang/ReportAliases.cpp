/*
 * Builds the report aliases for the English interface, one list per dataset, and keeps the lists
 * in force in one shared map. readEnglish puts each dataset's list together with aliasLines. Each
 * list starts with the key columns, hidden as "-key=key" lines. Then comes one "column=alias" line
 * per shown column, with the alias read from section DM or given as fixed text. set replaces the
 * whole map, and current looks up one dataset; before any set call every lookup gives an empty
 * list.
 */
#include "lang/ReportAliases.h"

#include "lang/LangFile.h"

namespace ReportAliases {

namespace {

// Function-local static, created empty on first call and shared by current and set.
Lists &inForce()
{
    static Lists lists;
    return lists;
}

// One column's alias: a DM key of the language file, or a fixed text.
struct Alias {
    const char *column;
    const char *name;
    bool fixed = false;
    // When set, it goes to dm.text as a second argument; entries without it use the one-argument
    // call.
    const char *fallback = nullptr;  // keys added since the file was first shipped
};

// The hidden key lines, then one "column=alias" line per column shown.
QStringList aliasLines(LangSection &dm, const QStringList &hidden, const QList<Alias> &columns)
{
    // Example: hidden {"PIndex", "PSecIndex"} gives "-PIndex=PIndex" then "-PSecIndex=PSecIndex",
    // the key on both sides of "=".
    QStringList lines;
    for (const QString &key : hidden)
        lines << QStringLiteral("-%1=%1").arg(key);
    // A fixed entry's name is the alias itself: {"PUMeasureA", "UA", true} gives "PUMeasureA=UA".
    // Any other name is a DM key: {"PBeginTime", "BeginTime"} gives "PBeginTime=" followed by
    // dm.text("BeginTime").
    for (const Alias &a : columns)
        lines << QLatin1String(a.column) + QLatin1Char('=')
                     + (a.fixed      ? QLatin1String(a.name)
                        : a.fallback ? dm.text(QLatin1String(a.name), QLatin1String(a.fallback))
                                     : dm.text(QLatin1String(a.name)));
    return lines;
}

// Most datasets hide both index columns; only DBTip and DBSinhroTip use typeKey, hiding PIndex
// alone.
const QStringList keys = {QStringLiteral("PIndex"), QStringLiteral("PSecIndex")};
const QStringList typeKey = {QStringLiteral("PIndex")};

// Shared by DBProfile and DBSinhroProfile, so both read the same DM keys and get identical lists.
QStringList profileLines(LangSection &dm)
{
    return aliasLines(dm, keys,
                      {{"PBeginTime", "BeginTime"},
                       {"PEndTime", "EndTime"},
                       {"PActEnergy", "ActEnergy"},
                       {"PActEnergyNot", "ActEnergyNot"},
                       {"PReactEnergy", "ReactEnergy"},
                       {"PReactEnergyNot", "ReactEnergyNot"}});
}

// Shared by DBResult and DBSinhroResult. Most columns here take a fixed alias, and the rest are DM
// keys.
QStringList resultLines(LangSection &dm)
{
    return aliasLines(dm, keys,
                      {{"PUMeasureA", "UA", true},
                       {"PUMeasureB", "UB", true},
                       {"PUMeasureC", "UC", true},
                       {"PUMeasureAB", "UAB", true},
                       {"PUMeasureBC", "UBC", true},
                       {"PUMeasureCA", "UCA", true},
                       {"PIMeasureA", "IA", true},
                       {"PIMeasureB", "IB", true},
                       {"PIMeasureC", "IC", true},
                       {"PPowerPMeasure", "PowerPMeasure"},
                       {"PPowerQMeasure", "PowerQMeasure"},
                       {"PPowerSMeasure", "PowerSMeasure"},
                       {"PFPMeasure", "FPMeasure"},
                       {"PMistakeMeasure", "MistakeMeasure"},
                       {"PDateMeasure", "DateMeasure"},
                       {"PTimeMeasure", "TimeMeasure"},
                       {"PRectUA", "UA^UB", true},
                       {"PRectUB", "UB^UC", true},
                       {"PRectUC", "UC^CA", true},
                       {"PRectIA", "UA^IA", true},
                       {"PRectIB", "UB^IB", true},
                       {"PRectIC", "UC^IC", true},
                       {"PFreq", "Freq"},
                       {"PINDICATION", "Indication"},
                       {"PIndicationInverse", "IndicationInverse"},
                       {"PPowerType", "PowerType"},
                       {"PConType", "ConType"},
                       {"PPhaseIndex", "PhaseIndex"},
                       {"PU", "U"},
                       {"PI", "I"},
                       // The diagram picture keeps an alias, so English templates can show it as Russian ones do.
                       {"PDiagramm", "Vector diagram", true},
                       {"PVerdict", "Verdict", false, "Verdict"}});
}

}  // namespace

// DM keys are read in the order of these insert calls. The QMap then orders datasets by name, but
// each list keeps its columns in the order given.
Lists readEnglish(LangSection &dm)
{
    Lists lists;
    // DBProfileData and DBSinhroProfileData differ only in the DM key for PData: "DateStart" here,
    // "Data" below.
    lists.insert(QStringLiteral("DBProfileData"),
                 aliasLines(dm, keys, {{"PData", "DateStart"}, {"PInterval", "Interval"}}));
    lists.insert(QStringLiteral("DBProfile"), profileLines(dm));
    // The type column's alias comes from key "PTypeCH" here but from "TipCH" in DBSinhroTip.
    lists.insert(QStringLiteral("DBTip"), aliasLines(dm, typeKey,
                                                     {{"PTipCH", "PTypeCH"},
                                                      {"PUnom", "Unom"},
                                                      {"PInom", "Inom"},
                                                      {"PReductRate", "ReductRate"},
                                                      {"PClassT", "ClassT"}}));
    lists.insert(QStringLiteral("DBIdent"), aliasLines(dm, keys,
                                                       {{"PNumber", "Number"},
                                                        {"PMaker", "Maker"},
                                                        {"PYearOutput", "YearOutput"},
                                                        {"PAddress", "Address"},
                                                        {"PMeterVerdict", "MeterVerdict", false, "Meter verdict"}}));
    lists.insert(QStringLiteral("DBResult"), resultLines(dm));
    lists.insert(QStringLiteral("DBSinhroProfile"), profileLines(dm));
    lists.insert(QStringLiteral("DBSinhroTip"),
                 aliasLines(dm, typeKey,
                            {{"PTipCH", "TipCH"},
                             {"PReductRate", "ReductRate"},
                             {"PNumber", "Number"},
                             {"PAddress", "Address"},
                             {"PMeterVerdict", "MeterVerdict", false, "Meter verdict"}}));
    lists.insert(QStringLiteral("DBSinhroResult"), resultLines(dm));
    lists.insert(QStringLiteral("DBSinhroProfileData"),
                 aliasLines(dm, keys, {{"PData", "Data"}, {"PInterval", "Interval"}}));
    return lists;
}

// QMap::value gives an empty list for a dataset that has no entry.
QStringList current(const QString &dataset)
{
    return inForce().value(dataset);
}

void set(const Lists &lists)
{
    // Replaces every list at once. A dataset absent from `lists` then reads as empty again.
    inForce() = lists;
}

}  // namespace ReportAliases
