/*
 * Sets up the main window's field-layout strip and its language, help and about dialogs, and turns
 * the window to English from the language file's sections. readLanguage stores Russian when no
 * language is set and switches only when English is chosen. switchToEnglish points help at the
 * English pages, switches the messages, applies section FMain (menus, hints, tool bars, tabs,
 * captions, grid columns), then the texts with no key, and last has the window redraw the detail
 * panel. Texts are matched to widgets by table position, so the tables' order must follow the
 * widgets' order.
 */
#include "workspace/ui/controllers/LanguageController.h"

#include "common/AppSettings.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "lang/ReportAliases.h"
#include "lang/ui/HelpWindow.h"
#include "lang/ui/UAbaut.h"
#include "lang/ui/USelLang.h"
#include "widgets/PlainText.h"
#include "widgets/VerticalCaption.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/GridPrinter.h"
#include "workspace/ui/UMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

namespace {

// The field-layout strip: the column order and types external rows must have to
// become archive meters (name, type; minimum width in pixels).
struct LayoutCell {
    // Shown when the strip is built; applyBufferTexts later swaps in `english` by the cell's
    // position.
    const char16_t *russian;
    const char *english;
    int width;
};
// The order here is the strip's order from left to right, and the English texts are matched to the
// labels by that same order.
const LayoutCell layoutCells[] = {
    {u"Номер \nString[9]", "Number\nString[9]", 73},
    {u"Производитель\nString[16]", "Manufacturer\nString[16]", 93},
    {u"Год выпуска\nInteger", "Year of manufacture\nInteger", 109},
    {u"Адрес\nString[16]", "Address\nString[16]", 69},
};

// Resolved against the process's current directory, so help is found only when it is started where
// the help folder is.
QString helpPath(bool english)
{
    return QDir::current().filePath(english ? QStringLiteral("help/eng/index.html")
                                            : QStringLiteral("help/rus/index.html"));
}

// The first label of a caption bar: its caption text.
QLabel *captionOf(QWidget *bar)
{
    // A null bar gives a null label, which setCaption then skips, so a missing caption bar costs
    // only its text.
    return bar ? bar->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void setCaption(QLabel *label, const QString &text)
{
    if (label)
        setPlainText(label, text);
}

void setHint(QAction *action, const QString &text)
{
    action->setToolTip(plainToolTip(text));
}

// A column's English hint from the main window's section, where its row names a key.
QString hintText(const ColumnRow &row, LangSection &hints)
{
    // A key of zero length gives no hint; a key the file lacks falls back to the table's English
    // hint.
    return *row.hintKey ? hints.text(QLatin1String(row.hintKey), QString::fromUtf16(row.englishHint)) : QString();
}

// A grid's columns under the English interface: titles from the language file's
// keys of its column table, English hints and codes where the table has them.
void retitle(TDBGrid *grid, LangSection &sec, Grid columns, LangSection &hints)
{
    // Two passes: each column first gets its English title and hint but keeps its old codes, then
    // applyColumns sizes the columns, and only then are the English codes put in.
    GridModel *model = grid->gridModel();
    const ColumnTable table = gridColumns(columns);
    QList<ColumnDef> english;
    for (int c = 0; c < int(table.size()); ++c) {
        english << toEnglish(table[c], *model->columnDef(c), sec.text(QLatin1String(table[c].languageKey)),
                             hintText(table[c], hints));
        ColumnDef titled = english.last();
        // Keeps the Russian code texts for the width pass: a coded column whose Russian codes are
        // wider than its new title keeps the wider width.
        titled.codes = model->columnDef(c)->codes;
        model->setColumnDef(c, titled);
    }
    // Widths follow the new titles; the code texts change after, so a coded column keeps
    // the width its Russian texts gave it.
    grid->applyColumns();
    for (int c = 0; c < english.size(); ++c)
        model->setColumnDef(c, english.at(c));
}

// Titles and hints both come from one section.
void retitle(TDBGrid *grid, LangSection &sec, Grid columns)
{
    retitle(grid, sec, columns, sec);
}

// No width pass here: applyDetailTexts applies the detail grids' columns once both models are
// retitled, and the English code texts go in at once.
void retitle(CurrentRowModel *model, LangSection &sec, Grid columns)
{
    const ColumnTable table = gridColumns(columns);
    for (int c = 0; c < int(table.size()); ++c)
        model->setColumnDef(c, toEnglish(table[c], model->columnDef(c), sec.text(QLatin1String(table[c].languageKey))));
}

}  // namespace

LanguageController::LanguageController(TDM &, ActionRegistry &actions, TFMain &window, QObject *parent)
    : QObject(parent), actions_(actions), window_(window), helpFile_(helpPath(false))
{
    window_.typeNameLabel()->setTextFormat(Qt::PlainText);  // a type name is data, never markup

    QAction *fields = actions_.action(ActionId::FieldLayout);
    // An empty handler: the action works through its toggled signal, which shows or hides the
    // strip.
    actions_.setHandler(ActionId::FieldLayout, [] {});
    connect(fields, &QAction::toggled, window_.fieldLayoutStrip(), &QWidget::setVisible);

    fSelLang_ = new TFSelLang(&window_);
    connect(fSelLang_, &TFSelLang::englishSelected, this, &LanguageController::switchToEnglish);
    connect(fSelLang_, &TFSelLang::restartRequested, this, &LanguageController::requestRestart);
    // The language action is made visible here, so it shows only once this controller is built.
    actions_.action(ActionId::Language)->setVisible(true);
    actions_.setHandler(ActionId::Language, [this] { fSelLang_->exec(); });

    helpWindow_ = new THelpWindow(&window_);
    actions_.setHandler(ActionId::Help, [this] { showHelp(); });

    fAbout_ = new TFAbout(&window_);
    // The project page is resolved next to the current help file, so it follows the interface
    // language.
    connect(fAbout_, &TFAbout::projectPageRequested, this, [this] { showHelp(QStringLiteral("project.html")); });
    actions_.setHandler(ActionId::About, [this] { fAbout_->exec(); });
}

QWidget *LanguageController::buildFieldLayoutStrip(QWidget *parent)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("PanelLamp"));
    strip->setMinimumHeight(33);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // One raised, framed label per cell, in table order, each at least as wide as its cell width.
    for (const LayoutCell &cell : layoutCells) {
        auto *label = new QLabel(QString::fromUtf16(cell.russian), strip);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Raised);
        label->setLineWidth(3);
        label->setMinimumWidth(cell.width);
        layout->addWidget(label);
    }
    // The stretch takes the spare width, so the cells stay packed at the left.
    layout->addStretch(1);
    return strip;
}

void LanguageController::readLanguage()
{
    // An empty setting is stored as Russian, so a first start leaves a value behind and stays in
    // Russian.
    if (languageSetting().isEmpty())
        setLanguageSetting(QStringLiteral("Russian"));
    if (englishChosen())
        switchToEnglish();
}

void LanguageController::switchToEnglish()
{
    // The help path changes first and the detail panel is redrawn last, after all the columns
    // carry English titles.
    helpFile_ = helpPath(true);
    Messages::switchToEnglish();
    applyMainSection();
    applyBuiltInEnglish();
    window_.refreshDetailPanel();
}

void LanguageController::showHelp(const QString &page)
{
    // With English chosen, "project.html" becomes help/eng/project.html; an empty page opens the
    // index.
    helpWindow_->open(page.isEmpty() ? helpFile_ : QFileInfo(helpFile_).dir().filePath(page));
}

void LanguageController::requestRestart()
{
    // The flag is set before the close, so it is already true while the close is handled.
    restartWanted_ = true;
    window_.close();
}

// ---------------------------------------------------------------- English texts

void LanguageController::applyMainSection()
{
    LangSection sec(QStringLiteral("FMain"));
    window_.setWindowTitle(sec.text(QStringLiteral("Form_Caption")));
    applyMenuTexts(sec);

    // Actions without a hint key keep the hint they had.
    for (ToolBarId bar : hintOrder())
        for (ActionId id : toolBarActions(bar))
            if (const char *key = actionRow(id).hintKey)
                setHint(actions_.action(id), sec.text(QLatin1String(key)));
    for (const ToolBarRow &bar : toolBarRows())
        window_.toolBarItem(bar.id)->setText(sec.text(QLatin1String(bar.langKey)));

    applyBufferTexts(sec);
    applyArchiveTexts(sec);
    applyDetailTexts(sec);
    applyStripTexts(sec);
    GridPrinter::setEnglishPageHeader(sec.text(QStringLiteral("PageHeader"), QStringLiteral("Page %1.")));
    sec.flush();  // the template lists the sections in the order they are read

    // The buffer meters take their titles from section DM, their hints from FMain.
    LangSection dm(QStringLiteral("DM"));
    // The four-argument retitle takes titles from DM and hints from FMain.
    retitle(window_.grid(GridId::BufferMeters), dm, Grid::BufferMeters, sec);
    // Report aliases are read from DM, the same section as the buffer meter titles.
    ReportAliases::set(ReportAliases::readEnglish(dm));
}

void LanguageController::applyMenuTexts(LangSection &sec)
{
    for (const MenuRow &top : menuRows()) {
        window_.menu(top.id)->setTitle(sec.text(QLatin1String(top.langKey)));
        for (ActionId id : menuActions(top.id))
            if (const char *key = actionRow(id).textKey)
                actions_.action(id)->setText(sec.text(QLatin1String(key)));
        // Only the Report menu has submenus; the window's report submenus are matched to
        // reportMenus() by index.
        if (top.id != MenuId::Report)
            continue;
        const QList<ReportMenu> subs = reportMenus();
        for (qsizetype i = 0; i < subs.size(); ++i) {
            window_.reportMenus().at(i)->setTitle(sec.text(subs[i].langKey));
            for (ReportKind kind : subs[i].kinds)
                actions_.action(kind)->setText(sec.text(ReportKinds::of(kind).captionKey));
        }
    }
}

void LanguageController::applyBufferTexts(LangSection &sec)
{
    window_.leftPages()->setTabText(0, sec.text(QStringLiteral("WorkPr")));
    // The caption sits in the bar that holds the buffer count label.
    setCaption(captionOf(window_.bufferCountLabel()->parentWidget()), sec.text(QStringLiteral("ParamCh")));
    window_.setBufferCountPrefix(sec.text(QStringLiteral("NumCh")));
    // The English prefix is in place and the format is plain before the count is redrawn, so the
    // label shows the new prefix as text.
    window_.bufferCountLabel()->setTextFormat(Qt::PlainText);
    window_.updateBufferCount();
    window_.bufferDetailTabs()->setTabText(0, sec.text(QStringLiteral("ResPov")));
    retitle(window_.grid(GridId::BufferResults), sec, Grid::BufferResults);
    window_.bufferDetailTabs()->setTabText(1, sec.text(QStringLiteral("ResSr")));
    retitle(window_.grid(GridId::BufferDays), sec, Grid::BufferProfileDays);
    retitle(window_.grid(GridId::BufferSlices), sec, Grid::BufferProfileSlices);
    window_.leftPages()->setTabText(1, sec.text(QStringLiteral("WorkExtData")));
    // Labels are paired with layoutCells by position, the order in which buildFieldLayoutStrip
    // added them.
    const QList<QLabel *> cells = window_.fieldLayoutStrip()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < cells.size(); ++i)
        cells.at(i)->setText(QLatin1String(layoutCells[i].english));
}

void LanguageController::applyArchiveTexts(LangSection &sec)
{
    // The archive pane is taken to be a splitter; its caption lies in the first direct child
    // widget of its first widget.
    auto *archive = static_cast<QSplitter *>(window_.archivePane());
    setCaption(captionOf(archive->widget(0)->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)),
               sec.text(QStringLiteral("TipCh")));
    retitle(window_.grid(GridId::Types), sec, Grid::Types);
    setCaption(captionOf(window_.typeNameLabel()->parentWidget()), sec.text(QStringLiteral("SvedCh")));
    retitle(window_.grid(GridId::Meters), sec, Grid::Meters);
    window_.archiveDetailTabs()->setTabText(0, sec.text(QStringLiteral("ResPov")));
    retitle(window_.grid(GridId::ArchiveResults), sec, Grid::ArchiveResults);
    window_.archiveDetailTabs()->setTabText(1, sec.text(QStringLiteral("ResSr")));
    retitle(window_.grid(GridId::ArchiveDays), sec, Grid::ArchiveProfileDays);
    retitle(window_.grid(GridId::ArchiveSlices), sec, Grid::ArchiveProfileSlices);
}

void LanguageController::applyDetailTexts(LangSection &sec)
{
    retitle(window_.upperDetailModel(), sec, Grid::DetailUpper);
    retitle(window_.lowerDetailModel(), sec, Grid::DetailLower);
    // Widths are worked out after both models have their English titles.
    window_.upperDetailGrid()->applyColumns();
    window_.lowerDetailGrid()->applyColumns();
}

// The side strips beside the grids: their captions and the hints of their boxes.
void LanguageController::applyStripTexts(LangSection &sec)
{
    // Both strips are found by object name, and their vertical captions fall back to built-in
    // English when the file lacks the key.
    window_.findChild<QWidget *>(QStringLiteral("PControlOutData"))
        ->findChild<VerticalCaption *>()
        ->setText(sec.text(QStringLiteral("Strip_Buffer"), QStringLiteral("Exchange buffer")));
    window_.findChild<QWidget *>(QStringLiteral("PControlArhive"))
        ->findChild<VerticalCaption *>()
        ->setText(sec.text(QStringLiteral("Strip_Archive"), QStringLiteral("Archive")));
    window_.bufferPaneBox()->setToolTip(
        plainToolTip(sec.text(QStringLiteral("Strip_BufferHint"), QStringLiteral("Show or hide the exchange buffer"))));
    window_.archivePaneBox()->setToolTip(
        plainToolTip(sec.text(QStringLiteral("Strip_ArchiveHint"), QStringLiteral("Show or hide the archive"))));
}

// Texts of the main window that the language file has no key for.
void LanguageController::applyBuiltInEnglish()
{
    // Set in English whatever the file holds, so the way back to the language choice stays
    // readable.
    actions_.action(ActionId::Language)->setText(QStringLiteral("Language"));
    // Tool bar titles copy the item texts set in applyMainSection, so this step must run after it,
    // as switchToEnglish does.
    for (const ToolBarRow &bar : toolBarRows())
        window_.toolBar(bar.id)->setWindowTitle(window_.toolBarItem(bar.id)->text());
}
