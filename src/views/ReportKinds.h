#pragma once
// The report kinds, one row each: the main window's action that opens the report
// window for the kind and the menu it sits in, the datasets the kind's templates see,
// and the statements that fill its tree and pick its rows. Everything that differs per
// kind reads its row, so a new kind is an entry of ReportKind and its row in
// ReportKinds.cpp (with any new dataset in ReportDatasets.cpp).
//
//   for (const ReportKindRow &k : ReportKinds::all())
//       menus[k.menu]->addAction(makeAction(k.action, k.caption, [k] { open(k.kind); }));
#include <QString>
#include <QStringList>
#include <vector>

enum class ReportKind { ArchiveResults = 1, BufferResults = 2, ArchiveProfiles = 3, BufferProfiles = 4 };

struct ReportKindRow {
    ReportKind kind = ReportKind::ArchiveResults;
    // The main window's action (its object name), its text, and the key of its English
    // text in the language file's main-window section.
    QString action = {};      // "APArhive"
    QString caption = {};     // "Из \"Архива\""
    QString captionKey = {};  // "R_RP_FromArh"
    // The submenu of the report menu the action sits in; kinds of one menu follow
    // each other in the table, in the menu's order.
    QString menu = {};     // "Результаты поверки"
    QString menuKey = {};  // "R_ResPov"
    // The datasets (ReportDatasets) from the outermost in. The innermost marks a
    // template as one of this kind.
    QStringList datasets = {};
    // The tree's top: types (PIndex, PTipCH) that have something to report, in key order.
    QString typeStatement = {};
    // The children of one type row (bound to ?): meter key and serial number, and where
    // the tree ticks days, the day's key and start.
    QString childStatement = {};
    bool ticksDays = false;  // the tree's ticks are profile days rather than meters
    // For each dataset, what picks its rows: %1 stands for the ticked keys' list
    // (a sub-select usable after IN).
    QStringList conditions = {};
};

namespace ReportKinds {

// Every kind, in the order of the report menu.
const std::vector<ReportKindRow> &all();
// The row of a kind; a row without datasets for a value that is not a kind.
const ReportKindRow &of(ReportKind kind);

}  // namespace ReportKinds
