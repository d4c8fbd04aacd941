#pragma once
// A bounds-checked walk over the records of an Excel BIFF5/BIFF8 workbook stream and
// what the workbook globals say: sheets (with their record offsets) and defined names.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace biff {

struct Record {
    quint16 type = 0;
    qsizetype offset = 0;  // of the record header in the stream
    QByteArrayView data;
};

class Walk {
public:
    explicit Walk(QByteArrayView stream, qsizetype from = 0) : stream_(stream), at_(from) {}
    // The next record; false at the end of the stream or when a record runs past it
    // (truncated() then tells which).
    bool next(Record &record);
    bool truncated() const { return truncated_; }
    qsizetype position() const { return at_; }

private:
    QByteArrayView stream_;
    qsizetype at_;
    bool truncated_ = false;
};

enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kBoundSheet = 0x0085,
    kName = 0x0018,
    kExternSheet = 0x0017,
    kSupBook = 0x01AE,
    kCodePage = 0x0042,
    kContinue = 0x003C,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kXf = 0x00E0,
    kFormat = 0x041E,
    kFormat5 = 0x001E,
    kDateMode = 0x0022,
};

struct Sheet {
    QString name;
    quint32 position = 0;        // offset of its BOF in the stream
    qsizetype recordOffset = 0;  // offset of its BOUNDSHEET record
    bool worksheet = true;
};

struct Name {
    QString name;
    int sheet = -1;  // index among the sheets; -1 when not a single area
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    bool builtIn = false;
    bool hidden = false;
};

struct Globals {
    int version = 0;  // 5 or 8
    QList<Sheet> sheets;
    QList<Name> names;
    QByteArray codec;                        // of 8-bit texts; empty: UTF-16 (code page 1200)
    QList<quint16> xfFormats;                // the number format of each cell format (XF), in order
    QList<QPair<quint16, QString>> formats;  // the workbook's own number formats
    bool date1904 = false;
    qsizetype sst = -1;  // offset of the shared-string table's record, if any
    qsizetype end = 0;   // offset just past the globals' EOF record
    bool ok = false;
    QString error;
};

// Reads the workbook globals (the records up to the first EOF).
Globals readGlobals(QByteArrayView stream);

// An 8-bit or 16-bit character string of `count` characters at `at`; false when it
// runs past the data. An empty codec reads 8-bit characters as Latin-1.
bool readChars(QByteArrayView d, qsizetype at, int count, bool wide, const QByteArray &codec, QString *out);

// The workbook stream of an OLE2 file ("Workbook", or "Book" for BIFF5).
bool readWorkbookStream(const QString &path, QByteArray *stream, QString *error);

}  // namespace biff
