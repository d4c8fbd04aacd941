/*
 * Dialog for a new meter type: five edits and two lists. The lists start with no choice made. On
 * each show the texts switch to English when that language is chosen, the number fields are
 * normalised and the dialog is centred. accept checks that all fields are filled, that the four
 * number fields parse, and that no archive type has this name. The caller reads the results
 * through the getters.
 */
#include "workspace/ui/UNewTip.h"

#include "common/Prompts.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "store/Transfers.h"
#include "workspace/ui/DialogFields.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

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
    // Each number field is normalised when it is left, and again on show and on OK.
    for (QLineEdit *e : numberFields())
        connect(e, &QLineEdit::editingFinished, this, [e] { normaliseNumberField(e); });

    CBPhaseMode = new QComboBox(this);
    CBPhaseMode->setObjectName(QStringLiteral("CBPhaseMode"));
    CBPhaseMode->addItems({QStringLiteral("1ф"), QStringLiteral("3ф3п"), QStringLiteral("3ф4п")});
    // Index -1 means nothing is chosen, which accept treats as an empty field.
    CBPhaseMode->setCurrentIndex(-1);
    CBTipEnergy = new QComboBox(this);
    CBTipEnergy->setObjectName(QStringLiteral("CBTipEnergy"));
    CBTipEnergy->addItems({QStringLiteral("активная"), QStringLiteral("реактивная")});
    CBTipEnergy->setCurrentIndex(-1);
    layOutFields({ETip, EUnom, EInom, EReduct, EClassT, CBPhaseMode, CBTipEnergy}, 380);
    applyTexts();
}

void TFNewTip::applyTexts()
{
    setRussianTexts(QStringLiteral("Новый тип счетчика"),
                    {QStringLiteral("Тип счетчика"), QStringLiteral("Номинальное напряжение, В"),
                     QStringLiteral("Номинальный ток, А"), QStringLiteral("Постоянная счетчика, имп/кВт*ч"),
                     QStringLiteral("Класс точности, %"), QStringLiteral("Тип включения"), QStringLiteral("Энергия")});
}

void TFNewTip::applyLanguage()
{
    // Under Russian the texts set in the constructor stay.
    if (!englishChosen())
        return;
    RecordDialog::applyLanguage({QStringLiteral("TipCh"), QStringLiteral("Unom"), QStringLiteral("Inom"),
                                 QStringLiteral("PostCh"), QStringLiteral("KlToch"), QStringLiteral("TipVkl"),
                                 QStringLiteral("Energy")});
    // The lists are refilled, not added to, and keep the choice made.
    LangSection sec(objectName());
    const auto refill = [&sec](QComboBox *list, const QStringList &keys) {
        // The index is restored after the refill. For example, "3ф4п" at index 2 becomes the 3ph4w
        // text at index 2, and -1 stays no choice.
        const int chosen = list->currentIndex();
        list->clear();
        for (const QString &key : keys)
            list->addItem(sec.text(key));
        list->setCurrentIndex(chosen);
    };
    refill(CBPhaseMode, {QStringLiteral("1ph"), QStringLiteral("3ph3w"), QStringLiteral("3ph4w")});
    refill(CBTipEnergy, {QStringLiteral("Activ"), QStringLiteral("Reakt")});
}

QList<QLineEdit *> TFNewTip::numberFields() const
{
    // accept checks the fields in this order, and the first that fails to parse takes the focus.
    return {EUnom, EInom, EReduct, EClassT};
}

void TFNewTip::showEvent(QShowEvent *event)
{
    applyLanguage();
    // Text left from the last use is normalised again on each show.
    for (QLineEdit *e : numberFields())
        normaliseNumberField(e);
    // The dialog is centred on its parent's screen, or on the primary screen when it has no
    // parent.
    if (QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    RecordDialog::showEvent(event);
}

void TFNewTip::accept()
{
    // Any empty field or unchosen list stops OK before the numbers are parsed.
    const bool empty = typeName().isEmpty() || EUnom->text().isEmpty() || EInom->text().isEmpty()
                       || EReduct->text().isEmpty() || EClassT->text().isEmpty() || CBPhaseMode->currentIndex() < 0
                       || CBTipEnergy->currentIndex() < 0;
    if (empty) {
        showMessage(msg(Msg::FillInAllFields), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    for (QLineEdit *e : numberFields()) {
        if (!normaliseNumberField(e)) {
            showMessage(notANumberText(e->text()), newRecordCaption(), PromptIcon::Warning);
            e->setFocus();
            return;
        }
    }
    // The trimmed name is written back before the lookup uses it.
    ETip->setText(typeName());
    // The type name is looked up across the whole archive.
    const LookupResult found = findArchiveType(query_, typeName());
    if (!found.ok) {
        showMessage(found.error, msg(Msg::ErrorCaption), PromptIcon::Error);
        return;
    }
    if (found.rowCount > 0) {
        showMessage(msg(Msg::TypeExists), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    RecordDialog::accept();
}

QString TFNewTip::typeName() const
{
    return trimRight(ETip->text());
}
double TFNewTip::unom() const
{
    return numberFieldValue(EUnom);
}
double TFNewTip::inom() const
{
    return numberFieldValue(EInom);
}
double TFNewTip::reductRate() const
{
    return numberFieldValue(EReduct);
}
double TFNewTip::classT() const
{
    return numberFieldValue(EClassT);
}
// The index follows the fixed order of the items, and -1 cannot reach here after accept.
int TFNewTip::phaseMode() const
{
    return CBPhaseMode->currentIndex();
}
int TFNewTip::tipEnergy() const
{
    return CBTipEnergy->currentIndex();
}
