/*
 * Holds the main window's command, menu and toolbar tables as static arrays and answers questions
 * about them: which actions a menu or toolbar shows and in what order, and how to make each
 * QAction from its row. Rows are read by index or by linear search, and the tables are constant.
 * The report menu is assembled separately from the report kinds' table, grouping kinds by their
 * menu title.
 */
#include "workspace/ui/ActionTable.h"

#include <QAction>
#include <QKeySequence>
#include <algorithm>

namespace {

using enum ActionId;
using I = ToolIcon;
using M = MenuId;
using T = ToolBarId;

// In the order the actions are made; a menu lists its actions in this order.
const ActionRow kActions[] = {
    // id, name, caption, hint, text key, hint key, shortcut, icon, menu, toolbar, slot, checkable, checked
    {PrintView, "APrintView", u"Предварительный просморт", u"Предварительный просморт таблицы", "T_Prew", "B_Prew",
     nullptr, I::Preview, M::Table, T::Table, 1, false, false},
    {Print, "APrint", u"Печать", u"Печатать таблицу", "T_Print", "B_Print", "Ctrl+P", I::Print, M::Table, T::Table, 2,
     false, false},
    {SaveTableAs, "ASaveTableAS", u"Сохранить как", u"Сохранить таблицу ", "T_SaveAs", "B_Save", "Ctrl+S", I::SaveAs,
     M::Table, T::Table, 0, false, false},
    {SelectTableAll,
     "ASelectTableAll",
     u"Выделить все",
     u"",
     "T_SelAll",
     nullptr,
     "Ctrl+A",
     {},
     M::Table,
     T::None,
     0,
     false,
     false},
    {PortSetup, "Action5", u"&Com порт", u"", "S_Port", nullptr, "F3", {}, M::Setup, T::None, 0, false, false},
    {RealLengthVector,
     "ARealLengthVector",
     u"Длина векторов в масштабе",
     u"",
     "S_Lang",
     nullptr,
     nullptr,
     {},
     M::Setup,
     T::None,
     0,
     true,
     true},
    // Its English text is built in: the language file has no key for it.
    {Language, "Action3", u"Язык", u"", nullptr, nullptr, "F4", {}, M::Setup, T::None, 0, false, false},
    {RestoreBackup,
     "ARestoreBackup",
     u"Восстановить из резервной копии…",
     u"",
     "S_Restore",
     nullptr,
     nullptr,
     {},
     M::Setup,
     T::None,
     0,
     false,
     false},
    {MergeLegacyArchive,
     "AMergeLegacy",
     u"Добавить архив прежней версии…",
     u"",
     "T_MergeLegacy",
     nullptr,
     nullptr,
     {},
     M::Table,
     T::None,
     0,
     false,
     false},
    {ReadData,
     "AReadData",
     u"Считать данные",
     u"Считать данные",
     "W_Read",
     nullptr,
     "Ctrl+R",
     {},
     M::Device,
     T::None,
     0,
     false,
     false},
    {WriteBase,
     "AWriteBase",
     u"Передать данные",
     u"Передать данные счетчиков",
     "W_Write",
     nullptr,
     "Ctrl+W",
     {},
     M::Device,
     T::None,
     0,
     false,
     false},
    {EraseDevice,
     "ABaseDelAll",
     u"Удалить данные",
     u"Удалить все данные в приборе",
     "W_Delete",
     nullptr,
     "Ctrl+D",
     {},
     M::Device,
     T::None,
     0,
     false,
     false},
    {Help, "AHelp", u"Помощь", u"", "H_Help", nullptr, "F1", {}, M::Help, T::None, 0, false, false},
    {About, "Action2", u"О программе", u"", "H_About", nullptr, nullptr, {}, M::Help, T::None, 0, false, false},
    {SelectDate, "ASelectDate", u"Запрос данных из архива", u"Запрос данных из архива", nullptr, "B_Call", nullptr,
     I::Query, M::None, T::Data, 0, false, false},
    {ClearTable, "AClearTable", u"Удалить данные", u"Удалить данные", nullptr, "B_DelData", nullptr, I::Clear, M::None,
     T::Data, 1, false, false},
    {CopyToArchive, "ACopyDate", u"Копировать все данные в \"Архив\"", u"Копировать все данные в \"Архив\"", nullptr,
     "B_ToArhiv", nullptr, I::CopyToArchive, M::None, T::Data, 2, false, false},
    {ShowProfile, "AShowProfile", u"Графический вид", u"Графический вид", nullptr, "B_GraphView", nullptr, I::Chart,
     M::None, T::Data, 3, false, false},
    {ImportTable, "AImportTable", u"Открыть внешнюю таблицу", u"Открыть внешнюю таблицу", nullptr, "B_OpenTable",
     nullptr, I::OpenTable, M::None, T::ExternalData, 0, false, false},
    {ExportTable, "AExportTable", u"Сохранить данные во внешнюю таблицу", u"Сохранить данные во внешнюю таблицу",
     nullptr, "B_SaveData", nullptr, I::SaveTable, M::None, T::ExternalData, 1, false, false},
    {NavFirst, "DataSetFirst1", u"", u"Первая запись", nullptr, "B_First", nullptr, I::First, M::None, T::Navigator, 0,
     false, false},
    {NavPrior, "DataSetPrior1", u"", u"Предыдущая запись", nullptr, "B_Previous", nullptr, I::Prior, M::None,
     T::Navigator, 1, false, false},
    {NavNext, "DataSetNext1", u"", u"Следующая запись", nullptr, "B_Next", nullptr, I::Next, M::None, T::Navigator, 2,
     false, false},
    {NavLast, "DataSetLast1", u"", u"Последняя запись", nullptr, "B_Final", nullptr, I::Last, M::None, T::Navigator, 3,
     false, false},
    {NavDelete, "DataSetDelete1", u"", u"Удалить запись", nullptr, "B_DelRec", "Ctrl+Del", I::Delete, M::None,
     T::Navigator, 4, false, false},
    {NavInsert, "DataSetInsert1", u"", u"Вставить запись", nullptr, "B_InsertRec", "Ins", I::Insert, M::None,
     T::Navigator, 5, false, false},
    {NavPost, "DataSetPost1", u"", u"Сохранить изменения", nullptr, "B_SaveChange", nullptr, I::Post, M::None,
     T::Navigator, 6, false, false},
    {NavCancel, "DataSetCancel1", u"", u"Отменить изменения", nullptr, "B_CanselChange", nullptr, I::Cancel, M::None,
     T::Navigator, 7, false, false},
    // Reached by dragging rows onto the buffer grid, not by a menu.
    {TransTypes, "ATransTip", u"", u"", nullptr, nullptr, nullptr, {}, M::None, T::None, 0, false, false},
    {TransMeters, "ATransIdentS", u"", u"", nullptr, nullptr, nullptr, {}, M::None, T::None, 0, false, false},
    // The field-layout toggle of the external-data toolbar.
    {FieldLayout, "BViewHelp", u"", u"Показать расположение полей данных для записи в архив", nullptr, "B_ViewHelp",
     nullptr, I::FieldLayout, M::None, T::ExternalData, 2, true, false},
    {TeamConnect,
     "ATeamConnect",
     u"Подключение к общему архиву…",
     u"",
     "A_TeamConnect",
     nullptr,
     nullptr,
     {},
     M::Team,
     T::None,
     0,
     false,
     false},
    // Every result of the meter in the archive grid, or of the archive result's meter.
    {MeterHistory,
     "AHistory",
     u"История поверок",
     u"История поверок",
     "T_History",
     nullptr,
     "Ctrl+H",
     {},
     M::Table,
     T::None,
     0,
     false,
     false},
};
// Only the count is checked; the rows must also follow ActionId's order, since actionRow() indexes
// this table by id.
static_assert(std::size(kActions) == std::size_t(ActionId::Count));

// menuActions(M::Report) returns an empty list, since no action row names that menu.
const MenuRow kMenus[] = {
    {M::Table, "MTable", u"Таблица", "Table"},         {M::Setup, "MSetup", u"Настройка", "Setings"},
    {M::Report, "MReport", u"Отчет", "Report"},        {M::Device, "MDevice", u"Работа с прибором", "WorkPr"},
    {M::Team, "MTeam", u"Общий архив", "TeamArchive"}, {M::Help, "MHelp", u"&Справка", "Help"},
};

// One row per toolbar other than ToolBarId::None, in the order toolBarRows() gives them.
const ToolBarRow kToolBars[] = {
    {T::Table, "TBTable", "NTable", u"Таблица", "Table", "PMControlBar.NTable.<P>.Checked"},
    {T::Data, "TBData", "Narchive", u"Работа с данными", "Data processing", "PMControlBar.Narchive.<P>.Checked"},
    {T::ExternalData, "TBOutData", "NoutData", u"Работа с внешними данными", "External data processing",
     "PMControlBar.NoutData.<P>.Checked"},
    {T::Navigator, "TBNavigator", "NNavigator", u"Навигатор", "Navigator", "PMControlBar.NNavigator.<P>.Checked"},
};

}  // namespace

// The spans view static arrays, so they stay valid for the whole run.
std::span<const ActionRow> actionRows()
{
    return kActions;
}

std::span<const MenuRow> menuRows()
{
    return kMenus;
}

std::span<const ToolBarRow> toolBarRows()
{
    return kToolBars;
}

// There is no bounds check: id must be a real action, not ActionId::Count.
const ActionRow &actionRow(ActionId id)
{
    return kActions[std::size_t(id)];
}

// The result is dereferenced unchecked, so id must be one of the four toolbars here, not
// ToolBarId::None.
const ToolBarRow &toolBarRow(ToolBarId id)
{
    return *std::find_if(std::begin(kToolBars), std::end(kToolBars),
                         [id](const ToolBarRow &row) { return row.id == id; });
}

// Collects the bar's rows in table order, then stable-sorts them by slot, so the slot decides the
// place and table order only breaks ties. For the Table bar, SaveTableAs (slot 0) comes before
// PrintView (1) and Print (2), although it lies after them in the table. Called with
// ToolBarId::None, it returns every action without a toolbar.
QList<ActionId> toolBarActions(ToolBarId bar)
{
    QList<const ActionRow *> rows;
    for (const ActionRow &row : kActions)
        if (row.toolBar == bar)
            rows.append(&row);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ActionRow *a, const ActionRow *b) { return a->toolBarSlot < b->toolBarSlot; });
    QList<ActionId> ids;
    for (const ActionRow *row : rows)
        ids.append(row->id);
    return ids;
}

// Menus have no slot: table order is menu order, so the Table menu lists PrintView, Print,
// SaveTableAs, SelectTableAll, MergeLegacyArchive and MeterHistory.
QList<ActionId> menuActions(MenuId menu)
{
    QList<ActionId> ids;
    for (const ActionRow &row : kActions)
        if (row.menu == menu)
            ids.append(row.id);
    return ids;
}

QList<ToolBarId> hintOrder()
{
    // The language file lists the external-data bar's buttons before the data bar's.
    return {T::Table, T::ExternalData, T::Data, T::Navigator};
}

QAction *makeAction(const ActionRow &row, QObject *parent)
{
    // Captions and hints are UTF-16 literals; an empty literal gives an empty string, which the
    // checks below treat as absent.
    const QString caption = QString::fromUtf16(row.caption);
    const QString hint = QString::fromUtf16(row.hint);
    auto *a = new QAction(caption, parent);
    a->setObjectName(QLatin1String(row.name));
    // The tool tip falls back to the caption when the hint is empty, while the status tip is the
    // hint even when it is empty.
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(hint);
    // Parsed from the row's text, such as "Ctrl+Del"; rows with null get no shortcut.
    if (row.shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
    // The navigator rows and FieldLayout have no caption, so their hint becomes the text and icon
    // text: NavFirst shows its hint as text. A row with neither, such as TransTypes, keeps an
    // empty text.
    if (caption.isEmpty() && !hint.isEmpty()) {
        a->setIconText(hint);
        a->setText(hint);
    }
    if (row.checkable) {
        a->setCheckable(true);
        a->setChecked(row.checked);
    }
    // Rows with an empty optional, written {} in the table, get no icon.
    if (row.icon)
        a->setIcon(toolIcon(*row.icon));
    return a;
}

// Kinds are grouped by their menu title with a linear search over the menus built so far. A new
// title appends a submenu whose language key is that of its first kind, so a later kind under the
// same title with another key does not change it.
QList<ReportMenu> reportMenus()
{
    QList<ReportMenu> menus;
    for (const ReportKindRow &row : ReportKinds::all()) {
        auto menu =
            std::find_if(menus.begin(), menus.end(), [&row](const ReportMenu &m) { return m.title == row.menu; });
        if (menu == menus.end())
            menu = menus.insert(menus.end(), ReportMenu{row.menu, row.menuKey, {}});
        menu->kinds.append(row.kind);
    }
    return menus;
}

// The object name is the row's action name, which is how ActionRegistry's name lookups and names()
// find report actions.
QAction *makeReportAction(const ReportKindRow &row, QObject *parent)
{
    auto *a = new QAction(row.caption, parent);
    a->setObjectName(row.action);
    // Set rather than derived from the text, so that it stays as it is when the English
    // interface changes the text, like the table's actions' tips.
    a->setToolTip(row.caption);
    return a;
}
