// Access files read through the helper process come back exactly as stored: numbers bit
// for bit, dates over the years 1 to 9999, texts of Access 97 (Cyrillic code page) and of
// Access 2000 (UTF-16, compressed or not), tables over many data pages, and the whole
// archive of the predecessor program table by table.
#include "JetFile.h"
#include "LegacyArchiveFile.h"
#include "TestEnvironment.h"
#include "external/ExternalTable.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Copies the double's bytes into an integer so that values compare by representation: -0.0 and
// 0.0, or 0.1 and the double next to it, give different bits. memcpy avoids the undefined
// behaviour of reading one type through a pointer to another.
quint64 bitsOf(double d)
{
    quint64 b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// A cell shown with its type, a double by its bits, so that 0.1 and its neighbour differ.
QString shown(const QVariant &v)
{
    switch (v.typeId()) {
        case QMetaType::UnknownType: return QStringLiteral("null");
        // The double prints as its 16 hex digits, zero-padded. For example, -0.0 shows as
        // d:8000000000000000 and +0.0 as d:0000000000000000, so a lost sign fails the comparison.
        case QMetaType::Double: return QStringLiteral("d:%1").arg(bitsOf(v.toDouble()), 16, 16, QLatin1Char('0'));
        // Integers come back from the reader as qint64, so the expected values are wrapped in
        // qint64 before they are shown. A Short or Byte column then compares as the same "i:"
        // string.
        case QMetaType::LongLong: return QStringLiteral("i:%1").arg(v.toLongLong());
        case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::QString: return QStringLiteral("s:") + v.toString();
        // Any other type gets a "?" prefix. A cell that comes back as a date or byte array instead
        // of the expected kind then never equals the expected string.
        default: return QStringLiteral("?") + v.toString();
    }
}

// Wraps an expected value as a double so that it is shown by its bits, like a read cell.
QString shownDouble(double d)
{
    return shown(QVariant(d));
}

// Every row of a table, read as the program reads it.
QList<ExtRow> readAll(const QString &path, const QString &table, QList<ExtColumn> *columns = nullptr)
{
    QString error;
    // On failure the reader is null and error holds the reason, which is printed with the failed
    // expectation.
    auto reader = ext::openTable(ExtFormat::Access, path, table, &error);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. The null check below then stops the read instead.
    EXPECT_NE(reader, nullptr) << error.toStdString();
    if (!reader)
        return {};
    if (columns)
        *columns = reader->columns();
    QList<ExtRow> rows;
    ExtRow row;
    // next() fills row and returns false both at the end and on a failure. The error check after
    // the loop tells the two apart.
    while (reader->next(row))
        rows.append(row);
    EXPECT_TRUE(reader->error().isEmpty()) << reader->error().toStdString();
    // The count the reader announced must match the rows actually delivered, so a read that stops
    // early fails here even without an error.
    EXPECT_EQ(reader->expectedRows(), rows.size());
    return rows;
}

// Each file-writing test runs once per Jet version. The name is passed to SCOPED_TRACE so a
// failure says which version it came from.
const std::initializer_list<std::pair<JetVersion, const char *>> kVersions = {{JetVersion::Jet3, "Jet 3"},
                                                                              {JetVersion::Jet4, "Jet 4"}};

class MdbExact : public ::testing::Test {
protected:
    QString file(const QString &name) const { return dir.file(name); }
    // Every file of a test is created inside this working directory.
    ScopedWorkDir dir;
};

TEST_F(MdbExact, StoredNumbersComeBackBitForBit)
{
    const double third = 1.0 / 3.0;
    // Stored double or single, what must come back.
    const QList<std::pair<QVariant, QVariant>> doubles = {
        {0.1, 0.1},
        {third, third},
        {DBL_MAX, DBL_MAX},
        {-DBL_MAX, -DBL_MAX},
        {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()},
        {-0.0, -0.0},
        {220.1, 220.1},
        {1e-300, 1e-300},
        {QVariant(), QVariant()},
    };
    // The single stored in row 0 only. Every other row stores float(third), whose widening differs
    // from the double third in its low bits.
    const float single = 220.1f;
    QList<QVariantList> rows;
    // Row i holds: i; the double case; a single; -32768 + i, so row 0 is the lowest short;
    // INT32_MIN in row 1 and INT32_MAX - i elsewhere, so rows 0 and 1 hit both ends; a boolean
    // that alternates starting with true; and 200 + i (200 to 208), above 127, so a signed byte
    // read would show.
    for (int i = 0; i < doubles.size(); ++i)
        rows.append({i, doubles[i].first, i == 0 ? QVariant(single) : QVariant(float(third)), qint16(-32768 + i),
                     qint64(i == 1 ? INT32_MIN : INT32_MAX - i), i % 2 == 0, 200 + i});
    const QList<JetColumn> columns = {
        {QStringLiteral("N"), JetType::Long},        {QStringLiteral("Double"), JetType::Double},
        {QStringLiteral("Single"), JetType::Single}, {QStringLiteral("Short"), JetType::Short},
        {QStringLiteral("Long"), JetType::Long},     {QStringLiteral("Yes"), JetType::Boolean},
        {QStringLiteral("Byte"), JetType::Byte}};
    for (const auto &[version, name] : kVersions) {
        SCOPED_TRACE(name);
        JetFile jet(version);
        // A Cyrillic table name, so the name must also survive the round trip to be found by
        // readAll.
        jet.addTable(QStringLiteral("Числа"), columns, rows);
        const QString path = file(QStringLiteral("numbers.mdb"));
        ASSERT_TRUE(jet.save(path));
        QList<ExtColumn> kinds;
        const QList<ExtRow> got = readAll(path, QStringLiteral("Числа"), &kinds);
        ASSERT_EQ(got.size(), doubles.size());
        ASSERT_EQ(kinds.size(), columns.size());
        // Column 2 is the Single and column 5 the Boolean; their reported kinds are checked, not
        // just their values.
        EXPECT_EQ(kinds[2].kind, ExtKind::Float);
        EXPECT_EQ(kinds[5].kind, ExtKind::Boolean);
        for (int i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(got[i].size(), columns.size());
            // Compared by bits, so denorm_min, -0.0 and 1e-300 must come back unchanged. The last
            // case stores a null and expects "null".
            EXPECT_EQ(shown(got[i][1]), shown(doubles[i].second));
            // A single widens to the double of the same value, not to its 7 printed digits.
            EXPECT_EQ(shown(got[i][2]), shownDouble(double(i == 0 ? single : float(third))));
            EXPECT_EQ(shown(got[i][3]), shown(qint64(-32768 + i)));
            // Row 1 expects INT32_MIN and every other row INT32_MAX - i, matching how the rows
            // were built.
            EXPECT_EQ(shown(got[i][4]), shown(qint64(i == 1 ? INT32_MIN : INT32_MAX - i)));
            EXPECT_EQ(shown(got[i][5]), shown(i % 2 == 0));
            EXPECT_EQ(shown(got[i][6]), shown(qint64(200 + i)));
        }
    }
}

TEST_F(MdbExact, DatesReadOverTheYearsOneToNineThousandNineHundredNinetyNine)
{
    // Each case pairs a stored value, a date or a raw day count, with the text expected back;
    // nullptr means the cell must read as null. Day counts are relative to 1899-12-30, so
    // -693593.0 is taken as year 1 and 1899-12-29 06:00 is a negative serial. The Gregorian leap
    // rules are probed: 1600 and 2000 leap, 1700, 1900 and 2100 not. Day counts just outside years
    // 1 to 9999, NaN, infinity and a null all give null.
    const QList<std::pair<QVariant, const char *>> cases = {
        {QDateTime(QDate(1, 1, 1), QTime(0, 0)), "0001-01-01 00:00:00"},  // the predecessor's impossible date
        {-693593.0, "0001-01-01 00:00:00"},
        {QDateTime(QDate(1, 1, 1), QTime(23, 59, 59)), "0001-01-01 23:59:59"},
        {QDateTime(QDate(99, 12, 31), QTime(12, 0)), "0099-12-31 12:00:00"},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), "1899-12-29 06:00:00"},
        {QDateTime(QDate(1600, 2, 29), QTime(1, 2, 3)), "1600-02-29 01:02:03"},
        {QDateTime(QDate(1700, 3, 1), QTime(0, 0)), "1700-03-01 00:00:00"},
        {QDateTime(QDate(1900, 2, 28), QTime(23, 0)), "1900-02-28 23:00:00"},
        {QDateTime(QDate(2000, 2, 29), QTime(12, 0)), "2000-02-29 12:00:00"},
        {QDateTime(QDate(2024, 2, 29), QTime(8, 15, 30)), "2024-02-29 08:15:30"},
        {QDateTime(QDate(2100, 12, 31), QTime(0, 0, 1)), "2100-12-31 00:00:01"},
        {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), "9999-12-31 23:59:59"},
        {-693594.0, nullptr},  // 0000-12-31
        {2958466.0, nullptr},  // 10000-01-01
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
        {-std::numeric_limits<double>::infinity(), nullptr},
        {QVariant(), nullptr},
    };
    QList<QVariantList> rows;
    for (int i = 0; i < cases.size(); ++i)
        rows.append({i, cases[i].first});
    for (const auto &[version, name] : kVersions) {
        SCOPED_TRACE(name);
        JetFile jet(version);
        jet.addTable(QStringLiteral("Даты"),
                     {{QStringLiteral("N"), JetType::Long}, {QStringLiteral("Когда"), JetType::DateTime}}, rows);
        const QString path = file(QStringLiteral("dates.mdb"));
        ASSERT_TRUE(jet.save(path));
        const QList<ExtRow> got = readAll(path, QStringLiteral("Даты"));
        ASSERT_EQ(got.size(), cases.size());
        for (int i = 0; i < got.size(); ++i)
            EXPECT_EQ(shown(got[i][1]),
                      cases[i].second ? QStringLiteral("s:") + QLatin1String(cases[i].second) : QStringLiteral("null"))
                << "case " << i;
    }
}

TEST_F(MdbExact, TextsComeBackInEveryFormAccessKeepsThem)
{
    // Cyrillic with Ё and ё, a dash and the numero sign, plain Latin, and a null QString. The null
    // is stored as a null cell, not as an empty text.
    const QStringList texts = {QStringLiteral("Энергомера ЦЭ6803В"), QStringLiteral("ул. Ленина, д. 5 — кв. №7"),
                               QStringLiteral("Plain Latin"), QStringLiteral("Ёжик ёлка ЁЁ"), QString()};
    QList<QVariantList> rows;
    for (int i = 0; i < texts.size(); ++i)
        rows.append({i, texts[i].isNull() ? QVariant() : QVariant(texts[i])});
    const QList<JetColumn> columns = {{QStringLiteral("N"), JetType::Long},
                                      {QStringLiteral("Адрес"), JetType::Text, 60}};
    struct Case {
        const char *what;
        JetVersion version;
        bool compressed;
        // Zero leaves the header code page as JetFile writes it by default. Only the Jet 3 cases
        // set one.
        quint16 codePage;  // Jet 3: what the header says
    };
    for (const Case &c :
         {Case{"Jet 3, header 1251", JetVersion::Jet3, false, 1251},
          Case{"Jet 3, header of a Western Access 97", JetVersion::Jet3, false, 1252},
          Case{"Jet 4 UTF-16", JetVersion::Jet4, false, 0}, Case{"Jet 4 compressed", JetVersion::Jet4, true, 0}}) {
        SCOPED_TRACE(c.what);
        JetFile jet(c.version);
        // Compression is switched on only in the last Jet 4 case; the others store the texts
        // uncompressed.
        jet.setCompressedTexts(c.compressed);
        if (c.codePage)
            jet.setHeaderCodePage(c.codePage);
        jet.addTable(QStringLiteral("Счётчики"), columns, rows);
        const QString path = file(QStringLiteral("texts.mdb"));
        ASSERT_TRUE(jet.save(path));
        QStringList tables;
        QString error;
        // Listing the tables is checked too, so the Cyrillic table name must decode in every form,
        // not only the cell texts.
        ASSERT_TRUE(ext::listTables(ExtFormat::Access, path, &tables, &error)) << error.toStdString();
        EXPECT_EQ(tables, QStringList{QStringLiteral("Счётчики")});
        QList<ExtColumn> kinds;
        const QList<ExtRow> got = readAll(path, QStringLiteral("Счётчики"), &kinds);
        ASSERT_EQ(kinds.size(), 2);
        EXPECT_EQ(kinds[1].name, QStringLiteral("Адрес"));
        // The declared length of 60 must be reported, not the length of any stored text.
        EXPECT_EQ(kinds[1].size, 60);
        ASSERT_EQ(got.size(), texts.size());
        for (int i = 0; i < got.size(); ++i)
            EXPECT_EQ(shown(got[i][1]), texts[i].isNull() ? QStringLiteral("null") : QStringLiteral("s:") + texts[i]);
    }
}

// A table of `count` rows, each row's values made from its number, read back whole.
TEST_F(MdbExact, LongTablesComeBackWholeOverManyPages)
{
    struct Case {
        const char *what;
        JetVersion version;
        int rows;
        int textChars;  // wide rows take more pages than an inline map names
    };
    // Two texts of 60 lengths up to textChars: Jet 3 rows then end on either side of each
    // 256-byte mark of their offsets (with and without Access's dummy jump).
    const QList<JetColumn> columns = {
        {QStringLiteral("N"), JetType::Long, 0, true}, {QStringLiteral("Value"), JetType::Double},
        {QStringLiteral("When"), JetType::DateTime},   {QStringLiteral("Name"), JetType::Text, 255},
        {QStringLiteral("Picture"), JetType::Ole},     {QStringLiteral("Note"), JetType::Text, 255}};
    const auto text = [](int n, int chars) {
        // Pads "Ряд n " with x up to chars - n % 60 characters. The lengths therefore cycle
        // through 60 values, chars - 59 to chars; for example, chars 250 and n 61 give 249.
        // leftJustified never truncates, and chars 0 gives a null text.
        return chars == 0 ? QString()
                          : QStringLiteral("Ряд %1 ").arg(n).leftJustified(chars - n % 60, QLatin1Char('x'));
    };
    for (const Case &c :
         {Case{"Jet 3 narrow", JetVersion::Jet3, 10000, 0}, Case{"Jet 4 narrow", JetVersion::Jet4, 10000, 0},
          Case{"Jet 3 wide", JetVersion::Jet3, 12000, 250}, Case{"Jet 4 wide", JetVersion::Jet4, 12000, 200}}) {
        SCOPED_TRACE(c.what);
        JetFile jet(c.version);
        // Rows are produced on demand by a mutable counter that starts at 0. The generator returns
        // false once n passes c.rows, so exactly c.rows rows, numbered 1 to c.rows, are written
        // without holding them all in a list.
        jet.addTableFrom(QStringLiteral("Results"), columns, [&, n = 0](QVariantList &row) mutable {
            if (++n > c.rows)
                return false;
            const QString t = text(n, c.textChars);
            const QVariant v = t.isEmpty() ? QVariant() : QVariant(t);
            // n / 7.0 has no exact binary form, and 45000 + n / 1440 is n minutes after day 45000.
            // Picture is always null and Note repeats Name.
            row = {n, n / 7.0, 45000.0 + n / 1440.0, v, QVariant(), v};
            return true;
        });
        const QString path = file(QStringLiteral("long.mdb"));
        ASSERT_TRUE(jet.save(path));
        const QList<ExtRow> got = readAll(path, QStringLiteral("Results"));
        ASSERT_EQ(got.size(), c.rows);
        int wrong = 0;
        for (int i = 0; i < got.size(); ++i) {
            const int n = i + 1;
            const ExtRow &r = got[i];
            const QString t = text(n, c.textChars);
            // The expected date is n minutes after midnight of day 45000, counted from 1899-12-30.
            // For example, n = 1 must read back as minute 1, so the fraction 1/1440 must round to
            // the whole minute.
            const QString when = QDateTime(QDate(1899, 12, 30).addDays(45000), QTime(0, 0))
                                     .addSecs(n * 60)
                                     .toString(u"yyyy-MM-dd HH:mm:ss");
            const QVariant v = t.isEmpty() ? QVariant() : QVariant(t);
            // Mismatches are counted instead of asserted per row, so a broken page yields one
            // failure line rather than thousands.
            if (r.size() != 6 || r[0] != QVariant(qint64(n)) || bitsOf(r[1].toDouble()) != bitsOf(n / 7.0)
                || r[2] != QVariant(when) || r[3] != v || !r[4].isNull() || r[5] != v)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(MdbExact, ThePredecessorsArchiveReadsBackTableByTable)
{
    for (const auto &[version, name] : kVersions) {
        SCOPED_TRACE(name);
        const QString path = file(QStringLiteral("EnergyDB.mdb"));
        // The archive is built for the current Jet version and saved under a fixed name in the
        // working directory.
        ASSERT_TRUE(LegacyArchiveFile::sample(version).save(path));
        QStringList tables;
        QString error;
        ASSERT_TRUE(ext::listTables(ExtFormat::Access, path, &tables, &error)) << error.toStdString();
        const QMap<QString, qint64> counts = LegacySample::counts();
        // Compared as sets: the helper's table order does not matter, only that the tables listed
        // are exactly those with sample counts.
        EXPECT_EQ(QSet<QString>(tables.begin(), tables.end()), QSet<QString>(counts.keyBegin(), counts.keyEnd()));
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            QList<ExtColumn> columns;
            const QList<ExtRow> rows = readAll(path, it.key(), &columns);
            EXPECT_EQ(rows.size(), it.value());
            const QList<JetColumn> own = LegacyArchiveFile::columnsOf(it.key());
            // Names are compared only over the columns both lists have; the extra TIdent column is
            // checked by name below.
            for (int c = 0; c < own.size() && c < columns.size(); ++c)
                EXPECT_EQ(columns[c].name, own[c].name);
        }

        QList<ExtColumn> columns;
        const QList<ExtRow> meters = readAll(path, QStringLiteral("TIdent"), &columns);
        ASSERT_EQ(columns.size(), 7);
        EXPECT_EQ(columns[6].name, QLatin1String(LegacySample::kExtraColumn));
        ASSERT_EQ(meters.size(), 5);
        // Cells are addressed by column position: column 3 of the first meter and column 5 (text
        // or null) are checked.
        EXPECT_EQ(meters[0][3], QVariant(QStringLiteral("Энергомера")));
        EXPECT_EQ(meters[0][5], QVariant(QStringLiteral("ул. Ленина, 1")));
        EXPECT_TRUE(meters[1][5].isNull());
        EXPECT_EQ(meters[3][6], QVariant(QStringLiteral("замена")));

        const QList<ExtRow> types = readAll(path, QStringLiteral("TTip"), &columns);
        ASSERT_EQ(types.size(), 3);
        EXPECT_EQ(types[1][1], QVariant(QStringLiteral("ЦЭ6803В")));
        // TTip's second column must report its declared length of 10.
        EXPECT_EQ(columns[1].size, 10);

        const QList<ExtRow> results = readAll(path, QStringLiteral("TResult"), &columns);
        ASSERT_EQ(results.size(), LegacySample::kResults);
        ASSERT_EQ(columns.size(), 33);
        EXPECT_EQ(columns[32].name, QStringLiteral("PDiagramm"));
        EXPECT_EQ(columns[32].kind, ExtKind::Binary);
        // The sample's row numbers are 1-based, hence the - 1. Columns 18 to 23 of that row must
        // each be exactly 999.0 by bits.
        const ExtRow &angles = results[LegacySample::kAnglesOf999 - 1];
        for (int c = 18; c <= 23; ++c)
            EXPECT_EQ(shown(angles[c]), shownDouble(999.0));
        EXPECT_EQ(results[LegacySample::kDatedYearOne - 1][16], QVariant(QStringLiteral("0001-01-01 00:00:00")));
        const ExtRow &nulls = results[LegacySample::kNullsResult - 1];
        // Columns 14, 25, 30 and 31 of that row must read as null, not as zero or empty text.
        for (int c : {14, 25, 30, 31})
            EXPECT_TRUE(nulls[c].isNull()) << c;
        EXPECT_EQ(results[0][14], QVariant(QStringLiteral("0.87L")));
        // Column 2 of the first result must be the double 220.1 bit for bit.
        EXPECT_EQ(shown(results[0][2]), shownDouble(220.1));
        const ExtRow &orphan = results.last();
        // The last row carries kOrphanResult and kMissingMeter in its first two columns and is
        // read like any other row.
        EXPECT_EQ(orphan[0], QVariant(qint64(LegacySample::kOrphanResult)));
        EXPECT_EQ(orphan[1], QVariant(qint64(LegacySample::kMissingMeter)));
        int pictures = 0;
        for (const ExtRow &r : results)
            pictures += r[32].isNull() ? 0 : 1;
        // Every PDiagramm cell is null in the sample, so a single non-null cell fails the count.
        EXPECT_EQ(pictures, 0);
    }
}

}  // namespace
