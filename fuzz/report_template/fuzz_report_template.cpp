// Hostile templates never crash the scanner or the renderer, never recurse without
// end, and a template the scanner accepts renders on the sample rows of every kind.
#include "ReportData.h"
#include "ReportTemplate.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const ReportKind kind = ReportKind(1 + data[0] % 4);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const ReportTemplate parsed(text);
    if (!parsed.isValid()) {
        if (parsed.error().isEmpty() || parsed.errorPosition() < 0 || parsed.errorPosition() > text.size()) {
            std::fprintf(stderr, "refusal without a place\n");
            std::abort();
        }
        return 0;
    }
    const ReportContent sample = sampleReportContent(kind, data[0] & 0x10, QDate(2024, 5, 1));
    (void)parsed.unknownTags(ReportDatasets::forKind(kind, false));
    const QString html = parsed.render(sample.root);
    // Output grows with the rows and the template, never beyond: each tag writes one
    // value at most once per row it is repeated for.
    if (html.size() > (text.size() + 64) * 4096) {
        std::fprintf(stderr, "output blew up: %lld characters\n", static_cast<long long>(html.size()));
        std::abort();
    }
    return 0;
}
