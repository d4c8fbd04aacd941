// TFMain's commands for the language switch, help and about: the language dialog
// (F4) with the restart, the English texts of the main window, help (F1), the about
// window and the field-layout strip of the external-data page.
#include "workspace/ui/UMain.h"

#include "common/AppSettings.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "lang/ReportAliases.h"
#include "lang/ui/HelpWindow.h"
#include "lang/ui/UAbaut.h"
#include "lang/ui/USelLang.h"
#include "widgets/PlainText.h"
#include "widgets/VerticalCaption.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"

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
    // The text shown at start, as UTF-16; the line break puts the field type under the field name.
    const char16_t *russian;
    // The text applyBufferTexts puts in place for the English interface. It finds the label by the
    // cell's index in this array.
    const char *english;
    // Passed to setMinimumWidth, so a longer text can widen the cell but nothing makes it narrower
    // than this.
    int width;
};
// buildFieldLayoutStrip makes one label per entry, in this order. applyBufferTexts indexes this
// array by a label's position in fieldLayoutLabels_, so the two must stay in step.
const LayoutCell layoutCells[] = {
    {u"Номер \nString[9]", "Number\nString[9]", 73},
    {u"Производитель\nString[16]", "Manufacturer\nString[16]", 93},
    {u"Год выпуска\nInteger", "Year of manufacture\nInteger", 109},
    {u"Адрес\nString[16]", "Address\nString[16]", 69},
};

QString helpPath(bool english)
{
    // The path is resolved against the process's current directory, so it depends on where the
    // program was started.
    return QDir::current().filePath(english ? QStringLiteral("help/eng/index.html")
                                            : QStringLiteral("help/rus/index.html"));
}

// The first label of a caption bar: its caption text.
QLabel *captionOf(QWidget *bar)
{
    // Only direct children are searched and the first QLabel is taken. A null bar gives null,
    // which setCaption then ignores.
    return bar ? bar->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void setCaption(QLabel *label, const QString &text)
{
    if (label)
        setPlainText(label, text);
}

// The action is dereferenced without a check, so every name passed here must name an existing
// action.
void setHint(QAction *action, const QString &text)
{
    action->setToolTip(plainToolTip(text));
}

// A grid's columns under the English interface: titles from the language file's
// keys of its column table, English hints and codes where the table has them.
void retitle(TDBGrid *grid, LangSection &sec, Grid columns)
{
    // The loop walks the column table by index, so the model must have at least as many columns as
    // the table.
    GridModel *model = grid->gridModel();
    const ColumnTable table = gridColumns(columns);
    QList<ColumnDef> english;
    for (int c = 0; c < int(table.size()); ++c) {
        // toEnglish gets the table entry, the grid's current definition and the language file's
        // title for the entry's key.
        english << toEnglish(table[c], *model->columnDef(c), sec.text(QLatin1String(table[c].languageKey)));
        ColumnDef titled = english.last();
        // In this first pass the grid's own code texts are kept, so that applyColumns measures
        // them.
        titled.codes = model->columnDef(c)->codes;
        model->setColumnDef(c, titled);
    }
    // Widths follow the new titles; the code texts change after, so a coded column keeps
    // the width its Russian texts gave it.
    grid->applyColumns();
    // The second pass puts in the English definitions, codes included, without measuring the
    // widths again.
    for (int c = 0; c < english.size(); ++c)
        model->setColumnDef(c, english.at(c));
}

// Makes no width pass. applyDetailTexts calls applyColumns on the detail grids once both models
// are retitled.
void retitle(CurrentRowModel *model, LangSection &sec, Grid columns)
{
    const ColumnTable table = gridColumns(columns);
    for (int c = 0; c < int(table.size()); ++c)
        model->setColumnDef(c, toEnglish(table[c], model->columnDef(c), sec.text(QLatin1String(table[c].languageKey))));
}

}  // namespace

// Uses typeName_ and fieldLayout_, so both must already exist when this runs.
void TFMain::connectLanguage()
{
    typeName_->setTextFormat(Qt::PlainText);  // a type name is data, never markup

    // The strip follows the action's toggled signal. The handler is empty, so a trigger does
    // nothing beyond the toggle.
    QAction *fields = action(QStringLiteral("BViewHelp"));
    setActionHandler(QStringLiteral("BViewHelp"), [] {});
    connect(fields, &QAction::toggled, fieldLayout_, &QWidget::setVisible);

    // Created once and kept. englishSelected switches the texts in place; restartRequested closes
    // the window with the restart flag set.
    fSelLang_ = new TFSelLang(this);
    connect(fSelLang_, &TFSelLang::englishSelected, this, &TFMain::switchToEnglish);
    connect(fSelLang_, &TFSelLang::restartRequested, this, &TFMain::requestRestart);
    // Made visible here. Its English text "Language" comes from applyBuiltInEnglish.
    action(QStringLiteral("Action3"))->setVisible(true);
    setActionHandler(QStringLiteral("Action3"), [this] { fSelLang_->exec(); });

    helpWindow_ = new THelpWindow(this);
    setActionHandler(QStringLiteral("AHelp"), [this] { showHelp(); });

    fAbout_ = new TFAbout(this);
    // The page is looked up next to the current help file, so it follows a language switch.
    connect(fAbout_, &TFAbout::projectPageRequested, this, [this] { showHelp(QStringLiteral("project.html")); });
    setActionHandler(QStringLiteral("Action2"), [this] { fAbout_->exec(); });
}

// The labels start with the Russian texts. Their pointers go to fieldLayoutLabels_ in layoutCells
// order, for the later switch to English.
QWidget *TFMain::buildFieldLayoutStrip(QWidget *parent)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("PanelLamp"));
    strip->setMinimumHeight(33);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const LayoutCell &cell : layoutCells) {
        auto *label = new QLabel(QString::fromUtf16(cell.russian), strip);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Raised);
        label->setLineWidth(3);
        label->setMinimumWidth(cell.width);
        layout->addWidget(label);
        fieldLayoutLabels_ << label;
    }
    // The stretch takes the spare width, so the cells keep their own widths packed to the left.
    layout->addStretch(1);
    return strip;
}

void TFMain::readLanguage()
{
    // An empty setting is stored as "Russian" first, so the setting is never empty after start.
    if (languageSetting().isEmpty())
        setLanguageSetting(QStringLiteral("Russian"));
    if (englishChosen())
        switchToEnglish();
}

// helpFile_ is set first, so help opened afterwards is the English one. refreshDetailPanel comes
// last, after every text and column title it shows has been switched.
void TFMain::switchToEnglish()
{
    helpFile_ = helpPath(true);
    Messages::switchToEnglish();
    applyMainSection();
    applyBuiltInEnglish();
    refreshDetailPanel();
}

void TFMain::showHelp(const QString &page)
{
    // An empty page opens the main help file. Otherwise the page is taken from the same folder,
    // e.g. help/eng/project.html after the switch to English.
    helpWindow_->open(page.isEmpty() ? helpFile_ : QFileInfo(helpFile_).dir().filePath(page));
}

void TFMain::requestRestart()
{
    // The flag is set before close(), so it is already true while the window closes.
    restartWanted_ = true;
    close();
}

// ---------------------------------------------------------------- English texts

void TFMain::applyMainSection()
{
    // The main window's texts come from the language file's FMain section.
    LangSection sec(QStringLiteral("FMain"));
    setWindowTitle(sec.text(QStringLiteral("Form_Caption")));
    applyMenuTexts(sec);

    // Each pair is a language-file key and the name of the action whose tooltip takes that text.
    const QList<std::pair<const char *, const char *>> hints = {
        {"B_Save", "ASaveTableAS"},        {"B_Prew", "APrintView"},         {"B_Print", "APrint"},
        {"B_OpenTable", "AImportTable"},   {"B_SaveData", "AExportTable"},   {"B_ViewHelp", "BViewHelp"},
        {"B_Call", "ASelectDate"},         {"B_DelData", "AClearTable"},     {"B_ToArhiv", "ACopyDate"},
        {"B_GraphView", "AShowProfile"},   {"B_First", "DataSetFirst1"},     {"B_Previous", "DataSetPrior1"},
        {"B_Next", "DataSetNext1"},        {"B_Final", "DataSetLast1"},      {"B_DelRec", "DataSetDelete1"},
        {"B_InsertRec", "DataSetInsert1"}, {"B_SaveChange", "DataSetPost1"}, {"B_CanselChange", "DataSetCancel1"}};
    for (const auto &[key, name] : hints)
        setHint(action(QLatin1String(name)), sec.text(QLatin1String(key)));

    // Each pair is a language-file key and a toolbar item. applyBuiltInEnglish later copies these
    // texts into the toolbar window titles.
    const QList<std::pair<const char *, const char *>> bars = {{"Table", "NTable"},
                                                               {"Data processing", "Narchive"},
                                                               {"External data processing", "NoutData"},
                                                               {"Navigator", "NNavigator"}};
    for (const auto &[key, item] : bars)
        toolBarItem(QLatin1String(item))->setText(sec.text(QLatin1String(key)));

    applyBufferTexts(sec);
    applyArchiveTexts(sec);
    applyDetailTexts(sec);
    sec.flush();  // the template lists the sections in the order they are read

    // The DM section gives the titles of the buffer-meter grid and the English report aliases.
    LangSection dm(QStringLiteral("DM"));
    retitle(grid(QStringLiteral("DBGridTTipSinch")), dm, Grid::BufferMeters);
    ReportAliases::set(ReportAliases::readEnglish(dm));
}

void TFMain::applyMenuTexts(LangSection &sec)
{
    // A missing menu is skipped quietly. item, below, dereferences its action without a check.
    const auto menuTitle = [this, &sec](const char *menu, const char *key) {
        if (auto *m = menuBar()->findChild<QMenu *>(QLatin1String(menu)))
            m->setTitle(sec.text(QLatin1String(key)));
    };
    const auto item = [this, &sec](const char *name, const char *key) {
        action(QLatin1String(name))->setText(sec.text(QLatin1String(key)));
    };
    menuTitle("MTable", "Table");
    item("APrintView", "T_Prew");
    item("APrint", "T_Print");
    item("ASaveTableAS", "T_SaveAs");
    item("ASelectTableAll", "T_SelAll");
    menuTitle("MSetup", "Setings");
    item("Action5", "S_Port");
    item("ARealLengthVector", "S_Lang");
    menuTitle("MReport", "Report");
    // The first two actions of the Report menu must be submenus, for results and for profiles.
    // Their items are renamed through item like the rest.
    const QList<QAction *> reportItems = menuBar()->findChild<QMenu *>(QStringLiteral("MReport"))->actions();
    reportItems.at(0)->menu()->setTitle(sec.text(QStringLiteral("R_ResPov")));
    item("APArhive", "R_RP_FromArh");
    item("APSinhro", "R_RP_FromBuf");
    reportItems.at(1)->menu()->setTitle(sec.text(QStringLiteral("R_ResSr")));
    item("ASArhive", "R_RS_FromArh");
    item("ASSinhro", "R_RS_FromBuf");
    menuTitle("MDevice", "WorkPr");
    item("AReadData", "W_Read");
    item("AWriteBase", "W_Write");
    item("ABaseDelAll", "W_Delete");
    menuTitle("MHelp", "Help");
    item("AHelp", "H_Help");
    item("Action2", "H_About");
}

void TFMain::applyBufferTexts(LangSection &sec)
{
    pcData_->setTabText(0, sec.text(QStringLiteral("WorkPr")));
    setCaption(captionOf(bufferCount_->parentWidget()), sec.text(QStringLiteral("ParamCh")));
    // The prefix is kept so that updateBufferCount builds the count label from it.
    bufferCountPrefix_ = sec.text(QStringLiteral("NumCh"));
    bufferCount_->setTextFormat(Qt::PlainText);
    updateBufferCount();
    pageControl3_->setTabText(0, sec.text(QStringLiteral("ResPov")));
    retitle(grid(QStringLiteral("DBGridTSinhroResult")), sec, Grid::BufferResults);
    pageControl3_->setTabText(1, sec.text(QStringLiteral("ResSr")));
    retitle(grid(QStringLiteral("DBGridDataProfileSinch")), sec, Grid::BufferProfileDays);
    retitle(grid(QStringLiteral("DBGridEh2")), sec, Grid::BufferProfileSlices);
    pcData_->setTabText(1, sec.text(QStringLiteral("WorkExtData")));
    // Index i stands for the same cell in both lists only because buildFieldLayoutStrip filled the
    // labels from layoutCells in order.
    for (int i = 0; i < fieldLayoutLabels_.size(); ++i)
        fieldLayoutLabels_.at(i)->setText(QLatin1String(layoutCells[i].english));
}

void TFMain::applyArchiveTexts(LangSection &sec)
{
    // pArchiv_ is taken to be a QSplitter. The first direct child widget of its first pane is the
    // caption bar of the type grid.
    auto *archive = static_cast<QSplitter *>(pArchiv_);
    setCaption(captionOf(archive->widget(0)->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)),
               sec.text(QStringLiteral("TipCh")));
    retitle(grid(QStringLiteral("DBGridTtip")), sec, Grid::Types);
    // The bar holding typeName_ carries the caption of the meter data.
    setCaption(captionOf(typeName_->parentWidget()), sec.text(QStringLiteral("SvedCh")));
    retitle(grid(QStringLiteral("DBGridTIdent")), sec, Grid::Meters);
    pageControl2_->setTabText(0, sec.text(QStringLiteral("ResPov")));
    retitle(grid(QStringLiteral("DBGridTResult")), sec, Grid::ArchiveResults);
    pageControl2_->setTabText(1, sec.text(QStringLiteral("ResSr")));
    retitle(grid(QStringLiteral("DBGridDataProfile")), sec, Grid::ArchiveProfileDays);
    retitle(grid(QStringLiteral("DBGridProfile")), sec, Grid::ArchiveProfileSlices);
}

void TFMain::applyDetailTexts(LangSection &sec)
{
    retitle(upperModel_, sec, Grid::DetailUpper);
    retitle(lowerModel_, sec, Grid::DetailLower);
    // Widths are applied here, after both models have their English titles.
    dbGridDop1_->applyColumns();
    dbGridDop_->applyColumns();
}

// Texts of the main window that the language file has no key for.
void TFMain::applyBuiltInEnglish()
{
    // These texts have no language-file key. Each findChild result is dereferenced, so both panels
    // and their captions must exist.
    findChild<QWidget *>(QStringLiteral("PControlOutData"))
        ->findChild<VerticalCaption *>()
        ->setText(QStringLiteral("Exchange buffer"));
    findChild<QWidget *>(QStringLiteral("PControlArhive"))
        ->findChild<VerticalCaption *>()
        ->setText(QStringLiteral("Archive"));
    cbControlOutData_->setToolTip(QStringLiteral("Show or hide the exchange buffer"));
    cbControlArhive_->setToolTip(QStringLiteral("Show or hide the archive"));
    action(QStringLiteral("Action3"))->setText(QStringLiteral("Language"));
    // Must run after applyMainSection: the toolbar window titles are copied from the item texts it
    // set.
    for (const auto &[name, bar] : {std::pair{"NTable", "TBTable"}, std::pair{"Narchive", "TBData"},
                                    std::pair{"NoutData", "TBOutData"}, std::pair{"NNavigator", "TBNavigator"}})
        toolBar(QLatin1String(bar))->setWindowTitle(toolBarItem(QLatin1String(name))->text());
}
