#pragma once
// One program per archive: a lock file beside the database, held for as long as the
// program has the archive open.
//
// The lock is the operating system's (flock on the lock file), not the file's
// existence: the system drops it when its holder ends in any way, so a lock left by
// a crashed or killed instance is simply taken over, with no guess about stale
// process ids or ages. Each lock opens the file anew, so two locks of one process
// exclude each other as two processes do.
#include <QString>

class InstanceLock {
public:
    enum class Outcome {
        Taken,
        HeldElsewhere,  // another instance has the archive open
        Unavailable,    // no lock file could be made (a read-only folder): not a refusal
    };

    explicit InstanceLock(const QString &databasePath);
    ~InstanceLock();  // release()
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Outcome tryLock();
    bool isLocked() const { return handle_ >= 0; }
    // Removes the lock file and lets the lock go.
    void release();

    QString lockFilePath() const { return lockPath_; }
    QString errorString() const { return error_; }  // why the lock was unavailable

    static QString lockFileFor(const QString &databasePath) { return databasePath + QStringLiteral(".lock"); }

private:
    QString lockPath_;
    QString error_;
    int handle_ = -1;
};
