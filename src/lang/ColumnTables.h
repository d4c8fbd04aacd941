#pragma once
// The columns the program shows of its tables, each said once: a table per grid of
// the main window, and the same rows for the query builder's result and the report
// datasets. A row holds the column's field, Russian title and hint, where its English
// title comes from (a key of the language file's section, or a fixed text), its
// display format and code list.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <optional>
#include <span>

// What a grid column shows.
struct ColumnDef {
    QString field;
    QString title;      // empty: the field's display label
    QString hint;       // tooltip of the title
    QString format;     // display format ("0.##", "dd.mm.yyyy" ...); empty: as typed
    QStringList codes;  // code list of a coded column
    bool hidden = false;
};

// The texts of a coded column, stored value 0 naming the first.
enum class CodeList { None, PhaseModes, EnergyKinds, PowerTypes, ConnectionTypes, Phases, Verdicts };
// The verdicts' list is "Не годен", "Годен" (0 fail, 1 pass) and, third, the pattern of
// the limit the detail panel adds ("предел ±%1 %"); its English texts come from the
// main window's section of the language file.
QStringList codeTexts(CodeList list, bool english);

// The column of a results grid (and of the detail panel) that shows the verdict: no
// stored column has its name; the grid derives it from the error and the class.
inline constexpr const char *kVerdictField = "PVerdict";
// A verdict's text with the limit it was judged by: "Годен (предел ±1 %)". `codes` is
// the column's verdict list.
QString verdictWithLimit(const QStringList &codes, const QVariant &verdict, const QString &limit);

struct ColumnRow {
    const char *field;
    const char16_t *title;               // Russian
    const char16_t *hint = u"";          // Russian; empty: none
    const char *languageKey = "";        // key of the English title in the language file
    const char16_t *englishTitle = u"";  // the English title where no key gives it
    const char16_t *englishHint = u"";   // empty: the Russian hint stays
    const char *hintKey = "";            // key of the English hint in the main window's section
    const char *format = "";
    CodeList codes = CodeList::None;
    bool hidden = false;
};
using ColumnTable = std::span<const ColumnRow>;

// A row's column under the Russian interface, and under the English one with its
// fixed English title.
ColumnDef russianColumn(const ColumnRow &row);
ColumnDef englishColumn(const ColumnRow &row);
QList<ColumnDef> russianColumns(ColumnTable table);

// A column shown so far (Russian, or with a field changed since) turned English: the
// title the language file gives under the row's key, the English hint (`hint` where
// the file gives one, else the row's own) and codes where the row has them.
ColumnDef toEnglish(const ColumnRow &row, ColumnDef shown, const QString &title, const QString &hint = QString());

// The row of `field` in a table, letter case ignored; null when it has none.
const ColumnRow *findColumn(ColumnTable table, QStringView field);

// The main window's grids.
enum class Grid {
    BufferMeters,          // DBGridTTipSinch
    BufferResults,         // DBGridTSinhroResult
    BufferProfileDays,     // DBGridDataProfileSinch
    BufferProfileSlices,   // DBGridEh2
    Types,                 // DBGridTtip
    Meters,                // DBGridTIdent
    ArchiveResults,        // DBGridTResult
    ArchiveProfileDays,    // DBGridDataProfile
    ArchiveProfileSlices,  // DBGridProfile
    DetailUpper,           // DBGridDop1, the detail panel's upper row
    DetailLower,           // DBGridDop, its lower row
};
ColumnTable gridColumns(Grid grid);
