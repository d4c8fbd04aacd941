// Pictures of the print preview and a printed page, for looking at them:
//   rt519-printshot <folder>   writes preview.png and grid.pdf there
#include "SampleData.h"
#include "store/TDM.h"
#include "widgets/PrintPreview.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridPrinter.h"
#include "workspace/ui/GridRowSource.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument, else the current folder; it also becomes the
    // working folder, and the sample database is created in it.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir::setCurrent(out);
    // Removes a database left there by an earlier run before the new sample one is created.
    QFile::remove(QStringLiteral("EnergyDB.mdb"));
    QString error;
    if (!createSampleDatabase(out, &error))
        return 1;
    TDM dm;
    if (!dm.open())
        return 1;
    SampleSize size;
    size.types = 80;
    fillSampleData(dm, size);
    TFMain window(dm);
    window.show();
    TDBGrid *grid = window.grid(QStringLiteral("DBGridTResult"));
    window.enterGrid(grid);

    QPrinter printer(QPrinter::HighResolution);
    GridRowSource rows(*grid);
    // A fixed print date keeps the pictures the same from run to run.
    GridPrinter doc(rows, window.printing().printTitle(grid), QStringLiteral("12.12.2026"));
    PrintPreview preview(printer, doc.pageSource(), &window);
    preview.resize(1000, 800);
    preview.show();
    // The delay lets the shown preview paint before it is grabbed; the same pages are then printed
    // to grid.pdf and the event loop ends.
    QTimer::singleShot(200, [&] {
        preview.grab().save(out + QStringLiteral("/preview.png"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out + QStringLiteral("/grid.pdf"));
        printDocument(printer, doc.pageSource(), &window);
        app.quit();
    });
    return app.exec();
}
