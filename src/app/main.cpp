// Kelvatron RT519: the PC companion of the portable reference instrument.
// The program takes no command-line arguments.
#include "app/StopSignals.h"
#include "common/ui/QtPrompts.h"
#include "widgets/Icons.h"
#include "workspace/ui/Program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvatron RT519"));
    QApplication::setWindowIcon(programIcon());  // before any window, message box or dialog
    QtPrompts qtPrompts;
    installPrompts(&qtPrompts);
#ifdef Q_OS_UNIX
    quitOnStopSignals(&app);
#endif
    return runProgram();
}
