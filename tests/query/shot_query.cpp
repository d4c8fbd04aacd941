// rt519-queryshot <folder>: pictures of the query builder's two pages and of the
// external-data grid after a query, on a sample archive in a temporary folder.
#include "SampleData.h"
#include "common/ui/QtPrompts.h"
#include "query/ui/USQLshape.h"
#include "store/TDM.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rt519-queryshot <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QtPrompts prompts;
    installPrompts(&prompts);
    QTemporaryDir work;
    // The current folder moves into the temporary folder before the sample archive is made there
    // and before `dm.open()`, which is given no path.
    QDir::setCurrent(work.path());
    QString error;
    if (!createSampleDatabase(work.path(), &error))
        return 1;
    TDM dm;
    if (!dm.open() || !fillSampleData(dm, SampleSize{8, 6, 3, 1, 4, 5}))
        return 1;
    TFMain window(dm);
    // A fixed 1366×768 window that is not maximized gives pictures of the same size on every run.
    window.setWindowState(Qt::WindowNoState);
    window.resize(1366, 768);
    window.show();
    window.leftPages()->setCurrentIndex(1);
    // The lambda runs only when the event loop turns. It is queued before the trigger below, so it
    // can fill the builder that the trigger opens, take two pictures of it and then run the query.
    QTimer::singleShot(300, &window, [&] {
        TFSQLShape &shape = *window.query().FSQLShape();
        // Every other entry (rows 0, 2, 4 …) of each of the three field lists is ticked, so the
        // first picture shows ticked and unticked fields side by side.
        for (int l = 0; l < 3; ++l)
            for (int r = 0; r < shape.fieldList(l)->count(); r += 2)
                shape.fieldList(l)->item(r)->setCheckState(Qt::Checked);
        shape.grab().save(out.filePath(QStringLiteral("query-fields.png")));
        shape.pages()->setCurrentIndex(1);
        QueryConditions c = shape.conditions();
        c.byMeters = true;
        c.byDate = true;
        c.dateMode = DateMode::Between;
        c.byError = true;
        c.errorMode = ErrorMode::Between;
        // One bound has a decimal comma and the other a point; the builder reads both as numbers.
        c.error1 = QStringLiteral("-0,1");
        c.error2 = QStringLiteral("0.5");
        shape.setConditions(c);
        shape.treeView()->expand(shape.tree()->index(1, 0));
        // This ticks the first meter of the second type, and by the tree's rules that also ticks
        // its type.
        shape.tree()->setData(shape.tree()->index(0, 0, shape.tree()->index(1, 0)), Qt::Checked, Qt::CheckStateRole);
        // The expanded tree and the new ticks get laid out before the picture is taken.
        QApplication::processEvents();
        shape.grab().save(out.filePath(QStringLiteral("query-conditions.png")));
        // The conditions were wanted only for the picture, so the query that runs is limited by
        // the ticked fields alone.
        c.byMeters = false;
        c.byDate = false;
        c.byError = false;
        shape.setConditions(c);
        shape.execute();
    });
    window.action(QStringLiteral("ASelectDate"))->trigger();
    // Pending events run here so the external-data grid shows the query's rows before it is
    // grabbed.
    QApplication::processEvents();
    window.grab().save(out.filePath(QStringLiteral("query-result.png")));
    return 0;
}
