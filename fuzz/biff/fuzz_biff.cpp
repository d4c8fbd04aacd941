#include "BiffRecords.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView stream(reinterpret_cast<const char *>(data), qsizetype(size));
    biff::Walk walk(stream);
    biff::Record r;
    qsizetype last = -1;
    while (walk.next(r)) {
        if (r.offset <= last || r.offset + 4 + r.data.size() > stream.size())
            std::abort();   // records must move forward and stay inside the stream
        last = r.offset;
    }
    const biff::Globals g = biff::readGlobals(stream);
    for (const biff::Name &n : g.names)
        if (n.sheet >= g.sheets.size())
            std::abort();
    return 0;
}
