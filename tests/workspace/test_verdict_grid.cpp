// The verdict column of the two results grids and the detail panel: derived from each
// result's error and the class in force, never stored, so a class edited in the
// archive changes the shown verdicts without the results being read again.
#include "FeatureFixture.h"
#include "lang/ColumnTables.h"
#include "store/Connection.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"

#include <QSignalSpy>

namespace {

class VerdictGridTest : public FeatureFixture {
protected:
    bool sampleFilled() const override { return false; }

    void SetUp() override
    {
        FeatureFixture::SetUp();
        if (HasFatalFailure())
            return;
        QString error;
        const char *rows[] = {
            "INSERT INTO TTip (PIndex, PTipCH, PUnom, PInom, PReductRate, PClassT, PPhaseMode, PTipEnergy) "
            "VALUES (1, 'СЕ301', 220, 5, 1600, 1.0, 2, 0), (2, 'Нулевой', 220, 5, 1600, 0, 2, 0)",
            "INSERT INTO TIdent (PIndex, PSecIndex, PNumber, PMaker, PYearOutput, PAddress) "
            "VALUES (10, 1, '0001', 'Завод', 2020, 'ул. 1'), (20, 2, '0002', 'Завод', 2020, 'ул. 2')",
            "INSERT INTO TResult (PSecIndex, PMistakeMeasure) VALUES (10, 0.5), (10, -1.0), (10, 1.0000001), "
            "(10, -2), (10, NULL), (20, 0.1)",
            // The buffer's type names differ from the archive's in letter case and
            // trailing blanks only, or name no archive type at all.
            "INSERT INTO TSTip (PIndex, PTipCH, PReductRate, PNumber, PAddress) "
            "VALUES (100, 'се301  ', 1600, '0001', 'ул. 1'), (200, 'Другой', 1600, '0003', 'ул. 3')",
            "INSERT INTO TSResult (PSecIndex, PMistakeMeasure) VALUES (100, 0.5), (100, -2), (200, 0.1)",
        };
        for (const char *sql : rows)
            ASSERT_TRUE(dm->connection().exec(QString::fromUtf8(sql), &error)) << error.toStdString();
        ASSERT_TRUE(dm->ADOTip.requery());
        ASSERT_TRUE(dm->ADOSinhro.requery());
    }

    GridModel *model(GridId id) { return workspace->grid(id)->gridModel(); }

    // The verdict column's texts, row by row, and which rows show in the failure colour.
    QStringList verdicts(GridId id, QList<bool> *red = nullptr)
    {
        GridModel *m = model(id);
        const int column = m->columnOf(QLatin1String(kVerdictField));
        EXPECT_GE(column, 0);
        QStringList texts;
        for (int r = 0; r < m->rowCount(); ++r) {
            texts << m->data(m->index(r, column)).toString();
            if (red)
                red->append(m->data(m->index(r, column), Qt::ForegroundRole).value<QColor>() == failedVerdictColor());
        }
        return texts;
    }
};

const QString pass = QStringLiteral("Годен");
const QString fail = QStringLiteral("Не годен");

TEST_F(VerdictGridTest, ArchiveResultsAgainstTheirTypesClass)
{
    ASSERT_EQ(dm->ADOTip.field(u"PIndex").toInt(), 1);
    QList<bool> red;
    // 0.5, -1.0, 1.0000001, -2, none against class 1.0.
    EXPECT_EQ(verdicts(GridId::ArchiveResults, &red), (QStringList{pass, pass, fail, fail, QString()}));
    EXPECT_EQ(red, (QList<bool>{false, false, true, true, false}));

    // Class 0: no verdict at all.
    ASSERT_TRUE(dm->ADOTip.next());
    EXPECT_EQ(verdicts(GridId::ArchiveResults), QStringList{QString()});
}

TEST_F(VerdictGridTest, AnEditedClassChangesTheShownVerdictsWithoutReadingTheResultsAgain)
{
    GridModel *archive = model(GridId::ArchiveResults);
    QSignalSpy resets(archive, &QAbstractItemModel::modelReset);
    QSignalSpy changes(archive, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(dm->ADOTip.edit());
    ASSERT_TRUE(dm->ADOTip.setField(u"PClassT", 2.5));
    // Typed but not posted: the stored class still judges.
    EXPECT_EQ(verdicts(GridId::ArchiveResults).at(3), fail);
    ASSERT_TRUE(dm->ADOTip.post());
    EXPECT_EQ(verdicts(GridId::ArchiveResults), (QStringList{pass, pass, pass, pass, QString()}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changes.count(), 1);
    // The buffer meter of that type follows as well.
    EXPECT_EQ(verdicts(GridId::BufferResults), (QStringList{pass, pass}));
}

TEST_F(VerdictGridTest, BufferResultsTakeTheClassOfTheArchiveTypeOfTheSameName)
{
    ASSERT_EQ(dm->ADOSinhro.field(u"PIndex").toInt(), 100);
    QList<bool> red;
    EXPECT_EQ(verdicts(GridId::BufferResults, &red), (QStringList{pass, fail}));
    EXPECT_EQ(red, (QList<bool>{false, true}));
    // No archive type of that name: no verdict.
    ASSERT_TRUE(dm->ADOSinhro.next());
    EXPECT_EQ(verdicts(GridId::BufferResults), QStringList{QString()});
    // Sorting is not offered on the results grids; the column stays read-only.
    GridModel *buffer = model(GridId::BufferResults);
    const int column = buffer->columnOf(QLatin1String(kVerdictField));
    EXPECT_FALSE(buffer->flags(buffer->index(0, column)) & Qt::ItemIsEditable);
}

TEST_F(VerdictGridTest, DetailPanelShowsTheVerdictWithItsLimit)
{
    CurrentRowModel *upper = workspace->upperDetailModel();
    const int column = upper->columnOf(QLatin1String(kVerdictField));
    ASSERT_GE(column, 0);
    upper->setView(&dm->ADOResult);
    EXPECT_EQ(upper->data(upper->index(0, column)).toString(), QStringLiteral("Годен (предел ±1 %)"));
    ASSERT_TRUE(dm->ADOResult.moveTo(3));
    upper->refresh();
    EXPECT_EQ(upper->data(upper->index(0, column)).toString(), QStringLiteral("Не годен (предел ±1 %)"));
    EXPECT_EQ(upper->data(upper->index(0, column), Qt::ForegroundRole).value<QColor>(), failedVerdictColor());
    ASSERT_TRUE(dm->ADOResult.moveTo(4));
    upper->refresh();
    EXPECT_EQ(upper->data(upper->index(0, column)).toString(), QString());

    upper->setView(&dm->ADOSinhroResult);
    EXPECT_EQ(upper->data(upper->index(0, column)).toString(), QStringLiteral("Годен (предел ±1 %)"));
}

}  // namespace
