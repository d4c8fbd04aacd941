/*
 * The about dialog, built in code with Russian texts. Both description blocks exist, but only one
 * is visible at a time. Each show the program makes sets the contact link in the current language
 * and, under English, applies section FAbout. It then fixes the dialog's size to its contents and
 * centres it. Any link in the contact panel closes the dialog and then emits projectPageRequested.
 */
#include "lang/ui/UAbaut.h"

#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "widgets/PlainText.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Smallest client size; showEvent grows sizeHint to at least 304 by 276.
constexpr QSize clientSize(304, 276);

// Families are tried in the order listed. A title is 12 pt bold italic; other text is 10 pt plain.
QFont serif(const QFont &base, bool title)
{
    QFont font = base;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPointSize(title ? 12 : 10);
    font.setBold(title);
    font.setItalic(title);
    return font;
}

// One label per line with no spacing, so each line breaks exactly where the list does instead of
// wrapping.
QWidget *textLines(const QStringList &lines, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString &line : lines) {
        auto *label = new QLabel(box);
        setPlainText(label, line);
        label->setFont(serif(label->font(), false));
        layout->addWidget(label);
    }
    return box;
}

}  // namespace

TFAbout::TFAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    Label1 = new QLabel(this);
    setPlainText(Label1, QStringLiteral("Программа \"Kelvatron RT519 v1.25\""));
    Label1->setFont(serif(Label1->font(), true));
    Label1->setAlignment(Qt::AlignCenter);
    RussianText = textLines({QStringLiteral("Обеспечивает обмен данными с прибором "),
                             QStringLiteral("\"Kelvatron RT519\".  А также хранение, "),
                             QStringLiteral("сортировку,  экспорт и импорт данных. ")},
                            this);
    EnglishText = textLines({QStringLiteral("Provides data exchange with the "),
                             QStringLiteral("Kelvatron RT519 device. Also storage, "),
                             QStringLiteral("sorting ,export and import of the data.")},
                            this);
    // Russian shows by default; applyLanguage swaps the two blocks.
    EnglishText->hide();
    LicenseText = new QLabel(this);
    LicenseText->setWordWrap(true);
    setPlainText(LicenseText, QStringLiteral("Распространяется на условиях GNU General Public License версии 3 "
                                             "или более поздней."));

    auto *contact = new QFrame(this);
    contact->setFrameShape(QFrame::Panel);
    contact->setFrameShadow(QFrame::Sunken);
    ContactText = new QLabel(contact);
    ContactText->setWordWrap(true);
    // Rich text makes the <a> tag a link. The text itself is set only in showEvent.
    ContactText->setTextFormat(Qt::RichText);
    // The href is not looked at, so any link here does this. accept comes first, so the dialog is
    // closed before a receiver opens the help.
    connect(ContactText, &QLabel::linkActivated, this, [this] {
        accept();
        emit projectPageRequested();
    });
    (new QVBoxLayout(contact))->addWidget(ContactText);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addSpacing(6);
    layout->addWidget(RussianText);
    layout->addWidget(EnglishText);
    layout->addSpacing(6);
    layout->addWidget(LicenseText);
    layout->addSpacing(6);
    layout->addWidget(contact, 1);
    layout->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void TFAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored. Only a show the program starts resets the texts, size and position.
    if (event->spontaneous())
        return;
    ContactText->setText(ruEn(QStringLiteral("Страница проекта, новые версии и обратная связь: "
                                             "<a href=\"project\">раздел справки «О проекте»</a>."),
                              QStringLiteral("The project's page, new versions and feedback: "
                                             "<a href=\"project\">the help page \"About the project\"</a>.")));
    if (englishChosen())
        applyLanguage();
    // The size is fixed after the texts change, so sizeHint measures the English or Russian text
    // actually shown.
    setFixedSize(sizeHint().expandedTo(clientSize));
    centreOnScreen();
}

void TFAbout::applyLanguage()
{
    LangSection sec(QStringLiteral("FAbout"));
    setWindowTitle(sec.text(QStringLiteral("Form_Caption")));
    setPlainText(Label1, sec.text(QStringLiteral("Label1")));
    setPlainText(LicenseText,
                 sec.text(QStringLiteral("License"),
                          QStringLiteral("Released under the GNU General Public License, version 3 or later.")));
    RussianText->hide();
    EnglishText->show();
}

// Centres the whole frame, title bar included, on the primary screen's available area; with no
// primary screen the dialog stays where it is.
void TFAbout::centreOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect box(QPoint(), frameGeometry().size());
    box.moveCenter(screen->availableGeometry().center());
    move(box.topLeft());
}
