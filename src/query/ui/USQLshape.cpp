/*
 * A modal dialog in which the user picks archive fields and filter conditions; run() shows it and,
 * on acceptance, hands the picked QueryChoice to the query builder. The field page holds three
 * check lists filled by setLists. The condition page holds the meter tree fed by setMeters, plus
 * the date, error, verdict and last-verification controls, which setConditions fills and
 * conditions() reads back. updateEnabling leaves each field usable only while its tick box and its
 * mode are chosen. execute() accepts only a choice in which queryProblem finds nothing, so run()
 * builds the query without checking again.
 */
#include "query/ui/USQLshape.h"

#include "common/NumberText.h"
#include "common/Prompts.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "widgets/PlainText.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QValidator>

#include <cmath>
#include <tuple>

namespace {

// The largest magnitude a number field accepts, with either sign.
constexpr double kBoundLimit = 1000;

// Reads a number the same way the builder does: blank text is no value, otherwise the trimmed text
// goes to TextToFloat.
std::optional<double> numberIn(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return TextToFloat(text.trimmed());
}

// The number fields: -1000 to 1000, "." or "," as decimal mark, empty while typing.
class BoundValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Allowed shape: an optional sign, up to four digits, then optionally a decimal mark
        // followed by up to six digits. Text off that shape is Invalid, so the keystroke that
        // produced it is refused.
        static const QRegularExpression shape(QStringLiteral("^[+-]?\\d{0,4}([.,]\\d{0,6})?$"));
        if (!shape.match(input).hasMatch())
            return Invalid;
        const std::optional<double> value = numberIn(input);
        // Text of the right shape that is not yet a number, such as an empty field, is allowed
        // while the user types.
        if (!value)
            return Intermediate;
        // Example: "1000" is Acceptable, but "1000,5" is Invalid because 1000.5 exceeds the limit,
        // so that keystroke is refused.
        return std::abs(*value) <= kBoundLimit ? Acceptable : Invalid;
    }
};

QLineEdit *boundField(const QString &name, QWidget *parent)
{
    // Starts at "0", the same text QueryConditions holds by default. The validator is a child of
    // the field and is deleted with it.
    auto *field = new QLineEdit(QStringLiteral("0"), parent);
    field->setObjectName(name);
    field->setValidator(new BoundValidator(field));
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(90);
    return field;
}

QDateEdit *datePicker(const QString &name, QWidget *parent)
{
    // Starts on today, as the dates in QueryConditions do.
    auto *picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return picker;
}

QRadioButton *radio(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(name);
    return button;
}

// The drop-downs change only by picking an item; Tab still moves the focus on.
class SwallowKeys final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // All other events, mouse clicks included, pass on to the drop-down.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true stops every other key before the combo sees it, so arrow keys and typed
        // letters cannot change the pick.
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
};

// When the range's upper field gains focus, the lower field's value is its least.
class RaiseToLower final : public QObject {
public:
    // Parented to the upper field, so it is deleted along with that field.
    RaiseToLower(QLineEdit *lower, QLineEdit *upper) : QObject(upper), lower_(lower), upper_(upper) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const auto least = numberIn(lower_->text()), value = numberIn(upper_->text());
            // Copies the lower text when the upper text is blank, unreadable or smaller. Example:
            // with from 2 and to 1, focusing the upper field makes it 2; an upper value of 3
            // stays.
            if (least && (!value || *value < *least))
                upper_->setText(lower_->text());
        }
        // The focus event always carries on to the field.
        return false;
    }

private:
    QLineEdit *lower_;
    QLineEdit *upper_;
};

}  // namespace

TFSQLShape::TFSQLShape(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSQLShape"));
    // The built-in texts are Russian; applyLanguage replaces them when English is chosen.
    setWindowTitle(QStringLiteral("Выбор данных из архива"));
    setModal(true);
    resize(900, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    aExecuteSQL_ = tools->addAction(QStringLiteral("Выполнить запрос"));
    aExecuteSQL_->setObjectName(QStringLiteral("AExecuteSQL"));
    connect(aExecuteSQL_, &QAction::triggered, this, &TFSQLShape::execute);
    layout->addWidget(tools);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->setTabPosition(QTabWidget::South);
    pages_->addTab(buildFieldPage(), QStringLiteral("Параметры запроса"));
    pages_->addTab(buildConditionPage(), QStringLiteral("Условия выбора"));
    layout->addWidget(pages_, 1);
    // Called once the pages exist, so every field starts enabled or disabled to match its tick
    // boxes. The connected signals keep it in step after that.
    updateEnabling();
}

// ---------------------------------------------------------------- pages

QWidget *TFSQLShape::buildFieldPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Отметьте поля для запроса из архива"), page));
    auto *row = new QHBoxLayout;
    // lists_ holds the type, meter and result lists at indexes 0, 1 and 2, the order that
    // setLists, choice() and applyLanguage rely on.
    const char *names[3] = {"CLTip", "CLIdent", "CLResult"};
    const QString titles[3] = {QStringLiteral("Тип счетчика"), QStringLiteral("Сведения о счетчиках"),
                               QStringLiteral("Результаты измерения")};
    for (int i = 0; i < 3; ++i) {
        auto *box = new QGroupBox(titles[i], page);
        auto *inner = new QVBoxLayout(box);
        QListWidget *list = lists_[i] = new QListWidget(box);
        list->setObjectName(QLatin1String(names[i]));
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        // Tick-all is added first and untick-all second; applyLanguage renames the two actions by
        // that position.
        for (bool tick : {true, false}) {
            auto *a = new QAction(tick ? QStringLiteral("Отметить все") : QStringLiteral("Снять все отметки"), list);
            connect(a, &QAction::triggered, list, [list, tick] {
                for (int r = 0; r < list->count(); ++r)
                    list->item(r)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
            });
            list->addAction(a);
        }
        inner->addWidget(list);
        row->addWidget(box, 1);
    }
    layout->addLayout(row, 1);
    return page;
}

QWidget *TFSQLShape::buildConditionPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(buildTreeBox(page), 1);
    auto *right = new QVBoxLayout;
    right->addWidget(buildDateBox(page));
    right->addWidget(buildErrorBox(page));
    right->addWidget(buildVerdictBox(page));
    right->addStretch(1);
    layout->addLayout(right, 1);
    return page;
}

QWidget *TFSQLShape::buildTreeBox(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    cbIdent_ = new QCheckBox(QStringLiteral("По типу и номеру "), box);
    cbIdent_->setObjectName(QStringLiteral("CBIdent"));
    layout->addWidget(cbIdent_);

    auto *tools = new QToolBar(box);
    tools->setObjectName(QStringLiteral("ToolBar2"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    aSelectAll_ = tools->addAction(QStringLiteral("Отметить все"));
    aSelectAll_->setObjectName(QStringLiteral("ASelectAll"));
    aDeSelectAll_ = tools->addAction(QStringLiteral("Снять все отметки"));
    aDeSelectAll_->setObjectName(QStringLiteral("ADeSelectAll"));
    treeTools_ = tools;
    layout->addWidget(tools);

    tree_ = new MeterTreeModel(this);
    tv1_ = new QTreeView(box);
    tv1_->setObjectName(QStringLiteral("TV1"));
    tv1_->setHeaderHidden(true);
    tv1_->setUniformRowHeights(true);  // a tree of 100,000 meters lays out without measuring each
    tv1_->setModel(tree_);
    tv1_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Tick-all first, then untick-all, the same order as the field lists, because applyLanguage
    // renames both by position.
    tv1_->addAction(aSelectAll_);
    tv1_->addAction(aDeSelectAll_);
    layout->addWidget(tv1_, 1);

    // The model applies the tree's tick rules to every node.
    connect(aSelectAll_, &QAction::triggered, tree_, [this] { tree_->tickAll(true); });
    connect(aDeSelectAll_, &QAction::triggered, tree_, [this] { tree_->tickAll(false); });
    connect(cbIdent_, &QCheckBox::toggled, this, &TFSQLShape::updateEnabling);
    return box;
}

// The date and error groups are alike: a tick box over a group of four modes
// ("до"/"меньше", "после"/"больше", a range, "условие"), each with its own fields.
struct TFSQLShape::ConditionGroup {
    QCheckBox *toggle = nullptr;
    QGroupBox *group = nullptr;
    // Indexed in DateMode and ErrorMode order; setConditions picks a button by the enum's value.
    QRadioButton *modes[4] = {};
    QWidget *fields[4] = {};  // below, above, range from, range to
    QComboBox *extreme = nullptr;
};

struct TFSQLShape::GroupTexts {
    const char *toggleName;
    QString toggle;
    const char *groupName;
    QString title;
    const char *modeNames[4];
    QString modes[4];
    const char *fieldNames[4];
    const char *extremeName;
    QStringList extremes;
};

// Creates the tick box, the group, four mode buttons each with a field from the given maker, and
// the extreme drop-down. Everything except the tick box is parented to the group, so
// layOutConditions can place it in the group's grid.
TFSQLShape::ConditionGroup TFSQLShape::conditionGroup(const GroupTexts &t,
                                                      QWidget *(*field)(const QString &, QWidget *), QWidget *parent)
{
    ConditionGroup g;
    g.toggle = new QCheckBox(t.toggle, parent);
    g.toggle->setObjectName(QLatin1String(t.toggleName));
    g.group = new QGroupBox(t.title, parent);
    g.group->setObjectName(QLatin1String(t.groupName));
    for (int i = 0; i < 4; ++i) {
        g.modes[i] = radio(QLatin1String(t.modeNames[i]), t.modes[i], g.group);
        g.fields[i] = field(QLatin1String(t.fieldNames[i]), g.group);
    }
    g.extreme = keyProofCombo(t.extremes, g.group);
    g.extreme->setObjectName(QLatin1String(t.extremeName));
    return g;
}

QWidget *TFSQLShape::layOutConditions(const ConditionGroup &g, QWidget *parent)
{
    auto *outer = new QWidget(parent);
    auto *layout = new QVBoxLayout(outer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(g.toggle);
    auto *grid = new QGridLayout(g.group);
    for (int row = 0; row < 4; ++row)
        grid->addWidget(g.modes[row], row, 0);
    grid->addWidget(g.fields[0], 0, 1);
    grid->addWidget(g.fields[1], 1, 1);
    grid->addWidget(g.fields[2], 2, 1);
    // The only QLabel made directly in the group. applyLanguage finds it as the group's direct
    // QLabel child, so a second direct QLabel would make that lookup ambiguous.
    grid->addWidget(new QLabel(QStringLiteral("до"), g.group), 2, 2);
    grid->addWidget(g.fields[3], 2, 3);
    grid->addWidget(g.extreme, 3, 1, 1, 3);
    grid->setColumnStretch(4, 1);
    // Set before the signals below are connected, so it triggers no updateEnabling; the
    // constructor calls updateEnabling once at the end.
    g.modes[0]->setChecked(true);
    layout->addWidget(g.group);
    for (QRadioButton *b : g.modes)
        connect(b, &QRadioButton::toggled, this, &TFSQLShape::updateEnabling);
    connect(g.toggle, &QCheckBox::toggled, this, &TFSQLShape::updateEnabling);
    return outer;
}

QWidget *TFSQLShape::buildDateBox(QWidget *parent)
{
    const GroupTexts texts{
        "CheckBoxData",
        QStringLiteral("По дате измерения"),
        "GBData",
        QStringLiteral("Дата измерения"),
        {"RBDataBefore", "RBDataAfter", "RBDataFromBefore", "RBDataCondition"},
        {QStringLiteral("до"), QStringLiteral("после"), QStringLiteral("от "), QStringLiteral("условие")},
        {"DTPBefore", "DTPAfter", "DTPFrom", "DTPTo"},
        "CBDataCondition",
        {QStringLiteral("Минимальное значение даты"), QStringLiteral("Максимальное значение даты")}};
    const ConditionGroup g = conditionGroup(
        texts, [](const QString &name, QWidget *p) -> QWidget * { return datePicker(name, p); }, parent);
    checkBoxData_ = g.toggle;
    dateBox_ = g.group;
    std::tie(rbDataBefore_, rbDataAfter_, rbDataFromBefore_, rbDataCondition_) =
        std::tie(g.modes[0], g.modes[1], g.modes[2], g.modes[3]);
    // These casts hold because the maker above made every field a QDateEdit.
    dateBefore_ = static_cast<QDateEdit *>(g.fields[0]);
    dateAfter_ = static_cast<QDateEdit *>(g.fields[1]);
    dateFrom_ = static_cast<QDateEdit *>(g.fields[2]);
    dateTo_ = static_cast<QDateEdit *>(g.fields[3]);
    cbDataCondition_ = g.extreme;
    return layOutConditions(g, parent);
}

QWidget *TFSQLShape::buildErrorBox(QWidget *parent)
{
    const GroupTexts texts{
        "CBMistakeCondition",
        QStringLiteral("По значению погрешности"),
        "GBResult",
        QStringLiteral("Значения погрешности"),
        {"RBResultBefore", "RBResultAfter", "RBResultFromBefore", "RBResultCondition"},
        {QStringLiteral("меньше"), QStringLiteral("больше"), QStringLiteral("от "), QStringLiteral("условие")},
        {"NEResultBefore", "NEResultAfter", "NEResultFrom", "NEResultTo"},
        "CBResultCondition",
        {QStringLiteral("Минимальная погрешность"), QStringLiteral("Максимальная погрешность")}};
    const ConditionGroup g = conditionGroup(
        texts, [](const QString &name, QWidget *p) -> QWidget * { return boundField(name, p); }, parent);
    cbMistakeCondition_ = g.toggle;
    errorBox_ = g.group;
    std::tie(rbResultBefore_, rbResultAfter_, rbResultFromBefore_, rbResultCondition_) =
        std::tie(g.modes[0], g.modes[1], g.modes[2], g.modes[3]);
    errorBelow_ = static_cast<QLineEdit *>(g.fields[0]);
    errorAbove_ = static_cast<QLineEdit *>(g.fields[1]);
    errorFrom_ = static_cast<QLineEdit *>(g.fields[2]);
    errorTo_ = static_cast<QLineEdit *>(g.fields[3]);
    // Only the error range gets this filter; the date range pickers are left as they are.
    errorTo_->installEventFilter(new RaiseToLower(errorFrom_, errorTo_));
    cbResultCondition_ = g.extreme;
    return layOutConditions(g, parent);
}

// The verdict against the type's accuracy class, and the meters due for verification.
QWidget *TFSQLShape::buildVerdictBox(QWidget *parent)
{
    auto *outer = new QWidget(parent);
    auto *layout = new QVBoxLayout(outer);
    layout->setContentsMargins(0, 0, 0, 0);
    cbVerdict_ = new QCheckBox(QStringLiteral("По заключению"), outer);
    cbVerdict_->setObjectName(QStringLiteral("CBVerdict"));
    layout->addWidget(cbVerdict_);
    auto *group = new QGroupBox(outer);
    group->setObjectName(QStringLiteral("GBVerdict"));
    auto *row = new QHBoxLayout(group);
    rbOnlyFailed_ = radio(QStringLiteral("RBOnlyFailed"), QStringLiteral("только не годные"), group);
    rbOnlyPassed_ = radio(QStringLiteral("RBOnlyPassed"), QStringLiteral("только годные"), group);
    // Starts on "failed", matching VerdictFilter's default in QueryConditions.
    rbOnlyFailed_->setChecked(true);
    row->addWidget(rbOnlyFailed_);
    row->addWidget(rbOnlyPassed_);
    row->addStretch(1);
    verdictBox_ = group;
    layout->addWidget(group);

    auto *due = new QHBoxLayout;
    cbLastVerified_ = new QCheckBox(QStringLiteral("Последняя поверка ранее"), outer);
    cbLastVerified_->setObjectName(QStringLiteral("CBLastVerified"));
    lastVerified_ = datePicker(QStringLiteral("DTPLastVerified"), outer);
    due->addWidget(cbLastVerified_);
    due->addWidget(lastVerified_);
    due->addStretch(1);
    layout->addLayout(due);
    connect(cbVerdict_, &QCheckBox::toggled, this, &TFSQLShape::updateEnabling);
    connect(cbLastVerified_, &QCheckBox::toggled, this, &TFSQLShape::updateEnabling);
    return outer;
}

void TFSQLShape::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Non-spontaneous show events are those the program causes, such as exec(); a show sent by the
    // window system does not reapply the texts. Russian needs nothing here, since the built-in
    // texts are already Russian.
    if (!event->spontaneous() && englishChosen())
        applyLanguage();
}

// Section FSQLShape of the language file. The field lists need no rebuilding after it:
// they are filled with the switchable captions just before each showing.
void TFSQLShape::applyLanguage()
{
    LangSection sec(QStringLiteral("FSQLShape"));
    const auto text = [&sec](const char *key) { return sec.text(QLatin1String(key)); };
    // A list is refilled, not added to, and keeps the condition chosen last time.
    const auto refill = [](QComboBox *list, const QStringList &items) {
        // Example: if the maximum (item 1) was picked, the relabelled list still shows item 1.
        const int chosen = list->currentIndex();
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(chosen);
    };
    setWindowTitle(text("Form_Caption"));
    aExecuteSQL_->setText(text("MakeRequest"));
    cbIdent_->setText(text("OnTypeNum"));
    pages_->setTabText(1, text("Uslovie"));
    checkBoxData_->setText(text("OnDateIzm"));
    static_cast<QGroupBox *>(dateBox_)->setTitle(text("Date"));
    rbDataBefore_->setText(text("Before"));
    rbDataAfter_->setText(text("After"));
    rbDataFromBefore_->setText(text("From"));
    setPlainText(dateBox_->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly), text("To"));
    rbDataCondition_->setText(text("Condition"));
    refill(cbDataCondition_, {text("MinDate"), text("MaxDate")});
    cbMistakeCondition_->setText(text("OnMistake"));
    static_cast<QGroupBox *>(errorBox_)->setTitle(text("Mistake"));
    rbResultBefore_->setText(text("smaller"));
    rbResultAfter_->setText(text("Bigger"));
    rbResultFromBefore_->setText(text("From"));
    setPlainText(errorBox_->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly), text("To"));
    rbResultCondition_->setText(text("Condition"));
    refill(cbResultCondition_, {text("MinPogr"), text("MaxPogr")});
    // These keys have fallback English texts, which are used when the language file lacks them.
    cbVerdict_->setText(sec.text(QStringLiteral("OnVerdict"), QStringLiteral("By verdict")));
    rbOnlyFailed_->setText(sec.text(QStringLiteral("OnlyFailed"), QStringLiteral("only failed")));
    rbOnlyPassed_->setText(sec.text(QStringLiteral("OnlyPassed"), QStringLiteral("only passed")));
    cbLastVerified_->setText(sec.text(QStringLiteral("OnLastVerified"), QStringLiteral("Last verified before")));
    pages_->setTabText(0, text("ParamZapr"));
    // The heading label of the field page. The group boxes on that page are not QLabels, so
    // findChild reaches only the heading.
    setPlainText(pages_->widget(0)->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly), text("SelectFields"));
    const char *groups[3] = {"TypeCH", "SvedOCH", "RezIzm"};
    for (int i = 0; i < 3; ++i)
        static_cast<QGroupBox *>(lists_[i]->parentWidget())->setTitle(text(groups[i]));
    // Files older than these keys keep the texts the window showed before them.
    const QString tickAll = sec.text(QStringLiteral("SelAll"), QStringLiteral("Tick all"));
    const QString untickAll = sec.text(QStringLiteral("DeSelAll"), QStringLiteral("Untick all"));
    for (QWidget *owner : {static_cast<QWidget *>(tv1_), static_cast<QWidget *>(lists_[0]),
                           static_cast<QWidget *>(lists_[1]), static_cast<QWidget *>(lists_[2])}) {
        // On each owner, index 0 is tick-all and index 1 is untick-all, as buildFieldPage and
        // buildTreeBox added them.
        owner->actions().at(0)->setText(tickAll);
        owner->actions().at(1)->setText(untickAll);
    }
}

QComboBox *TFSQLShape::keyProofCombo(const QStringList &items, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->addItems(items);
    // Item 1 is the maximum, the default extreme in QueryConditions.
    combo->setCurrentIndex(1);
    combo->installEventFilter(new SwallowKeys(combo));
    return combo;
}

void TFSQLShape::updateEnabling()
{
    // Each mode's fields are enabled one by one. A field inside an unticked group stays disabled
    // through its group, whatever its own state.
    treeTools_->setEnabled(cbIdent_->isChecked());
    tv1_->setEnabled(cbIdent_->isChecked());
    dateBox_->setEnabled(checkBoxData_->isChecked());
    dateBefore_->setEnabled(rbDataBefore_->isChecked());
    dateAfter_->setEnabled(rbDataAfter_->isChecked());
    dateFrom_->setEnabled(rbDataFromBefore_->isChecked());
    dateTo_->setEnabled(rbDataFromBefore_->isChecked());
    cbDataCondition_->setEnabled(rbDataCondition_->isChecked());
    errorBox_->setEnabled(cbMistakeCondition_->isChecked());
    errorBelow_->setEnabled(rbResultBefore_->isChecked());
    errorAbove_->setEnabled(rbResultAfter_->isChecked());
    errorFrom_->setEnabled(rbResultFromBefore_->isChecked());
    errorTo_->setEnabled(rbResultFromBefore_->isChecked());
    cbResultCondition_->setEnabled(rbResultCondition_->isChecked());
    verdictBox_->setEnabled(cbVerdict_->isChecked());
    lastVerified_->setEnabled(cbLastVerified_->isChecked());
}

// ---------------------------------------------------------------- choice

void TFSQLShape::setLists(const QList<TInitData> &lists)
{
    for (int i = 0; i < 3; ++i) {
        lists_[i]->clear();
        // A list that lacks data leaves its widget empty.
        if (i >= lists.size())
            continue;
        const TInitData &data = lists.at(i);
        for (int f = 0; f < data.fields.size(); ++f) {
            // The caption is shown, and the qualified field name is kept in Qt::UserRole for
            // choice(). A missing caption shows as empty text.
            auto *item = new QListWidgetItem(data.captions.value(f), lists_[i]);
            item->setData(Qt::UserRole, data.fields.at(f));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
        }
    }
}

void TFSQLShape::setMeters(std::vector<Tnum> meters)
{
    // Hands the vector to the model by move.
    tree_->setMeters(std::move(meters));
}

QueryConditions TFSQLShape::conditions() const
{
    QueryConditions c;
    c.byMeters = cbIdent_->isChecked();
    c.byDate = checkBoxData_->isChecked();
    c.dateMode = rbDataAfter_->isChecked()        ? DateMode::After
                 : rbDataFromBefore_->isChecked() ? DateMode::Between
                 : rbDataCondition_->isChecked()  ? DateMode::Extreme
                                                  : DateMode::Before;
    // date1 comes from the picker of the chosen mode; Before and Extreme both read the "before"
    // picker. date2 always comes from the range's upper picker.
    c.date1 = c.dateMode == DateMode::After     ? dateAfter_->date()
              : c.dateMode == DateMode::Between ? dateFrom_->date()
                                                : dateBefore_->date();
    c.date2 = dateTo_->date();
    // Item 0 is the minimum; anything else, none picked included, the maximum.
    c.dateExtreme = cbDataCondition_->currentIndex() == 0 ? Extreme::Minimum : Extreme::Maximum;
    c.byError = cbMistakeCondition_->isChecked();
    c.errorMode = rbResultAfter_->isChecked()        ? ErrorMode::Above
                  : rbResultFromBefore_->isChecked() ? ErrorMode::Between
                  : rbResultCondition_->isChecked()  ? ErrorMode::Extreme
                                                     : ErrorMode::Below;
    // The error texts follow the same pattern: for example, in Above mode error1 is errorAbove_'s
    // text.
    c.error1 = c.errorMode == ErrorMode::Above     ? errorAbove_->text()
               : c.errorMode == ErrorMode::Between ? errorFrom_->text()
                                                   : errorBelow_->text();
    c.error2 = errorTo_->text();
    c.errorExtreme = cbResultCondition_->currentIndex() == 0 ? Extreme::Minimum : Extreme::Maximum;
    c.byVerdict = cbVerdict_->isChecked();
    c.verdict = rbOnlyPassed_->isChecked() ? VerdictFilter::Passed : VerdictFilter::Failed;
    c.byLastVerified = cbLastVerified_->isChecked();
    c.lastVerifiedBefore = lastVerified_->date();
    return c;
}

void TFSQLShape::setConditions(const QueryConditions &c)
{
    cbIdent_->setChecked(c.byMeters);
    checkBoxData_->setChecked(c.byDate);
    QRadioButton *dateModes[] = {rbDataBefore_, rbDataAfter_, rbDataFromBefore_, rbDataCondition_};
    // Relies on the order of this array matching the order of DateMode.
    dateModes[int(c.dateMode)]->setChecked(true);
    (c.dateMode == DateMode::After     ? dateAfter_
     : c.dateMode == DateMode::Between ? dateFrom_
                                       : dateBefore_)
        ->setDate(c.date1);
    dateTo_->setDate(c.date2);
    cbDataCondition_->setCurrentIndex(c.dateExtreme == Extreme::Minimum ? 0 : 1);
    cbMistakeCondition_->setChecked(c.byError);
    QRadioButton *errorModes[] = {rbResultBefore_, rbResultAfter_, rbResultFromBefore_, rbResultCondition_};
    errorModes[int(c.errorMode)]->setChecked(true);
    (c.errorMode == ErrorMode::Above     ? errorAbove_
     : c.errorMode == ErrorMode::Between ? errorFrom_
                                         : errorBelow_)
        ->setText(c.error1);
    errorTo_->setText(c.error2);
    cbResultCondition_->setCurrentIndex(c.errorExtreme == Extreme::Minimum ? 0 : 1);
    cbVerdict_->setChecked(c.byVerdict);
    (c.verdict == VerdictFilter::Passed ? rbOnlyPassed_ : rbOnlyFailed_)->setChecked(true);
    cbLastVerified_->setChecked(c.byLastVerified);
    lastVerified_->setDate(c.lastVerifiedBefore);
    // A tick box that is already in the wanted state emits no toggled signal, so the enabling is
    // refreshed here explicitly.
    updateEnabling();
}

QueryChoice TFSQLShape::choice() const
{
    QueryChoice choice;
    // The buffer selection's select list is fixed, so fields are read only for the archive, in
    // list order and then row order.
    if (mode_ == QueryMode::Archive) {
        for (QListWidget *list : lists_)
            for (int r = 0; r < list->count(); ++r)
                if (list->item(r)->checkState() == Qt::Checked)
                    choice.fields.append(list->item(r)->data(Qt::UserRole).toString());
    }
    choice.conditions = conditions();
    // Meter keys are gathered only while the tree condition is ticked.
    if (choice.conditions.byMeters)
        choice.tickedMeters = tree_->tickedMeters();
    return choice;
}

void TFSQLShape::execute()
{
    // Checked whichever page is in front: a choice that can't run keeps the window open.
    const QString problem = queryProblem(choice(), mode_);
    if (!problem.isEmpty()) {
        showMessage(problem, msg(Msg::QueryCaption), PromptIcon::Error);
        return;
    }
    accept();
}

std::optional<BuiltQuery> TFSQLShape::run(QueryMode mode)
{
    mode_ = mode;
    const bool archive = mode == QueryMode::Archive;
    // The field page is hidden for the buffer selection, and the condition page is brought forward
    // in case the hidden page was current.
    pages_->setTabVisible(0, archive);
    if (!archive)
        pages_->setCurrentIndex(1);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Reads the widgets again after exec(); execute() has already checked this same state.
    const QueryChoice chosen = choice();
    // The :: reaches the free builder functions, which the member functions of the same name would
    // otherwise hide.
    return archive ? ::buildArchiveQuery(chosen) : ::buildBufferSelection(chosen);
}

std::optional<BuiltQuery> TFSQLShape::buildArchiveQuery()
{
    return run(QueryMode::Archive);
}

std::optional<BuiltQuery> TFSQLShape::buildBufferSelection()
{
    return run(QueryMode::BufferSelection);
}
