#pragma once
// The query controller with its builder driven as a user would: the query action with a
// page in front, and the fields ticked in the builder's three lists.
#include "FeatureFixture.h"
#include "query/ui/USQLshape.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/QueryController.h"

#include <QAction>
#include <QListWidget>
#include <QTimer>
#include <functional>

class BuilderFixture : public ControllerFixture<QueryController> {
protected:
    QueryController &query() { return mainWindow ? mainWindow->query() : *controller; }

    // Runs ASelectDate with `page` in front; `inside` acts in the builder while it is
    // shown. A builder still open afterwards is cancelled.
    void useBuilder(int page, const std::function<void(TFSQLShape &)> &inside)
    {
        if (mainWindow)
            mainWindow->leftPages()->setCurrentIndex(page);
        else
            workspace->page = page;
        QTimer::singleShot(0, &shell(), [this, inside] {
            TFSQLShape &shape = *query().FSQLShape();
            inside(shape);
            if (shape.isVisible())
                shape.reject();
        });
        actionsInUse().action(QStringLiteral("ASelectDate"))->trigger();
    }

    static void tick(TFSQLShape &shape, const QStringList &fields)
    {
        for (int l = 0; l < 3; ++l)
            for (int r = 0; r < shape.fieldList(l)->count(); ++r)
                if (fields.contains(shape.fieldList(l)->item(r)->data(Qt::UserRole).toString()))
                    shape.fieldList(l)->item(r)->setCheckState(Qt::Checked);
    }
};
