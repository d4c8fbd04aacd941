#pragma once
// An Access database file for tests, as Access lays out a Jet 3 (Access 97), Jet 4
// (Access 2000-2003) or ACE (.accdb) file: the header page, a catalog (MSysObjects) and
// tables of fixed, text and OLE columns (2 KB pages for Jet 3, 4 KB after). A table takes
// as many data pages as its rows need (rows packed from the page end); its usage map is
// inline while 512 pages cover it, else a reference map (type 1) naming bitmap pages, as
// Access does for a large table. No indexes, no memo or OLE pages: an OLE value is null.
//
// Rows come from a list, or from a source called once per row while the file is written,
// so that a table of millions of rows never sits in memory:
//
//   JetFile jet(JetVersion::Jet3);
//   jet.addTable("Meter list", {{"Number", JetType::Text, 16}, {"Year", JetType::Long}}, rows);
//   jet.addTableFrom("Slices", columns, [n = 0](QVariantList &row) mutable {
//       if (++n > 1000000) return false;
//       row = {n, 0.5};
//       return true;
//   });
//   jet.save(path);
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// Ole: an OLE (long binary) column, always null here; Binary is its older name.
enum class JetType : quint8 {
    Boolean = 1,
    Byte = 2,
    Short = 3,
    Long = 4,
    Single = 6,
    Double = 7,
    DateTime = 8,
    Text = 10,
    Ole = 11,
    Binary = Ole
};

enum class JetVersion { Jet3, Jet4, Ace };

struct JetColumn {
    QString name;
    JetType type = JetType::Text;
    int chars = 0;            // Text: most characters
    bool autoNumber = false;  // Long: numbered by Access on insert
};

// Fills `row` with the next row's values; false when there are no more.
using JetRowSource = std::function<bool(QVariantList &row)>;

class JetFile {
public:
    explicit JetFile(JetVersion version = JetVersion::Jet4) : version_(version) {}

    // Values: null, bool, integers, double, QDateTime, QString (Jet 3: written in CP1251);
    // flags of a system table (0x80000002) keep it out of the user's tables. A date column
    // takes a QDateTime as Access stores it, or a double as the stored value itself.
    void addTable(const QString &name, const QList<JetColumn> &columns, const QList<QVariantList> &rows,
                  quint32 flags = 0);
    // The rows of `source`, asked for while save() writes the table (so only once).
    void addTableFrom(const QString &name, const QList<JetColumn> &columns, JetRowSource source, quint32 flags = 0);

    // Jet 4: a text of the characters U+0001 to U+00FF alone is kept in Access's
    // compressed form (one byte a character after the mark FF FE).
    void setCompressedTexts(bool on) { compressed_ = on; }
    // Jet 3: the code page the header names (1251 unless set); texts stay CP1251.
    void setHeaderCodePage(quint16 codePage) { codePage_ = codePage; }

    // False when the file cannot be written or a row does not fit a page.
    bool save(const QString &path) const;

private:
    struct Table {
        QString name;
        QList<JetColumn> columns;
        JetRowSource rows;
        quint32 flags;
    };
    JetVersion version_;
    bool compressed_ = false;
    quint16 codePage_ = 1251;
    QList<Table> tables_;
};
