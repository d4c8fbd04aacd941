/*
 * Builds the report window: a tree of meter types with their meters or days to tick, a list of
 * templates from the language's folder, and actions that preview, print or edit the report.
 * showFor sets kind_ and folder_, which every later action reads. Preparing a report checks ticks,
 * the template file and its syntax before querying data, asks before very large reports, then
 * builds the data under a cancelable progress dialog and renders pages for the preview or print
 * callback. Closing shuts the listed data views and remembers the selected template.
 */
#include "UInitReport.h"

#include "LangFile.h"

#include "Messages.h"
#include "Prompts.h"
#include "ReportData.h"
#include "ReportEditor.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "ReportTemplates.h"
#include "TDM.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Message indexes passed to msg().
enum : int {
    kNothingTicked = 54,
    kNoTemplate = 55,
    kTemplateErrors = 56,
    kReportError = 57,
    kTemplateMissing = 58,
};

// Item data roles for the tree: the row's key and, for children, the day's key.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kDayRole = Qt::UserRole + 1;

}  // namespace

TFInitReport::TFInitReport(TDM &dm, QWidget *parent)
    : QWidget(parent, Qt::Window), dm_(dm),
      russianFolder_(ReportTemplates::folder(false)), englishFolder_(ReportTemplates::folder(true))
{
    setObjectName(QStringLiteral("FInitReport"));
    setWindowTitle(QStringLiteral("Формирование отчетов"));
    resize(760, 640);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action is stored under its object name, so action() and showEvent can find it again.
    auto add = [&](const char *name, const QString &caption, auto slot) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        actions_.insert(QLatin1String(name), a);
    };
    add("ASelectAll", QStringLiteral("Отметить все"), [this] { setAllTicked(true); });
    add("ADeSelectAll", QStringLiteral("Снять все отметки"), [this] { setAllTicked(false); });
    bar->addSeparator();
    add("APreeView", QStringLiteral("Предварительный просмотр"), [this] { preview(); });
    add("APrint", QStringLiteral("Печать"), [this] { print(); });
    add("ADesign", QStringLiteral("Дизайнер отчетов"), [this] { design(); });

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TV1"));
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    connect(tree_, &QTreeWidget::itemChanged, this, &TFInitReport::onItemChanged);

    templates_ = new QComboBox(this);
    templates_->setObjectName(QStringLiteral("CBReport"));
    templates_->setEditable(false);
    templates_->setMinimumContentsLength(30);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("BRefresh"));
    refresh_->setText(QStringLiteral("↻"));
    refresh_->setToolTip(QStringLiteral("Обновить список"));
    connect(refresh_, &QToolButton::clicked, this, &TFInitReport::refreshTemplates);

    templateLabel_ = new QLabel(QStringLiteral("Шаблон отчета"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(templateLabel_);
    bottom->addWidget(templates_, 1);
    bottom->addWidget(refresh_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(tree_, 1);
    layout->addLayout(bottom);

    // Default output callbacks; preview opens without a parent because preview() closes this
    // window first.
    previewer_ = [](ReportPages &pages) { showReportPreview(pages, nullptr); };
    printer_ = [this](ReportPages &pages) { printReport(pages, this); };
}

TFInitReport::~TFInitReport() = default;

QAction *TFInitReport::action(const QString &name) const
{
    return actions_.value(name);
}

bool TFInitReport::english() const
{
    return Messages::isEnglish();
}

void TFInitReport::showFor(ReportKind kind)
{
    kind_ = kind;
    // The folder follows the message language at the moment of showing, so a language switch
    // between showings changes the folder.
    folder_ = english() ? englishFolder_ : russianFolder_;
    buildTree();
    const QStringList names = ReportTemplates::list(folder_, kind_);
    templates_->clear();
    templates_->addItems(names);
    // Reselects the template remembered in settings; an empty remembered name or an empty list
    // leaves nothing selected, and a name no longer listed falls back to the first entry.
    templates_->setCurrentIndex(ReportTemplates::chooseIndex(names, ReportTemplates::rememberedName()));
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- tree

void TFInitReport::buildTree()
{
    QString error;
    const std::vector<ReportTreeGroup> groups = loadReportTree(dm_.connection(), kind_, &error);
    // A load error is reported, but the tree is still built from whatever groups were returned.
    if (!error.isEmpty())
        showMessage(msg(39), msg(37), PromptIcon::Error);
    // Blocks itemChanged so setting the initial unticked states does not run onItemChanged for
    // every item.
    const QSignalBlocker blocker(tree_);
    tree_->clear();
    QList<QTreeWidgetItem *> tops;
    tops.reserve(int(groups.size()));
    for (const ReportTreeGroup &group : groups) {
        auto *top = new QTreeWidgetItem(QStringList{group.typeName});
        top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        top->setCheckState(0, Qt::Unchecked);
        top->setData(0, kKeyRole, group.typeKey);
        // Children are added to their type in one batch and the types to the tree in another, not
        // one item at a time.
        QList<QTreeWidgetItem *> children;
        children.reserve(int(group.children.size()));
        for (const ReportTreeChild &child : group.children) {
            auto *item = new QTreeWidgetItem(QStringList{child.text});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, kKeyRole, child.key);
            item->setData(0, kDayRole, child.dayKey);
            children << item;
        }
        top->addChildren(children);
        tops << top;
    }
    tree_->addTopLevelItems(tops);
}

// A type's tick goes to all its meters; a meter's tick makes its type ticked exactly
// when any of its meters is.
void TFInitReport::onItemChanged(QTreeWidgetItem *item)
{
    if (ticking_)
        return;
    // The guard stops recursion: setting the parent's state here fires itemChanged for the parent,
    // which would otherwise copy the parent's state down and overwrite the other children's ticks.
    ticking_ = true;
    if (QTreeWidgetItem *parent = item->parent()) {
        bool any = false;
        // Stops at the first ticked child.
        for (int i = 0; i < parent->childCount() && !any; ++i)
            any = parent->child(i)->checkState(0) == Qt::Checked;
        parent->setCheckState(0, any ? Qt::Checked : Qt::Unchecked);
    } else {
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, item->checkState(0));
    }
    ticking_ = false;
}

void TFInitReport::setAllTicked(bool ticked)
{
    // Signals are blocked because each item gets its final state directly, so no propagation is
    // needed.
    const QSignalBlocker blocker(tree_);
    const Qt::CheckState state = ticked ? Qt::Checked : Qt::Unchecked;
    for (int t = 0; t < tree_->topLevelItemCount(); ++t) {
        QTreeWidgetItem *top = tree_->topLevelItem(t);
        top->setCheckState(0, state);
        for (int c = 0; c < top->childCount(); ++c)
            top->child(c)->setCheckState(0, state);
    }
    // Repaints once after all states are set.
    tree_->viewport()->update();
}

std::vector<qint64> TFInitReport::tickedKeys() const
{
    // Archive profile reports select by the day's key, all other kinds by the row's key.
    const int role = kind_ == ReportKind::ArchiveProfiles ? kDayRole : kKeyRole;
    std::vector<qint64> keys;
    for (int t = 0; t < tree_->topLevelItemCount(); ++t) {
        const QTreeWidgetItem *top = tree_->topLevelItem(t);
        // Only children of ticked types count.
        if (top->checkState(0) != Qt::Checked)
            continue;
        for (int c = 0; c < top->childCount(); ++c)
            if (top->child(c)->checkState(0) == Qt::Checked)
                keys.push_back(top->child(c)->data(0, role).toLongLong());
    }
    return keys;
}

// ---------------------------------------------------------------- templates

void TFInitReport::refreshTemplates()
{
    // Remembers whether anything was selected; if nothing was, the refilled list stays unselected.
    // Otherwise the last entry with the shown name is reselected, or the first entry when that
    // file has gone or no longer qualifies.
    const bool wasShown = templates_->currentIndex() >= 0;
    const QString shown = templates_->currentText();
    const QStringList names = ReportTemplates::list(folder_, kind_);
    templates_->clear();
    templates_->addItems(names);
    templates_->setCurrentIndex(wasShown ? ReportTemplates::chooseIndex(names, shown) : -1);
}

// ---------------------------------------------------------------- report

std::unique_ptr<ReportPages> TFInitReport::prepareReport()
{
    // The checks run from cheapest to dearest (ticks, selection, reading the file, parsing it),
    // all before any query.
    const std::vector<qint64> keys = tickedKeys();
    if (keys.empty()) {
        showMessage(msg(kNothingTicked), QString(), PromptIcon::Information);
        return nullptr;
    }
    if (templates_->currentText().isEmpty()) {
        showMessage(msg(kNoTemplate), QString(), PromptIcon::Information);
        return nullptr;
    }
    QString text;
    if (!ReportTemplates::read(QDir(folder_).filePath(templates_->currentText()), &text)) {
        showMessage(msg(kTemplateMissing), QString(), PromptIcon::Information);
        return nullptr;
    }
    const ReportTemplate parsed(text);
    if (!parsed.isValid()) {
        showMessage(msg(kTemplateErrors) + QStringLiteral("\n") + parsed.error(), msg(kReportError), PromptIcon::Error);
        return nullptr;
    }

    ReportDataBuilder builder(dm_.connection(), kind_, english());
    QString error;
    if (!builder.select(keys, &error)) {
        showMessage(msg(kTemplateErrors) + QStringLiteral("\n") + error, msg(kReportError), PromptIcon::Error);
        return nullptr;
    }
    // Example: 150,000 detail rows give the estimate 150000 / 60000 = 2 minutes; any count below
    // 120,000 shows 1 minute.
    const qint64 rows = builder.detailRowCount();
    if (rows > kReportAskAboveRows
        && !askYesNo(ruEn(QStringLiteral("В отчете %1 строк данных; его подготовка займет около %2 мин. Продолжить?"),
                          QStringLiteral("The report holds %1 data rows; preparing it takes about %2 min. Continue?"))
                         .arg(rows)
                         .arg(std::max<qint64>(1, rows / 60000)),
                     QStringLiteral("Формирование отчетов"), PromptIcon::Question))
        return nullptr;

    // The dialog's range equals the row count, so done is clamped to it in the callback.
    QProgressDialog progress(ruEn(QStringLiteral("Подготовка отчета..."), QStringLiteral("Preparing the report...")),
                             ruEn(QStringLiteral("Отмена"), QStringLiteral("Cancel")), 0, int(rows), this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    // The callback returns whether to go on: false once Cancel has been pressed.
    const auto content = builder.build(QDate::currentDate(), [&](int done, int) {
        progress.setValue(std::min(done, int(rows)));
        return !progress.wasCanceled();
    }, &error);
    progress.reset();
    // A null result with an empty error is treated as a cancel and shows no message.
    if (!content) {
        if (!error.isEmpty())
            showMessage(msg(kTemplateErrors) + QStringLiteral("\n") + error, msg(kReportError), PromptIcon::Error);
        return nullptr;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Rendering runs under a wait cursor; when no realLength_ callback is set, the last argument
    // is true.
    auto pages = std::make_unique<ReportPages>(parsed.render(content->root), content->pictureRows, picture_,
                                               !realLength_ || realLength_());
    QApplication::restoreOverrideCursor();
    return pages;
}

void TFInitReport::preview()
{
    std::unique_ptr<ReportPages> pages = prepareReport();
    if (!pages)
        return;
    // The window closes before the preview, which runs the close handling below: the active data
    // views are closed and the template name is stored.
    close();
    previewer_(*pages);
}

void TFInitReport::print()
{
    if (std::unique_ptr<ReportPages> pages = prepareReport())
        printer_(*pages);
}

void TFInitReport::design()
{
    const QString name = templates_->currentText();
    // With no template selected, the editor starts from the built-in profile report and an empty
    // path.
    QString text = ReportTemplates::builtInProfileReport(english());
    QString path;
    if (!name.isEmpty()) {
        path = QDir(folder_).filePath(name);
        if (!ReportTemplates::read(path, &text)) {
            // A selected file that cannot be read stops here instead of opening the built-in text
            // under its path.
            showMessage(msg(61), QString(), PromptIcon::Information);
            return;
        }
    }
    ReportEditor editor(kind_, english(), folder_, path, text, picture_, this);
    editor.exec();
    if (editor.savedName().isEmpty())
        return;
    // Only a save refreshes the list; the saved name is then looked up in a fresh listing and
    // selected if it qualifies for this kind.
    refreshTemplates();
    const qsizetype index = ReportTemplates::list(folder_, kind_).lastIndexOf(editor.savedName());
    if (index >= 0)
        templates_->setCurrentIndex(int(index));
}

// ---------------------------------------------------------------- closing

void TFInitReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!englishChosen())
        return;   // the Russian texts come with the window
    // Captions come from the FInitReport section of the report language file.
    LangSection sec(QStringLiteral("FInitReport"), reportLanguageFilePath());
    setWindowTitle(sec.text(QStringLiteral("Form_Caption")));
    // The file names the buttons' hints; our buttons show their hint as their text too.
    const auto applyHint = [&](const char *action, const char *key) {
        const QString text = sec.text(QLatin1String(key));
        actions_.value(QLatin1String(action))->setText(text);
        actions_.value(QLatin1String(action))->setToolTip(text);
    };
    applyHint("APrint", "Print");
    applyHint("APreeView", "Prew");
    applyHint("ADesign", "RepDes");
    applyHint("ASelectAll", "SelAll");
    // The file has no entry for clearing the ticks.
    actions_.value(QStringLiteral("ADeSelectAll"))->setText(QStringLiteral("Clear all ticks"));
    templateLabel_->setText(sec.text(QStringLiteral("Shablon")));
    refresh_->setToolTip(sec.text(QStringLiteral("Refresh")));
}

void TFInitReport::closeEvent(QCloseEvent *event)
{
    // Closes only the views that are active.
    for (DataView *view : {&dm_.ADOrepTip, &dm_.ADORepIdent, &dm_.ADORepResult, &dm_.ADOSinhroRepTip,
                           &dm_.ADOSinhroRepResult})
        if (view->isActive())
            view->close();
    // The selection is stored even when empty, so an empty list or no selection makes the next
    // showFor select nothing.
    ReportTemplates::rememberName(templates_->currentText());
    QWidget::closeEvent(event);
    // closed is emitted after the base close handling.
    emit closed();
}

void TFInitReport::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape closes the window, running closeEvent like any other close.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
