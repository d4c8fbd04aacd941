#include "workspace/ui/controllers/ExchangeController.h"

#include "common/Prompts.h"
#include "device/BufferIntake.h"
#include "device/DeviceItems.h"
#include "device/OutgoingRecord.h"
#include "device/ui/UFrame.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "store/TDM.h"
#include "store/Transfers.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/controllers/Workspace.h"

#include <QCoreApplication>
#include <QLocale>
#include <QWidget>

namespace {

// Switchable messages of the device commands.

QString informationCaption()
{
    return Messages::isEnglish() ? QStringLiteral("Information") : QStringLiteral("Информация");
}

void showPortFailure()
{
    showMessage(msg(Msg::PortFailed), msg(Msg::ErrorCaption), PromptIcon::Error);
}

BufferMeterRow meterRowAt(const DataView &meters, int row)
{
    auto text = [&](const char16_t *name) { return meters.value(row, meters.fieldIndex(name)).toString(); };
    const QVariant constant = meters.value(row, meters.fieldIndex(u"PReductRate"));
    return BufferMeterRow{text(u"PAddress"), text(u"PNumber"), text(u"PTipCH"),
                          constant.isNull() ? std::nullopt : std::optional<double>(constant.toDouble())};
}

// A question of the device commands: Russian, or its English from the language file (a
// section of their own: the main window's section lists what it applies when shown).
QString questionText(const char *key, const QString &russian, const QString &english)
{
    if (!Messages::isEnglish())
        return russian;
    return LangSection(QStringLiteral("ExchangeQuestions")).text(QLatin1String(key), english);
}

// The read empties the exchange buffer (the external-data pane stays as it is).
QString readQuestion()
{
    return questionText("Q_ReadData",
                        QStringLiteral("Внимание все данные панели \"Буфер обмена\" будут удалены. Начать обмен?"),
                        QStringLiteral("Attention. All data of \"Exchange buffer\" panel shall be deleted. Start data "
                                       "exchange?"));
}

// Emptying the exchange buffer page: the old question named the external-data pane.
QString clearBufferQuestion()
{
    return questionText("Q_ClearBuffer",
                        QStringLiteral("Вы действительно хотите удалить все данные панели \"Буфер обмена\" ?"),
                        QStringLiteral("Do you really want to delete all the data from \"Exchange buffer\" panel?"));
}

// What of the buffer has not reached the archive; nothing when all of it has, or when it
// cannot be told (the question is then asked as it always was).
NotInArchive bufferNotInArchive(TDM &dm)
{
    NotInArchive counts;
    QString error;
    if (!countNotInArchive(dm, &counts, &error))
        return {};
    return counts;
}

// `question`, preceded by what would be lost with the buffer's data not in the archive.
QString withLossWarning(const QString &question, const NotInArchive &lost, bool erase)
{
    if (!lost.any())
        return question;
    const QString warning =
        erase
            ? questionText("Q_EraseLost",
                           QStringLiteral("Данные последнего считывания не скопированы в архив: результатов проверки - "
                                          "%1, дней профиля - %2. После удаления из памяти прибора они останутся "
                                          "только в буфере обмена, и следующее считывание их удалит."),
                           QStringLiteral("The data of the last reading are not copied into the archive: verification "
                                          "results - %1, profile days - %2. Once erased from the instrument, they "
                                          "remain only in the exchange buffer, and the next reading deletes them."))
            : questionText("Q_ReadLost",
                           QStringLiteral("В буфере обмена есть данные, которых нет в архиве: результатов проверки - "
                                          "%1, дней профиля - %2. Если их не скопировать в архив, они будут "
                                          "потеряны."),
                           QStringLiteral("The exchange buffer holds data that are not in the archive: verification "
                                          "results - %1, profile days - %2. Unless they are copied into the archive, "
                                          "they will be lost."));
    return warning.arg(lost.results).arg(lost.days) + QStringLiteral("\n\n") + question;
}

std::vector<BufferMeterRow> meterRows(const DataView &meters)
{
    std::vector<BufferMeterRow> rows;
    rows.reserve(meters.recordCount());
    for (int r = 0; r < meters.recordCount(); ++r)
        rows.push_back(meterRowAt(meters, r));
    return rows;
}

}  // namespace

ExchangeController::ExchangeController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent)
    : QObject(parent), dm_(dm), workspace_(workspace)
{
    asynComAscii1_ = std::make_unique<TAsynComAscii>();
    fFrame_ = std::make_unique<TFFrame>();
    fFrame_->setAnchor(workspace_.shellWindow());
    connect(fFrame_.get(), &TFFrame::shown, this, &ExchangeController::onExchangeWindowShown);
    connect(fFrame_.get(), &TFFrame::closed, this, &ExchangeController::onExchangeWindowClosed);

    TAsynComAscii &engine = *asynComAscii1_;
    engine.OnBeginFrame = [this] { AsynComAscii1BeginFrame(); };
    engine.OnEndFrame = [this] { AsynComAscii1EndFrame(); };
    engine.OnSetError = [this](TTransError error) { AsynComAscii1SetError(error); };
    engine.OnReadBuffer = [this](const QByteArray &s, const TPortStatus &, quint32, quint32) {
        AsynComAscii1ReadBuffer(s);
    };
    engine.OnWriteBuffer = [this](const QByteArray &s) { AsynComAscii1WriteBuffer(s); };
    engine.OnReadIdent = [this](const QString &maker, QChar rate, const QString &text) {
        AsynComAscii1ReadIdent(maker, rate, text);
    };
    engine.OnReadBase = [this](const QString &data) { AsynComAscii1ReadBase(data); };
    engine.OnWriteBase = [this] { AsynComAscii1WriteBase(); };

    actions.setHandler(ActionId::ReadData, [this] { readDevice(); });
    actions.setHandler(ActionId::WriteBase, [this] { writeDevice(); });
    actions.setHandler(ActionId::EraseDevice, [this] { eraseDevice(); });
    actions.setHandler(ActionId::ClearTable, [this] { clearPageInFront(); });
}

ExchangeController::~ExchangeController()
{
    if (fFrame_)
        fFrame_->disconnect(this);  // it goes after the main window's parts
    if (asynComAscii1_) {
        asynComAscii1_->ResetExchange();
        asynComAscii1_->Close();
    }
}

void ExchangeController::updateBufferCount() const
{
    workspace_.updateBufferCount();
}

// ---------------------------------------------------------------- commands

bool ExchangeController::OpenPort()
{
    return asynComAscii1_->Open();
}

void ExchangeController::readDevice()
{
    if (!OpenPort()) {
        showPortFailure();
        return;
    }
    if (!askYesNo(withLossWarning(readQuestion(), bufferNotInArchive(dm_), false), msg(Msg::DeleteCaption),
                  PromptIcon::Question)) {
        asynComAscii1_->Close();  // nothing else would close it until the next exchange
        return;
    }
    ClearExchangeBuffer();
    intake_ = std::make_unique<BufferIntake>(dm_);
    asynComAscii1_->StartExchange('0');
}

void ExchangeController::writeDevice()
{
    if (dm_.ADOSinhro.isEmpty()) {
        showMessage(msg(Msg::NoData), informationCaption(), PromptIcon::Information);
        return;
    }
    if (!checkMetersSendable(meterRows(dm_.ADOSinhro)))
        return;
    if (!OpenPort()) {
        showPortFailure();
        return;
    }
    asynComAscii1_->StartExchange('1');
}

void ExchangeController::eraseDevice()
{
    if (!askYesNo(withLossWarning(msg(Msg::EraseDeviceQuestion), bufferNotInArchive(dm_), true),
                  msg(Msg::DeleteCaption), PromptIcon::Warning))
        return;
    if (!OpenPort()) {
        showPortFailure();
        return;
    }
    asynComAscii1_->StartExchange('2');
}

void ExchangeController::clearPageInFront()
{
    if (workspace_.leftPage() == 1) {
        if (!askYesNo(msg(Msg::ClearExternalQuestion), msg(Msg::DeleteCaption), PromptIcon::Question))
            return;
        dm_.ADODataSetSQL.close();
        workspace_.setExtDataState(ExtDataState::Empty);
        workspace_.externalDataCleared();
        return;
    }
    if (!askYesNo(withLossWarning(clearBufferQuestion(), bufferNotInArchive(dm_), false), msg(Msg::DeleteCaption),
                  PromptIcon::Question))
        return;
    ClearExchangeBuffer();
}

void ExchangeController::ClearExchangeBuffer()
{
    if (!dm_.emptyExchangeBuffer())
        showMessage(msg(Msg::QueryFailed), msg(Msg::ErrorCaption), PromptIcon::Error);
    updateBufferCount();
}

// ---------------------------------------------------------------- progress window

void ExchangeController::ShowExchangeWindow()
{
    fFrame_->prepare(asynComAscii1_->PortName());
    workspace_.shellWindow()->setEnabled(false);
    fFrame_->show();
    fFrame_->raise();
}

QList<DataView *> ExchangeController::suspendedDuringExchange() const
{
    return {&dm_.ADOSinhroResult, &dm_.ADOSDataProfile, &dm_.ADOSinhroProfile};
}

void ExchangeController::onExchangeWindowShown()
{
    // Intake must not redraw the result, day and slice grids row by row: a long read
    // would spend most of its time repainting the buffer pane. The window's shown()
    // and closed() come in pairs, so suspending and resuming stay balanced.
    for (DataView *view : suspendedDuringExchange())
        view->disableControls();
}

void ExchangeController::onExchangeWindowClosed()
{
    workspace_.shellWindow()->setEnabled(true);
    // Closed mid-exchange: stop awaiting the device, so no time-out follows the user's close.
    const bool cancelled = asynComAscii1_->ExchangeState() != stIdle;
    if (cancelled)
        asynComAscii1_->ResetExchange();
    asynComAscii1_->Close();
    for (DataView *view : suspendedDuringExchange())
        view->enableControls();
    finishIntake(cancelled);
    updateBufferCount();
    workspace_.updateNavigator();
}

void ExchangeController::finishIntake(bool cancelled)
{
    if (!intake_)
        return;
    IntakeCounts counts = intake_->finish();
    intake_.reset();
    if (cancelled)
        counts.unfinishedRecords = 0;  // the user stopped the read; the rest was never sent
    showIntakeReport(counts);
}

// ---------------------------------------------------------------- engine events

void ExchangeController::AsynComAscii1BeginFrame()
{
    ShowExchangeWindow();
    dm_.ADOSinhro.first();  // a write sends from the first meter
}

void ExchangeController::AsynComAscii1EndFrame()
{
    fFrame_->close();  // its close brings the buffer count up to date
}

void ExchangeController::AsynComAscii1SetError(TTransError)
{
    fFrame_->showFailure();
}

void ExchangeController::AsynComAscii1ReadBuffer(const QByteArray &S)
{
    fFrame_->addReceived(S.size());
}

void ExchangeController::AsynComAscii1WriteBuffer(const QByteArray &S)
{
    fFrame_->addSent(S.size());
}

void ExchangeController::AsynComAscii1ReadIdent(const QString &XXX, QChar Z, const QString &Ident)
{
    ident_ = {XXX, Ident, Z};
    if (const std::optional<QString> rate = rateLabelText(Z))
        fFrame_->setRateText(*rate);
}

void ExchangeController::AsynComAscii1ReadBase(const QString &Data)
{
    if (Data.isEmpty()) {
        showMessage(msg(Msg::NoData), informationCaption(), PromptIcon::Information);
        return;
    }
    if (intake_ && !intake_->take(Data)) {
        // The store refused a row and said why; rows already stored stay.
        asynComAscii1_->ResetExchange();
        asynComAscii1_->Close();
        fFrame_->showFailure();
        return;
    }
    // Let the windows repaint between deliveries of a long read.
    QCoreApplication::processEvents();
}

void ExchangeController::AsynComAscii1WriteBase()
{
    DataView &meters = dm_.ADOSinhro;
    if (meters.eof() || meters.isEmpty()) {
        asynComAscii1_->EndExchange();
        return;
    }
    const BufferMeterRow row = meterRowAt(meters, meters.currentRow());
    meters.next();
    asynComAscii1_->SendData(meterRecordFrame(row, QLocale().decimalPoint()));
}
