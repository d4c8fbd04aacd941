#pragma once
// FileReplacement: a new version of a file is written to a temporary file beside it,
// which then takes the file's place in one step. Until then the old file stays whole,
// and a write that fails or is cancelled leaves it untouched.
//
//   FileReplacement out(path);
//   if (!out.isReady()) fail(out.errorString());
//   write(out.temporaryPath());               // any writer that takes a file name
//   if (!out.commit()) fail(out.errorString());
//   // not committed: the destructor removes the temporary file
#include <QString>

class FileReplacement {
public:
    explicit FileReplacement(const QString &target);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    bool isReady() const { return !temporary_.isEmpty(); }
    QString temporaryPath() const { return temporary_; }
    QString errorString() const { return error_; }

    // Puts the temporary file in the target's place, with the target's permissions (or
    // those of a newly saved file).
    bool commit();

private:
    QString target_;
    QString temporary_;
    QString error_;
    bool committed_ = false;
};
