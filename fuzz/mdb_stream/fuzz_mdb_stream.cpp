#include "external/MdbStream.h"

#include <cstdlib>

using mdbstream::Decoder;
using mdbstream::Tag;

// Reads the answer as the program does; every row must hold the columns announced.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Decoder decoder;
    // In two pieces, as a pipe may hand it over.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    decoder.append(bytes.left(bytes.size() / 2));
    bool second = false;
    int columns = 0;
    for (;;) {
        Tag tag;
        QByteArrayView payload;  // as the program parses it: in place, until the next call
        const Decoder::Result r = decoder.next(&tag, &payload);
        if (r == Decoder::Result::Broken)
            return 0;
        if (r == Decoder::Result::NeedMore) {
            if (second)
                return 0;
            decoder.append(bytes.mid(bytes.size() / 2));
            second = true;
            continue;
        }
        QString name;
        ExtColumn column;
        qint64 count;
        ExtRow row;
        switch (tag) {
            case Tag::Table: mdbstream::parseTable(payload, &name); break;
            case Tag::Column: columns += mdbstream::parseColumn(payload, &column) ? 1 : 0; break;
            case Tag::Count: mdbstream::parseCount(payload, &count); break;
            case Tag::Row:
                if (mdbstream::parseRow(payload, columns, &row) && row.size() != columns)
                    std::abort();
                break;
            case Tag::End: return 0;
        }
    }
}
