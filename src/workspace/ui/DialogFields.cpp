/*
 * Gives the record dialogs a shared frame: fields made by addEdit are laid out by layOutFields,
 * which makes one label per field in order. setRussianTexts and applyLanguage fill those labels by
 * the same order, so they only take effect after layOutFields. NumberKeys filters the keys of one
 * line edit, and normaliseNumberField and numberFieldValue read a field through TextToFloat.
 */
#include "workspace/ui/DialogFields.h"

#include "common/NumberText.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "widgets/PlainText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

RecordDialog::RecordDialog(const char *name, QWidget *parent) : QDialog(parent)
{
    setObjectName(QLatin1String(name));
    BOk = new QPushButton(QStringLiteral("OK"), this);
    // As default button, Enter in a field triggers accept.
    BOk->setDefault(true);
    BCancel = new QPushButton(this);
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit *RecordDialog::addEdit(const char *name, int maxLength)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    return edit;
}

void RecordDialog::layOutFields(const QList<QWidget *> &fields, int minimumWidth)
{
    auto *form = new QFormLayout;
    for (QWidget *field : fields) {
        auto *label = new QLabel(this);
        label->setBuddy(field);
        labels_.append(label);
        form->addRow(label, field);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOk);
    buttons->addWidget(BCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    setMinimumWidth(minimumWidth);
}

void RecordDialog::setRussianTexts(const QString &caption, const QStringList &labels)
{
    setWindowTitle(caption);
    // Texts or labels beyond the shorter of the two lists are ignored.
    for (int i = 0; i < labels_.size() && i < labels.size(); ++i)
        labels_.at(i)->setText(labels.at(i));
    BCancel->setText(QStringLiteral("Отмена"));
    // Sized after the texts are set, since label widths change the hint, and never under the
    // minimum width.
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

void RecordDialog::applyLanguage(const QStringList &labelKeys)
{
    // Under the Russian setting the texts from setRussianTexts stay.
    if (!englishChosen())
        return;
    LangSection sec(objectName());
    setWindowTitle(sec.text(QStringLiteral("Form_Caption")));
    for (int i = 0; i < labels_.size() && i < labelKeys.size(); ++i)
        setPlainText(labels_.at(i), sec.text(labelKeys.at(i)));
    BCancel->setText(sec.text(QStringLiteral("BtnCencel")));
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

NumberKeys::NumberKeys(QLineEdit *edit, bool decimal) : QObject(edit), edit_(edit), decimal_(decimal)
{
    edit->installEventFilter(this);
}

bool NumberKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit_ || event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<QKeyEvent *>(event)->text();
    // Control characters go through to the edit unchanged.
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F)
        return false;  // backspace, Enter, arrows and the like
    const QChar c = text.at(0);
    if (text.size() == 1 && c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return false;
    if (decimal_ && text.size() == 1 && (c == QLatin1Char('.') || c == QLatin1Char(',')))
        edit_->insert(QLocale().decimalPoint());
    // Returning true swallows the key: letters, other symbols and the typed separator itself.
    return true;
}

bool normaliseNumberField(QLineEdit *edit)
{
    const std::optional<double> value = TextToFloat(edit->text());
    if (!value)
        return false;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Written back in the locale's format: "0,10" under a locale using "." becomes "0.1".
    edit->setText(locale.toString(*value, 'g', 15));
    return true;
}

double numberFieldValue(const QLineEdit *edit)
{
    // Unreadable text gives 0.0.
    return TextToFloat(edit->text()).value_or(0.0);
}

QString newRecordCaption()
{
    return msg(Msg::NewRecordCaption);
}

QString notANumberText(const QString &text)
{
    return ruEn(QStringLiteral("\"%1\" не является числом."), QStringLiteral("\"%1\" is not a number.")).arg(text);
}
