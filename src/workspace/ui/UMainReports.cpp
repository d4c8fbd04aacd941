// TFMain's commands for report generation: the four report actions open the report
// window for their kind with this window disabled until it closes.
#include "workspace/ui/UMain.h"

#include "views/ReportDatasets.h"
#include "views/ui/DiagramPicture.h"
#include "views/ui/UInitReport.h"

#include <QAction>

void TFMain::connectReports()
{
    // One report window, shared by all four report kinds.
    fInitReport_ = std::make_shared<TFInitReport>(dm_);
    fInitReport_->setPictureFunction(paintDiagramPicture);
    fInitReport_->setRealLengthVectors([this] {
        const QAction *option = action(QStringLiteral("ARealLengthVector"));
        // A missing option counts as checked, so real-length vectors are then used.
        return !option || option->isChecked();
    });
    // Re-enables the main window that openReports disabled.
    connect(fInitReport_.get(), &TFInitReport::closed, this, [this] { setEnabled(true); });
    const std::pair<const char *, ReportKind> kinds[] = {{"APArhive", ReportKind::ArchiveResults},
                                                         {"APSinhro", ReportKind::BufferResults},
                                                         {"ASArhive", ReportKind::ArchiveProfiles},
                                                         {"ASSinhro", ReportKind::BufferProfiles}};
    for (const auto &[name, kind] : kinds) {
        // Copied to a plain variable, so the lambda captures that rather than a structured
        // binding.
        const ReportKind reportKind = kind;
        setActionHandler(QLatin1String(name), [this, reportKind] { openReports(int(reportKind)); });
    }
}

void TFMain::openReports(int kind)
{
    // The main window stays disabled until the report window emits closed.
    setEnabled(false);
    fInitReport_->showFor(ReportKind(kind));
}
