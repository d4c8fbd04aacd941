#pragma once
// Every command of the main window in one table: its object name (the language file,
// the settings and the tests know the action by it), its Russian caption and hint, the
// keys of its English texts, its shortcut, icon, menu and toolbar. Menus, toolbars and
// their English texts are made from these rows, so adding a command is one row here and
// one slot in the controller that handles it. The report menu's actions and submenus
// are made from the report kinds' table instead (views/ReportKinds.h), so a new kind
// touches no window file.
#include "views/ReportKinds.h"
#include "widgets/Icons.h"

#include <QList>
#include <QString>
#include <optional>
#include <span>

class QAction;
class QObject;

enum class ActionId {
    PrintView,
    Print,
    SaveTableAs,
    SelectTableAll,
    PortSetup,
    RealLengthVector,
    Language,
    RestoreBackup,
    MergeLegacyArchive,
    ReadData,
    WriteBase,
    EraseDevice,
    Help,
    About,
    SelectDate,
    ClearTable,
    CopyToArchive,
    ShowProfile,
    ImportTable,
    ExportTable,
    NavFirst,
    NavPrior,
    NavNext,
    NavLast,
    NavDelete,
    NavInsert,
    NavPost,
    NavCancel,
    TransTypes,
    TransMeters,
    FieldLayout,
    TeamConnect,
    MeterHistory,
    Count
};

enum class MenuId { None, Table, Setup, Report, Device, Team, Help, Count };
enum class ToolBarId { None, Table, Data, ExternalData, Navigator };

struct ActionRow {
    ActionId id;
    const char *name;
    const char16_t *caption;  // empty: the hint is the text as well
    const char16_t *hint;     // empty: the tool tip is the caption
    const char *textKey;      // FMain key of the English menu text, or null
    const char *hintKey;      // FMain key of the English tool tip, or null
    const char *shortcut;     // null for none
    std::optional<ToolIcon> icon;
    MenuId menu;
    ToolBarId toolBar;
    int toolBarSlot;  // place on its toolbar
    bool checkable;
    bool checked;
};

// A menu of the menu bar.
struct MenuRow {
    MenuId id;
    const char *name;  // object name, "MTable"
    const char16_t *title;
    const char *langKey;
};

struct ToolBarRow {
    ToolBarId id;
    const char *name;      // "TBTable"
    const char *itemName;  // its check item in the toolbar menu, "NTable"
    const char16_t *title;
    const char *langKey;
    const char *settingsKey;  // whether it is shown, between runs
};

std::span<const ActionRow> actionRows();
std::span<const MenuRow> menuRows();
std::span<const ToolBarRow> toolBarRows();
const ActionRow &actionRow(ActionId id);
const ToolBarRow &toolBarRow(ToolBarId id);
// The actions of a toolbar in their places, and of a menu in their order.
QList<ActionId> toolBarActions(ToolBarId bar);
QList<ActionId> menuActions(MenuId menu);
// The toolbars in the order the language file lists their buttons' hints.
QList<ToolBarId> hintOrder();

// Makes the action of a row: texts, shortcut, icon and check state as the row says.
QAction *makeAction(const ActionRow &row, QObject *parent);

// A submenu of the report menu: the report kinds whose rows name it, in the kinds'
// table order. The submenus follow the order their first kind has in that table.
struct ReportMenu {
    QString title;    // "Результаты поверки"
    QString langKey;  // "R_ResPov"
    QList<ReportKind> kinds;
};
QList<ReportMenu> reportMenus();
// Makes the action that opens a report kind, named and captioned as its row says.
QAction *makeReportAction(const ReportKindRow &row, QObject *parent);
