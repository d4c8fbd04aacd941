#include "EmulatorProcess.h"

#include "common/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <csignal>

QString EmulatorProcess::binary()
{
    return QStringLiteral(RT519_EMU_BINARY);
}

EmulatorProcess::EmulatorProcess(QStringList args)
{
    if (!args.contains(QStringLiteral("--reaction-ms")))
        args << QStringLiteral("--reaction-ms") << QStringLiteral("0");
    // For chasing a failure: every emulator leaves its wire trace in that folder, beside
    // the engine's own (RT519_TRACE), one file per emulator.
    const QString traceDir = qEnvironmentVariable("RT519_EMU_TRACE_DIR");
    if (!traceDir.isEmpty() && !args.contains(QStringLiteral("--trace"))) {
        static int started = 0;
        args << QStringLiteral("--trace")
             << QDir(traceDir).filePath(
                    QStringLiteral("emu-%1-%2.trace").arg(QCoreApplication::applicationPid()).arg(++started));
    }
    process.setProgram(binary());
    process.setArguments(args);
    endWithThisProcess(process, SIGTERM);  // no emulator outlives its test
    process.start();
    process.waitForStarted(5000);
    QElapsedTimer t;
    t.start();
    // The emulator's first line names its pseudo-terminal: "PTY /dev/pts/N".
    while (!process.canReadLine() && t.elapsed() < 5000)
        process.waitForReadyRead(100);
    port = QString::fromLocal8Bit(process.readLine()).trimmed().section(QLatin1Char(' '), 1);
}

EmulatorProcess::~EmulatorProcess()
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
}
