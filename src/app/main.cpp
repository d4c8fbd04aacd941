// Kelvatron RT519: the PC companion of the portable reference instrument.
// The program takes no command-line arguments.
#include "app/StopSignals.h"
#include "common/ui/QtPrompts.h"
#include "workspace/ui/Program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvatron RT519"));
    QtPrompts qtPrompts;
    installPrompts(&qtPrompts);
#ifdef Q_OS_UNIX
    quitOnStopSignals(&app);
#endif
    return runProgram();
}
