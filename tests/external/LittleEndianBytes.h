#pragma once
// Hand-made workbook bytes for the tests: little-endian fields appended in order, and a
// BIFF record around its data.
//
//   using namespace testbytes;
//   QByteArray sheet = record(biff::kBof, Bytes().u16(0x0600).u16(0x10).u32(0).d);
#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace testbytes {

struct Bytes {
    QByteArray d;
    Bytes &u8(int v)
    {
        d.append(char(v));
        return *this;
    }
    Bytes &u16(int v)
    {
        char b[2];
        qToLittleEndian(quint16(v), b);
        d.append(b, 2);
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        d.append(b, 4);
        return *this;
    }
    Bytes &f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        d.append(b, 8);
        return *this;
    }
    Bytes &raw(QByteArrayView b)
    {
        d.append(b);
        return *this;
    }
    Bytes &wide(const QString &s)  // UTF-16LE characters
    {
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
};

inline QByteArray record(int type, const QByteArray &data)
{
    return Bytes().u16(type).u16(int(data.size())).raw(data).d;
}

}  // namespace testbytes
