#pragma once
// What the meter-type and meter dialogs share: their frame of labelled fields with
// OK and "Отмена", the key filter of their number fields and the normalising of a
// number field's text.
#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

class RecordDialog : public QDialog {
public:
    QPushButton *BOk;      // "OK", the default button; runs accept()
    QPushButton *BCancel;  // "Отмена"

protected:
    RecordDialog(const char *name, QWidget *parent);
    QLineEdit *addEdit(const char *name, int maxLength);
    // Puts the fields under each other, each with a label, and the buttons below.
    void layOutFields(const QList<QWidget *> &fields, int minimumWidth);
    // The Russian caption and labels (in the fields' order), set once at creation.
    void setRussianTexts(const QString &caption, const QStringList &labels);
    // Under the English setting, the window's section of the language file (named as
    // the window): "Form_Caption", the labels' keys in the fields' order, "BtnCencel".
    // Called at each showing.
    void applyLanguage(const QStringList &labelKeys);

private:
    QList<QLabel *> labels_;
};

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
