#pragma once
// Keeps tests away from the user's real settings and working folder.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>

// Points QSettings (native and INI, user and system scope) at a fresh temporary folder.
// Called once by the test mains; tests that need a clean slate call clearAppSettings().
void isolateSettings();
void clearAppSettings();

// Points the program's helper programs (the Access reader) at the ones this build made,
// unless the environment already names them. Called once by the test mains.
void useBuiltHelpers();

// A temporary folder made the working directory for the lifetime of the object.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Folder holding the repository's data/ (schema, language file, templates).
QString sourceDataDir();

// A file's bytes (empty when it cannot be read), and a file replaced by the given bytes
// (a test failure when it cannot be written).
QByteArray readTestFile(const QString &path);
void writeTestFile(const QString &path, const QByteArray &bytes);

// Runs the event loop, `sliceMs` at a time, until `done` holds or `ms` have passed;
// whether it holds.
bool waitUntil(const std::function<bool()> &done, int ms, int sliceMs = 20);
