/*
 * Number-field helpers: NumberKeys filters keys as they are typed, normaliseNumberField rewrites
 * the text once it is entered, and numberFieldValue reads it back, giving 0 when it is no number.
 */
#include "DialogFields.h"

#include "DeviceItems.h"
#include "Messages.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

NumberKeys::NumberKeys(QLineEdit *edit, bool decimal) : QObject(edit), edit_(edit), decimal_(decimal)
{
    edit->installEventFilter(this);
}

bool NumberKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit_ || event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<QKeyEvent *>(event)->text();
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F)
        return false;   // backspace, Enter, arrows and the like
    const QChar c = text.at(0);
    if (text.size() == 1 && c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return false;
    if (decimal_ && text.size() == 1 && (c == QLatin1Char('.') || c == QLatin1Char(',')))
        edit_->insert(QLocale().decimalPoint());
    // Reached for any other printable key, and also after a separator was inserted, so the typed
    // character itself never reaches the field; multi-character text is dropped too.
    return true;
}

bool normaliseNumberField(QLineEdit *edit)
{
    const std::optional<double> value = TextToFloat(edit->text());
    if (!value)
        return false;
    QLocale locale;
    // Without grouping, 1234.5 comes back as "1234.5" and not with a thousands separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    edit->setText(locale.toString(*value, 'g', 15));
    return true;
}

double numberFieldValue(const QLineEdit *edit)
{
    return TextToFloat(edit->text()).value_or(0.0);
}

QString newRecordCaption()
{
    return msg(63);
}

QString notANumberText(const QString &text)
{
    return ruEn(QStringLiteral("\"%1\" не является числом."), QStringLiteral("\"%1\" is not a number.")).arg(text);
}
