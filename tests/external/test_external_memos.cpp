// Memo texts of dBASE tables (.dbt) and blobs of Paradox tables (.MB): read where the
// companion file holds them; where it cannot give them, one note per column says so.
#include "ExternalFixture.h"

#include <QFile>
#include <QStringEncoder>
#include <QtEndian>
#include <cstring>
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

namespace {

QByteArray cp1251(const QString &s)
{
    return QStringEncoder("windows-1251").encode(s);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

const QString kShort = QStringLiteral("Первая заметка");
// Longer than a block of either memo file.
const QString kLong = QStringLiteral("Поверка: ") + QString(5000, QLatin1Char('x')) + QStringLiteral(" конец");

// A dBASE table of a name and a memo (shapelib writes it; it writes no memos, so the
// version mark and the memo file are laid out here): memos in blocks 1 and 2, none in
// the second record.
void writeDbaseWithMemos(const QString &dbf, quint8 version, bool dbase4Memos)
{
    DBFHandle h = DBFCreateEx(QFile::encodeName(dbf).constData(), "LDID/201");
    ASSERT_NE(h, nullptr);
    ASSERT_GE(DBFAddNativeFieldType(h, "NAME", 'C', 10, 0), 0);
    ASSERT_GE(DBFAddNativeFieldType(h, "NOTE", 'M', 10, 0), 0);
    const char *blocks[] = {"         1", "          ", "         2"};
    for (int r = 0; r < 3; ++r) {
        DBFWriteStringAttribute(h, r, 0, QByteArray::number(r).prepend('r').constData());
        DBFWriteStringAttribute(h, r, 1, blocks[r]);
    }
    DBFClose(h);
    QFile f(dbf);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(reinterpret_cast<const char *>(&version), 1);
    f.close();

    QByteArray dbt(512, '\0');
    dbt.replace(0, 4, le32(4));  // the next free block
    for (const QString &text : {kShort, kLong}) {
        QByteArray memo = cp1251(text);
        if (dbase4Memos)
            memo = QByteArray::fromHex("ffff0800") + le32(quint32(memo.size() + 8)) + memo;
        else
            memo += "\x1A\x1A";
        memo.append((512 - memo.size() % 512) % 512, '\0');
        dbt += memo;
    }
    if (dbase4Memos)
        dbt[20] = 0, dbt[21] = 2;  // 512-byte blocks
    writeBytes(QFileInfo(dbf).dir().filePath(QFileInfo(dbf).completeBaseName() + QStringLiteral(".DBT")), dbt);
}

// A Paradox table of a name, a memo, a binary blob and a formatted memo, with its blobs
// written by pxlib: one in the record's leader, one in a block shared by small blobs,
// one in a block of its own.
void writeParadoxWithBlobs(const QString &db, const QString &mb)
{
    pxdoc_t *px = PX_new();
    auto *f = static_cast<pxfield_t *>(px->malloc(px, 4 * sizeof(pxfield_t), "fields"));
    std::memset(f, 0, 4 * sizeof(pxfield_t));
    const char *names[] = {"NAME", "NOTE", "DATA", "STYLED"};
    const char types[] = {pxfAlpha, pxfMemoBLOb, pxfBLOb, pxfFmtMemoBLOb};
    const int sizes[] = {10, 15, 15, 15};
    for (int i = 0; i < 4; ++i) {
        f[i].px_fname = static_cast<char *>(px->malloc(px, 8, "name"));
        std::strcpy(f[i].px_fname, names[i]);
        f[i].px_ftype = types[i];
        f[i].px_flen = sizes[i];
    }
    ASSERT_GE(PX_create_file(px, f, 4, QFile::encodeName(db).constData(), pxfFileTypNonIndexDB), 0);
    px->px_head->px_doscodepage = 1251;
    ASSERT_GE(PX_set_blob_file(px, QFile::encodeName(mb).constData()), 0);
    const QList<QByteArray> notes = {cp1251(QStringLiteral("ок")), cp1251(kShort), QByteArray(), cp1251(kLong)};
    for (int r = 0; r < notes.size(); ++r) {
        QByteArray record(55, '\0');
        PX_put_data_alpha(px, record.data(), 10, QByteArray::number(r).prepend('r').data());
        if (!notes[r].isEmpty()) {
            QByteArray note = notes[r];
            PX_put_data_blob(px, record.data() + 10, 15, note.data(), int(note.size()));
        }
        if (r == 1) {
            QByteArray bytes("\x01\x02\x03 binary data past the leader", 32);
            PX_put_data_blob(px, record.data() + 25, 15, bytes.data(), int(bytes.size()));
            record.replace(40, 15, record.mid(10, 15));  // styled text, which is not read
        }
        ASSERT_GE(PX_put_record(px, record.data()), 0);
    }
    PX_close(px);
    PX_delete(px);
}

QStringList cells(const DataView &view)
{
    QStringList out;
    for (int r = 0; r < view.recordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < view.columnCount(); ++c) {
            const QVariant v = view.value(r, c);
            row << (v.isNull()                            ? QStringLiteral("<null>")
                    : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                          : v.toString());
        }
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

QStringList notesOf(const TableTransferResult &r)
{
    QStringList out;
    for (const ExtNote &n : r.notes)
        out << QStringLiteral("%1 %2 %3").arg(n.column).arg(int(n.why)).arg(n.file);
    return out;
}

}  // namespace

TEST_F(ExternalTest, DbaseMemosAreReadFromTheirFileOrNotedOncePerColumn)
{
    const QStringList expected = {QStringLiteral("r0|") + kShort, QStringLiteral("r1|<null>"),
                                  QStringLiteral("r2|") + kLong};
    const QStringList missing = {"r0|<null>", "r1|<null>", "r2|<null>"};
    for (const auto &[version, dbase4] : {std::pair<quint8, bool>{0x83, false}, std::pair<quint8, bool>{0x8B, true}}) {
        SCOPED_TRACE(version);
        const QString dbf = file(QStringLiteral("notes.dbf"));
        const QString dbt = file(QStringLiteral("notes.DBT"));
        writeDbaseWithMemos(dbf, version, dbase4);
        const ExtFormat format = dbase4 ? ExtFormat::Dbase4 : ExtFormat::Dbase3;
        TableTransferResult r = ext::importTable(connection, *grid, format, dbf, {});
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(cells(*grid), expected);
        EXPECT_TRUE(r.notes.isEmpty()) << notesOf(r).join(QLatin1Char(';')).toStdString();

        // The second memo cut off: the first still reads, the column says so once.
        QFile cut(dbt);
        ASSERT_TRUE(cut.resize(1024 + 100));
        r = ext::importTable(connection, *grid, format, dbf, {});
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(cells(*grid), (QStringList{expected[0], expected[1], "r2|<null>"}));
        EXPECT_EQ(notesOf(r), QStringList{"NOTE 1 notes.DBT"});

        // No memo file: every memo missing, one note.
        ASSERT_TRUE(QFile::remove(dbt));
        r = ext::importTable(connection, *grid, format, dbf, {});
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(cells(*grid), missing);
        EXPECT_EQ(notesOf(r), QStringList{"NOTE 0 notes.dbt"});

        // A memo file too short for its header.
        writeBytes(dbt, "\x04");
        r = ext::importTable(connection, *grid, format, dbf, {});
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(cells(*grid), missing);
        EXPECT_EQ(notesOf(r), QStringList{"NOTE 1 notes.DBT"});
        ASSERT_TRUE(QFile::remove(dbt));
        ASSERT_TRUE(QFile::remove(dbf));
    }
}

TEST_F(ExternalTest, ParadoxBlobsAreReadFromTheirFileOrNotedOncePerColumn)
{
    const QString db = file(QStringLiteral("notes.db"));
    const QString mb = file(QStringLiteral("notes.mb"));
    writeParadoxWithBlobs(db, mb);
    TableTransferResult r = ext::importTable(connection, *grid, ExtFormat::Paradox7, db, {});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QString binary = QString::fromLatin1(QByteArray("\x01\x02\x03 binary data past the leader", 32).toHex());
    EXPECT_EQ(cells(*grid), (QStringList{QStringLiteral("r0|ок|<null>|<null>"),
                                         QStringLiteral("r1|") + kShort + QStringLiteral("|") + binary + "|<null>",
                                         "r2|<null>|<null>|<null>", QStringLiteral("r3|") + kLong + "|<null>|<null>"}));
    EXPECT_EQ(notesOf(r), QStringList{"STYLED 2 "});

    // The block of the long memo damaged: the others still read.
    {
        QFile f(mb);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        qint64 own = 0;
        for (qint64 at = 4096; at < f.size() && !own; at += 4096)
            if (f.seek(at) && f.read(1) == "\x02")
                own = at;
        ASSERT_GT(own, 0) << "the long memo has a block of its own";
        ASSERT_TRUE(f.seek(own));
        f.write("\x07", 1);
    }
    r = ext::importTable(connection, *grid, ExtFormat::Paradox7, db, {});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(cells(*grid).value(1).section(QLatin1Char('|'), 1, 1), kShort);
    EXPECT_EQ(cells(*grid).value(3), "r3|<null>|<null>|<null>");
    EXPECT_EQ(notesOf(r), (QStringList{"STYLED 2 ", "NOTE 1 notes.mb"}));

    // No blob file: what the leaders hold still shows.
    ASSERT_TRUE(QFile::remove(mb));
    r = ext::importTable(connection, *grid, ExtFormat::Paradox7, db, {});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(cells(*grid), (QStringList{QStringLiteral("r0|ок|<null>|<null>"), "r1|<null>|<null>|<null>",
                                         "r2|<null>|<null>|<null>", "r3|<null>|<null>|<null>"}));
    EXPECT_EQ(notesOf(r), (QStringList{"NOTE 0 notes.MB", "DATA 0 notes.MB", "STYLED 2 "}));
}
