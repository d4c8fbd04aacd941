/*
 * Dialog for entering a new meter. The constructor builds four edits with Russian labels, and
 * showEvent applies the language file on each show. accept checks in a fixed order: every field
 * filled, the year a number, then no meter with this number and address under the current type.
 * Only then does it close with success. The caller then reads the trimmed values through the
 * getters.
 */
#include "workspace/ui/UNewIdent.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "store/Transfers.h"
#include "workspace/ui/DialogFields.h"

#include <QLineEdit>

#include <cmath>

// typeKey is called only when OK is pressed, so it gives the type current at that moment.
TFNewIdent::TFNewIdent(DataView &lookupQuery, std::function<std::optional<qint64>()> typeKey, QWidget *parent)
    : RecordDialog("FNewIdent", parent), query_(lookupQuery), typeKey_(std::move(typeKey))
{
    ENum = addEdit("ENum", 10);
    EMaker = addEdit("EMaker", 16);  // what PMaker holds
    EYear = addEdit("EYear", 4);
    EAddress = addEdit("EAddress", 19);
    new NumberKeys(EYear, false);
    connect(EYear, &QLineEdit::editingFinished, this, [this] { normaliseNumberField(EYear); });
    layOutFields({ENum, EMaker, EYear, EAddress}, 320);
    applyTexts();
}

void TFNewIdent::applyTexts()
{
    setRussianTexts(QStringLiteral("Новый счетчик"), {QStringLiteral("Заводской номер"), QStringLiteral("Изготовитель"),
                                                      QStringLiteral("Год выпуска"), QStringLiteral("Адресс")});
}

void TFNewIdent::showEvent(QShowEvent *event)
{
    applyLanguage({QStringLiteral("ZavNum"), QStringLiteral("Manuf"), QStringLiteral("Year"), QStringLiteral("Adres")});
    QDialog::showEvent(event);
}

void TFNewIdent::accept()
{
    // The year field is normalised when it is left; OK leaves it too.
    normaliseNumberField(EYear);
    // An empty year is caught here, before it is parsed as a number.
    if (number().isEmpty() || EMaker->text().isEmpty() || address().isEmpty() || EYear->text().isEmpty()) {
        showMessage(msg(Msg::FillInAllFields), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    if (!normaliseNumberField(EYear)) {
        showMessage(notANumberText(EYear->text()), newRecordCaption(), PromptIcon::Warning);
        EYear->setFocus();
        return;
    }
    // The trimmed texts are written back, so the fields show exactly what number() and address()
    // return.
    ENum->setText(number());
    EAddress->setText(address());
    const std::optional<qint64> type = typeKey_ ? typeKey_() : std::nullopt;
    const LookupResult found =
        type ? findArchiveMeter(query_, *type, number(), address()) : LookupResult{true, 0, 0, {}};
    if (!found.ok) {
        showMessage(found.error, msg(Msg::ErrorCaption), PromptIcon::Error);
        return;
    }
    if (found.rowCount > 0) {
        showMessage(msg(Msg::MeterExists), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    RecordDialog::accept();
}

QString TFNewIdent::number() const
{
    return trimRight(ENum->text());
}
QString TFNewIdent::maker() const
{
    return EMaker->text();
}
int TFNewIdent::year() const
{
    // Rounded to the nearest integer, e.g. 1999.6 gives 2000.
    return int(std::lround(numberFieldValue(EYear)));
}
QString TFNewIdent::address() const
{
    return trimRight(EAddress->text());
}
