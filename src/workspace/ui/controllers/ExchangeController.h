#pragma once
// Work with the device: the read, write and erase commands, the port they share, the
// emptying of the exchange buffer, and the engine's events that feed the progress
// window, the intake and the outgoing meter list.
#include "device/AsynComAscii.h"

#include <QObject>
#include <memory>

class ActionRegistry;
class BufferIntake;
class DataView;
class TDM;
class TFFrame;
class Workspace;

class ExchangeController : public QObject {
    Q_OBJECT
public:
    ExchangeController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent = nullptr);
    ~ExchangeController() override;

    TAsynComAscii &AsynComAscii1() const { return *asynComAscii1_; }
    TFFrame *FFrame() const { return fFrame_.get(); }
    // The engine's Open; false when the port can't be opened.
    bool OpenPort();
    // Empties the buffer tables and reopens their views (a failure is shown).
    void ClearExchangeBuffer();
    void ShowExchangeWindow();
    // The commands behind AReadData, AWriteBase, ABaseDelAll and AClearTable.
    void readDevice();
    void writeDevice();
    void eraseDevice();
    void clearPageInFront();

private:
    void AsynComAscii1BeginFrame();
    void AsynComAscii1EndFrame();
    void AsynComAscii1SetError(TTransError Error);
    void AsynComAscii1ReadBuffer(const QByteArray &S);
    void AsynComAscii1WriteBuffer(const QByteArray &S);
    void AsynComAscii1ReadIdent(const QString &XXX, QChar Z, const QString &Ident);
    void AsynComAscii1ReadBase(const QString &Data);
    void AsynComAscii1WriteBase();
    QList<DataView *> suspendedDuringExchange() const;
    void onExchangeWindowShown();
    void onExchangeWindowClosed();
    void finishIntake(bool cancelled);
    void updateBufferCount() const;

    TDM &dm_;
    Workspace &workspace_;
    std::unique_ptr<TAsynComAscii> asynComAscii1_;
    std::unique_ptr<TFFrame> fFrame_;       // a window of its own: usable while the main one is disabled
    std::unique_ptr<BufferIntake> intake_;  // during a read
    struct {
        QString maker, text;
        QChar rate;
    } ident_;  // of the last identification
};
