/*
 * Builds the report window: a tool bar of tick and report actions, a tree of report types whose
 * rows carry tick marks, and a combo box of template files from a folder chosen by language.
 * showFor sets the kind and folder, loads the tree and the template list, and shows the window.
 * Preview and print both go through prepareReport, which checks the ticks and the template, reads
 * the store through ReportDataBuilder under a progress dialog and renders pages. The pages then go
 * to the previewer_ or printer_ callback. Closing shuts the TDM data views that are still active,
 * remembers the chosen template name and emits closed.
 */
#include "views/ui/UInitReport.h"

#include "lang/LangFile.h"
#include "widgets/Icons.h"
#include "widgets/PlainText.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "store/TDM.h"
#include "views/ReportData.h"
#include "views/ReportTemplate.h"
#include "views/ReportTemplates.h"
#include "views/ReportTree.h"
#include "views/ui/ReportEditor.h"
#include "views/ui/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// Both template folders are resolved once here; showFor picks one of them at every showing, by the
// language current at that moment.
TFInitReport::TFInitReport(TDM &dm, QWidget *parent)
    : QWidget(parent, Qt::Window), dm_(dm), russianFolder_(ReportTemplates::folder(false)),
      englishFolder_(ReportTemplates::folder(true))
{
    setObjectName(QStringLiteral("FInitReport"));
    setWindowTitle(QStringLiteral("Формирование отчетов"));
    setWindowIcon(programIcon());  // a window of its own, without a parent to take it from
    resize(760, 640);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Besides creating the action, add registers it in actions_ under its object name, and that
    // key is how action() and showEvent find it later. Connecting with this as context ties each
    // slot's lifetime to the window.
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

    model_ = new ReportTreeModel(this);
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("TV1"));
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setModel(model_);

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

    // The default previewer gets no parent widget, while the printer is handed this window;
    // setPreviewer and setPrinter replace either callback.
    previewer_ = [](ReportPages &pages) { showReportPreview(pages, nullptr); };
    printer_ = [this](ReportPages &pages) { printReport(pages, this); };
}

TFInitReport::~TFInitReport() = default;

QAction *TFInitReport::action(const QString &name) const
{
    // A name the constructor never registered yields null, the QHash default.
    return actions_.value(name);
}

bool TFInitReport::english() const
{
    // Asked afresh on each call, so a language switch between showings changes the folder and the
    // builder's language at the next use.
    return Messages::isEnglish();
}

void TFInitReport::showFor(ReportKind kind)
{
    kind_ = kind;
    // The folder follows the language of this showing, so refreshTemplates, prepareReport and
    // design all read from the same folder until the next showFor.
    folder_ = english() ? englishFolder_ : russianFolder_;
    buildTree();
    const QStringList names = ReportTemplates::list(folder_, kind_);
    templates_->clear();
    templates_->addItems(names);
    // The remembered name is the one closeEvent stores, so chooseIndex gets the template chosen
    // before the last close to match against the new list.
    templates_->setCurrentIndex(ReportTemplates::chooseIndex(names, ReportTemplates::rememberedName()));
    // Raising and activating bring an already open window to the front when showFor is called
    // again.
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- tree

// The types now, each type's children when it is opened or its ticks are needed.
void TFInitReport::buildTree()
{
    QString error;
    // A load error is only reported; the tree is still built from whatever groups came back.
    std::vector<ReportTreeGroup> groups = loadReportTypes(dm_.connection(), kind_, &error);
    if (!error.isEmpty())
        showMessage(msg(Msg::QueryFailed), msg(Msg::ErrorCaption), PromptIcon::Error);
    // A copy of the kind is captured, so a later showFor that changes kind_ cannot alter the
    // children this loader fetches for the groups set here.
    const ReportKind kind = kind_;
    // The model calls this loader with a batch of type keys when it needs their children. A
    // failure shows the same error prompt and still returns whatever children were loaded.
    model_->setGroups(std::move(groups), [this, kind](const std::vector<qint64> &typeKeys) {
        QString failure;
        std::vector<ReportTreeChild> children = loadReportChildren(dm_.connection(), kind, typeKeys, &failure);
        if (!failure.isEmpty())
            showMessage(msg(Msg::QueryFailed), msg(Msg::ErrorCaption), PromptIcon::Error);
        return children;
    });
}

void TFInitReport::setAllTicked(bool ticked)
{
    model_->tickAll(ticked);
}

std::vector<qint64> TFInitReport::tickedKeys()
{
    // For kinds whose ticksDays flag is set, the ticked rows are read by DayRole, otherwise by
    // KeyRole, so the keys handed to the builder are days or record keys accordingly.
    return model_->tickedKeys(ReportKinds::of(kind_).ticksDays ? ReportTreeModel::DayRole : ReportTreeModel::KeyRole);
}

// ---------------------------------------------------------------- templates

void TFInitReport::refreshTemplates()
{
    // Selection and text are read before clear() wipes them. If nothing was selected before, the
    // list stays without a selection rather than jumping to its first entry.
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
    // The checks run in this order: ticks, a template name, reading the file, parsing it. Each
    // failure tells the user and returns null before the store is touched.
    const std::vector<qint64> keys = tickedKeys();
    if (keys.empty()) {
        showMessage(msg(Msg::NoMetersForReport), QString(), PromptIcon::Information);
        return nullptr;
    }
    if (templates_->currentText().isEmpty()) {
        showMessage(msg(Msg::NoReportTemplate), QString(), PromptIcon::Information);
        return nullptr;
    }
    QString text;
    // The combo box shows bare file names; the path is that name inside the current language
    // folder.
    if (!ReportTemplates::read(QDir(folder_).filePath(templates_->currentText()), &text)) {
        showMessage(msg(Msg::ReportTemplateMissing), QString(), PromptIcon::Information);
        return nullptr;
    }
    // The template is parsed before any data is read, so a broken template costs no query.
    const ReportTemplate parsed(text);
    if (!parsed.isValid()) {
        showMessage(msg(Msg::ReportTemplateErrors) + QStringLiteral("\n") + parsed.error(), msg(Msg::ReportError),
                    PromptIcon::Error);
        return nullptr;
    }

    // A failure of the store is told in the store's own words: the template is not at fault.
    const auto storeFailed = [](const QString &error) {
        showMessage(error, msg(Msg::ReportError), PromptIcon::Error);
        return nullptr;
    };
    ReportDataBuilder builder(dm_.connection(), kind_, english());
    QString error;
    if (!builder.select(keys, &error))
        return storeFailed(error);
    // A negative count marks a store failure whose text is in error.
    const qint64 rows = builder.detailRowCount(&error);
    if (rows < 0)
        return storeFailed(error);
    // The estimate is one minute per 60000 rows, at least one: 150000 rows ask about 2 min, 40000
    // rows about 1 min. The question comes only above kReportAskAboveRows, and declining returns
    // null without a message.
    if (rows > kReportAskAboveRows
        && !askYesNo(ruEn(QStringLiteral("В отчете %1 строк данных; его подготовка займет около %2 мин. Продолжить?"),
                          QStringLiteral("The report holds %1 data rows; preparing it takes about %2 min. Continue?"))
                         .arg(rows)
                         .arg(std::max<qint64>(1, rows / 60000)),
                     windowTitle(), PromptIcon::Question))
        return nullptr;

    // The bar counts the rows read, with one step more for laying the report out, so
    // it is full only when the report is ready.
    const qint64 total = builder.rowCount(&error);
    if (total < 0)
        return storeFailed(error);
    // The divisor keeps the bar's maximum within int. For 3500000 rows it is 4, so the range is
    // 875000 plus 1; for 999999 rows it is 1 and the range is 1000000. The added 1 is the layout
    // step.
    const qint64 rowsPerStep = total / 1000000 + 1;  // the range of the bar is an int
    QProgressDialog progress(ruEn(QStringLiteral("Подготовка отчета..."), QStringLiteral("Preparing the report...")),
                             ruEn(QStringLiteral("Отмена"), QStringLiteral("Cancel")), 0, int(total / rowsPerStep) + 1,
                             this);
    // Application modality keeps every other window from being used while the data are read. The
    // 500 ms minimum avoids flashing a dialog for quick reports.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    QElapsedTimer sinceShown;
    sinceShown.start();
    const auto content = builder.build(
        QDate::currentDate(),
        [&](qint64 done, qint64) {
            // The callback's result decides whether the build goes on; returning false after
            // Cancel stops it.
            if (sinceShown.elapsed() >= 40) {  // repainting at every row would cost more than reading it
                progress.setValue(int(done / rowsPerStep));
                sinceShown.restart();
            }
            return !progress.wasCanceled();
        },
        &error);
    // A null result with an empty error is a cancelled build, so nothing is shown; only a real
    // store error is reported.
    if (!content) {
        if (!error.isEmpty())
            storeFailed(error);
        return nullptr;
    }
    // The wait cursor covers rendering, during which the bar cannot advance.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An unset realLength_ counts as true.
    auto pages = std::make_unique<ReportPages>(parsed.render(content->root), content->pictureRows, picture_,
                                               !realLength_ || realLength_());
    QApplication::restoreOverrideCursor();
    // Reaching the maximum finishes the progress dialog, since QProgressDialog resets and hides at
    // its maximum by default.
    progress.setValue(progress.maximum());
    return pages;
}

void TFInitReport::preview()
{
    std::unique_ptr<ReportPages> pages = prepareReport();
    if (!pages)
        return;
    // The window closes before the preview appears, so closeEvent has already remembered the
    // template, closed the views and emitted closed by then.
    close();
    previewer_(*pages);
}

void TFInitReport::print()
{
    // Unlike preview, printing leaves the window open for further reports.
    if (std::unique_ptr<ReportPages> pages = prepareReport())
        printer_(*pages);
}

void TFInitReport::design()
{
    const QString name = templates_->currentText();
    // With no template chosen, the editor starts from the built-in profile report under an empty
    // path.
    QString text = ReportTemplates::builtInProfileReport(english());
    QString path;
    if (!name.isEmpty()) {
        path = QDir(folder_).filePath(name);
        // A chosen template that cannot be read stops here, and no editor opens.
        if (!ReportTemplates::read(path, &text)) {
            showMessage(msg(Msg::ProtocolTemplateMissing), QString(), PromptIcon::Information);
            return;
        }
    }
    ReportEditor editor(kind_, english(), folder_, path, text, picture_, this);
    editor.exec();
    // An empty savedName means nothing was saved, and the list is left alone.
    if (editor.savedName().isEmpty())
        return;
    // The list is reread so that a newly saved file appears, and the saved file is then selected
    // when the listing holds it.
    refreshTemplates();
    const qsizetype index = ReportTemplates::list(folder_, kind_).lastIndexOf(editor.savedName());
    if (index >= 0)
        templates_->setCurrentIndex(int(index));
}

// ---------------------------------------------------------------- closing

void TFInitReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only when englishChosen is true are the texts replaced; otherwise the captions set by the
    // constructor stay.
    if (!englishChosen())
        return;  // the Russian texts come with the window
    // The language file is read at every showing, so edits to it show at the next opening.
    LangSection sec(QStringLiteral("FInitReport"), reportLanguageFilePath());
    setWindowTitle(sec.text(QStringLiteral("Form_Caption")));
    // The file names the buttons' hints; our buttons show their hint as their text too.
    const auto applyHint = [&](const char *action, const QString &text) {
        actions_.value(QLatin1String(action))->setText(text);
        actions_.value(QLatin1String(action))->setToolTip(plainToolTip(text));
    };
    applyHint("APrint", sec.text(QStringLiteral("Print")));
    applyHint("APreeView", sec.text(QStringLiteral("Prew")));
    applyHint("ADesign", sec.text(QStringLiteral("RepDes")));
    applyHint("ASelectAll", sec.text(QStringLiteral("SelAll")));
    applyHint("ADeSelectAll", sec.text(QStringLiteral("DeSelAll"), QStringLiteral("Clear all ticks")));
    // setPlainText keeps the label from interpreting markup in the file's text.
    setPlainText(templateLabel_, sec.text(QStringLiteral("Shablon")));
    refresh_->setToolTip(plainToolTip(sec.text(QStringLiteral("Refresh"))));
}

void TFInitReport::closeEvent(QCloseEvent *event)
{
    // Each of these five TDM views is closed only when it is still active.
    for (DataView *view :
         {&dm_.ADOrepTip, &dm_.ADORepIdent, &dm_.ADORepResult, &dm_.ADOSinhroRepTip, &dm_.ADOSinhroRepResult})
        if (view->isActive())
            view->close();
    // This name is what showFor offers again at the next opening.
    ReportTemplates::rememberName(templates_->currentText());
    QWidget::closeEvent(event);
    // closed is emitted after the base handling, on every close path: button, Esc or the close
    // before a preview.
    emit closed();
}

void TFInitReport::keyPressEvent(QKeyEvent *event)
{
    // Esc goes through close(), so closeEvent runs exactly as for the close button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
