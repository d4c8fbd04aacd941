/*
 * A frameless, always-on-top tool window that reports an exchange in progress. buildControls lays
 * out a coloured state line, caption and value rows and a close button; prepare resets them for a
 * new port, and setRateText, addReceived, addSent and showFailure update them while bytes move.
 * showEvent and endShowing bracket one showing: the first show starts a language-file write hold,
 * applies English captions when chosen, centres the window and emits shown, and a close or a
 * program hide emits closed once and releases the hold. The failure flag and both counters keep
 * their values until the next prepare.
 */
#include "device/ui/UFrame.h"

#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "widgets/PlainText.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// Switchable messages the window shows.

const QColor runningColour(0x00, 0x80, 0x00);
const QColor failedColour(0xFF, 0x00, 0x00);
const QColor edgeColour(0x80, 0x80, 0x80);
constexpr QSize clientSize(350, 136);

// Arial when installed, otherwise the platform's sans-serif default; the size is set in pixels, so
// the state line keeps one height whatever the point size of the base font.
QFont stateLineFont(const QFont &base)
{
    QFont font = base;
    const QString arial = QStringLiteral("Arial");
    if (QFontDatabase::hasFamily(arial)) {
        font.setFamily(arial);
    } else {
        font.setStyleHint(QFont::SansSerif);
        font.setFamily(font.defaultFamily());
    }
    font.setPixelSize(19);
    return font;
}

// A caption and its value; valueColumns 2 lets a long value run on under the button column.
QLabel *addRow(QGridLayout *grid, int row, const QString &caption, const QString &value, QLabel **captionLabel,
               int valueColumns = 1)
{
    *captionLabel = new QLabel(caption);
    auto *valueLabel = new QLabel(value);
    // The caption label is handed back through the pointer and the value label is the return
    // value, so the caller keeps both, the captions for translation and the values for updates.
    grid->addWidget(*captionLabel, row, 0);
    grid->addWidget(valueLabel, row, 1, 1, valueColumns);
    return valueLabel;
}

}  // namespace

TFFrame::TFFrame(QWidget *parent) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAnchor(parent);
    // The lambda uses this frame as its context object, so the connection is dropped if the frame
    // is deleted first and the parent's destruction cannot delete it a second time.
    if (parent)
        connect(parent, &QObject::destroyed, this, [this] { delete this; });
    setAutoFillBackground(true);
    // Window is the role that auto-fill paints, so setting it to white fills the whole box white.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    buildControls();
}

TFFrame::~TFFrame() = default;

void TFFrame::buildControls()
{
    LabelCom = new QLabel(QStringLiteral("Идет обмен данными !"));
    LabelCom->setAlignment(Qt::AlignCenter);
    LabelCom->setFont(stateLineFont(font()));
    // Called after the font is set so the label starts with the running colour as well as its
    // text.
    setStateLine(LabelCom->text(), runningColour);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 6, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);
    // Row 0 spans all three columns, and the button takes column 2 of rows 4 and 5; that is why
    // the first three value rows span two columns and the two counter rows only one.
    grid->addWidget(LabelCom, 0, 0, 1, 3);
    grid->setRowMinimumHeight(0, 26);
    LCom = addRow(grid, 1, QStringLiteral("Используемый порт -"), QStringLiteral("Com 2"), &LabelUsePort, 2);
    LSpeedCom = addRow(grid, 2, QStringLiteral("Скорость передачи  -"), QStringLiteral("19200"), &LabelBitrate, 2);
    LOpenPort = addRow(grid, 3, QStringLiteral("Состояние порта -"), QStringLiteral("Открыт"), &LabelPortState, 2);
    LReadByte = addRow(grid, 4, QStringLiteral("Считанно байт"), QStringLiteral("0"), &LabelRead);
    LWriteByte = addRow(grid, 5, QStringLiteral("Переданно байт"), QStringLiteral("0"), &LabelWrite);
    // Column 1 takes all spare width, which pushes the button column to the right edge.
    grid->setColumnStretch(1, 1);

    SpeedButton1 = new QPushButton(QStringLiteral("Закрыть"));
    // The button never takes focus; clicking it closes the window, which ends the showing through
    // closeEvent.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(SpeedButton1, 4, 2, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    connect(SpeedButton1, &QPushButton::clicked, this, &QWidget::close);

    fitContents();
}

void TFFrame::fitContents()
{
    // The window keeps its size unless the fonts or a long port path need more room.
    setFixedSize(layout()->sizeHint().expandedTo(clientSize));
}

void TFFrame::setAnchor(QWidget *anchor)
{
    anchor_ = anchor;
}

void TFFrame::prepare(const QString &portEntry)
{
    failed_ = false;
    setStateLine(msg(Msg::ExchangeRunning), runningColour);
    LCom->setText(portEntry);
    // Refitted straight after the port text changes, since a long device path can widen the
    // window; the size never drops below clientSize.
    fitContents();
    setRateText(QStringLiteral("300"));
    LOpenPort->setText(msg(Msg::PortOpen));
    received_ = 0;
    sent_ = 0;
    LReadByte->setText(QStringLiteral("0"));
    LWriteByte->setText(QStringLiteral("0"));
}

void TFFrame::setRateText(const QString &baud)
{
    LSpeedCom->setText(baud);
}

void TFFrame::addReceived(qsizetype n)
{
    // The cast keeps the counter modulo 2^32: 4294967290 plus 10 gives 4.
    received_ += static_cast<quint32>(n);
    LReadByte->setText(QString::number(received_));
}

void TFFrame::addSent(qsizetype n)
{
    sent_ += static_cast<quint32>(n);
    LWriteByte->setText(QString::number(sent_));
}

void TFFrame::showFailure()
{
    failed_ = true;
    setStateLine(msg(Msg::ErrorCaption), failedColour);
}

void TFFrame::setStateLine(const QString &text, const QColor &colour)
{
    QPalette p = LabelCom->palette();
    p.setColor(QPalette::WindowText, colour);
    LabelCom->setPalette(p);
    LabelCom->setText(text);
}

void TFFrame::centreOnScreen()
{
    // The anchor is a QPointer, so a destroyed anchor reads as null and the primary screen is
    // used; with no screen at all the window stays where it is.
    QScreen *screen = anchor_ ? anchor_->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect box(QPoint(), size());
    box.moveCenter(screen->availableGeometry().center());
    move(box.topLeft());
}

void TFFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (showing_)
        return;  // back from minimised, not a new showing
    showing_ = true;
    // A new hold for each showing; it lives until endShowing resets it.
    languageHold_ = std::make_unique<LangWriteHold>();
    if (englishChosen())
        applyLanguage();
    centreOnScreen();
    // Emitted after centring, so a receiver sees the window at its final place.
    emit shown();
}

void TFFrame::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    endShowing();
}

void TFFrame::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // hide() ends a showing as close() does, or the main window would stay disabled.
    if (!event->spontaneous())
        endShowing();
}

void TFFrame::endShowing()
{
    // Qt also sends a close event to a hidden window; only the first end counts.
    if (!showing_)
        return;
    showing_ = false;
    // closed is emitted before the hold is released, so slots connected to it still run under the
    // hold.
    emit closed();
    languageHold_.reset();
}

void TFFrame::applyLanguage()
{
    LangSection sec(QStringLiteral("FFrame"));
    setPlainText(LabelCom, sec.text(QStringLiteral("Label")));
    setPlainText(LabelUsePort, sec.text(QStringLiteral("UsePort")));
    setPlainText(LabelBitrate, sec.text(QStringLiteral("Bitreit")));
    setPlainText(LabelPortState, sec.text(QStringLiteral("PortCond")));
    setPlainText(LOpenPort, sec.text(QStringLiteral("PortOpen")));
    setPlainText(LabelRead, sec.text(QStringLiteral("Read")));
    setPlainText(LabelWrite, sec.text(QStringLiteral("Write")));
    SpeedButton1->setText(sec.text(QStringLiteral("Close")));
    // Translated captions change the widths, so the size is recomputed, never below clientSize.
    fitContents();
}

void TFFrame::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // A thin edge keeps the borderless box visible over the white grids behind it.
    QPainter painter(this);
    painter.setPen(edgeColour);
    // A one-pixel pen draws drawRect's right and bottom edges one pixel beyond the given
    // rectangle, so the rectangle is cut by one on those sides to keep the edge inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
