/*
 * Cuts the fuzz input into pieces of up to 400 bytes, decodes each as device text and feeds them
 * all to one RecordParser, so a record may span pieces. Every record it yields goes to Checker,
 * which checks text sizes, finite numbers, storable dates and code ranges. Checker remembers the
 * last day row's interval and where the next slice must start, so slices must follow a day and
 * tile it. A meter row that a write would send is also rendered and parsed back. At the end the
 * parser's counts must agree with whether its report text is empty.
 */
#include "device/DeviceItems.h"
#include "device/OutgoingRecord.h"
#include "device/RecordParser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborts with the rule's text, so the fuzzer keeps the input as a crash.
void require(bool rule, const char *what)
{
    if (rule)
        return;
    std::fprintf(stderr, "broken column rule: %s\n", what);
    std::abort();
}

// An absent value passes; a present one must be neither NaN nor infinite.
bool finite(const std::optional<double> &v)
{
    return !v || std::isfinite(*v);
}
// Valid, with a year from 1 to 9999.
bool storable(const QDateTime &t)
{
    return t.isValid() && t.date().year() >= 1 && t.date().year() <= 9999;
}
// Absent, or within 0 to 0xFFFF.
bool code(const std::optional<int> &v)
{
    return !v || (*v >= 0 && *v <= 0xFFFF);
}

struct Checker {
    // Minutes between slices, taken from the last day row; a meter row clears it, so a slice after
    // a meter row without a new day row fails.
    std::optional<int> interval;
    // Where the next slice must begin: the day's PData, then each slice's end.
    QDateTime nextSlice;

    void operator()(const BufferMeterRow &r)
    {
        require(r.PAddress.size() <= DeviceItems::addressSize, "PAddress size");
        require(r.PNumber.size() <= DeviceItems::numberSize, "PNumber size");
        require(r.PTipCH.size() <= DeviceItems::tipChSize, "PTipCH size");
        require(finite(r.PReductRate), "PReductRate finite");
        interval.reset();
        // What a write sends for a row it accepts, the device reads back unchanged.
        if (unsendableMeterMessage({r}))
            return;
        // A separate parser, so the state built up from the fuzz stream does not touch the
        // read-back.
        RecordParser again;
        const auto back = again.feed(meterRecordText(r, "."));
        require(back.size() == 1, "meter record read back");
        const auto &m = std::get<BufferMeterRow>(back[0]);
        require(m.PAddress == r.PAddress && m.PNumber == r.PNumber && m.PTipCH == r.PTipCH, "meter texts read back");
        // An absent constant is not checked; a present one must come back within a relative error
        // of 1e-14.
        require(
            !r.PReductRate
                || (m.PReductRate && std::fabs(*m.PReductRate - *r.PReductRate) <= 1e-14 * std::fabs(*r.PReductRate)),
            "meter constant read back");
    }
    void operator()(const BufferResultRow &r)
    {
        for (const auto *v : {&r.PUMeasureA,
                              &r.PUMeasureB,
                              &r.PUMeasureC,
                              &r.PUMeasureAB,
                              &r.PUMeasureBC,
                              &r.PUMeasureCA,
                              &r.PIMeasureA,
                              &r.PIMeasureB,
                              &r.PIMeasureC,
                              &r.PPowerPMeasure,
                              &r.PPowerQMeasure,
                              &r.PPowerSMeasure,
                              &r.PMistakeMeasure,
                              &r.PRectUA,
                              &r.PRectUB,
                              &r.PRectUC,
                              &r.PRectIA,
                              &r.PRectIB,
                              &r.PRectIC,
                              &r.PFreq,
                              &r.PINDICATION,
                              &r.PIndicationInverse,
                              &r.PU,
                              &r.PI})
            require(finite(*v), "result Float finite");
        require(!r.PFPMeasure || r.PFPMeasure->size() <= DeviceItems::fpMeasureSize, "PFPMeasure size");
        require(!r.PDateMeasure || storable(*r.PDateMeasure), "PDateMeasure storable");
        require(code(r.PPowerType) && code(r.PConType) && code(r.PPhaseIndex), "result Code range");
    }
    void operator()(const BufferProfileDayRow &r)
    {
        require(storable(r.PData), "PData storable");
        // From 1 to 1439 minutes, so a day holds at least two slices.
        require(r.PInterval > 0 && r.PInterval < 24 * 60, "PInterval range");
        interval = r.PInterval;
        nextSlice = r.PData;
    }
    void operator()(const BufferProfileSliceRow &r)
    {
        require(interval.has_value(), "slice under a day");
        require(storable(r.PBeginTime) && storable(r.PEndTime), "slice times storable");
        // Example: a day at 00:00 with interval 30 needs 00:00–00:30, then 00:30–01:00, each
        // exactly 1800 seconds.
        require(r.PBeginTime == nextSlice && r.PBeginTime.secsTo(r.PEndTime) == *interval * 60, "slices tile the day");
        nextSlice = r.PEndTime;
        for (const auto *v : {&r.PActEnergy, &r.PActEnergyNot, &r.PReactEnergy, &r.PReactEnergyNot})
            require(finite(*v), "slice Float finite");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    RecordParser parser;
    Checker check;
    while (input.remaining_bytes() > 0) {
        // Length 0 is allowed, so a piece may be empty; near the end fewer bytes than asked may
        // remain.
        const auto length = input.ConsumeIntegralInRange<size_t>(0, 400);
        const std::string bytes = input.ConsumeBytesAsString(length);
        for (const BufferRecord &record : parser.feed(DeviceItems::decodeDeviceText(bytes)))
            std::visit(check, record);
    }
    // After all pieces: the report text must be non-empty exactly when some count is set.
    const IntakeCounts counts = parser.finish();
    require(counts.any() == !intakeReportText(counts).isEmpty(), "report follows the counts");
    return 0;
}
