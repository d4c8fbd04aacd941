/*
 * Builds and owns the workspace grids: buffer, external, type, meter, result and profile grids,
 * each on a data view of the data module, plus the two one-row detail grids. makeGrid files each
 * grid in grids_ under the GridId of its name. The detail models and the result grids share one
 * VerdictClasses object, so a class change redraws all of them. A type-summary label can stand in
 * for the detail grids; it refreshes on posts and scrolls only while it is on.
 */
#include "workspace/ui/WorkspaceGrids.h"

#include "lang/ColumnTables.h"
#include "lang/Messages.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "store/Verdict.h"
#include "views/MeterHistory.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"

#include <QHeaderView>
#include <QLabel>

namespace {

bool holds999(const QVariant &v)
{
    // True only for a non-null value that converts to a number equal to 999: "999" gives true,
    // while 998.9 or "abc" give false.
    bool ok = false;
    return !v.isNull() && v.toDouble(&ok) == 999.0 && ok;
}

}  // namespace

WorkspaceGrids::WorkspaceGrids(TDM &dm, QWidget *owner) : QObject(owner), dm_(dm), owner_(owner)
{
    // The grids are built first, so the detail grids exist before anything can call
    // showTypeSummary.
    buildGrids();
    typeSummary_ = new QLabel(owner_);
    typeSummary_->setObjectName(QStringLiteral("LTypeSummary"));
    typeSummary_->setTextFormat(Qt::PlainText);
    typeSummary_->setContentsMargins(6, 4, 6, 4);
    typeSummary_->hide();
    // Posts in types or meters, and scrolls in types, refresh the summary only while it is shown.
    for (DataView *view : {&dm_.ADOTip, &dm_.ADOIdent})
        connect(view, &DataView::posted, this, [this] {
            if (typeSummaryOn_)
                refreshTypeSummary();
        });
    connect(&dm_.ADOTip, &DataView::scrolled, this, [this] {
        if (typeSummaryOn_)
            refreshTypeSummary();
    });
}

void WorkspaceGrids::showTypeSummary(bool on)
{
    typeSummaryOn_ = on;
    typeSummary_->setVisible(on);
    // The summary and the two detail grids take turns: one is shown while the other is hidden.
    dbGridDop1_->setVisible(!on);
    dbGridDop_->setVisible(!on);
    if (on)
        refreshTypeSummary();
}

void WorkspaceGrids::refreshTypeSummary()
{
    // With no types, or a PIndex that is null or not an integer, no summary is loaded and the
    // label is cleared.
    const QVariant type = dm_.ADOTip.isEmpty() ? QVariant() : dm_.ADOTip.field(u"PIndex");
    bool ok = false;
    const qint64 key = type.toLongLong(&ok);
    std::optional<TypeSummary> summary;
    if (!type.isNull() && ok)
        summary = TypeSummary::load(dm_.connection(), key, nullptr);
    typeSummary_->setText(summary ? typeSummaryText(*summary) : QString());
}

QList<TDBGrid *> WorkspaceGrids::dataGrids() const
{
    // Takes the grids that come before DetailUpper in GridId order, so the data grids must keep
    // their GridId values below it.
    QList<TDBGrid *> list;
    for (std::size_t i = 0; i < std::size_t(GridId::DetailUpper); ++i)
        list.append(grids_[i]);
    return list;
}

TDBGrid *WorkspaceGrids::makeGrid(const QString &name, DataView &view, const QList<ColumnDef> &columns)
{
    auto *g = new TDBGrid(name, owner_);
    g->setGridModel(new GridModel(&view, columns, g));
    // The slot comes from the name's GridId, so a second grid with the same name would replace the
    // first.
    grids_[std::size_t(gridIdOf(name))] = g;
    return g;
}

void WorkspaceGrids::buildGrids()
{
    const auto columns = [](Grid g) { return russianColumns(gridColumns(g)); };
    TDBGrid *buffer = makeGrid(QStringLiteral("DBGridTTipSinch"), dm_.ADOSinhro, columns(Grid::BufferMeters));
    buffer->setSortable(true);
    TDBGrid *bufferResults =
        makeGrid(QStringLiteral("DBGridTSinhroResult"), dm_.ADOSinhroResult, columns(Grid::BufferResults));
    makeGrid(QStringLiteral("DBGridDataProfileSinch"), dm_.ADOSDataProfile, columns(Grid::BufferProfileDays));
    makeGrid(QStringLiteral("DBGridEh2"), dm_.ADOSinhroProfile, columns(Grid::BufferProfileSlices));
    // The external grid starts with no column definitions.
    TDBGrid *external = makeGrid(QStringLiteral("DBGridSQL"), dm_.ADODataSetSQL, {});

    TDBGrid *types = makeGrid(QStringLiteral("DBGridTtip"), dm_.ADOTip, columns(Grid::Types));
    types->setSortable(true);
    types->setEditableInPlace(true);
    TDBGrid *meters = makeGrid(QStringLiteral("DBGridTIdent"), dm_.ADOIdent, columns(Grid::Meters));
    meters->setSortable(true, QStringLiteral("PSecindex ASC, "));
    meters->setEditableInPlace(true);
    TDBGrid *archiveResults = makeGrid(QStringLiteral("DBGridTResult"), dm_.ADOResult, columns(Grid::ArchiveResults));
    makeGrid(QStringLiteral("DBGridDataProfile"), dm_.ADODataProfile, columns(Grid::ArchiveProfileDays));
    makeGrid(QStringLiteral("DBGridProfile"), dm_.ADOProfile, columns(Grid::ArchiveProfileSlices));

    // Drops go only between the buffer and the archive: types and meters take rows from the buffer
    // or external data, and the buffer takes rows from types and meters.
    for (TDBGrid *source : {buffer, types, meters, external})
        source->setDragSource(true);
    types->acceptDropsFrom({buffer, external});
    meters->acceptDropsFrom({buffer, external});
    buffer->acceptDropsFrom({types, meters});

    // Input in a results grid refreshes the detail panel.
    for (TDBGrid *results : {bufferResults, archiveResults})
        connect(results, &TDBGrid::userInput, this, [this] { refreshDetailPanel(); });

    // The detail panel: one row of the results view last entered.
    upperModel_ = new CurrentRowModel(columns(Grid::DetailUpper), this);
    // Each detail model shows one row of the results view last entered.
    lowerModel_ = new CurrentRowModel(columns(Grid::DetailLower), this);

    // Verdicts are derived as shown, from the class in force now.
    auto *classes = new VerdictClasses(dm_, this);
    // The lambdas read the class at the time the verdict is derived, not when they are set.
    archiveResults->gridModel()->setVerdictClass([classes] { return classes->archiveClass(); });
    bufferResults->gridModel()->setVerdictClass([classes] { return classes->bufferClass(); });
    upperModel_->setVerdictClass([classes](const DataView *results) { return classes->classFor(results); });
    // A class change redraws the verdicts in both result grids and in the detail panel.
    connect(classes, &VerdictClasses::changed, this, [this, archiveResults, bufferResults] {
        archiveResults->gridModel()->refreshVerdicts();
        bufferResults->gridModel()->refreshVerdicts();
        upperModel_->refresh();
    });
    dbGridDop1_ = new TDBGrid(QStringLiteral("DBGridDop1"), owner_);
    dbGridDop_ = new TDBGrid(QStringLiteral("DBGridDop"), owner_);
    for (const auto &pair : {std::pair{dbGridDop1_, upperModel_}, std::pair{dbGridDop_, lowerModel_}}) {
        auto *g = pair.first;  // not a structured binding: clang 14 cannot capture one
        auto *m = pair.second;
        g->setPlainModel(m);
        g->setMultiSelect(false);
        // The hidden flags of the model's column definitions become hidden grid columns.
        for (int c = 0; c < m->columnCount(); ++c)
            g->setColumnHidden(c, m->columnDef(c).hidden);
        g->applyColumns();
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The height fits one row: header, one row, both frames and 2 pixels. For example 25 + 30
        // + 2 × 1 + 2 = 59.
        g->setFixedHeight(g->horizontalHeader()->sizeHint().height() + g->verticalHeader()->defaultSectionSize()
                          + 2 * g->frameWidth() + 2);
        connect(g, &TDBGrid::userInput, this, [this] { refreshDetailPanel(); });
        // After a reset the hidden flags and widths are applied again from the model's
        // definitions.
        connect(m, &QAbstractItemModel::modelReset, g, [g, m] {
            for (int c = 0; c < m->columnCount(); ++c)
                g->setColumnHidden(c, m->columnDef(c).hidden);
            g->applyColumns();
        });
    }
}

// conType 0 is four-wire, 1 three-wire and 2 single-phase, as the flags below set them.
void WorkspaceGrids::applyDetailColumns(const DataView &view, int conType)
{
    if (conType < 0 || conType > 2)
        return;  // other values leave the columns as they were
    // These names index the lower detail columns, so they must follow that model's column order.
    enum { U1, U2, U3, U12, U23, U31, I1, I2, I3, AngleU12, AngleU23, AngleU31, AngleI1, AngleI2, AngleI3 };
    const auto show = [this](int column, bool visible) { dbGridDop_->setColumnHidden(column, !visible); };
    const auto valueOf = [&view](const char *field) { return view.field(QString::fromLatin1(field)); };
    const bool fourWire = conType == 0, threeWire = conType == 1, singlePhase = conType == 2;
    // Three-wire, for example, shows U12, U23, I1 and I3 and hides U1, U2, U3, U31 and I2.
    show(U1, !threeWire);
    show(U2, fourWire);
    show(U3, fourWire);
    show(U12, threeWire);
    show(U23, threeWire);
    show(U31, false);
    show(I1, true);
    show(I2, fourWire);
    show(I3, !singlePhase);
    if (singlePhase) {
        // The single-phase angle is the one from U1 to I1: the first angle column
        // shows that value under its title.
        lowerModel_->setColumnField(AngleU12, QStringLiteral("PRectIA"));
        lowerModel_->setColumnTitle(AngleU12, msg(Msg::AngleU1I1));
        show(AngleU12, !holds999(valueOf("PRectIA")));
        for (int c : {AngleU23, AngleU31, AngleI1, AngleI2, AngleI3})
            show(c, false);
    } else {
        // The other branch may have changed the first angle column, so its field and title are set
        // back here.
        lowerModel_->setColumnField(AngleU12, QStringLiteral("PRectUA"));
        lowerModel_->setColumnTitle(AngleU12, msg(Msg::AngleU1U2));
        show(AngleU12, !holds999(valueOf("PRectUA")));
        show(AngleU23, !holds999(valueOf("PRectUB")));
        show(AngleU31, !holds999(valueOf("PRectUC")));
        show(AngleI1, !holds999(valueOf("PRectIA")));
        // The I2 angle is shown only for four-wire, and then only when its value is not 999.
        show(AngleI2, fourWire && !holds999(valueOf("PRectIB")));
        show(AngleI3, !holds999(valueOf("PRectIC")));
    }
    // The column is found by its field name, and it is hidden for three-wire only.
    dbGridDop1_->setColumnHidden(upperModel_->columnOf(QStringLiteral("PPowerSMeasure")), threeWire);
}
