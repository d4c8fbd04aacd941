#pragma once
// What the benchmarks share: the synthetic ten-year archive (2,000 types, 100,000
// meters, 1,000,000 results, 100,000 profile days, 5,000,000 slices), cached in the
// build's bench-data folder (or RT519_BENCH_DATA), prompts that print instead of asking, and reporting.
//
//   const QString db = SyntheticArchive::ensure();   // made once, reused after
//   QDir::setCurrent(QFileInfo(db).absolutePath());
//   TDM dm; dm.open();
#include "common/Prompts.h"
#include "store/ArchiveVersions.h"

#include <QString>
#include <QStringList>

namespace SyntheticArchive {

constexpr int kTypes = 2000;
constexpr int kMetersPerType = 50;
constexpr int kResultsPerMeter = 10;
constexpr int kDaysPerMeter = 2;
constexpr int kSlicesPerDay = 25;

// Path of the cached archive (EnergyDB.mdb in the bench-data folder); made when absent
// or when `fresh`. Pass a copy's path to `generate` for an archive of your own, of an
// older version of the archive if need be.
QString ensure(bool fresh = false);
void generate(const QString &path, int version = ArchiveVersions::latest());
// A bench's own copy of the cached archive in `folder` (the cached one stays as it is),
// copied only when absent; `made` says whether it was copied now, so the bench can add
// its own rows once. Empty when the copy fails.
QString ownCopy(const QString &folder, bool *made = nullptr);

}  // namespace SyntheticArchive

class PrintingPrompts final : public Prompts {
public:
    PromptButton ask(const PromptMessage &m) override;
    std::optional<FileDialogAnswer> openFile(const FileDialogRequest &) override { return std::nullopt; }
    std::optional<FileDialogAnswer> saveFile(const FileDialogRequest &) override { return std::nullopt; }
    std::optional<unsigned> chooseColor(unsigned) override { return std::nullopt; }
};

long rssKiB();
// The N of "--repeat N" on the command line (at least 1); `fallback` without it.
int repeatCount(const QStringList &args, int fallback);
// One line per figure: what, value, unit.
void report(const char *what, double value, const char *unit);
