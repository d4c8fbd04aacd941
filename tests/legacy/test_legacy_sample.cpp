// The predecessor's archive at full size (over many data pages, in both Jet versions)
// converted and compared cell by cell with what the Access reader reads from the kept
// original: every value bit for bit, the year 1, angles of 999, the orphan left out.
#include "LegacyArchiveFile.h"
#include "TestEnvironment.h"
#include "external/ExternalTable.h"
#include "external/LegacyArchive.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Hashes the whole file with SHA-256. A file that cannot be opened gives an empty digest, which
// never matches the digest of a real file.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// One cell as text that tells doubles apart by their bits and numbers by value.
QString cellText(const QVariant &v)
{
    // Null and invalid values render alike, since either side of the comparison may yield either
    // one for an empty cell.
    if (v.isNull() || !v.isValid())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // A double holding a whole number renders like an integer, so 3.0 from one side and 3 from
        // the other both become "n:3". Minus zero is kept out of this so its sign bit still
        // counts.
        if (d == double(qint64(d)) && !(d == 0.0 && std::signbit(d)))
            return QStringLiteral("n:%1").arg(qint64(d));
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        // Any other double is shown as its 64 raw bits in 16 hex digits, so even a difference in
        // the last bit fails.
        return QStringLiteral("d:%1").arg(bits, 16, 16, QLatin1Char('0'));
    }
    // A boolean renders as n:0 or n:1, so it can match a stored integer.
    if (v.typeId() == QMetaType::Bool)
        return QStringLiteral("n:%1").arg(v.toBool() ? 1 : 0);
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return QStringLiteral("n:%1").arg(v.toLongLong());
    return QStringLiteral("t:") + v.toString();
}

// Maps each SQLite storage class to the variant that cellText expects. Anything that is neither
// integer nor float is read as UTF-8 text.
QVariant storedCell(const SQLite::Column &c)
{
    if (c.isNull())
        return {};
    if (c.isInteger())
        return QVariant::fromValue<qint64>(c.getInt64());
    if (c.isFloat())
        return c.getDouble();
    return QString::fromUtf8(c.getText());
}

}  // namespace

TEST(LegacySample, ConvertsAWholeArchiveOverManyPagesCellByCell)
{
    for (JetVersion version : {JetVersion::Jet3, JetVersion::Jet4}) {
        SCOPED_TRACE(version == JetVersion::Jet3 ? "Jet 3" : "Jet 4");
        ScopedWorkDir work;
        const QString path = work.file(QStringLiteral("EnergyDB.mdb"));
        // Each Jet version gets its own work folder, which is removed when the iteration ends.
        ASSERT_TRUE(LegacyArchiveFile::sample(version).save(path));
        const QByteArray before = digestOf(path);

        const LegacyConversion run = convertLegacyArchive(path);
        ASSERT_EQ(run.outcome, LegacyConversion::Done) << run.error.toStdString();
        EXPECT_EQ(digestOf(run.keptPath), before);
        // The only reject is the orphan result.
        ASSERT_EQ(run.rejects.size(), 1);
        EXPECT_TRUE(legacyConversionSummary(run).contains(QString::fromUtf8(LegacySample::kExtraTable)));

        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        const QMap<QString, qint64> counts = LegacySample::counts();
        for (const QString &table : LegacyArchiveFile::tableNames()) {
            SCOPED_TRACE(table.toStdString());
            QString error;
            auto reader = ext::openTable(ExtFormat::Access, run.keptPath, table, &error);
            ASSERT_TRUE(reader) << error.toStdString();
            QStringList columns;
            QList<int> taken;
            // PDiagramm and the extra column are the only reader columns left out. The rest are
            // remembered by position so each reader cell can be paired with the stored column of
            // the same name.
            for (int i = 0; i < reader->columns().size(); ++i) {
                const QString name = reader->columns()[i].name;
                if (name != QLatin1String("PDiagramm") && name != QLatin1String(LegacySample::kExtraColumn)) {
                    columns << name;
                    taken << i;
                }
            }
            SQLite::Statement stored(
                db, QStringLiteral("SELECT %1 FROM %2 ORDER BY PIndex").arg(columns.join(u','), table).toStdString());
            qint64 compared = 0;
            ExtRow row;
            while (reader->next(row)) {
                if (table == QLatin1String("TResult") && row[0].toLongLong() == LegacySample::kOrphanResult)
                    continue;
                ASSERT_TRUE(stored.executeStep()) << "row " << compared << " missing";
                for (int c = 0; c < taken.size(); ++c)
                    ASSERT_EQ(cellText(storedCell(stored.getColumn(c))), cellText(row[taken[c]]))
                        << columns[c].toStdString() << " of PIndex " << row[0].toLongLong();
                ++compared;
            }
            EXPECT_TRUE(reader->error().isEmpty()) << reader->error().toStdString();
            // Stored rows beyond the last one the reader returned would be extra rows.
            EXPECT_FALSE(stored.executeStep());
            // The expected count is the sample's row count, minus one in TResult for the orphan.
            const qint64 expected = counts.value(table) - (table == QLatin1String("TResult") ? 1 : 0);
            EXPECT_EQ(compared, expected);
        }
        SQLite::Statement yearOne(db,
                                  "SELECT PDateMeasure, PRectUA FROM TResult WHERE PIndex IN (?, ?) ORDER BY PIndex");
        yearOne.bind(1, LegacySample::kAnglesOf999);
        yearOne.bind(2, LegacySample::kDatedYearOne);
        ASSERT_TRUE(yearOne.executeStep());
        EXPECT_EQ(yearOne.getColumn(1).getDouble(), 999.0);
        ASSERT_TRUE(yearOne.executeStep());
        // A date in year 1 arrives as this exact text, not shifted or dropped.
        EXPECT_EQ(yearOne.getColumn(0).getString(), "0001-01-01 00:00:00");
    }
}
