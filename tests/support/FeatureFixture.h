#pragma once
// A feature controller's world without the main window: the sample archive in a
// temporary working folder, the data module over it, the window's grids and actions,
// a scripted user, and a stand-in for the window that records what a command asked of
// it. A test builds one controller on it:
//
//   class PrintingTest : public FeatureFixture {};
//   TEST_F(PrintingTest, ...) {
//       PrintingController printing(*dm, *actions, *workspace);
//       workspace->enter(GridId::Types);
//       trigger(ActionId::SaveTableAs);
//   }
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "store/TDM.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/WorkspaceGrids.h"
#include "workspace/ui/controllers/Workspace.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class TFMain;

class StandInWorkspace final : public Workspace {
public:
    explicit StandInWorkspace(TDM &dm);

    // The grid the user is in, as entering it in the window makes it.
    void enter(GridId id) { current = grid(id); }
    // The grid alone on the shown stand-in, large enough for clicks on its rows.
    TDBGrid *show(GridId id);

    QWidget *shellWindow() override { return &window; }
    TDBGrid *currentGrid() const override { return current; }
    TDBGrid *grid(GridId id) const override { return grids_->grid(id); }
    QList<TDBGrid *> grids() const override { return grids_->dataGrids(); }
    CurrentRowModel *upperDetailModel() const override { return grids_->upperModel(); }
    int leftPage() const override { return page; }
    void setExtDataState(ExtDataState state) override { extDataState = state; }
    void externalDataCleared() override { ++externalClears; }
    void updateBufferCount() override { ++bufferCountUpdates; }
    void updateNavigator() override { ++navigatorUpdates; }

    QWidget window;          // the dialogs' parent; disabled while a command works
    WorkspaceGrids *grids_;  // the window's grids, children of `window`
    TDBGrid *current = nullptr;
    int page = 0;
    ExtDataState extDataState = ExtDataState::Empty;
    int externalClears = 0;
    int bufferCountUpdates = 0;
    int navigatorUpdates = 0;
};

class FeatureFixture : public ::testing::Test {
protected:
    FeatureFixture();
    ~FeatureFixture() override;  // where the main window is a complete type

    // The archive's size; the sample's default unless a test asks for more.
    virtual SampleSize sampleSize() const { return {}; }
    // Whether the archive gets the sample's rows; a test of an empty store says no.
    virtual bool sampleFilled() const { return true; }
    void SetUp() override;
    void TearDown() override;

    void trigger(ActionId id);
    // The whole main window over the same store, shown unmaximised, for the few checks
    // of what the window itself shows after a command.
    TFMain &openMainWindow(QSize size = QSize(1366, 768));
    // The window the commands disable, and the actions the user reaches: the main
    // window's once it is opened, else the stand-in's.
    QWidget &shell();
    ActionRegistry &actionsInUse();

    ScopedWorkDir work;
    ScriptedPrompts prompts;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<StandInWorkspace> workspace;
    std::unique_ptr<ActionRegistry> actions;
    std::unique_ptr<TFMain> mainWindow;
};

// The fixture with one controller built on it, gone before the stand-in it uses.
template <class Controller> class ControllerFixture : public FeatureFixture {
protected:
    void SetUp() override
    {
        FeatureFixture::SetUp();
        if (HasFatalFailure())
            return;
        controller = std::make_unique<Controller>(*dm, *actions, *workspace);
    }
    void TearDown() override
    {
        controller.reset();
        FeatureFixture::TearDown();
    }

    std::unique_ptr<Controller> controller;
};
