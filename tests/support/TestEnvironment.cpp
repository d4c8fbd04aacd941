#include "TestEnvironment.h"

#include "common/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {
QTemporaryDir &settingsDir()
{
    static QTemporaryDir dir;
    return dir;
}
}  // namespace

void useBuiltHelpers()
{
    if (qEnvironmentVariableIsEmpty("RT519_MDBREAD"))
        qputenv("RT519_MDBREAD", RT519_MDBREAD_BUILT);
}

void isolateSettings()
{
    const QString path = settingsDir().path();
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, path);
}

void clearAppSettings()
{
    auto settings = openAppSettings();
    settings->clear();
    settings->sync();
}

ScopedWorkDir::ScopedWorkDir() : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
}

ScopedWorkDir::~ScopedWorkDir()
{
    QDir::setCurrent(previous_);
}

QString sourceDataDir()
{
    return QStringLiteral(RT519_SOURCE_DIR "/data");
}

QByteArray readTestFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

bool waitUntil(const std::function<bool()> &done, int ms, int sliceMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    return done();
}
