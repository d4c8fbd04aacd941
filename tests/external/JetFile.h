#pragma once
// A minimal Access (Jet 4) database file for tests: the header page, a catalog
// (MSysObjects) and one or more tables of fixed and text columns, laid out as mdbtools
// reads them (4 KB pages, usage maps inline, rows packed from the page end). No
// indexes, no memo or OLE pages.
//
//   JetFile jet;
//   jet.addTable("Meter list", {{"Number", JetType::Text, 16}, {"Year", JetType::Long}}, rows);
//   jet.save(path);
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Binary: an OLE column, always null here (the catalog's properties column).
enum class JetType : quint8 { Boolean = 1, Short = 3, Long = 4, Double = 7, DateTime = 8, Text = 10, Binary = 11 };

struct JetColumn {
    QString name;
    JetType type = JetType::Text;
    int chars = 0;  // Text: most characters
};

class JetFile {
public:
    // Values: null, bool, integers, double, QDateTime, QString; flags of a system
    // table (0x80000002) keep it out of the user's tables.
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
    QList<Table> tables_;
};
