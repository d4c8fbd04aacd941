#pragma once
// Copies between the exchange buffer and the archive, the meter-type and meter dialogs,
// insert and delete (ACopyDate, the grid drops, ATransTip, ATransIdentS, DataSetInsert1
// and DataSetDelete1).
#include <QObject>
#include <functional>

class ActionRegistry;
class DataView;
class TDBGrid;
class TDM;
class TFCopy;
class TFNewIdent;
class TFNewTip;
class Transfers;
enum class TransferOutcome;
class Workspace;

class TransfersController : public QObject {
    Q_OBJECT
public:
    TransfersController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent = nullptr);

    TFCopy *FCopy() const { return fCopy_; }
    TFNewTip *FNewTip() const { return fNewTip_; }
    TFNewIdent *FNewIdent() const { return fNewIdent_; }
    bool copyRunning() const { return copying_; }
    void copyAllToArchive();
    void copyDroppedRows(TDBGrid *target, TDBGrid *source);
    void putMarkedTypesInBuffer();
    void putMarkedMetersInBuffer();
    void insertRecord();
    void deleteMarkedRecords();
    // Columns fit their content again (widths the user set stay).
    void fitGridColumns(const QList<DataView *> &views);

signals:
    // Delete on the external-data grid empties it, as AClearTable does.
    void clearPageRequested();

private:
    bool settlePendingEdits();
    void runCopy(const std::function<TransferOutcome(Transfers &)> &copy);
    void insertType();
    void insertMeter();
    void updateBufferCount();
    void updateNavigator();

    TDM &dm_;
    Workspace &workspace_;
    TFCopy *fCopy_ = nullptr;  // a window of its own: usable while the main one is disabled
    TFNewTip *fNewTip_ = nullptr;
    TFNewIdent *fNewIdent_ = nullptr;
    bool copying_ = false;
    bool closeAfterCopy_ = false;
};
