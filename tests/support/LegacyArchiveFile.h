#pragma once
// The archive of the program's Windows predecessor (EnergyDB.mdb) for tests: its ten
// tables with their columns and Access types as it kept them (autonumber PIndex, long
// PSecIndex links, texts of their sizes, doubles, dates, 16-bit codes, the OLE picture
// PDiagramm always null), written as a Jet 4 (Access 2000) or Jet 3 (Access 97) file.
//
// Rows are lists of values in the order of columnsOf(table), PIndex first: null, bool,
// integers, double, QString, QDateTime (or the stored day count as a double). A table not
// given stays empty. Generated tables are made row by row while the file is written, so
// an archive of millions of rows takes no memory.
//
//   LegacyArchiveFile archive(JetVersion::Jet4);
//   archive.setRows("TTip", {{1, "СО-505", 220.0, 5.0, 1000.0, 2.0, 2, 0}});
//   archive.setGenerated("TProfile", 1000000, [](qint64 i) { return QVariantList{i + 1, ...}; });
//   archive.addColumn("TIdent", {"PNote", JetType::Text, 50});   // rows then end with it
//   archive.addTable("Notes", {{"Text", JetType::Text, 100}}, {{"a user's own table"}});
//   archive.save(path);
//
//   LegacyArchiveFile::sample(JetVersion::Jet3).save(path);   // the ready sample below
//
// The sample (LegacySample holds its counts and marked rows): Cyrillic type names,
// makers and addresses, NULLs, a result with the angles 999 of an unmeasured phase, a
// result dated 0001-01-01 (the predecessor's impossible date), 10,050 results over many
// data pages, one result whose meter does not exist, an extra user table "Заметки" and
// an extra column "PNote" at the end of TIdent.
#include "../external/JetFile.h"

#include <QMap>
#include <QStringList>

using LegacyRowMaker = std::function<QVariantList(qint64 index)>;  // index from 0

class LegacyArchiveFile {
public:
    explicit LegacyArchiveFile(JetVersion version = JetVersion::Jet4) : version_(version) {}

    // TTip, TIdent, TResult, TDataProfile, TProfile, TSTip, TSResult, TSDataProfile,
    // TSProfile, TTableTip.
    static QStringList tableNames();
    static QList<JetColumn> columnsOf(const QString &table);

    void setRows(const QString &table, const QList<QVariantList> &rows);
    void setGenerated(const QString &table, qint64 count, LegacyRowMaker make);
    void addColumn(const QString &table, const JetColumn &column);
    void addTable(const QString &name, const QList<JetColumn> &columns, const QList<QVariantList> &rows);

    bool save(const QString &path) const;

    static LegacyArchiveFile sample(JetVersion version = JetVersion::Jet4);

private:
    struct Rows {
        QList<JetColumn> extra;
        qint64 count = 0;
        LegacyRowMaker make;
    };
    struct Extra {
        QString name;
        QList<JetColumn> columns;
        QList<QVariantList> rows;
    };
    JetVersion version_;
    QMap<QString, Rows> tables_;
    QList<Extra> extras_;
};

// What LegacyArchiveFile::sample() holds.
namespace LegacySample {
// Rows per table, the ten tables and the extra one.
QMap<QString, qint64> counts();
constexpr const char *kExtraTable = "Заметки";
constexpr const char *kExtraColumn = "PNote";  // the last column of TIdent
constexpr int kResults = 10050;                // TResult, the orphan included
constexpr int kOrphanResult = 10050;           // PIndex of the result whose meter (PSecIndex 999) is missing
constexpr int kMissingMeter = 999;
constexpr int kAnglesOf999 = 2;   // PIndex of the result with PRectUA..PRectIC all 999
constexpr int kDatedYearOne = 3;  // PIndex of the result dated 0001-01-01 00:00:00
constexpr int kNullsResult = 4;   // PIndex of the result with PFPMeasure, PINDICATION, PU, PI null
}  // namespace LegacySample
