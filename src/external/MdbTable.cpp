// Access files are read by the helper rt519-mdbread, one process per listing or table:
// libmdb can crash on a damaged file, and then only the helper goes down and the user
// is told the file cannot be read. Here the helper's frames are checked and turned into
// the rows every other reader gives.
#include "external/MdbTable.h"
#include "common/ChildProcess.h"
#include "external/ExternalTable.h"
#include "external/MdbStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>

namespace ext {
namespace {

using mdbstream::Decoder;
using mdbstream::Tag;

// Owns one run of the helper for a single listing or table: it starts the helper, feeds its
// standard output into the frame decoder and judges how it ended. listMdb and MdbHelperReader each
// hold one.
class HelperRun {
public:
    explicit HelperRun(int silenceMs) : silenceMs_(silenceMs) {}
    // A run dropped before its end frame still has a live helper, for instance when a reader is
    // closed halfway through a table. The helper is then killed and given up to five seconds to be
    // reaped.
    ~HelperRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool start(const QStringList &arguments, QString *error)
    {
        const QString program = mdbReaderProgram();
        if (program.isEmpty()) {
            *error = QStringLiteral("the Access reader rt519-mdbread is not installed beside %1")
                         .arg(QCoreApplication::applicationDirPath());
            return false;
        }
        process_.setProgram(program);
        process_.setArguments(arguments);
        // A helper stuck in a damaged file must not outlive a program that was killed.
        endWithThisProcess(process_, SIGKILL);
        // ReadOnly: the helper gets no input, only its arguments.
        process_.start(QIODevice::ReadOnly);
        if (!process_.waitForStarted(10000)) {
            *error = QStringLiteral("cannot start %1: %2").arg(program, process_.errorString());
            return false;
        }
        return true;
    }

    // The next frame (its payload valid until the next call); false when the helper
    // failed, stopped answering or sent garbage.
    bool next(Tag *tag, QByteArrayView *payload, QString *error)
    {
        // Frames already in the decoder are handed out before anything more is read, so one chunk
        // of output can yield several frames. Only NeedMore leaves the switch and leads to a wait
        // for more bytes.
        for (;;) {
            switch (decoder_.next(tag, payload)) {
                case Decoder::Result::Frame: return true;
                case Decoder::Result::Broken:
                    *error = QStringLiteral("the Access reader sent a damaged answer");
                    return false;
                case Decoder::Result::NeedMore: break;
            }
            if (!waitForBytes(error))
                return false;
        }
    }

    // After the end frame: the helper must also have ended well.
    bool finish(QString *error)
    {
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(silenceMs_)) {
            *error = QStringLiteral("the Access reader did not stop");
            return false;
        }
        return endedWell(error);
    }

private:
    bool waitForBytes(QString *error)
    {
        // It waits only when nothing is buffered and the helper still runs. A timed-out wait
        // counts as a hang only if the helper is still running afterwards; a helper that exited
        // during the wait has its remaining output read below.
        if (process_.bytesAvailable() == 0 && process_.state() != QProcess::NotRunning
            && !process_.waitForReadyRead(silenceMs_) && process_.state() != QProcess::NotRunning) {
            *error = QStringLiteral("the Access reader stopped answering");
            return false;
        }
        const QByteArray bytes = process_.readAllStandardOutput();
        if (!bytes.isEmpty()) {
            decoder_.append(bytes);
            return true;
        }
        // Nothing more will come: the helper has ended before its answer did.
        if (endedWell(error))
            *error = QStringLiteral("the Access reader's answer was cut short");
        return false;
    }

    // It waits first so that exitStatus and exitCode are final. When standard error ends in
    // several lines, only the last becomes the message.
    bool endedWell(QString *error)
    {
        if (process_.state() != QProcess::NotRunning)
            process_.waitForFinished(silenceMs_);
        if (process_.exitStatus() == QProcess::CrashExit) {
            *error = QStringLiteral("the Access reader failed on this file");
            return false;
        }
        if (process_.exitCode() != 0) {
            const QString said = QString::fromUtf8(process_.readAllStandardError()).trimmed();
            *error = said.isEmpty() ? QStringLiteral("the Access reader failed (exit code %1)").arg(process_.exitCode())
                                    : said.section(QLatin1Char('\n'), -1);
            return false;
        }
        return true;
    }

    QProcess process_;
    Decoder decoder_;
    int silenceMs_;
};

// Rows of one Access table. init reads the header frames and next reads one row frame per call; a
// negative count from the header switches off the row limit.
class MdbHelperReader final : public TableReader {
public:
    explicit MdbHelperReader(int silenceMs) : run_(silenceMs) {}

    bool init(const QString &path, const QString &table)
    {
        if (!run_.start({QStringLiteral("read"), path, table}, &error_))
            return false;
        Tag tag;
        QByteArrayView payload;
        // Header frames are any number of Column frames followed by one Count frame; any other tag
        // is damage.
        for (;;) {
            if (!run_.next(&tag, &payload, &error_))
                return false;
            if (tag == Tag::Count)
                break;
            ExtColumn column;
            if (tag != Tag::Column || !mdbstream::parseColumn(payload, &column))
                return fail(QStringLiteral("the Access reader sent a damaged column"));
            columns_.append(column);
        }
        // A table with no columns is refused as well.
        if (columns_.isEmpty() || !mdbstream::parseCount(payload, &expected_))
            return fail(QStringLiteral("the Access reader sent a damaged table header"));
        return true;
    }

    bool next(ExtRow &row) override
    {
        // done_ latches after the end frame or any failure, so no further frame is read from a
        // finished or failed helper.
        if (done_)
            return false;
        Tag tag;
        QByteArrayView payload;
        if (!run_.next(&tag, &payload, &error_))
            return stop();
        if (tag == Tag::End) {
            // finish fills error_ only when the helper ended badly; either way next returns false
            // here.
            run_.finish(&error_);
            return stop();
        }
        if (tag != Tag::Row || !mdbstream::parseRow(payload, int(columns_.size()), &row)) {
            error_ = QStringLiteral("the Access reader sent a damaged row");
            return stop();
        }
        // A damaged table can loop in libmdb and hand out rows without end.
        if (expected_ >= 0 && ++rows_ > expected_) {
            error_ = QStringLiteral("the Access table holds more rows than it says");
            return stop();
        }
        return true;
    }

private:
    bool stop()
    {
        done_ = true;
        return false;
    }
    HelperRun run_;
    qint64 rows_ = 0;
    bool done_ = false;
};

}  // namespace

QString mdbReaderProgram()
{
    // When set, the variable wins and its path is used as given, without an executable check; a
    // bad path shows up as a start error.
    const QByteArray chosen = qgetenv("RT519_MDBREAD");
    if (!chosen.isEmpty())
        return QFile::decodeName(chosen);
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {here.filePath(QStringLiteral("rt519-mdbread")),
                                     here.filePath(QStringLiteral("../libexec/rt519/rt519-mdbread"))}) {
        // cleanPath folds the "..", so bin/../libexec/rt519/rt519-mdbread is reported as
        // libexec/rt519/rt519-mdbread.
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    return {};
}

// Table frames are read until End, and then the helper's exit is checked by finish. Names are
// appended as they arrive, so after a failure *names may hold part of the list.
bool listMdb(const QString &path, QStringList *names, QString *error, int silenceMs)
{
    HelperRun run(silenceMs);
    if (!run.start({QStringLiteral("list"), path}, error))
        return false;
    Tag tag;
    QByteArrayView payload;
    while (run.next(&tag, &payload, error)) {
        if (tag == Tag::End)
            return run.finish(error);
        QString name;
        if (tag != Tag::Table || !mdbstream::parseTable(payload, &name)) {
            *error = QStringLiteral("the Access reader sent a damaged table list");
            return false;
        }
        names->append(name);
    }
    // Reached only when next failed, with *error already set.
    return false;
}

std::unique_ptr<TableReader> openMdb(const QString &path, const QString &table, QString *error, int silenceMs)
{
    auto reader = std::make_unique<MdbHelperReader>(silenceMs);
    // On failure the reader, and with it its HelperRun, is destroyed, which kills any helper still
    // running.
    if (!reader->init(path, table)) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

}  // namespace ext
