/*
 * Tests ShippedFiles::synchronize, which brings the files of a share folder into a work folder for
 * the help, Report_Rus and Report_Eng subfolders and keeps a record of checksums of what it
 * installed. The fixture builds share/ and work/ inside one temporary folder. It writes and reads
 * the record through recordText and parseRecord, so only the first-start test checks the record's
 * bytes. Each test lays out files and a record, runs synchronize once or twice, then checks the
 * work folder, the record and the Outcome's copied, updated and problems lists.
 */
#include "TestEnvironment.h"
#include "common/ShippedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using ShippedFiles::checksum;

// Each test gets its own temporary root, and every path helper builds on root_, so no file carries
// over from one test to the next.
class ShippedFilesTest : public ::testing::Test {
protected:
    QString share(const QString &path) const { return root_.filePath(QStringLiteral("share/") + path); }
    QString work(const QString &path) const { return root_.filePath(QStringLiteral("work/") + path); }
    QString workDir() const { return root_.filePath(QStringLiteral("work")); }
    QString shareDir() const { return root_.filePath(QStringLiteral("share")); }

    static void put(const QString &path, const QByteArray &bytes)
    {
        // Creates any missing parent folders first, so a test can name a nested path such as
        // help/eng/index.html in an empty root.
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeTestFile(path, bytes);
    }
    // Gives nullopt for an absent file, so a check can tell a deleted file from an empty one.
    static std::optional<QByteArray> contents(const QString &path)
    {
        if (!QFileInfo::exists(path))
            return std::nullopt;
        return readTestFile(path);
    }
    // Parses the record with the same parser synchronize uses, so comparisons are between
    // path-to-checksum maps rather than the file's bytes.
    QMap<QString, QByteArray> record() const
    {
        return ShippedFiles::parseRecord(readTestFile(work(QLatin1String(ShippedFiles::recordName))));
    }
    void writeRecord(const QMap<QString, QByteArray> &record) const
    {
        put(work(QLatin1String(ShippedFiles::recordName)), ShippedFiles::recordText(record));
    }
    // Only these three folders are synchronized, and every shipped file in these tests lies under
    // one of them.
    ShippedFiles::Outcome synchronize() const
    {
        return ShippedFiles::synchronize(
            shareDir(), workDir(),
            {QStringLiteral("help"), QStringLiteral("Report_Rus"), QStringLiteral("Report_Eng")});
    }

    QTemporaryDir root_;
};

}  // namespace

// One start after an upgrade, each line a file in a different state.
TEST_F(ShippedFilesTest, EachFileByWhatTheUserDidWithIt)
{
    // One row per file: the record, the work folder and the share folder before the run, then what
    // the work folder and the record must hold after it.
    struct Case {
        QString path;
        const char *recorded;  // the record's content before (nullptr: no record)
        const char *before;    // the work folder's (nullptr: absent)
        const char *shipped;   // the new release's (nullptr: not shipped)
        const char *after;     // the work folder's afterwards
        const char *recordedAfter;
    };
    // Taken together the rows say that a file is replaced only when its content still matches its
    // recorded checksum, restored when recorded and shipped but absent, recorded without copying
    // when it already equals the shipped one, and left unrecorded when it predates the record and
    // differs; an unshipped file keeps its entry while it exists and loses it once deleted.
    const Case cases[] = {
        {u"help/eng/index.html"_qs, "v1", nullptr, "v2", "v2", "v2"},                  // deleted by the user: restored
        {u"help/eng/new.html"_qs, nullptr, nullptr, "v2", "v2", "v2"},                 // new in this release
        {u"help/rus/index.html"_qs, "v1", "v1", "v2", "v2", "v2"},                     // never edited: follows
        {u"Report_Rus/Протокол (архив).html"_qs, "v1", "v1", "v2", "v2", "v2"},        // the same, a Russian name
        {u"Report_Eng/Protocol.html"_qs, "v1", "mine", "v2", "mine", "v1"},            // edited: kept
        {u"Report_Eng/Profile.html"_qs, "v1", "v2", "v2", "v2", "v2"},                 // edited into the new one
        {u"help/img/logo.png"_qs, nullptr, "v2", "v2", "v2", "v2"},                    // before the record, as shipped
        {u"help/eng/archive.html"_qs, nullptr, "old", "v2", "old", nullptr},           // before the record, other
        {u"Report_Rus/Мой отчет.html"_qs, nullptr, "mine", nullptr, "mine", nullptr},  // the user's own
        {u"help/eng/dropped.html"_qs, "v1", "v1", nullptr, "v1", "v1"},                // no longer shipped
        {u"help/eng/gone.html"_qs, "v1", nullptr, nullptr, nullptr, nullptr},          // no longer shipped, deleted
    };
    QMap<QString, QByteArray> before;
    // All three folders are filled before the single record is written, and the record holds
    // checksums of the strings rather than the strings.
    for (const Case &c : cases) {
        if (c.recorded)
            before.insert(c.path, checksum(c.recorded));
        if (c.before)
            put(work(c.path), c.before);
        if (c.shipped)
            put(share(c.path), c.shipped);
    }
    writeRecord(before);

    const ShippedFiles::Outcome outcome = synchronize();
    EXPECT_TRUE(outcome.problems.isEmpty()) << outcome.problems.join(u'\n').toStdString();
    const QMap<QString, QByteArray> after = record();
    for (const Case &c : cases) {
        const std::optional<QByteArray> expected =
            c.after ? std::optional<QByteArray>(c.after) : std::optional<QByteArray>();
        EXPECT_EQ(contents(work(c.path)), expected) << c.path.toStdString();
        // QMap::value gives an empty array for a path with no entry, which is what a null
        // recordedAfter compares against, so those rows check that the entry is gone.
        EXPECT_EQ(after.value(c.path), c.recordedAfter ? checksum(c.recordedAfter) : QByteArray())
            << c.path.toStdString();
    }
    // copied lists files that were absent from the work folder, updated lists files overwritten in
    // place; Profile.html and logo.png already equal the shipped file and are in neither list.
    // Both lists follow the order of the folders passed in, help first.
    EXPECT_EQ(outcome.copied, QStringList({u"help/eng/index.html"_qs, u"help/eng/new.html"_qs}));
    EXPECT_EQ(outcome.updated, QStringList({u"help/rus/index.html"_qs, u"Report_Rus/Протокол (архив).html"_qs}));

    // A second start finds nothing to do and leaves the record's bytes alone.
    const QByteArray recordBytes = readTestFile(work(QLatin1String(ShippedFiles::recordName)));
    // The second run starts from the record the first one wrote, so each file now either matches
    // the shipped one or is kept as edited.
    const ShippedFiles::Outcome again = synchronize();
    EXPECT_TRUE(again.copied.isEmpty() && again.updated.isEmpty() && again.problems.isEmpty());
    EXPECT_EQ(readTestFile(work(QLatin1String(ShippedFiles::recordName))), recordBytes);
}

TEST_F(ShippedFilesTest, FirstStartCopiesEverythingAndRecordsItAsSha256sumReads)
{
    // A share folder with no work folder and no record is a first start.
    put(share(u"help/rus/index.html"_qs), "<html>");
    // The empty .gitkeep shows that an empty shipped file is still copied and recorded.
    put(share(u"Report_Eng/.gitkeep"_qs), "");
    const ShippedFiles::Outcome outcome = synchronize();
    // copied follows the folder order, help then Report_Eng, while the record below is sorted by
    // path, putting Report_Eng with its uppercase R before help; each record line is the hex
    // checksum, two spaces and the relative path.
    EXPECT_EQ(outcome.copied, QStringList({u"help/rus/index.html"_qs, u"Report_Eng/.gitkeep"_qs}));
    EXPECT_EQ(readTestFile(work(u"help/rus/index.html"_qs)), "<html>");
    EXPECT_EQ(readTestFile(work(QLatin1String(ShippedFiles::recordName))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  Report_Eng/.gitkeep\n"
                  + checksum("<html>") + "  help/rus/index.html\n");
}

TEST_F(ShippedFilesTest, WhatCannotBeDoneIsToldAndTheRestGoesOn)
{
    put(share(u"help/index.html"_qs), "v2");
    put(share(u"Report_Rus/a.html"_qs), "v2");
    put(share(u"Report_Eng/b.html"_qs), "v2");
    // help is a regular file here, so nothing can be created under work/help.
    put(work(u"help"_qs), "a file where the folder belongs");
    put(work(u"Report_Rus/a.html"_qs), "v1");
    QFile::setPermissions(work(u"Report_Rus/a.html"_qs), QFileDevice::ReadOwner);  // pinned by the user
    writeRecord({{u"Report_Rus/a.html"_qs, checksum("v1")}});

    const ShippedFiles::Outcome outcome = synchronize();
    // One problem per blocked file, yet Report_Eng/b.html is still copied: a failure stops only
    // its own file.
    EXPECT_EQ(outcome.problems.size(), 2) << outcome.problems.join(u'\n').toStdString();
    EXPECT_EQ(readTestFile(work(u"help"_qs)), "a file where the folder belongs");
    EXPECT_EQ(readTestFile(work(u"Report_Rus/a.html"_qs)), "v1");
    EXPECT_EQ(readTestFile(work(u"Report_Eng/b.html"_qs)), "v2");
    // The file that could not be replaced keeps its old checksum in the record, so it still counts
    // as unedited.
    EXPECT_EQ(record().value(u"Report_Rus/a.html"_qs), checksum("v1"));
}

TEST_F(ShippedFilesTest, AnUnreadableRecordReplacesNothing)
{
    put(share(u"help/a.html"_qs), "v2");
    put(share(u"help/b.html"_qs), "v2");
    put(work(u"help/a.html"_qs), "v1");
    QDir().mkpath(work(QLatin1String(ShippedFiles::recordName)));  // a folder: cannot be read
    const ShippedFiles::Outcome outcome = synchronize();
    // With the record unreadable, no existing file is overwritten, but absent ones such as b.html
    // are still copied, and the folder standing in the record's place is left as it is.
    EXPECT_EQ(outcome.problems.size(), 1);
    EXPECT_EQ(readTestFile(work(u"help/a.html"_qs)), "v1");
    EXPECT_EQ(readTestFile(work(u"help/b.html"_qs)), "v2");
    EXPECT_TRUE(QFileInfo(work(QLatin1String(ShippedFiles::recordName))).isDir());
}
