#include "UNewTip.h"

#include "DialogFields.h"
#include "Messages.h"
#include "Prompts.h"
#include "Transfers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

enum : int { kErrorCaption = 37, kTypeExists = 62, kFillIn = 64 };

}  // namespace

TFNewTip::TFNewTip(DataView &lookupQuery, QWidget *parent) : QDialog(parent), query_(lookupQuery)
{
    setObjectName(QStringLiteral("FNewTip"));
    const auto edit = [this](const char *name, int maxLength) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    ETip = edit("ETip", 10);
    EUnom = edit("EUnom", 6);
    EInom = edit("EInom", 6);
    EReduct = edit("EReduct", 7);
    EClassT = edit("EClassT", 6);
    new NumberKeys(EUnom, true);
    new NumberKeys(EInom, true);
    new NumberKeys(EClassT, true);
    new NumberKeys(EReduct, false);
    for (QLineEdit *e : numberFields())
        connect(e, &QLineEdit::editingFinished, this, [e] { normaliseNumberField(e); });

    CBPhaseMode = new QComboBox(this);
    CBPhaseMode->setObjectName(QStringLiteral("CBPhaseMode"));
    CBPhaseMode->addItems({QStringLiteral("1ф"), QStringLiteral("3ф3п"), QStringLiteral("3ф4п")});
    CBPhaseMode->setCurrentIndex(-1);
    CBTipEnergy = new QComboBox(this);
    CBTipEnergy->setObjectName(QStringLiteral("CBTipEnergy"));
    CBTipEnergy->addItems({QStringLiteral("активная"), QStringLiteral("реактивная")});
    CBTipEnergy->setCurrentIndex(-1);

    auto *form = new QFormLayout;
    for (QWidget *field : std::initializer_list<QWidget *>{ETip, EUnom, EInom, EReduct, EClassT, CBPhaseMode, CBTipEnergy}) {
        auto *label = new QLabel(this);
        label->setBuddy(field);
        labels_.append(label);
        form->addRow(label, field);
    }
    BOk = new QPushButton(this);
    BOk->setDefault(true);
    BCancel = new QPushButton(this);
    connect(BOk, &QPushButton::clicked, this, &TFNewTip::accept);
    connect(BCancel, &QPushButton::clicked, this, &TFNewTip::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOk);
    buttons->addWidget(BCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    applyTexts();
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

void TFNewTip::applyTexts()
{
    setWindowTitle(ruEn(QStringLiteral("Новый тип счетчика"), QStringLiteral("New meter type")));
    const QStringList russian = {QStringLiteral("Тип счетчика"), QStringLiteral("Номинальное напряжение, В"),
                                 QStringLiteral("Номинальный ток, А"), QStringLiteral("Постоянная счетчика, имп/кВт*ч"),
                                 QStringLiteral("Класс точности, %"), QStringLiteral("Тип включения"),
                                 QStringLiteral("Энергия")};
    const QStringList english = {QStringLiteral("Meter type"), QStringLiteral("Nominal voltage, V"),
                                 QStringLiteral("Nominal current, A"), QStringLiteral("Meter constant, imp/kW*h"),
                                 QStringLiteral("Accuracy class, %"), QStringLiteral("Connection type"),
                                 QStringLiteral("Energy")};
    for (int i = 0; i < labels_.size(); ++i)
        labels_.at(i)->setText(ruEn(russian.at(i), english.at(i)));
    BOk->setText(QStringLiteral("OK"));
    BCancel->setText(ruEn(QStringLiteral("Отмена"), QStringLiteral("Cancel")));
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
    if (QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

void TFNewTip::accept()
{
    const bool empty = typeName().isEmpty() || EUnom->text().isEmpty() || EInom->text().isEmpty()
                       || EReduct->text().isEmpty() || EClassT->text().isEmpty() || CBPhaseMode->currentIndex() < 0
                       || CBTipEnergy->currentIndex() < 0;
    if (empty) {
        showMessage(msg(kFillIn), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    for (QLineEdit *e : numberFields()) {
        if (!normaliseNumberField(e)) {
            showMessage(notANumberText(e->text()), newRecordCaption(), PromptIcon::Warning);
            e->setFocus();
            return;
        }
    }
    ETip->setText(typeName());
    const LookupResult found = findArchiveType(query_, typeName());
    if (!found.ok) {
        showMessage(found.error, msg(kErrorCaption), PromptIcon::Error);
        return;
    }
    if (found.rowCount > 0) {
        showMessage(msg(kTypeExists), newRecordCaption(), PromptIcon::Warning);
        return;
    }
    QDialog::accept();
}

QString TFNewTip::typeName() const { return trimRight(ETip->text()); }
double TFNewTip::unom() const { return numberFieldValue(EUnom); }
double TFNewTip::inom() const { return numberFieldValue(EInom); }
double TFNewTip::reductRate() const { return numberFieldValue(EReduct); }
double TFNewTip::classT() const { return numberFieldValue(EClassT); }
int TFNewTip::phaseMode() const { return CBPhaseMode->currentIndex(); }
int TFNewTip::tipEnergy() const { return CBTipEnergy->currentIndex(); }
