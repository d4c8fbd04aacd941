// rt519-frames-shot <dir>
// Saves pictures of the progress window (running, then failed) and of the port dialog
// with a short and a long port list, for looking at them under Xvfb.
#include "device/AsynCom.h"
#include "device/ui/UCom.h"
#include "device/ui/UFrame.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// processEvents lets the window lay itself out before it is grabbed. The printed line gives the
// result and the size, for reading in a log.
bool save(QWidget &window, const QString &path)
{
    window.show();
    QApplication::processEvents();
    const bool ok = window.grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), window.width(), window.height());
    return ok;
}

// Shoots three pictures in turn: counters during an exchange, the failure state, and then, after a
// close, a fresh exchange on a long path, to see whether the port label fits.
bool shootFrame(const QDir &out)
{
    TFFrame frame;
    frame.prepare(QStringLiteral("ttyUSB0"));
    frame.setRateText(QStringLiteral("9600"));
    frame.addReceived(48213);
    frame.addSent(1570);
    bool ok = save(frame, out.filePath(QStringLiteral("frame_running.png")));
    frame.showFailure();
    ok = save(frame, out.filePath(QStringLiteral("frame_failed.png"))) && ok;
    frame.close();
    frame.prepare(QStringLiteral("/tmp/rt519-emu/instrument-pty0"));
    ok = save(frame, out.filePath(QStringLiteral("frame_long_port.png"))) && ok;
    return ok;
}

// The extra ports are set in the environment before the dialog is built, because the dialog reads
// its list when it is created.
bool shootPortDialog(const QDir &out, const QString &name, const QStringList &paths)
{
    qputenv("RT519_EXTRA_PORTS", paths.join(QDir::listSeparator()).toLocal8Bit());
    TAsynCom engine;
    TFCom dialog(engine);
    return save(dialog, out.filePath(name));
}

}  // namespace

// Exits with 2 on a missing argument, 1 if any picture failed to save, and 0 otherwise.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: rt519-frames-shot <dir>\n");
        return 2;
    }
    // The dialog remembers its choice: keep that away from the user's settings.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    QDir out(args.at(1));
    out.mkpath(QStringLiteral("."));
    bool ok = shootFrame(out);
    // The "&& ok" comes after the call, so the later pictures are still taken after a failure.
    ok = shootPortDialog(out, QStringLiteral("com_short.png"), {QStringLiteral("/dev/ttyUSB0")}) && ok;
    QStringList many;
    for (int i = 0; i < 6; ++i)
        many << QStringLiteral("/dev/ttyUSB%1").arg(i);
    // Eight entries, long paths among them, to see how the dialog sizes a long list.
    many << QStringLiteral("/tmp/rt519-emu/pty0") << QStringLiteral("/dev/ttyACM0");
    ok = shootPortDialog(out, QStringLiteral("com_many.png"), many) && ok;
    return ok ? 0 : 1;
}
