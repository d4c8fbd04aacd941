/*
 * On Linux, sets the parent-death signal inside the child before it runs.
 */
#include "common/ChildProcess.h"

#include <QProcess>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

void endWithThisProcess(QProcess &process, int signal)
{
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([signal] { prctl(PR_SET_PDEATHSIG, signal); });
#else
    Q_UNUSED(process);
    Q_UNUSED(signal);
#endif
}
