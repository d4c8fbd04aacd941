#include "workspace/ui/WorkspaceGrids.h"

#include "lang/Messages.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"

#include <QHeaderView>

namespace {

ColumnSpec col(const char *field, const QString &title = {}, const QString &hint = {}, const QString &format = {})
{
    ColumnSpec c;
    c.field = QLatin1String(field);
    c.title = title;
    c.hint = hint;
    c.format = format;
    return c;
}

ColumnSpec coded(const char *field, const QString &title, const QStringList &codes)
{
    ColumnSpec c = col(field, title);
    c.codes = codes;
    return c;
}

ColumnSpec hidden(ColumnSpec c)
{
    c.hidden = true;
    return c;
}

QList<ColumnSpec> resultColumns(const QString &mistakeTitle)
{
    return {hidden(col("PU", QStringLiteral("U, В"), {}, QStringLiteral("0.##"))),
            hidden(col("PI", QStringLiteral("I, А"), {}, QStringLiteral("0.####"))),
            col("PFreq", QStringLiteral("F, Гц"), {}, QStringLiteral("#.##")),
            col("PFPMeasure", QStringLiteral("Кф. мощ.")),
            col("PTimeMeasure", QStringLiteral("Время изм.")),
            col("PMistakeMeasure", mistakeTitle, {}, QStringLiteral("0.##")),
            col("PDateMeasure", QStringLiteral("Дата/Время"), {}, QStringLiteral("dd.mm.yy '/' hh:nn"))};
}

QList<ColumnSpec> profileDayColumns()
{
    return {col("PData", QStringLiteral("Дата"), {}, QStringLiteral("dd.mm.yyyy")),
            col("PInterval", QStringLiteral("Интервал, м"))};
}

QList<ColumnSpec> profileSliceColumns()
{
    const QString f = QStringLiteral("dd.mm.yyyy, hh:mm:ss");
    return {col("PBeginTime", QStringLiteral("Время начала"), {}, f),
            col("PEndTime", QStringLiteral("Время окончания"), {}, f),
            col("PActEnergy", QStringLiteral("P+")),
            col("PActEnergyNot", QStringLiteral("P-")),
            col("PReactEnergy", QStringLiteral("Q+")),
            col("PReactEnergyNot", QStringLiteral("Q-"))};
}

bool holds999(const QVariant &v)
{
    bool ok = false;
    return !v.isNull() && v.toDouble(&ok) == 999.0 && ok;
}

}  // namespace

WorkspaceGrids::WorkspaceGrids(TDM &dm, QWidget *owner) : QObject(owner), dm_(dm), owner_(owner)
{
    buildGrids();
}

QList<TDBGrid *> WorkspaceGrids::dataGrids() const
{
    QList<TDBGrid *> list;
    for (std::size_t i = 0; i < std::size_t(GridId::DetailUpper); ++i)
        list.append(grids_[i]);
    return list;
}

TDBGrid *WorkspaceGrids::makeGrid(const QString &name, DataView &view, const QList<ColumnSpec> &columns)
{
    auto *g = new TDBGrid(name, owner_);
    g->setGridModel(new GridModel(&view, columns, g));
    grids_[std::size_t(gridIdOf(name))] = g;
    return g;
}

void WorkspaceGrids::buildGrids()
{
    TDBGrid *buffer =
        makeGrid(QStringLiteral("DBGridTTipSinch"), dm_.ADOSinhro,
                 {col("PTipCH", QStringLiteral("Тип"), QStringLiteral("Тип счетчика")),
                  col("PReductRate", QStringLiteral("А, имп/кВт*ч"), QStringLiteral("Постоянная счетчика")),
                  col("PNumber", QStringLiteral("Номер"), QStringLiteral("Серийный номер счетчика")),
                  col("PAddress", QStringLiteral("Адрес"), QStringLiteral("Адресс счетчика"))});
    buffer->setSortable(true);
    TDBGrid *bufferResults = makeGrid(QStringLiteral("DBGridTSinhroResult"), dm_.ADOSinhroResult,
                                      resultColumns(QStringLiteral("Погр. , %")));
    makeGrid(QStringLiteral("DBGridDataProfileSinch"), dm_.ADOSDataProfile, profileDayColumns());
    makeGrid(QStringLiteral("DBGridEh2"), dm_.ADOSinhroProfile, profileSliceColumns());
    TDBGrid *external = makeGrid(QStringLiteral("DBGridSQL"), dm_.ADODataSetSQL, {});

    TDBGrid *types =
        makeGrid(QStringLiteral("DBGridTtip"), dm_.ADOTip,
                 {col("PTipCH", QStringLiteral("Тип"), QStringLiteral("Тип")),
                  col("PUnom", QStringLiteral("Uном, В"), QStringLiteral("Номинальное напряжение")),
                  col("PInom", QStringLiteral("Iном, А"), QStringLiteral("Номинальный ток")),
                  col("PReductRate", QStringLiteral("А, имп/кВт*ч"), QStringLiteral("Постоянная счетчика")),
                  col("PClassT", QStringLiteral("Класс точности")),
                  coded("PPhaseMode", QStringLiteral("Сх. включения"),
                        {QStringLiteral("1Ф2П"), QStringLiteral("3Ф3П"), QStringLiteral("3Ф4П"), QStringLiteral("-")}),
                  coded("PTipEnergy", QStringLiteral("Энергия"),
                        {QStringLiteral("активная"), QStringLiteral("реактивная"), QStringLiteral("-")})});
    types->setSortable(true);
    types->setEditableInPlace(true);
    TDBGrid *meters =
        makeGrid(QStringLiteral("DBGridTIdent"), dm_.ADOIdent,
                 {col("PNumber", QStringLiteral("Номер")), col("PMaker", QStringLiteral("Изготовитель")),
                  col("PYearOutput", QStringLiteral("Год выпуска")), col("PAddress", QStringLiteral("Адрес"))});
    meters->setSortable(true, QStringLiteral("PSecindex ASC, "));
    meters->setEditableInPlace(true);
    TDBGrid *archiveResults =
        makeGrid(QStringLiteral("DBGridTResult"), dm_.ADOResult, resultColumns(QStringLiteral("Погр, %")));
    makeGrid(QStringLiteral("DBGridDataProfile"), dm_.ADODataProfile, profileDayColumns());
    makeGrid(QStringLiteral("DBGridProfile"), dm_.ADOProfile, profileSliceColumns());

    for (TDBGrid *source : {buffer, types, meters, external})
        source->setDragSource(true);
    types->acceptDropsFrom({buffer, external});
    meters->acceptDropsFrom({buffer, external});
    buffer->acceptDropsFrom({types, meters});

    // Input in a results grid refreshes the detail panel.
    for (TDBGrid *results : {bufferResults, archiveResults})
        connect(results, &TDBGrid::userInput, this, [this] { refreshDetailPanel(); });

    // The detail panel: one row of the results view last entered.
    const QStringList powerTypes = {QStringLiteral("Активная"), QStringLiteral("Реактивная")};
    const QStringList conTypes = {QStringLiteral("3Ф4П"), QStringLiteral("3Ф3П"), QStringLiteral("1Ф2П")};
    upperModel_ = new CurrentRowModel({col("PPowerPMeasure", QStringLiteral("P, Вт"), {}, QStringLiteral("0.###")),
                                       col("PPowerQMeasure", QStringLiteral("Q, Вар"), {}, QStringLiteral("0.###")),
                                       col("PPowerSMeasure", QStringLiteral("S, ВA"), {}, QStringLiteral("0.###")),
                                       col("PINDICATION", QStringLiteral("Показание сч. пр.")),
                                       col("PIndicationInverse", QStringLiteral("Показание сч. обр.")),
                                       coded("PPowerType", QStringLiteral("Энергия"), powerTypes),
                                       coded("PConType", QStringLiteral("Сх. вкл."), conTypes),
                                       hidden(coded("PPhaseIndex", QStringLiteral("Раб. фаза."),
                                                    {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}))},
                                      this);
    const QString u = QStringLiteral("0.##"), i = QStringLiteral("0.####");
    lowerModel_ = new CurrentRowModel(
        {col("PUMeasureA", QStringLiteral("U1, В"), {}, u), col("PUMeasureB", QStringLiteral("U2, В"), {}, u),
         col("PUMeasureC", QStringLiteral("U3, В"), {}, u), col("PUMeasureAB", QStringLiteral("U12, B"), {}, u),
         col("PUMeasureBC", QStringLiteral("U23, B"), {}, u), col("PUMeasureCA", QStringLiteral("U31, B"), {}, u),
         col("PIMeasureA", QStringLiteral("I1, А"), {}, i), col("PIMeasureB", QStringLiteral("I2, А"), {}, i),
         col("PIMeasureC", QStringLiteral("I3, А"), {}, i), col("PRectUA", QStringLiteral("U1^U2, град"), {}, u),
         col("PRectUB", QStringLiteral("U2^U3, град"), {}, u), col("PRectUC", QStringLiteral("U3^U1, град"), {}, u),
         col("PRectIA", QStringLiteral("U1^I1, град"), {}, u), col("PRectIB", QStringLiteral("U2^I2, град"), {}, u),
         col("PRectIC", QStringLiteral("U3^I3, град"), {}, u)},
        this);
    dbGridDop1_ = new TDBGrid(QStringLiteral("DBGridDop1"), owner_);
    dbGridDop_ = new TDBGrid(QStringLiteral("DBGridDop"), owner_);
    for (const auto &pair : {std::pair{dbGridDop1_, upperModel_}, std::pair{dbGridDop_, lowerModel_}}) {
        auto *g = pair.first;  // not a structured binding: clang 14 cannot capture one
        auto *m = pair.second;
        g->setPlainModel(m);
        g->setMultiSelect(false);
        for (int c = 0; c < m->columnCount(); ++c)
            g->setColumnHidden(c, m->columnDef(c).hidden);
        g->applyColumns();
        g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->setFixedHeight(g->horizontalHeader()->sizeHint().height() + g->verticalHeader()->defaultSectionSize()
                          + 2 * g->frameWidth() + 2);
        connect(g, &TDBGrid::userInput, this, [this] { refreshDetailPanel(); });
        connect(m, &QAbstractItemModel::modelReset, g, [g, m] {
            for (int c = 0; c < m->columnCount(); ++c)
                g->setColumnHidden(c, m->columnDef(c).hidden);
            g->applyColumns();
        });
    }
}

void WorkspaceGrids::applyDetailColumns(const DataView &view, int conType)
{
    if (conType < 0 || conType > 2)
        return;  // other values leave the columns as they were
    enum { U1, U2, U3, U12, U23, U31, I1, I2, I3, AngleU12, AngleU23, AngleU31, AngleI1, AngleI2, AngleI3 };
    const auto show = [this](int column, bool visible) { dbGridDop_->setColumnHidden(column, !visible); };
    const auto valueOf = [&view](const char *field) { return view.field(QString::fromLatin1(field)); };
    const bool fourWire = conType == 0, threeWire = conType == 1, singlePhase = conType == 2;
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
        lowerModel_->setColumnTitle(AngleU12, msg(9));
        show(AngleU12, !holds999(valueOf("PRectIA")));
        for (int c : {AngleU23, AngleU31, AngleI1, AngleI2, AngleI3})
            show(c, false);
    } else {
        lowerModel_->setColumnField(AngleU12, QStringLiteral("PRectUA"));
        lowerModel_->setColumnTitle(AngleU12, msg(8));
        show(AngleU12, !holds999(valueOf("PRectUA")));
        show(AngleU23, !holds999(valueOf("PRectUB")));
        show(AngleU31, !holds999(valueOf("PRectUC")));
        show(AngleI1, !holds999(valueOf("PRectIA")));
        show(AngleI2, fourWire && !holds999(valueOf("PRectIB")));
        show(AngleI3, !holds999(valueOf("PRectIC")));
    }
    dbGridDop1_->setColumnHidden(upperModel_->columnOf(QStringLiteral("PPowerSMeasure")), threeWire);
}
