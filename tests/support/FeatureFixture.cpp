#include "FeatureFixture.h"

#include "workspace/ui/DBGrid.h"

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

void FeatureFixture::SetUp()
{
    clearAppSettings();
    QString error;
    ASSERT_TRUE(createSampleDatabase(work.path(), &error)) << error.toStdString();
    dm = std::make_unique<TDM>();
    ASSERT_TRUE(dm->open());
    ASSERT_TRUE(fillSampleData(*dm, sampleSize()));
    workspace = std::make_unique<StandInWorkspace>(*dm);
    actions = std::make_unique<ActionRegistry>(&workspace->window);
}

void FeatureFixture::TearDown()
{
    actions.reset();
    workspace.reset();
    dm.reset();
}

void FeatureFixture::trigger(ActionId id)
{
    actions->action(id)->trigger();
}
