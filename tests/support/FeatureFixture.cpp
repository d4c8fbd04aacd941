#include "FeatureFixture.h"

#include "workspace/ui/DBGrid.h"
#include "workspace/ui/UMain.h"

#include <QAction>
#include <QApplication>

StandInWorkspace::StandInWorkspace(TDM &dm) : grids_(new WorkspaceGrids(dm, &window))
{
    window.setWindowTitle(QStringLiteral("Kelvatron RT519"));
}

TDBGrid *StandInWorkspace::show(GridId id)
{
    TDBGrid *g = grid(id);
    window.resize(1366, 768);
    g->setGeometry(window.rect());
    g->raise();
    window.show();
    QApplication::processEvents();
    return g;
}

FeatureFixture::FeatureFixture() = default;
FeatureFixture::~FeatureFixture() = default;

void FeatureFixture::SetUp()
{
    clearAppSettings();
    QString error;
    ASSERT_TRUE(createSampleDatabase(work.path(), &error)) << error.toStdString();
    dm = std::make_unique<TDM>();
    ASSERT_TRUE(dm->open());
    if (sampleFilled()) {
        ASSERT_TRUE(fillSampleData(*dm, sampleSize()));
    }
    workspace = std::make_unique<StandInWorkspace>(*dm);
    actions = std::make_unique<ActionRegistry>(&workspace->window);
}

void FeatureFixture::TearDown()
{
    // Released in the reverse of their dependence: the windows and actions go before the data
    // module they read.
    mainWindow.reset();
    actions.reset();
    workspace.reset();
    dm.reset();
}

void FeatureFixture::trigger(ActionId id)
{
    actions->action(id)->trigger();
}

TFMain &FeatureFixture::openMainWindow(QSize size)
{
    mainWindow = std::make_unique<TFMain>(*dm);
    mainWindow->setWindowState(Qt::WindowNoState);
    mainWindow->resize(size);
    mainWindow->show();
    QApplication::processEvents();
    return *mainWindow;
}

QWidget &FeatureFixture::shell()
{
    return mainWindow ? static_cast<QWidget &>(*mainWindow) : workspace->window;
}

ActionRegistry &FeatureFixture::actionsInUse()
{
    return mainWindow ? mainWindow->actions() : *actions;
}
