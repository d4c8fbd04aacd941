#pragma once
// Report generation: each report kind's action opens the report window for the kind
// with the main window disabled until it closes.
#include <QObject>
#include <memory>

class ActionRegistry;
class TDM;
class TFInitReport;
class Workspace;

class ReportsController : public QObject {
    Q_OBJECT
public:
    ReportsController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent = nullptr);
    ~ReportsController() override;

    TFInitReport &reportWindow() const { return *fInitReport_; }

private:
    void openReports(int kind);

    Workspace &workspace_;
    std::shared_ptr<TFInitReport> fInitReport_;  // its own window: usable while the main one is disabled
};
