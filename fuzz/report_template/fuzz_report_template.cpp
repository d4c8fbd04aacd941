// Hostile templates never crash the scanner or the renderer, never recurse without
// end, and a template the scanner accepts renders on nested rows of every kind; the
// rendered report (and the raw text) can be cut into pieces at its page breaks.
#include "views/ReportDatasets.h"
#include "views/ReportSections.h"
#include "views/ReportTemplate.h"

#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Two rows per list at every level, the first without children, with every alias set.
QVariantList rows(const std::vector<ReportDataset> &datasets, size_t level)
{
    QVariantList list;
    for (int i = 0; i < 2; ++i) {
        QVariantMap row;
        for (const ReportField &field : datasets[level].fields)
            row.insert(field.alias, QStringLiteral("%1 <&> %2").arg(field.column).arg(i));
        if (!datasets[level].pictureAlias.isEmpty())
            row.insert(datasets[level].pictureAlias, QStringLiteral("diagram:%1").arg(i));
        row.insert(ReportDatasets::kLine, i + 1);
        row.insert(ReportDatasets::kFirst, i == 0);
        if (level + 1 < datasets.size())
            row.insert(datasets[level + 1].name, i == 0 ? QVariantList() : rows(datasets, level + 1));
        list.append(row);
    }
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const ReportKind kind = ReportKinds::all()[data[0] % ReportKinds::all().size()].kind;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (splitAtPageBreaks(text).isEmpty())
        std::abort();  // raw template text, as the editor's preview and a report may meet it
    const ReportTemplate parsed(text);
    if (!parsed.isValid()) {
        if (parsed.error().isEmpty() || parsed.errorPosition() < 0 || parsed.errorPosition() > text.size()) {
            std::fprintf(stderr, "refusal without a place\n");
            std::abort();
        }
        return 0;
    }
    const std::vector<ReportDataset> datasets = ReportDatasets::forKind(kind, data[0] & 0x10);
    (void)parsed.unknownTags(datasets);
    const QVariantMap root{{datasets.front().name, rows(datasets, 0)},
                           {ReportDatasets::kDate, QStringLiteral("01.05.2024")}};
    const QString html = parsed.render(root);
    // Lists never fall back to outer rows, so the output stays within the rows times
    // the template, whatever the nesting.
    if (html.size() > (text.size() + 64) * 4096) {
        std::fprintf(stderr, "output blew up: %lld characters\n", static_cast<long long>(html.size()));
        std::abort();
    }
    if (splitAtPageBreaks(html).isEmpty())
        std::abort();
    return 0;
}
