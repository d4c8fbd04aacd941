/*
 * Turns device text that arrives in chunks of any size into buffer rows for meters, verification
 * results, profile days and profile slices, and counts every value or record it drops or alters.
 * feed joins the unfinished tail of the previous call with the new text, itemsOf splits it into
 * known name(value) items, and take fills per-kind slots until a record's closing item arrives,
 * when a store method converts the slots into a row. The parser carries state between calls: the
 * tail, the day's TIME text, whether a meter was seen, and the current day's interval and slice
 * time. finish goes after the last feed and returns the counts, which intakeReportText and
 * showIntakeReport turn into a warning in the current language.
 */
#include "device/RecordParser.h"

#include "common/NumberText.h"
#include "common/Prompts.h"
#include "device/DeviceItems.h"
#include "device/ResultValues.h"
#include "lang/Messages.h"

#include <cmath>

using namespace DeviceItems;

namespace {

// Only a remainder up to this size is kept as tail_. A longer one is counted as an unfinished
// record and dropped, so the tail cannot grow from call to call.
constexpr qsizetype maxTail = 1 << 16;  // an unfinished record longer than this is garbage
// This is the size of the name buffer in itemsOf. A name that overflows it matches no item.
constexpr int maxNameLength = 16;       // longer than every item name

// Slot positions of the result record, in the order of resultNames.
enum Result {
    U1,
    U2,
    U3,
    I1,
    I2,
    I3,
    F,
    P,
    Q,
    S,
    COS,
    COR_UU2,
    COR_UU3,
    COR_UI1,
    COR_UI2,
    COR_UI3,
    POGR,
    POGRTIME,
    WCHPL,
    WCHMIN,
    HOUR,
    MIN,
    SEC,
    DATE,
    MON,
    YEAR,
    COSIND,
    POWIND,
    CONTYPE,
    WKPHASE
};
// Profile texts: the day's 7 items, then the slice's 4.
enum Profile { TIME, DAY_HOUR, DAY_MIN, DAY_SEC, DAY_DATE, DAY_MON, DAY_YEAR, P_PLUS, P_MINUS, Q_PLUS, Q_MINUS };
using Kind = RecordParser::Kind;

// Converts item values, counting each one that cannot be read.
class Reader {
public:
    // The Reference ties the Reader to one counter of the parser, so the Reader must not outlive
    // that counter.
    explicit Reader(int &unreadable) : unreadable_(unreadable) {}
    // The value passes through unchanged. An empty one adds one to the counter.
    template <class T> std::optional<T> counted(std::optional<T> value)
    {
        if (!value)
            ++unreadable_;
        return value;
    }
    std::optional<double> number(QStringView v) { return counted(TextToFloat(v)); }
    std::optional<double> rounded(QStringView v, int digits) { return counted(TextToFloatRounded(v, digits)); }
    std::optional<int> whole(QStringView v) { return counted(TextToWhole(v)); }
    // A small code column holds 16 bits without sign.
    std::optional<int> code(const std::optional<int> &whole)
    {
        // An empty input was already counted by whole, so it passes on without a second count. A
        // value outside 0..65535, such as 70000 or -1, is emptied and counted once.
        if (whole && (*whole < 0 || *whole > 0xFFFF))
            return counted<int>(std::nullopt);
        return whole;
    }

private:
    int &unreadable_;
};

// Every item name once, and per kind of record the slot that each name fills.
class NameTable {
public:
    // The order makes each kind's slots run from 0 in list order. Profile gets the day's names and
    // then the slice's, so slice slots continue after the day's and meet the Profile enum (P_PLUS
    // is 7).
    NameTable()
    {
        addList(Kind::Meter, meterNames);
        addList(Kind::Result, resultNames);
        addList(Kind::Profile, dayNames);
        addList(Kind::Profile, sliceNames);
    }
    // Linear search. Returns -1 for a name that is in no list.
    int id(QStringView name) const
    {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name)
                return int(i);
        return -1;
    }
    // Returns -1 where the name is in no list of that kind. id must be a nonnegative result of
    // id().
    int slot(Kind kind, int id) const { return slots_[int(kind)][id]; }

private:
    template <std::size_t N> void addList(Kind kind, const std::array<const char16_t *, N> &list)
    {
        int &next = nextSlot_[int(kind)];
        for (const char16_t *name : list) {
            int i = id(name);
            // A name shared by several lists keeps one id. A new id appends -1 to every kind's
            // row, so all rows stay as long as names_.
            if (i < 0) {
                i = int(names_.size());
                names_.emplace_back(name);
                for (auto &s : slots_)
                    s.push_back(-1);
            }
            slots_[int(kind)][i] = next++;
        }
    }
    // Views into the static name lists, which live as long as the program does.
    std::vector<QStringView> names_;
    std::vector<int> slots_[4];
    int nextSlot_[4] = {};
};

// Built once, on first use. Initialisation of a function-local static is thread-safe in C++.
const NameTable &nameTable()
{
    static const NameTable table;
    return table;
}

// Only the last name of the meter, result and slice lists closes a record. The day's last item
// does not, so a text of days alone has no closing item and stays in the tail.
Kind closingKind(int id)
{
    static const int meter = nameTable().id(meterNames.back());
    static const int result = nameTable().id(resultNames.back());
    static const int slice = nameTable().id(sliceNames.back());
    return id == meter ? Kind::Meter : id == result ? Kind::Result : id == slice ? Kind::Profile : Kind::None;
}

// Anything at or below a space counts as a blank, so a remainder of line ends alone is not kept.
bool holdsMoreThanBlanks(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > u' ')
            return true;
    return false;
}

// An empty optional becomes a null QVariant, which leaves the column of an unreadable value empty.
template <class T> QVariant variant(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

}  // namespace

// True when any counter differs from its default.
bool IntakeCounts::any() const
{
    return *this != IntakeCounts{};
}

BufferColumns columnValues(const BufferMeterRow &r)
{
    return {{"PTipCH", r.PTipCH},
            {"PReductRate", variant(r.PReductRate)},
            {"PNumber", r.PNumber},
            {"PAddress", r.PAddress}};
}

BufferColumns columnValues(const BufferResultRow &r)
{
    return {
        {"PUMeasureA", variant(r.PUMeasureA)},
        {"PUMeasureB", variant(r.PUMeasureB)},
        {"PUMeasureC", variant(r.PUMeasureC)},
        {"PUMeasureAB", variant(r.PUMeasureAB)},
        {"PUMeasureBC", variant(r.PUMeasureBC)},
        {"PUMeasureCA", variant(r.PUMeasureCA)},
        {"PIMeasureA", variant(r.PIMeasureA)},
        {"PIMeasureB", variant(r.PIMeasureB)},
        {"PIMeasureC", variant(r.PIMeasureC)},
        {"PPowerPMeasure", variant(r.PPowerPMeasure)},
        {"PPowerQMeasure", variant(r.PPowerQMeasure)},
        {"PPowerSMeasure", variant(r.PPowerSMeasure)},
        {"PFPMeasure", variant(r.PFPMeasure)},
        {"PMistakeMeasure", variant(r.PMistakeMeasure)},
        {"PDateMeasure", variant(r.PDateMeasure)},
        {"PTimeMeasure", variant(r.PTimeMeasure)},
        {"PRectUA", variant(r.PRectUA)},
        {"PRectUB", variant(r.PRectUB)},
        {"PRectUC", variant(r.PRectUC)},
        {"PRectIA", variant(r.PRectIA)},
        {"PRectIB", variant(r.PRectIB)},
        {"PRectIC", variant(r.PRectIC)},
        {"PFreq", variant(r.PFreq)},
        {"PINDICATION", variant(r.PINDICATION)},
        {"PIndicationInverse", variant(r.PIndicationInverse)},
        {"PPowerType", variant(r.PPowerType)},
        {"PConType", variant(r.PConType)},
        {"PPhaseIndex", variant(r.PPhaseIndex)},
        {"PU", variant(r.PU)},
        {"PI", variant(r.PI)},
    };
}

BufferColumns columnValues(const BufferProfileDayRow &r)
{
    return {{"PData", r.PData}, {"PInterval", r.PInterval}};
}

BufferColumns columnValues(const BufferProfileSliceRow &r)
{
    return {{"PBeginTime", r.PBeginTime},
            {"PEndTime", r.PEndTime},
            {"PActEnergy", variant(r.PActEnergy)},
            {"PActEnergyNot", variant(r.PActEnergyNot)},
            {"PReactEnergy", variant(r.PReactEnergy)},
            {"PReactEnergyNot", variant(r.PReactEnergyNot)}};
}

std::vector<BufferRecord> RecordParser::feed(QStringView delivered)
{
    // The old tail is moved out first, so a text that completes everything leaves tail_ empty.
    QString text = std::exchange(tail_, {});
    text += delivered;
    // Each item's end is an offset into the joined text, not into delivered.
    const std::vector<Item> found = itemsOf(text);

    // Each record is of the kind of the closing item that ends it, so a text carrying
    // the last slices of one meter and the record of the next loses neither.
    std::vector<Kind> kinds(found.size(), Kind::None);
    bool onlyProfile = false;
    Kind next = Kind::None;
    // Example: a text of slice items ending in Q_MINUS, then meter items ending in the meter's
    // last name, then a few result items. The slice items become Profile, the meter items become
    // Meter, and the trailing result items stay None.
    for (std::size_t i = found.size(); i-- > 0;) {
        const Kind closing = closingKind(found[i].name);
        if (closing != Kind::None) {
            // onlyProfile ends true only when every closing item in the text closes a slice.
            onlyProfile = (next == Kind::None || onlyProfile) && closing == Kind::Profile;
            next = closing;
        }
        kinds[i] = next;
    }
    // In a text of days and slices, a day after the last slice is complete at its YEAR.
    if (onlyProfile)
        for (Kind &kind : kinds)
            if (kind == Kind::None)
                kind = Kind::Profile;

    Slots pending;
    // The views in pending point into text or carriedTime_, both of which outlive the loop. TIME
    // starts from carriedTime_, so a day whose TIME came in an earlier text still has its
    // interval.
    pending.profile[TIME] = carriedTime_;
    std::vector<BufferRecord> out;
    qsizetype consumed = 0;
    // The loop stops at the first item with no closing item after it. Such items are read again
    // from the tail with the next text.
    for (std::size_t i = 0; i < found.size() && kinds[i] != Kind::None; ++i)
        if (take(kinds[i], found[i], pending, out))
            consumed = found[i].end;

    const QStringView rest = QStringView(text).sliced(consumed);
    // Example: a remainder of 70000 characters that never closed is counted once and discarded,
    // while one of 500 waits in tail_.
    if (holdsMoreThanBlanks(rest)) {
        if (rest.size() > maxTail)
            ++counts_.unfinishedRecords;
        else
            tail_ = rest.toString();
    }
    return out;
}

IntakeCounts RecordParser::finish()
{
    // A tail still held after the last feed can never close, so it counts as one unfinished
    // record. The counts are not reset here.
    if (!tail_.isEmpty())
        ++counts_.unfinishedRecords;
    tail_.clear();
    return counts_;
}

// Characters before each '(' build the name, and the value runs to the next ')'. Example:
// "\r\nU1(230.5  )" gives U1's id, the value "230.5" and an end just past ')'.
std::vector<RecordParser::Item> RecordParser::itemsOf(QStringView text)
{
    std::vector<Item> found;
    QChar name[maxNameLength];
    int nameLength = 0;
    bool nameTooLong = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c != u'(') {
            // Control characters (CR, LF…) stand between items and are no part of a name.
            if (c.unicode() >= 30) {
                if (nameLength < maxNameLength)
                    name[nameLength++] = c;
                else
                    nameTooLong = true;
            }
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(u')', i + 1);
        // For a '(' with no ')', the items found so far are returned, and feed keeps the rest as
        // its tail.
        if (close < 0)
            break;  // the rest comes with the next text
        // An unknown or overlong name drops its item, but its value is still stepped over, so it
        // cannot leak into the next name.
        const int id = nameTooLong ? -1 : nameTable().id(QStringView(name, nameLength));
        if (id >= 0)
            found.push_back({id, trimTrailingBlanks(text.sliced(i + 1, close - i - 1)), close + 1});
        // The name restarts after each item, so whatever lies between one ')' and the next '(' is
        // the next name.
        nameLength = 0;
        nameTooLong = false;
        i = close + 1;
    }
    return found;
}

// Puts the item into its slot for a record of that kind; stores the record it closes
// and empties that record's slots. True when a record was closed.
bool RecordParser::take(Kind kind, const Item &item, Slots &pending, std::vector<BufferRecord> &out)
{
    const int k = nameTable().slot(kind, item.name);
    // Example: a meter name met where a result record closes later gets -1 here and is dropped.
    if (k < 0)
        return false;  // an item of another kind
    auto empty = [](QStringView *from, QStringView *to) { std::fill(from, to, QStringView()); };
    switch (kind) {
        case Kind::Meter:
            pending.meter[k] = item.value;
            // The meter record closes at its list's last slot, the same name closingKind uses.
            if (k != int(meterNames.size()) - 1)
                return false;
            storeMeter(pending.meter, out);
            empty(std::begin(pending.meter), std::end(pending.meter));
            // A new meter's days take nothing from the last meter's, not even TIME.
            carriedTime_.clear();
            empty(std::begin(pending.profile), std::end(pending.profile));
            return true;
        case Kind::Result:
            pending.result[k] = item.value;
            // WKPHASE is the result list's last slot.
            if (k != WKPHASE)
                return false;
            storeResult(pending.result, out);
            empty(std::begin(pending.result), std::end(pending.result));
            return true;
        case Kind::Profile:
            pending.profile[k] = item.value;
            if (k == DAY_YEAR) {
                // The TIME view may point into this call's text, which is gone by the next feed,
                // so it is copied into carriedTime_. The slot is then pointed at the copy, so
                // later days in this text share it.
                carriedTime_ = pending.profile[TIME].toString();
                pending.profile[TIME] = carriedTime_;
                storeDay(pending.profile, out);
                empty(pending.profile + DAY_HOUR, pending.profile + DAY_YEAR + 1);  // TIME carries over
                return true;
            }
            if (k != Q_MINUS)
                return false;
            // The slice values are the four slots from P_PLUS, which storeSlice reads as s[0] to
            // s[3].
            storeSlice(pending.profile + P_PLUS, out);
            empty(pending.profile + P_PLUS, pending.profile + Q_MINUS + 1);
            return true;
        case Kind::None: break;
    }
    return false;
}

QString RecordParser::cut(QStringView text, int size)
{
    // Example: with size 4, "AB  CD" becomes "AB  ", then "AB", and cutTexts goes up by one.
    if (text.size() <= size)
        return text.toString();
    ++counts_.cutTexts;
    // Like every value read, the cut text ends without blanks.
    return trimTrailingBlanks(text.first(size)).toString();
}

void RecordParser::storeMeter(const QStringView *items, std::vector<BufferRecord> &out)
{
    Reader read(counts_.unreadableValues);
    BufferMeterRow row;
    // The meter slots in list order are address, number, type and reduction rate.
    row.PAddress = cut(items[0], addressSize);
    row.PNumber = cut(items[1], numberSize);
    row.PTipCH = cut(items[2], tipChSize);
    row.PReductRate = read.number(items[3]);
    out.emplace_back(std::move(row));
    // A new meter has no profile day yet.
    haveMeter_ = true;
    dayInterval_.reset();
}

namespace {

// The values of a result as read, each rounded as its column keeps it.
void readMeasures(const QStringView *s, Reader &read, BufferResultRow &r)
{
    r.PUMeasureA = read.rounded(s[U1], 2);
    r.PUMeasureB = read.rounded(s[U2], 2);
    r.PUMeasureC = read.rounded(s[U3], 2);
    r.PIMeasureA = read.rounded(s[I1], 4);
    r.PIMeasureB = read.rounded(s[I2], 4);
    r.PIMeasureC = read.rounded(s[I3], 4);
    r.PFreq = read.rounded(s[F], 2);
    r.PPowerPMeasure = read.number(s[P]);
    r.PPowerQMeasure = read.number(s[Q]);
    r.PPowerSMeasure = read.number(s[S]);
    r.PMistakeMeasure = read.number(s[POGR]);
    r.PTimeMeasure = read.whole(s[POGRTIME]);
    r.PINDICATION = read.rounded(s[WCHPL], 2);
    r.PIndicationInverse = read.rounded(s[WCHMIN], 2);

    // Each date part is counted on its own. PDateMeasure is set only when all six read, and a date
    // that doesn't exist becomes noDeviceDate() instead of staying empty.
    const auto year = read.whole(s[YEAR]), month = read.whole(s[MON]), day = read.whole(s[DATE]);
    const auto hour = read.whole(s[HOUR]), minute = read.whole(s[MIN]), second = read.whole(s[SEC]);
    if (year && month && day && hour && minute && second)
        r.PDateMeasure = deviceDateTime(*year, *month, *day, *hour, *minute, *second).value_or(noDeviceDate());

    r.PPowerType = read.code(read.whole(s[POWIND]));
    r.PPhaseIndex = read.code(read.whole(s[WKPHASE]));
}

// The voltage and current angles.
void deriveAngles(const QStringView *s, Reader &read, BufferResultRow &r)
{
    using namespace ResultValues;
    // The angles are worked from the rounded phase voltages. The sent voltage angles are rounded
    // to 2 decimals.
    const Phases angles = voltageAngles({r.PUMeasureA, r.PUMeasureB, r.PUMeasureC}, read.rounded(s[COR_UU2], 2),
                                        read.rounded(s[COR_UU3], 2));
    r.PRectUA = angles.a;
    r.PRectUB = angles.b;
    r.PRectUC = angles.c;
    // The sent current angles keep every decimal.
    r.PRectIA = currentAngle(r.PUMeasureA, r.PIMeasureA, read.number(s[COR_UI1]));
    r.PRectIB = currentAngle(r.PUMeasureB, r.PIMeasureB, read.number(s[COR_UI2]));
    r.PRectIC = currentAngle(r.PUMeasureC, r.PIMeasureC, read.number(s[COR_UI3]));
}

// The line voltages and the connection's voltage and current, by its scheme.
void deriveTotals(const QStringView *s, std::optional<int> scheme, BufferResultRow &r)
{
    using namespace ResultValues;
    // Line voltages from the voltages as sent, not as rounded; a bad one was counted when read.
    const Phases lines =
        lineVoltages({TextToFloat(s[U1]), TextToFloat(s[U2]), TextToFloat(s[U3])}, {r.PRectUA, r.PRectUB, r.PRectUC});
    r.PUMeasureAB = lines.a;
    r.PUMeasureBC = lines.b;
    r.PUMeasureCA = lines.c;
    // The totals use the rounded phase voltages but the line voltages worked from the unrounded
    // ones.
    const Totals totals = connectionTotals(scheme, {r.PUMeasureA, r.PUMeasureB, r.PUMeasureC}, lines,
                                           {r.PIMeasureA, r.PIMeasureB, r.PIMeasureC});
    r.PU = totals.voltage;
    r.PI = totals.current;
}

// Values near the limit of a double can overflow in the derived columns: those are unreadable.
void dropOverflows(Reader &read, BufferResultRow &r)
{
    // Example: phase voltages of 1e200 at 120° square past the largest double, so the line voltage
    // comes out infinite and is emptied and counted.
    for (auto *derived :
         {&r.PUMeasureAB, &r.PUMeasureBC, &r.PUMeasureCA, &r.PRectUA, &r.PRectUB, &r.PRectUC, &r.PU, &r.PI})
        if (*derived && !std::isfinite(**derived))
            *derived = read.counted<double>(std::nullopt);
}

}  // namespace

void RecordParser::storeResult(const QStringView *s, std::vector<BufferRecord> &out)
{
    // A result before any meter has no row to belong to, so it is counted and dropped.
    if (!haveMeter_) {
        ++counts_.orphanResults;
        return;
    }
    Reader read(counts_.unreadableValues);
    BufferResultRow r;
    // The measures come first because the angles and totals read them. The overflow check runs
    // last, after every derived column is set.
    readMeasures(s, read, r);
    // When COSIND is not 0, 1 or 2, the power factor column stays empty and nothing is counted.
    if (const auto powerFactor = ResultValues::powerFactorText(s[COS], s[COSIND]))
        r.PFPMeasure = cut(*powerFactor, fpMeasureSize);
    deriveAngles(s, read, r);
    // The scheme is read once. It is stored as a 16-bit code, but the totals get it unchecked.
    const auto scheme = read.whole(s[CONTYPE]);
    r.PConType = read.code(scheme);
    deriveTotals(s, scheme, r);
    dropOverflows(read, r);
    out.emplace_back(std::move(r));
}

void RecordParser::storeDay(const QStringView *s, std::vector<BufferRecord> &out)
{
    dayInterval_.reset();  // until this day proves good, its slices have nowhere to go
    if (!haveMeter_) {
        ++counts_.orphanDays;
        return;
    }
    // These parts are converted without a Reader, so a bad one skips the whole day rather than
    // counting unreadable values.
    const auto interval = TextToWhole(s[TIME]);
    const auto year = TextToWhole(s[DAY_YEAR]), month = TextToWhole(s[DAY_MON]), day = TextToWhole(s[DAY_DATE]);
    const auto hour = TextToWhole(s[DAY_HOUR]), minute = TextToWhole(s[DAY_MIN]), second = TextToWhole(s[DAY_SEC]);
    std::optional<QDateTime> start;
    if (year && month && day && hour && minute && second)
        start = deviceDateTime(*year, *month, *day, *hour, *minute, *second);
    // A slice lasts a time of day: 0 or a whole day and more can't tile the day.
    if (!start || !interval || *interval <= 0 || *interval >= 24 * 60) {
        ++counts_.skippedDays;
        return;
    }
    out.emplace_back(BufferProfileDayRow{*start, *interval});
    dayInterval_ = interval;
    // The day's start is where its first slice begins.
    profileTime_ = *start;
}

void RecordParser::storeSlice(const QStringView *s, std::vector<BufferRecord> &out)
{
    // A slice with no good day since the last meter or day is skipped.
    if (!dayInterval_) {
        ++counts_.skippedSlices;
        return;
    }
    // Example: from a start of 00:00 with interval 30, the slices run 00:00–00:30, then
    // 00:30–01:00.
    const QDateTime end = profileTime_.addSecs(qint64(*dayInterval_) * 60);
    // A slice that would end past year 9999 is skipped, and profileTime_ stays where it was.
    if (end.date().year() > 9999) {
        ++counts_.skippedSlices;
        return;
    }
    Reader read(counts_.unreadableValues);
    BufferProfileSliceRow row{profileTime_,     end, read.number(s[0]), read.number(s[1]), read.number(s[2]),
                              read.number(s[3])};
    out.emplace_back(std::move(row));
    profileTime_ = end;
}

namespace {

struct Text {
    const char16_t *russian;
    const char16_t *english;
    // The language is chosen at each call, so a switch shows in the next report.
    QString current() const { return QString::fromUtf16(Messages::isEnglish() ? english : russian); }
};

constexpr Text reportCaption = {u"Считывание данных", u"Data reading"};
constexpr Text reportHeader = {u"Данные прибора приняты не полностью:", u"Device data not taken over completely:"};
constexpr Text unreadableLine = {u"- нечитаемых значений (поля оставлены пустыми): %1",
                                 u"- unreadable values (fields left empty): %1"};
constexpr Text cutLine = {u"- текстов, обрезанных по размеру поля: %1", u"- texts cut to the field size: %1"};
constexpr Text skippedDaysLine = {u"- пропущено суток профиля с неверной датой или интервалом: %1",
                                  u"- profile days with a wrong date or interval skipped: %1"};
constexpr Text skippedSlicesLine = {u"- пропущено срезов профиля: %1", u"- profile slices skipped: %1"};
constexpr Text orphanResultsLine = {u"- пропущено результатов проверки без счетчика: %1",
                                    u"- verification results without a meter skipped: %1"};
constexpr Text orphanDaysLine = {u"- пропущено суток профиля без счетчика: %1",
                                 u"- profile days without a meter skipped: %1"};
constexpr Text unfinishedLine = {u"- пропущено незавершенных записей: %1", u"- unfinished records skipped: %1"};

}  // namespace

QString intakeReportText(const IntakeCounts &c)
{
    // Returns empty when every counter is zero. Otherwise there is a header, then one line for
    // each nonzero counter, in a fixed order.
    if (!c.any())
        return {};
    QStringList lines{reportHeader.current()};
    const std::pair<int, const Text &> parts[] = {
        {c.unreadableValues, unreadableLine},  {c.cutTexts, cutLine},
        {c.skippedDays, skippedDaysLine},      {c.skippedSlices, skippedSlicesLine},
        {c.orphanResults, orphanResultsLine},  {c.orphanDays, orphanDaysLine},
        {c.unfinishedRecords, unfinishedLine},
    };
    for (const auto &[count, line] : parts)
        if (count)
            lines << line.current().arg(count);
    return lines.join(u"\r\n");
}

QString intakeReportCaption()
{
    return reportCaption.current();
}

void showIntakeReport(const IntakeCounts &counts)
{
    // Shows nothing when every counter is zero.
    if (counts.any())
        showMessage(intakeReportText(counts), intakeReportCaption(), PromptIcon::Warning);
}
