// Parse and derive the synthetic read of SyntheticRead.h. Reports rows per second
// (meters + results + days + slices).
#include "SyntheticRead.h"
#include "device/RecordParser.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using syntheticread::deliveries;

void BM_ParseRead(benchmark::State &state)
{
    // The deliveries are built once, outside the timed loop, so the timing covers only feeding and
    // finishing the parser.
    const QStringList texts = deliveries();
    std::size_t rows = 0;
    for (auto _ : state) {
        // A new parser for each iteration keeps partial text from one read out of the next.
        RecordParser parser;
        for (const QString &text : texts) {
            const auto records = parser.feed(text);
            rows += records.size();
            benchmark::DoNotOptimize(records.data());
        }
        // If finish() reports anything left over, the read was not fully taken over.
        if (parser.finish().any())
            state.SkipWithError("the synthetic read was not taken over completely");
    }
    state.SetItemsProcessed(int64_t(rows));
    // The rows add up over every iteration, so dividing by the iterations gives the rows of one
    // read.
    state.counters["rows_per_read"] = double(rows) / double(state.iterations());
    state.counters["deliveries"] = double(texts.size());
}
BENCHMARK(BM_ParseRead)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
