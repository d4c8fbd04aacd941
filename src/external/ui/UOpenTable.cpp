/*
 * A modal picker that lists a file's tables above a one-line name field. setSaveMode or
 * setOpenMode must be called before each exec, because each one resets the mode, the name check,
 * the texts and the list through fill. Choosing a row copies its text into the name field. OK runs
 * onOk, which closes the dialog only when the name passes that mode's tests, so tableName after an
 * accepted exec is a name that passed them.
 */
#include "external/ui/UOpenTable.h"

#include "common/Prompts.h"
#include "lang/Messages.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Read at each use: the interface may turn English after the picker was made.
QString saveCaption()
{
    return ruEn(QStringLiteral("Сохранение таблицы"), QStringLiteral("Saving a table"));
}

QString openCaption()
{
    return ruEn(QStringLiteral("Открытие таблицы"), QStringLiteral("Opening a table"));
}
}  // namespace

// Each widget gets an object name, so it can be found with findChild by the names given here.
TFOpenTable::TFOpenTable(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFOpenTable"));
    setModal(true);
    lTable_ = new QLabel(this);
    lTable_->setObjectName(QStringLiteral("LTable"));
    listBoxTable_ = new QListWidget(this);
    listBoxTable_->setObjectName(QStringLiteral("ListBoxTable"));
    lNewTable_ = new QLabel(this);
    lNewTable_->setObjectName(QStringLiteral("LNewTable"));
    eTable_ = new QLineEdit(this);
    eTable_->setObjectName(QStringLiteral("ETable"));
    // The box's accepted signal goes to onOk, not to accept, so OK only closes the dialog when
    // onOk reaches its final accept.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    cancel_ = buttons->button(QDialogButtonBox::Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lTable_);
    layout->addWidget(listBoxTable_, 1);
    layout->addWidget(lNewTable_);
    layout->addWidget(eTable_);
    layout->addWidget(buttons);
    resize(320, 360);

    // The table chosen with the mouse or the arrow keys is the one Enter opens (or, when
    // saving, the name offered for editing).
    connect(listBoxTable_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // The item is null when nothing is current, for example while fill clears the list.
        if (item)
            eTable_->setText(item->text());
    });
    // Clicking the row that is already current emits no currentItemChanged, so this restores its
    // name after the field was edited by hand.
    connect(listBoxTable_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { eTable_->setText(item->text()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &TFOpenTable::onOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Making row 0 current copies its name into the field through the signal above; setSaveMode clears
// the field afterwards, so save mode starts with an empty name.
void TFOpenTable::fill(const QStringList &tables, const QString &listLabel)
{
    lTable_->setText(listLabel);
    // Cancel's text is set on each fill because the interface language can change between uses.
    cancel_->setText(ruEn(QStringLiteral("Отмена"), QStringLiteral("Cancel")));
    listBoxTable_->clear();
    listBoxTable_->addItems(tables);
    if (listBoxTable_->count() > 0)
        listBoxTable_->setCurrentRow(0);
}

void TFOpenTable::setSaveMode(const QStringList &tables, const QString &listLabel, NameCheck check)
{
    saveMode_ = true;
    check_ = std::move(check);
    setWindowTitle(saveCaption());
    lNewTable_->setText(ruEn(QStringLiteral("Новая таблица"), QStringLiteral("New table")));
    fill(tables, listLabel);
    eTable_->clear();
    eTable_->setReadOnly(false);
    eTable_->setFocus();
}

void TFOpenTable::setOpenMode(const QStringList &tables, const QString &listLabel)
{
    saveMode_ = false;
    check_ = {};
    setWindowTitle(openCaption());
    lNewTable_->setText(ruEn(QStringLiteral("Открыть таблицу"), QStringLiteral("Open table")));
    fill(tables, listLabel);
    // value(0) gives an empty string for an empty list, where tables[0] would be out of range.
    eTable_->setText(tables.value(0));
    eTable_->setReadOnly(true);
    listBoxTable_->setFocus();
}

QString TFOpenTable::tableName() const
{
    // Surrounding spaces are not part of the name in either mode.
    return eTable_->text().trimmed();
}

void TFOpenTable::onOk()
{
    const QString name = tableName();
    if (saveMode_) {
        // An empty name leaves the dialog open without a message.
        if (name.isEmpty())
            return;
        // A name differing only in letter case clashes as well: the formats compare
        // names that way.
        for (int i = 0; i < listBoxTable_->count(); ++i) {
            const QString existing = listBoxTable_->item(i)->text();
            // A listed name ending in '$' is also compared without it: with "Sheet1$" listed,
            // typing "sheet1" is refused.
            if (existing.compare(name, Qt::CaseInsensitive) == 0
                || existing.chopped(existing.endsWith(QLatin1Char('$')) ? 1 : 0).compare(name, Qt::CaseInsensitive)
                       == 0) {
                showMessage(ruEn(QStringLiteral("Таблица с именем \"%1\" уже существует !"),
                                 QStringLiteral("A table named \"%1\" already exists !"))
                                .arg(name),
                            saveCaption(), PromptIcon::Information);
                return;
            }
        }
        // The format's own check runs only after the clash test and refuses with its non-empty
        // message.
        if (check_) {
            const QString why = check_(name);
            if (!why.isEmpty()) {
                showMessage(why, saveCaption(), PromptIcon::Information);
                return;
            }
        }
    } else if (name.contains(QLatin1Char('$'))) {
        // How a whole worksheet is listed: only named ranges open as tables.
        showMessage(ruEn(QStringLiteral("Набор данных \"%1\" не может быть открыт !"),
                         QStringLiteral("Data set \"%1\" can not be opened !"))
                        .arg(name),
                    openCaption(), PromptIcon::Information);
        return;
    }
    accept();
}
