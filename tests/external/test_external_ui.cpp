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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <shapefil.h>

namespace {

int filterOf(const QList<ExternalFormatEntry> &formats, ExtFormat format)
{
    for (int i = 0; i < formats.size(); ++i)
        if (formats[i].format == format)
            return i;
    return -1;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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

    // The same target again, in other letters: the user is asked about the file that
    // will be replaced (the dialog itself does not ask); No leaves it as it was.
    const QString meters = work.file(QStringLiteral("Meters.dbf"));
    const QByteArray first = readAll(meters);
    const QString replace =
        QStringLiteral("Файл \"%1\" уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(meters));
    user.clear();
    user.answerFile(work.file(QStringLiteral("METERS.DBF")), filterOf(exports, ExtFormat::Dbase4));
    user.answer(PromptButton::No);
    trigger("AExportTable");
    EXPECT_FALSE(user.fileRequests().value(0).confirmOverwrite);
    EXPECT_EQ(user.shownTexts(), QStringList{replace});
    EXPECT_EQ(readAll(meters), first);
    EXPECT_EQ(extDataState(), ExtDataState::QueryResult);
    user.clear();

    // Yes: the new rows replace the old file, under its own name.
    DataView &query = dm->ADODataSetSQL;
    query.close();
    query.setSql(QStringLiteral("SELECT PNumber FROM TIdent ORDER BY PIndex LIMIT 1"));
    ASSERT_TRUE(query.open());
    user.answerFile(work.file(QStringLiteral("meters.txt")), filterOf(exports, ExtFormat::Dbase4));
    trigger("AExportTable");
    EXPECT_EQ(user.shownTexts(), QStringList{replace});
    EXPECT_EQ(extDataState(), ExtDataState::QueryResult);
    EXPECT_NE(readAll(meters), first);
    EXPECT_EQ(
        QDir(work.path()).entryList({QStringLiteral("*eters*"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("Meters.dbf")});
    user.clear();
    showQuery();

    // A failed export, here over a directory of the target's name: export disabled until
    // the next query.
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("Types.dbf")));
    user.answerFile(work.file(QStringLiteral("Types.dbf")), filterOf(exports, ExtFormat::Dbase4));
    trigger("AExportTable");
    EXPECT_EQ(user.shownTexts().value(1), msg(Msg::CannotSaveDataSet));
    EXPECT_EQ(extDataState(), ExtDataState::Empty);
    EXPECT_FALSE(actionsInUse().action(QStringLiteral("AExportTable"))->isEnabled());
    user.clear();
    showQuery();

    // Import: ExtDataState 0 and the file's rows in the grid.
    user.answerFile(work.file(QStringLiteral("Meters.dbf")), filterOf(imports, ExtFormat::Dbase4));
    trigger("AImportTable");
    EXPECT_TRUE(user.shownTexts().isEmpty()) << user.shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(extDataState(), ExtDataState::Table);
    EXPECT_EQ(dm->ADODataSetSQL.recordCount(), 1);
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

    // A second export into the same file: the user is told a table is added to it; the
    // picker lists the table, refuses the name in another letter case and an invalid
    // one, and takes a new one.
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
    EXPECT_EQ(user.shownTexts(),
              (QStringList{QStringLiteral("Файл \"%1\" уже существует.\nДобавить в него новую таблицу?")
                               .arg(QDir::toNativeSeparators(path + QStringLiteral(".sqlite"))),
                           QStringLiteral("Таблица с именем \"METERS\" уже существует !"),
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

TEST_F(ExternalWindowTest, PickerTakesTheTableChosenWithTheKeys)
{
    TFOpenTable &picker = *external().xtabExport()->picker();
    const QStringList tables{QStringLiteral("Types"), QStringLiteral("Meters"), QStringLiteral("Results")};
    QListWidget *list = picker.list();
    const auto press = [list](std::initializer_list<Qt::Key> keys) {
        for (Qt::Key key : keys)
            QTest::keyClick(list, key);
    };

    // Open mode: the arrows choose, Enter opens what they chose, also after a click
    // on another table.
    picker.setOpenMode(tables, QStringLiteral("Таблицы базы \"a.mdb\""));
    picker.show();
    list->setFocus();
    press({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.tableName(), QStringLiteral("Results"));

    picker.setOpenMode(tables, QStringLiteral("Таблицы базы \"a.mdb\""));
    picker.show();
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(picker.nameField()->text(), QStringLiteral("Meters"));
    press({Qt::Key_Up, Qt::Key_Return});
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.tableName(), QStringLiteral("Types"));

    // Save mode: the name field starts empty; the table chosen with the keys is the
    // name copied there, and Enter then asks about exactly that name.
    picker.setSaveMode(tables, QStringLiteral("Таблицы книги \"a.xls\""), {});
    picker.show();
    list->setFocus();
    EXPECT_TRUE(picker.nameField()->text().isEmpty());
    press({Qt::Key_Down, Qt::Key_Down});
    EXPECT_EQ(picker.nameField()->text(), QStringLiteral("Results"));
    press({Qt::Key_Return});
    EXPECT_EQ(user.shownTexts(), QStringList{QStringLiteral("Таблица с именем \"Results\" уже существует !")});
    EXPECT_TRUE(picker.isVisible());
    picker.reject();
}

TEST_F(ExternalWindowTest, MemosThatCannotBeReadAreToldOncePerColumn)
{
    // A dBASE III table with memos whose .dbt file is missing.
    const QString path = work.file(QStringLiteral("notes.dbf"));
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/201");
    ASSERT_NE(h, nullptr);
    DBFAddNativeFieldType(h, "NAME", 'C', 10, 0);
    DBFAddNativeFieldType(h, "NOTE", 'M', 10, 0);
    for (int r = 0; r < 3; ++r) {
        DBFWriteStringAttribute(h, r, 0, "x");
        DBFWriteStringAttribute(h, r, 1, QByteArray::number(r + 1).constData());
    }
    DBFClose(h);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write("\x83", 1);
    f.close();

    user.answerFile(path, filterOf(TFxtabExport::importFormats(), ExtFormat::Dbase3));
    trigger("AImportTable");
    EXPECT_EQ(user.shownTexts(), QStringList{QStringLiteral("Столбец \"NOTE\" не прочитан: нет файла \"notes.dbt\".")});
    EXPECT_EQ(user.shown().value(0).caption, QStringLiteral("Открытие таблицы"));
    EXPECT_EQ(extDataState(), ExtDataState::Table);
    EXPECT_EQ(dm->ADODataSetSQL.recordCount(), 3);
}

TEST_F(ExternalWindowTest, ExportToAnExistingWorkbookSaysASheetIsAdded)
{
    const auto exports = TFxtabExport::exportFormats();
    const QString book = work.file(QStringLiteral("book.xls"));
    for (const char *sheet : {"First", "Second"}) {
        user.answerFile(book, filterOf(exports, ExtFormat::Excel));
        whenPickerShows([sheet](TFOpenTable &picker) {
            picker.nameField()->setText(QString::fromLatin1(sheet));
            picker.okButton()->click();
        });
        trigger("AExportTable");
    }
    EXPECT_EQ(user.shownTexts(), QStringList{QStringLiteral("Файл \"%1\" уже существует.\nДобавить в него новый лист?")
                                                 .arg(QDir::toNativeSeparators(book))});
    QStringList names;
    QString error;
    ASSERT_TRUE(ext::listTables(ExtFormat::Excel, book, &names, &error));
    EXPECT_TRUE(names.contains(QStringLiteral("First")) && names.contains(QStringLiteral("Second")));
}
