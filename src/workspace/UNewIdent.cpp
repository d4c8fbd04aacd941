/*
 * A dialog that asks for a new meter's serial number, maker, year and address. It closes with
 * Accepted only when all four are filled, the year is a number, and the archive holds no meter of
 * the current type with the same number and address. Its texts are set by applyTexts at
 * construction and again on every show. The type comes from the typeKey callback at OK time, and
 * the accessors read the fields afterwards, with number and address trimmed on the right.
 */
#include "UNewIdent.h"

#include "DialogFields.h"
#include "Messages.h"
#include "Prompts.h"
#include "Transfers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

enum : int { kErrorCaption = 37, kFillIn = 64, kMeterExists = 65 };

}  // namespace

TFNewIdent::TFNewIdent(DataView &lookupQuery, std::function<std::optional<qint64>()> typeKey, QWidget *parent)
    : QDialog(parent), query_(lookupQuery), typeKey_(std::move(typeKey))
{
    setObjectName(QStringLiteral("FNewIdent"));
    // Each field is parented to the dialog, named like its member and limited in length.
    const auto edit = [this](const char *name, int maxLength) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    ENum = edit("ENum", 10);
    EMaker = edit("EMaker", 16);     // what PMaker holds
    EYear = edit("EYear", 4);
    EAddress = edit("EAddress", 19);
    new NumberKeys(EYear, false);
    // The year is normalised as soon as the field is left.
    connect(EYear, &QLineEdit::editingFinished, this, [this] { normaliseNumberField(EYear); });

    auto *form = new QFormLayout;
    // The labels start empty and are stored in field order; applyTexts fills them by that
    // position, so its two text lists must name the fields in this order.
    for (QLineEdit *field : {ENum, EMaker, EYear, EAddress}) {
        auto *label = new QLabel(this);
        label->setBuddy(field);
        labels_.append(label);
        form->addRow(label, field);
    }
    BOk = new QPushButton(this);
    BOk->setDefault(true);
    BCancel = new QPushButton(this);
    connect(BOk, &QPushButton::clicked, this, &TFNewIdent::accept);
    connect(BCancel, &QPushButton::clicked, this, &TFNewIdent::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOk);
    buttons->addWidget(BCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    applyTexts();
    // The size is fixed: the layout's preferred height, and at least 320 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void TFNewIdent::applyTexts()
{
    setWindowTitle(ruEn(QStringLiteral("Новый счетчик"), QStringLiteral("New meter")));
    const QStringList russian = {QStringLiteral("Заводской номер"), QStringLiteral("Изготовитель"),
                                 QStringLiteral("Год выпуска"), QStringLiteral("Адресс")};
    const QStringList english = {QStringLiteral("Serial number"), QStringLiteral("Manufacturer"),
                                 QStringLiteral("Year of manufacture"), QStringLiteral("Address")};
    for (int i = 0; i < labels_.size(); ++i)
        labels_.at(i)->setText(ruEn(russian.at(i), english.at(i)));
    BOk->setText(QStringLiteral("OK"));
    BCancel->setText(ruEn(QStringLiteral("Отмена"), QStringLiteral("Cancel")));
}

void TFNewIdent::showEvent(QShowEvent *event)
{
    // Re-applied on every show, so a language switch made since construction takes effect.
    applyTexts();
    QDialog::showEvent(event);
}

void TFNewIdent::accept()
{
    // The year field is normalised when it is left; OK leaves it too.
    normaliseNumberField(EYear);
    // Number and address are checked after right trimming, so a field of blanks counts as empty;
    // maker and year are checked as typed.
    if (number().isEmpty() || EMaker->text().isEmpty() || address().isEmpty() || EYear->text().isEmpty()) {
        showMessage(msg(kFillIn), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    // An empty year was already caught above, so a failure here means text that does not normalise
    // as a number.
    if (!normaliseNumberField(EYear)) {
        showMessage(notANumberText(EYear->text()), newRecordCaption(), PromptIcon::Warning);
        EYear->setFocus();
        return;
    }
    ENum->setText(number());
    EAddress->setText(address());
    // With no callback, or a callback that gives no type, the lookup is skipped and treated as a
    // success with zero rows, so no duplicate check is made.
    const std::optional<qint64> type = typeKey_ ? typeKey_() : std::nullopt;
    const LookupResult found = type ? findArchiveMeter(query_, *type, number(), address()) : LookupResult{true, 0, 0, {}};
    if (!found.ok) {
        showMessage(found.error, msg(kErrorCaption), PromptIcon::Error);
        return;
    }
    if (found.rowCount > 0) {
        showMessage(msg(kMeterExists), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    QDialog::accept();
}

QString TFNewIdent::number() const { return trimRight(ENum->text()); }
QString TFNewIdent::maker() const { return EMaker->text(); }
// Rounded to the nearest integer: a value of 2019.6 gives 2020.
int TFNewIdent::year() const { return int(std::lround(numberFieldValue(EYear))); }
QString TFNewIdent::address() const { return trimRight(EAddress->text()); }
