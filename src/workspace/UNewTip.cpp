/*
 * A RecordDialog for a new meter type: a name, four numeric fields and two choice lists. OK is
 * accepted only when every field is filled, each number normalises and the archive has no type of
 * that name. The base class supplies the edits, the layout and the two-language texts. This class
 * re-applies the texts, normalises the numbers and centres itself on every show, and its accessors
 * read the fields after acceptance, giving the choices as list indexes.
 */
#include "UNewTip.h"

#include "DialogFields.h"
#include "Messages.h"
#include "Prompts.h"
#include "Transfers.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace {

enum : int { kErrorCaption = 37, kTypeExists = 62, kFillIn = 64 };

}  // namespace

TFNewTip::TFNewTip(DataView &lookupQuery, QWidget *parent) : RecordDialog("FNewTip", parent), query_(lookupQuery)
{
    ETip = addEdit("ETip", 10);
    EUnom = addEdit("EUnom", 6);
    EInom = addEdit("EInom", 6);
    EReduct = addEdit("EReduct", 7);
    EClassT = addEdit("EClassT", 6);
    new NumberKeys(EUnom, true);
    new NumberKeys(EInom, true);
    new NumberKeys(EClassT, true);
    new NumberKeys(EReduct, false);
    // Each numeric field is normalised as soon as it is left; numberFields() is the list shared
    // with showEvent and accept.
    for (QLineEdit *e : numberFields())
        connect(e, &QLineEdit::editingFinished, this, [e] { normaliseNumberField(e); });

    CBPhaseMode = new QComboBox(this);
    CBPhaseMode->setObjectName(QStringLiteral("CBPhaseMode"));
    CBPhaseMode->addItems({QStringLiteral("1ф"), QStringLiteral("3ф3п"), QStringLiteral("3ф4п")});
    // Index -1 leaves no choice selected, which accept treats as an unfilled field; the same holds
    // for the energy list.
    CBPhaseMode->setCurrentIndex(-1);
    CBTipEnergy = new QComboBox(this);
    CBTipEnergy->setObjectName(QStringLiteral("CBTipEnergy"));
    CBTipEnergy->addItems({QStringLiteral("активная"), QStringLiteral("реактивная")});
    CBTipEnergy->setCurrentIndex(-1);
    // This order is the label order: the two lists in applyTexts name the fields in it.
    layOutFields({ETip, EUnom, EInom, EReduct, EClassT, CBPhaseMode, CBTipEnergy}, 380);
    applyTexts();
}

void TFNewTip::applyTexts()
{
    RecordDialog::applyTexts(
        QStringLiteral("Новый тип счетчика"), QStringLiteral("New meter type"),
        {QStringLiteral("Тип счетчика"), QStringLiteral("Номинальное напряжение, В"), QStringLiteral("Номинальный ток, А"),
         QStringLiteral("Постоянная счетчика, имп/кВт*ч"), QStringLiteral("Класс точности, %"),
         QStringLiteral("Тип включения"), QStringLiteral("Энергия")},
        {QStringLiteral("Meter type"), QStringLiteral("Nominal voltage, V"), QStringLiteral("Nominal current, A"),
         QStringLiteral("Meter constant, imp/kW*h"), QStringLiteral("Accuracy class, %"),
         QStringLiteral("Connection type"), QStringLiteral("Energy")});
}

QList<QLineEdit *> TFNewTip::numberFields() const
{
    return {EUnom, EInom, EReduct, EClassT};
}

void TFNewTip::showEvent(QShowEvent *event)
{
    applyTexts();
    for (QLineEdit *e : numberFields())
        normaliseNumberField(e);
    // The dialog is centred on the available area of the parent's screen, or of the primary screen
    // when there is no parent, using its current size.
    if (QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    RecordDialog::showEvent(event);
}

void TFNewTip::accept()
{
    // Only the type name is trimmed before the check; the numeric fields must be non-empty as
    // typed, and both lists need a selection.
    const bool empty = typeName().isEmpty() || EUnom->text().isEmpty() || EInom->text().isEmpty()
                       || EReduct->text().isEmpty() || EClassT->text().isEmpty() || CBPhaseMode->currentIndex() < 0
                       || CBTipEnergy->currentIndex() < 0;
    if (empty) {
        showMessage(msg(kFillIn), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    // Stops at the first field that does not normalise and focuses it: with EUnom "abc" and EInom
    // also bad, only EUnom is reported.
    for (QLineEdit *e : numberFields()) {
        if (!normaliseNumberField(e)) {
            showMessage(notANumberText(e->text()), newRecordCaption(), PromptIcon::Warning);
            e->setFocus();
            return;
        }
    }
    // The trimmed name is written back so the field shows exactly the name that is looked up.
    ETip->setText(typeName());
    // The lookup matches the name only; any row found keeps the dialog open with a warning.
    const LookupResult found = findArchiveType(query_, typeName());
    if (!found.ok) {
        showMessage(found.error, msg(kErrorCaption), PromptIcon::Error);
        return;
    }
    if (found.rowCount > 0) {
        showMessage(msg(kTypeExists), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    RecordDialog::accept();
}

QString TFNewTip::typeName() const { return trimRight(ETip->text()); }
double TFNewTip::unom() const { return numberFieldValue(EUnom); }
double TFNewTip::inom() const { return numberFieldValue(EInom); }
double TFNewTip::reductRate() const { return numberFieldValue(EReduct); }
double TFNewTip::classT() const { return numberFieldValue(EClassT); }
// 0, 1 or 2 for "1ф", "3ф3п" and "3ф4п" in list order; -1 when nothing was chosen.
int TFNewTip::phaseMode() const { return CBPhaseMode->currentIndex(); }
int TFNewTip::tipEnergy() const { return CBTipEnergy->currentIndex(); }
