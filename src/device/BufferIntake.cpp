/*
 * Feeds delivered texts through the record parser and appends each parsed record as a row of the
 * buffer view its kind selects, all inside one write batch opened in the constructor and ended in
 * finish. Once a row is refused, no further rows are taken.
 */
#include "device/BufferIntake.h"

#include "store/DataView.h"

BufferIntake::BufferIntake(TDM &dm) : dm_(dm)
{
    batch_.emplace(dm_);
}

IntakeCounts BufferIntake::finish()
{
    // Ending the batch first commits the stored rows before the parser reports what it could not
    // take over.
    batch_.reset();
    return parser_.finish();
}

bool BufferIntake::take(const QString &delivered)
{
    if (failed_)
        return false;
    const std::vector<BufferRecord> records = parser_.feed(delivered);
    for (const BufferRecord &record : records) {
        // Records of the same text that follow a refused one are dropped too, and failed_ makes
        // every later call return false at once.
        if (!store(record)) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

bool BufferIntake::store(const BufferRecord &record)
{
    return std::visit(
        [this, &record](const auto &row) {
            using Row = std::decay_t<decltype(row)>;
            DataView *view = nullptr;
            if constexpr (std::is_same_v<Row, BufferMeterRow>)
                view = &dm_.ADOSinhro;
            else if constexpr (std::is_same_v<Row, BufferResultRow>)
                view = &dm_.ADOSinhroResult;
            else if constexpr (std::is_same_v<Row, BufferProfileDayRow>)
                view = &dm_.ADOSDataProfile;
            else
                view = &dm_.ADOSinhroProfile;
            return appendRow(*view, columnValues(row), columnIndexes_[record.index()]);
        },
        record);
}

bool BufferIntake::appendRow(DataView &view, const BufferColumns &columns, std::vector<int> &indexes)
{
    // Column positions are looked up on the first row of each kind and reused for every later row
    // of that kind.
    if (indexes.empty())
        for (const auto &column : columns)
            indexes.push_back(view.fieldIndex(column.first));
    if (!view.append())
        return false;
    for (std::size_t i = 0; i < columns.size(); ++i)
        view.setField(indexes[i], columns[i].second);
    // A row that fails to post is cancelled so the view is not left half edited; stored_ counts
    // only posted rows.
    if (!view.post()) {
        view.cancel();
        return false;
    }
    ++stored_;
    return true;
}
