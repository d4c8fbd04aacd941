// rt519-views-shot <out.png> <grid> [row] [flags...]
// Runs the program in the working directory, puts the cursor of the grid's view on
// `row`, runs "Графический вид" and saves a picture of the chart or diagram window.
// Flags: lines (the lines page, all boxes ticked), bar=N (the bars of quantity N), legend, width=N, scroll=N, off
// (vector lengths not to scale), next (one step forward in the diagram), size=WxH,
// pdf=<file> (the chart's printed page as PDF).
#include "common/ui/QtPrompts.h"
#include "store/DataView.h"
#include "views/ui/UDiagram.h"
#include "views/ui/UGraph.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/Program.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: rt519-views-shot <out.png> <grid> [row] [flags]\n");
        return 2;
    }
    QtPrompts prompts;
    installPrompts(&prompts);
    std::unique_ptr<Program> program = Program::start();
    if (!program)
        return 1;
    TFMain &window = program->mainWindow();
    TDBGrid *grid = window.grid(args.at(2));
    if (!grid)
        return 2;
    const QStringList flags = args.mid(4);
    QSize size(1366, 768);
    for (const QString &f : flags)
        if (f.startsWith(QLatin1String("size=")))
            size = QSize(f.mid(5).section(QLatin1Char('x'), 0, 0).toInt(),
                         f.mid(5).section(QLatin1Char('x'), 1, 1).toInt());
    if (flags.contains(QLatin1String("off")))
        window.action(QStringLiteral("ARealLengthVector"))->setChecked(false);
    if (args.size() > 3)
        grid->dataView()->moveTo(args.at(3).toInt());
    window.enterGrid(grid);
    window.action(QStringLiteral("AShowProfile"))->trigger();
    TFGraph *graph = window.views().FGraph();
    TFDiagram *diagram = window.views().FDiagram();
    QWidget *shown = graph->isVisible() ? static_cast<QWidget *>(graph) : diagram;
    shown->setGeometry(QRect(QPoint(0, 0), size));
    for (const QString &f : flags) {
        if (f == QLatin1String("lines")) {
            graph->pageLine()->setCurrentIndex(1);
            for (int q = 0; q < kProfileQuantities; ++q)
                graph->checkBox(ProfileQuantity(q))->setChecked(true);
        } else if (f.startsWith(QLatin1String("bar="))) {
            graph->radioButton(ProfileQuantity(f.mid(4).toInt()))->setChecked(true);
        } else if (f == QLatin1String("legend")) {
            graph->legendBox()->setChecked(true);
        } else if (f.startsWith(QLatin1String("width="))) {
            graph->widthField()->setValue(f.mid(6).toInt());
        } else if (f.startsWith(QLatin1String("scroll="))) {
            graph->scrollBar()->setValue(f.mid(7).toInt());
        } else if (f == QLatin1String("next")) {
            diagram->nextButton()->click();
        }
    }
    int code = 0;
    QTimer::singleShot(800, &window, [&] {
        for (const QString &f : flags)
            if (f.startsWith(QLatin1String("pdf="))) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setPageSize(QPageSize(QPageSize::Letter));
                printer.setPageOrientation(QPageLayout::Landscape);
                printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
                printer.setOutputFileName(f.mid(4));
                graph->printPage(printer);
            }
        if (!shown->grab().save(args.at(1)))
            code = 1;
        QApplication::quit();
    });
    QApplication::exec();
    program->stop();
    return code;
}
