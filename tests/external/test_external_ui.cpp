// AExportTable and AImportTable on their controller: dialogs, picker, messages and
// ExtDataState, against a real store and real files.
#include "FeatureFixture.h"
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "external/ui/UOpenTable.h"
#include "external/ui/xtabExport.h"
#include "lang/Messages.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/ExternalController.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

int filterOf(const QList<ExternalFormatEntry> &formats, ExtFormat format)
{
    for (int i = 0; i < formats.size(); ++i)
        if (formats[i].format == format)
            return i;
    return -1;
}

// Acts on the picker once it is shown modally.
void whenPickerShows(std::function<void(TFOpenTable &)> act)
{
    QTimer::singleShot(0, [act] {
        auto *picker = qobject_cast<TFOpenTable *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        act(*picker);
    });
}

// The commands on their controller; the check of the export action's enabling, which
// the main window's state decides, opens the window over the same store.
class ExternalWindowTest : public ControllerFixture<ExternalController> {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        workspace->page = 1;
        showQuery();
    }

    // The main window with its external-data page in front, showing the query.
    void useMainWindow()
    {
        openMainWindow();
        mainWindow->leftPages()->setCurrentIndex(1);
        showQuery();
    }

    Workspace &shown() { return mainWindow ? static_cast<Workspace &>(*mainWindow) : *workspace; }
    ExternalController &external() { return mainWindow ? mainWindow->external() : *controller; }
    ExtDataState extDataState() const { return mainWindow ? mainWindow->extDataState() : workspace->extDataState; }

    void showQuery()
    {
        DataView &rows = dm->ADODataSetSQL;
        rows.close();
        rows.setSql(QStringLiteral("SELECT i.PNumber, i.PMaker, i.PYearOutput, i.PAddress, t.PTipCH, t.PReductRate "
                                   "FROM TIdent i JOIN TTip t ON t.PIndex = i.PSecIndex ORDER BY i.PIndex"));
        ASSERT_TRUE(rows.open()) << rows.lastError().toStdString();
        shown().setExtDataState(ExtDataState::QueryResult);
    }

    void trigger(const char *action) { actionsInUse().action(QString::fromLatin1(action))->trigger(); }

    ScriptedPrompts &user = prompts;
};

}  // namespace

TEST_F(ExternalWindowTest, ExportThenImportThroughTheCommands)
{
    useMainWindow();  // the export action's enabling is checked
    const auto exports = TFxtabExport::exportFormats();
    const auto imports = TFxtabExport::importFormats();
    const int rows = dm->ADODataSetSQL.recordCount();
    ASSERT_GT(rows, 0);

    // dBASE IV: the typed extension is ignored, the table is the file's base name.
    user.answerFile(work.file(QStringLiteral("Meters.txt")), filterOf(exports, ExtFormat::Dbase4));
    trigger("AExportTable");
    EXPECT_TRUE(user.shownTexts().isEmpty()) << user.shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(work.file(QStringLiteral("Meters.dbf"))));
    EXPECT_EQ(extDataState(), ExtDataState::QueryResult);
    EXPECT_TRUE(actionsInUse().action(QStringLiteral("AExportTable"))->isEnabled());

    // The same target again: refused, export disabled until the next query.
    user.answerFile(work.file(QStringLiteral("METERS.DBF")), filterOf(exports, ExtFormat::Dbase4));
    trigger("AExportTable");
    EXPECT_EQ(user.shownTexts(), QStringList{msg(Msg::CannotSaveDataSet)});
    EXPECT_EQ(extDataState(), ExtDataState::Empty);
    EXPECT_FALSE(actionsInUse().action(QStringLiteral("AExportTable"))->isEnabled());
    user.clear();

    // Import: ExtDataState 0 and the file's rows in the grid.
    user.answerFile(work.file(QStringLiteral("Meters.dbf")), filterOf(imports, ExtFormat::Dbase4));
    trigger("AImportTable");
    EXPECT_TRUE(user.shownTexts().isEmpty()) << user.shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(extDataState(), ExtDataState::Table);
    EXPECT_EQ(dm->ADODataSetSQL.recordCount(), rows);
    EXPECT_EQ(dm->ADODataSetSQL.columnName(0), QStringLiteral("PNumber"));

    // The same file under the Paradox filter: refused, the page emptied.
    user.answerFile(work.file(QStringLiteral("Meters.dbf")), filterOf(imports, ExtFormat::Paradox5));
    trigger("AImportTable");
    EXPECT_EQ(user.shownTexts(), QStringList{msg(Msg::CannotOpenDataSet)});
    EXPECT_EQ(extDataState(), ExtDataState::Empty);
    EXPECT_FALSE(dm->ADODataSetSQL.isActive());
}

TEST_F(ExternalWindowTest, SqliteExportNamesItsTableInThePicker)
{
    const auto exports = TFxtabExport::exportFormats();
    const QString path = work.file(QStringLiteral("extract"));
    user.answerFile(path, filterOf(exports, ExtFormat::Sqlite));
    whenPickerShows([](TFOpenTable &picker) {
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("Сохранение таблицы"));
        EXPECT_EQ(picker.list()->count(), 0);
        picker.nameField()->setText(QStringLiteral("Meters"));
        picker.okButton()->click();
    });
    trigger("AExportTable");
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral(".sqlite")));

    // A second export into the same file: the picker lists the table, refuses the
    // name in another letter case and an invalid one, and takes a new one.
    user.answerFile(path + QStringLiteral(".sqlite"), filterOf(exports, ExtFormat::Sqlite));
    whenPickerShows([](TFOpenTable &picker) {
        EXPECT_EQ(picker.list()->item(0)->text(), QStringLiteral("Meters"));
        picker.nameField()->setText(QStringLiteral("METERS"));
        picker.okButton()->click();
        EXPECT_TRUE(picker.isVisible());
        picker.nameField()->setText(QStringLiteral("sqlite_x"));
        picker.okButton()->click();
        EXPECT_TRUE(picker.isVisible());
        picker.nameField()->setText(QStringLiteral("Второй"));
        picker.okButton()->click();
    });
    trigger("AExportTable");
    EXPECT_EQ(user.shownTexts(), (QStringList{QStringLiteral("Таблица с именем \"METERS\" уже существует !"),
                                              ruEn(QStringLiteral("Недопустимое имя таблицы \"%1\" !"),
                                                   QStringLiteral("Invalid table name \"%1\" !"))
                                                  .arg("sqlite_x")}));
    user.clear();

    // Opened again through the Access filter (a SQLite file is read as such).
    user.answerFile(path + QStringLiteral(".sqlite"), filterOf(TFxtabExport::importFormats(), ExtFormat::Access));
    whenPickerShows([](TFOpenTable &picker) {
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("Открытие таблицы"));
        EXPECT_TRUE(picker.nameField()->isReadOnly());
        picker.list()->setCurrentRow(1);
        picker.nameField()->setText(picker.list()->item(1)->text());
        picker.okButton()->click();
    });
    trigger("AImportTable");
    EXPECT_EQ(extDataState(), ExtDataState::Table);
    EXPECT_GT(dm->ADODataSetSQL.recordCount(), 0);
}

TEST_F(ExternalWindowTest, NothingToExportDisablesExport)
{
    dm->ADODataSetSQL.close();
    trigger("AExportTable");
    EXPECT_EQ(user.shownTexts(), QStringList{msg(Msg::NoExportData)});
    EXPECT_EQ(user.shown().value(0).caption, msg(Msg::ExportCaption));
    EXPECT_EQ(extDataState(), ExtDataState::Empty);
}

TEST_F(ExternalWindowTest, PickerRefusesAWholeWorksheet)
{
    TFOpenTable &picker = *external().xtabExport()->picker();
    picker.setOpenMode({QStringLiteral("Лист1$"), QStringLiteral("Meters")}, QStringLiteral("Таблицы книги \"a.xls\""));
    picker.show();
    picker.okButton()->click();
    EXPECT_EQ(user.shownTexts(), QStringList{QStringLiteral("Набор данных \"Лист1$\" не может быть открыт !")});
    EXPECT_TRUE(picker.isVisible());
    picker.list()->setCurrentRow(1);
    emit picker.list()->itemClicked(picker.list()->item(1));
    picker.okButton()->click();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.tableName(), QStringLiteral("Meters"));
    picker.grab().save(QStringLiteral("/tmp/rt519-picker.png"));
}
