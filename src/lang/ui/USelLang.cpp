/*
 * The language dialog: a combo box with "Russian" and "English" and an OK button. OK writes the
 * choice to the setting and closes the dialog. English then emits englishSelected. Russian asks
 * whether to restart and emits restartRequested only on yes. Each show the program makes
 * preselects English when that is already the setting.
 */
#include "lang/ui/USelLang.h"

#include "common/Prompts.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "widgets/Icons.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// One string is used both for the combo item and for the checks in showEvent and onOk, so they
// always match.
const QString english = QStringLiteral("English");
}  // namespace

TFSelLang::TFSelLang(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSelLang"));
    setWindowTitle(QStringLiteral("Chose Language"));
    setWindowIcon(programIcon());
    auto *group = new QGroupBox(QStringLiteral("Language"), this);
    ComboBox1 = new QComboBox(group);
    ComboBox1->addItems({QStringLiteral("Russian"), english});
    (new QVBoxLayout(group))->addWidget(ComboBox1);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TFSelLang::onOk);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(220, 120)));
}

void TFSelLang::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Under any other setting the combo keeps its current item, which is "Russian" on first show.
    if (!event->spontaneous() && englishChosen())
        ComboBox1->setCurrentText(english);
}

void TFSelLang::onOk()
{
    const QString chosen = ComboBox1->currentText();
    setLanguageSetting(chosen);
    // The dialog closes before the signal or the restart question, so the question appears on its
    // own.
    accept();
    if (chosen == english) {
        emit englishSelected();
        return;
    }
    if (askYesNo(msg(Msg::RestartQuestion), QStringLiteral("Kelvatron RT519")))
        emit restartRequested();
}
