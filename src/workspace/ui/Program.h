#pragma once
// The program's start and stop, in the order the parts depend on each other:
// the archive's instance lock and the data module first (without it nothing can run),
// then the main window and the other windows; at the end the windows first (the main
// window keeps its layout), then the data module (views closed, pictures cleared, file
// compacted, the day's backup copy kept), then the lock.
#include <QString>
#include <functional>
#include <memory>

class InstanceLock;
class TDM;
class TFCom;
class TFMain;

class Program {
public:
    // Null when the database could not be opened, or another instance has it open;
    // the message was shown.
    static std::unique_ptr<Program> start();
    ~Program();  // stop(), if not done yet

    TDM &dm() const { return *dm_; }
    TFMain &mainWindow() const { return *main_; }
    TFCom &portDialog() const { return *com_; }
    // Destroys the windows, then closes the data module.
    void stop();
    // The end of a run: stop(), then, when the main window asked for a restart, a new
    // instance in the folder this one started in, so it opens the store only after
    // this one closed and compacted it. Returns `code`, or 2 when the new instance
    // could not be started (the user was told).
    int finish(int code);

    // How a new instance is started (program, working folder); tests record instead,
    // null puts the real start back.
    using Starter = std::function<bool(const QString &program, const QString &folder)>;
    static void setStarter(Starter starter);

private:
    Program();
    QString startFolder_;
    std::unique_ptr<InstanceLock> lock_;  // held from before the opening to after the close
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<TFMain> main_;
    TFCom *com_ = nullptr;  // a dialog of the main window, which deletes it
};

// The whole run: start, show the main window maximised, the event loop, stop.
// Returns the exit code (non-zero when the database could not be opened).
int runProgram();
