// Access files are read by the helper rt519-mdbread. Whatever the helper does (crash,
// hang, garble or cut short its answer) the program gets a refusal and goes on; and what
// the helper sends comes back exactly as sent.
#include "ExternalFixture.h"
#include "external/MdbStream.h"
#include "external/MdbTable.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

using mdbstream::Decoder;
using mdbstream::Tag;

// Frames fed to a decoder one byte at a time, as a pipe may hand them over.
QList<QPair<Tag, QByteArray>> decodeBytewise(const QByteArray &stream, bool *broken)
{
    // Each byte is appended on its own and complete frames are drained after it. A frame split
    // anywhere by the pipe must still decode whole.
    Decoder decoder;
    QList<QPair<Tag, QByteArray>> frames;
    *broken = false;
    for (char c : stream) {
        decoder.append(QByteArray(1, c));
        Tag tag;
        QByteArray payload;
        Decoder::Result r;
        // next() is called until it stops returning Frame. With one byte per append, at most the
        // frame that byte completed is waiting.
        while ((r = decoder.next(&tag, &payload)) == Decoder::Result::Frame)
            frames.append({tag, payload});
        if (r == Decoder::Result::Broken) {
            *broken = true;
            // Decoding stops at the first broken frame; the frames before it are still returned.
            break;
        }
    }
    return frames;
}

TEST(MdbStream, ATableComesBackExactlyAsSent)
{
    const ExtColumn column{QStringLiteral("Счётчик № 1"), ExtKind::Text, 255};
    // -9007199254740993 is -(2^53 + 1), which no double holds exactly, so a pass through a double
    // would change it. The row also covers a null, both flags, bytes including zero and 0xff, and
    // an empty but non-null text.
    const ExtRow row{QVariant(),
                     qint64(-9007199254740993),
                     0.1,
                     true,
                     false,
                     QByteArray("\0\xff", 2),
                     QStringLiteral("Акт. принятая"),
                     QString(QLatin1String(""))};
    bool broken;
    const auto frames = decodeBytewise(mdbstream::columnFrame(column) + mdbstream::countFrame(7)
                                           + mdbstream::rowFrame(row) + mdbstream::endFrame(),
                                       &broken);
    ASSERT_FALSE(broken);
    ASSERT_EQ(frames.size(), 4);
    ExtColumn c;
    ASSERT_TRUE(mdbstream::parseColumn(frames[0].second, &c));
    EXPECT_EQ(c.name, column.name);
    EXPECT_EQ(c.kind, column.kind);
    EXPECT_EQ(c.size, 255);
    qint64 count = 0;
    ASSERT_TRUE(mdbstream::parseCount(frames[1].second, &count));
    EXPECT_EQ(count, 7);
    ExtRow back;
    // The expected cell count is passed in; a row with more or fewer cells is refused, as the next
    // test shows.
    ASSERT_TRUE(mdbstream::parseRow(frames[2].second, int(row.size()), &back));
    ASSERT_EQ(back.size(), row.size());
    for (int i = 0; i < row.size(); ++i) {
        SCOPED_TRACE(i);
        // Types are compared as well as values, so the empty text must stay a QString and the
        // integer must stay a qint64.
        EXPECT_EQ(back[i].typeId(), row[i].typeId());
        EXPECT_EQ(back[i], row[i]);
    }
    EXPECT_EQ(frames[3].first, Tag::End);
}

TEST(MdbStream, DamagedAnswersAreRefused)
{
    // mid(5) drops the frame header, a tag byte and four length bytes, leaving the payload that
    // the parse functions take.
    const QByteArray row = mdbstream::rowFrame({qint64(1), QStringLiteral("x")}).mid(5);
    ExtRow cells;
    ExtColumn column;
    QString name;
    qint64 count;
    struct {
        const char *what;
        bool ok;
    } cases[] = {
        {"a row with a cell too few", mdbstream::parseRow(row, 3, &cells)},
        {"a row with a cell too many", mdbstream::parseRow(row, 1, &cells)},
        {"a text longer than the row", mdbstream::parseRow(row.left(row.size() - 1), 2, &cells)},
        {"an unknown cell type", mdbstream::parseRow(QByteArray("\x09", 1), 1, &cells)},
        {"a flag that is neither 0 nor 1", mdbstream::parseRow(QByteArray("\x03\x02", 2), 1, &cells)},
        {"a column of no known kind", mdbstream::parseColumn(QByteArray("\x40\0\0\0\0\0\0\0\0", 9), &column)},
        {"a table without a name", mdbstream::parseTable(QByteArray(4, '\0'), &name)},
        {"a count below -1", mdbstream::parseCount(mdbstream::countFrame(-2).mid(5), &count)},
    };
    // Every case was parsed when the array was built; each must have been refused.
    for (const auto &c : cases)
        EXPECT_FALSE(c.ok) << c.what;

    bool broken;
    decodeBytewise(QByteArray("X\0\0\0\0", 5), &broken);
    EXPECT_TRUE(broken) << "an unknown frame";
    // The length bytes ask for close to 2 GiB, so the decoder must refuse the frame from its
    // header alone.
    decodeBytewise(QByteArray("R\xff\xff\xff\x7f", 5), &broken);
    EXPECT_TRUE(broken) << "a frame longer than any answer, which must not be allocated";
}

// A stand-in for rt519-mdbread, chosen through RT519_MDBREAD for the test.
class AccessHelper : public ExternalTest {
protected:
    void SetUp() override
    {
        ExternalTest::SetUp();
        // The helper variable is saved so that TearDown can restore it after useHelper has pointed
        // it at a script.
        saved_ = qgetenv("RT519_MDBREAD");
        QFile::copy(QDir(sourceDataDir()).filePath(QStringLiteral("../fuzz/mdb/corpus/meters.mdb")), mdb);
    }
    void TearDown() override
    {
        qputenv("RT519_MDBREAD", saved_);
        ExternalTest::TearDown();
    }
    void useHelper(const QByteArray &script)
    {
        const QString path = file(QStringLiteral("helper.sh"));
        // The script replaces the helper; making it executable for its owner only is enough to run
        // it.
        writeTestFile(path, "#!/bin/sh\n" + script + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("RT519_MDBREAD", QFile::encodeName(path));
    }
    const QString mdb = file(QStringLiteral("meters.mdb"));

private:
    QByteArray saved_;
};

TEST_F(AccessHelper, WhateverGoesWrongInTheHelperIsARefusal)
{
    struct {
        const char *what;
        QByteArray script;
    } cases[] = {
        {"crashes at once", "kill -SEGV $$"},
        {"crashes half-way through its answer", R"(printf 'L\005\000\000\000\001\000\000\000T'; kill -SEGV $$)"},
        {"answers with garbage", "printf 'garbage that is no frame at all'"},
        {"ends well without its end frame", R"(printf 'L\005\000\000\000\001\000\000\000T')"},
        {"refuses the file", "echo 'cannot read the tables of it' >&2; exit 1"},
        {"hangs", "exec sleep 30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        useHelper(c.script);
        QStringList names;
        QString error;
        QElapsedTimer clock;
        clock.start();
        // Every case must fail with a message and end well within 10 seconds, although the hanging
        // script would sleep for 30.
        EXPECT_FALSE(ext::listMdb(mdb, &names, &error, 500));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(ext::openMdb(mdb, QStringLiteral("T"), &error, 500), nullptr);
    }
    // Called without the limit argument. The helper's standard error reaches the caller as the
    // error text, without echo's trailing newline.
    useHelper("echo 'cannot read the tables of it' >&2; exit 1");
    QStringList names;
    QString error;
    ext::listMdb(mdb, &names, &error);
    EXPECT_EQ(error, QStringLiteral("cannot read the tables of it")) << "the helper's own words reach the user";
}

TEST_F(AccessHelper, AnAnswerThatDisagreesWithItsCountEndsTheImportAsAFailureWithNothingShown)
{
    // One integer column; the count frame says two rows (first case) or one (second).
    const QByteArray column = R"(printf 'C\012\000\000\000\002\000\000\000\000\001\000\000\000A)";
    const QByteArray row = R"(R\011\000\000\000\001\001\000\000\000\000\000\000\000)";
    struct {
        const char *what;
        QByteArray script;
        const char *error;
    } cases[] = {
        // The rows read so far must not pass for the table.
        {"a crash after the first row of two",
         column + R"(N\010\000\000\000\002\000\000\000\000\000\000\000)" + row + "'; kill -SEGV $$",
         "the Access reader failed on this file"},
        // A helper lost in a damaged file must not fill the grid without end.
        {"a second row where one was counted",
         column + R"(N\010\000\000\000\001\000\000\000\000\000\000\000)" + row + row + R"(E\000\000\000\000')",
         "the Access table holds more rows than it says"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        useHelper(c.script);
        // Importing must fail with the given message and leave the grid empty. Rows decoded before
        // the failure are not kept.
        const TableTransferResult r = ext::importTable(connection, *grid, ExtFormat::Access, mdb, QStringLiteral("T"));
        EXPECT_EQ(r.outcome, TableTransferOutcome::Failed);
        EXPECT_EQ(r.error, QString::fromUtf8(c.error));
        EXPECT_EQ(grid->recordCount(), 0);
    }
}

TEST_F(AccessHelper, WithoutTheHelperTheUserIsToldWhatIsMissing)
{
    // An empty variable leaves no helper to run; the error must name the helper so the user knows
    // what to install.
    qputenv("RT519_MDBREAD", "");
    QStringList names;
    QString error;
    EXPECT_FALSE(ext::listTables(ExtFormat::Access, mdb, &names, &error));
    EXPECT_TRUE(error.contains(QLatin1String("rt519-mdbread"))) << error.toStdString();
}

TEST_F(AccessHelper, TheRealHelperReadsTheFile)
{
    // No useHelper here, so the variable saved in SetUp selects the helper; the corpus file must
    // list at least one table and import its rows.
    QStringList names;
    QString error;
    ASSERT_TRUE(ext::listTables(ExtFormat::Access, mdb, &names, &error)) << error.toStdString();
    ASSERT_FALSE(names.isEmpty());
    const TableTransferResult r = ext::importTable(connection, *grid, ExtFormat::Access, mdb, names.first());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_GT(grid->recordCount(), 0);
}

}  // namespace
