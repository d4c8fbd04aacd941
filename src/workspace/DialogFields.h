#pragma once
// What the meter-type and meter dialogs share: the key filter of their number fields
// and the normalising of a number field's text.
#include <QObject>
#include <QString>

class QLineEdit;

// Lets through digits, backspace and the other control keys; with `decimal`, "." and
// "," too, both typed as the locale's decimal separator. Other characters are dropped.
class NumberKeys : public QObject {
public:
    NumberKeys(QLineEdit *edit, bool decimal);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *edit_;
    bool decimal_;
};

// The field's text as a number ("." or "," as the decimal mark, empty reads as 0),
// written back in the general format with up to 15 significant digits and without
// group separators. False, text left as it is, when it is no number.
bool normaliseNumberField(QLineEdit *edit);
// The value of a field that normaliseNumberField accepted.
double numberFieldValue(const QLineEdit *edit);

// A field of the dialogs: the warning caption and the fill-in text of both.
QString newRecordCaption();
QString notANumberText(const QString &text);
