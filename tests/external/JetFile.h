#pragma once
// A minimal Access database file for tests, as Access lays out a Jet 3 (Access 97), Jet 4
// (Access 2000-2003) or ACE (.accdb) file: the header page, a catalog (MSysObjects) and one
// or more tables of fixed and text columns (2 KB pages for Jet 3, 4 KB after; usage maps
// inline, rows packed from the page end). No indexes, no memo or OLE pages.
//
//   JetFile jet(JetVersion::Jet3);
//   jet.addTable("Meter list", {{"Number", JetType::Text, 16}, {"Year", JetType::Long}}, rows);
//   jet.save(path);
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Binary: an OLE column, always null here (the catalog's properties column).
enum class JetType : quint8 { Boolean = 1, Short = 3, Long = 4, Double = 7, DateTime = 8, Text = 10, Binary = 11 };

enum class JetVersion { Jet3, Jet4, Ace };

struct JetColumn {
    QString name;
    JetType type = JetType::Text;
    int chars = 0;  // Text: most characters
};

class JetFile {
public:
    explicit JetFile(JetVersion version = JetVersion::Jet4) : version_(version) {}

    // Values: null, bool, integers, double, QDateTime, QString (Jet 3: Latin-1); flags of
    // a system table (0x80000002) keep it out of the user's tables. A date column takes a
    // QDateTime as Access stores it, or a double as the stored value itself.
    void addTable(const QString &name, const QList<JetColumn> &columns, const QList<QVariantList> &rows,
                  quint32 flags = 0);
    bool save(const QString &path) const;

private:
    struct Table {
        QString name;
        QList<JetColumn> columns;
        QList<QVariantList> rows;
        quint32 flags;
    };
    JetVersion version_;
    QList<Table> tables_;
};
