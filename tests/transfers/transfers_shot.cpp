// rt519-transfers-shot <folder>
// Pictures of the copy window (counting), the new-type and new-meter dialogs and the
// main window after a copy of the sample buffer, saved as PNG files in <folder>.
// Runs in a fresh sample database of its own.
#include "SampleData.h"
#include "TestEnvironment.h"
#include "store/TDM.h"
#include "store/Transfers.h"
#include "store/ui/UCopy.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/UNewIdent.h"
#include "workspace/ui/UNewTip.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

// Pending events are processed first so that the text and counts set just before are painted into
// the grab; the PNG takes the given name inside `folder`, and its path is printed to stdout so the
// caller can pick up each picture.
void save(QWidget *w, const QString &folder, const char *name)
{
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(QLatin1String(name));
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rt519-transfers-shot <folder>\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir work;
    // The temporary folder becomes the working directory, so the sample database made on the next
    // lines and everything the program writes lands there and not in the caller's folder.
    QDir::setCurrent(work.path());
    QString error;
    if (!createSampleDatabase(work.path(), &error))
        qFatal("%s", qPrintable(error));
    TDM dm;
    if (!dm.open() || !fillSampleData(dm))
        qFatal("no sample data");
    {
        // The window lives in its own block so that it is destroyed before `dm` is closed at the
        // end of `main`.
        TFMain window(dm);
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.show();
        QApplication::processEvents();

        // Counting begins, the thread waits past the repaint pause, then fixed counts are set so
        // every run pictures the same numbers; `finish` closes the copy window before the dialogs
        // are shown.
        window.transfers().FCopy()->start();
        QThread::msleep(60);  // past the repaint pause
        window.transfers().FCopy()->setCounts(CopyCounts{12, 34567});
        save(window.transfers().FCopy(), out, "copy.png");
        window.transfers().FCopy()->finish();

        TFNewTip *tip = window.transfers().FNewTip();
        tip->show();
        tip->ETip->setText(QStringLiteral("СЕ301"));
        save(tip, out, "newtip.png");
        tip->hide();
        TFNewIdent *ident = window.transfers().FNewIdent();
        ident->show();
        ident->ENum->setText(QStringLiteral("0123456789"));
        ident->EAddress->setText(QStringLiteral("ул. Ленина, 12"));
        save(ident, out, "newident.png");
        ident->hide();

        window.leftPages()->setCurrentIndex(0);
        // The copy runs with the first left page current, so the last picture shows the main
        // window as it stands after the copy.
        window.transfers().copyAllToArchive();
        save(&window, out, "main_after_copy.png");
    }
    dm.close();
    // Leaves the temporary folder before `work` is destroyed and removes it.
    QDir::setCurrent(QDir::rootPath());
    return 0;
}
