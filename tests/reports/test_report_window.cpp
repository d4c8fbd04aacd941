// The report window from the main window's actions to the preview, print and PDF, and
// the template editor.
#include "FeatureFixture.h"
#include "ReportFixture.h"
#include "SampleData.h"
#include "common/AppSettings.h"
#include "views/ReportData.h"
#include "views/ReportKinds.h"
#include "views/ReportTree.h"
#include "views/ui/ReportDocument.h"
#include "views/ui/ReportEditor.h"
#include "views/ui/ReportPreview.h"
#include "views/ui/UInitReport.h"
#include "widgets/PrintPreview.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/ReportsController.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include <algorithm>
#include <stdexcept>

namespace {

// Copies only the plain files of a folder, creating the target first; subfolders are skipped, and
// QFile::copy leaves any file already in the target untouched.
void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

// Returns what the tool printed on standard output. Waiting is capped at 30 seconds, and a tool
// that cannot start gives an empty string.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the number after "Pages:" in pdfinfo's output, skipping the six characters of the label,
// so "Pages:   2" gives 2. The result is -1 when the label is absent, as happens with empty
// output.
int pdfPages(const QString &path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const qsizetype at = info.indexOf(QLatin1String("Pages:"));
    return at < 0 ? -1 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

// Counts pixels that are exactly pure red, the colour the test's picture function fills diagrams
// with, so a non-zero count shows a diagram was painted.
int redPixels(const QImage &page)
{
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            red += page.pixel(x, y) == qRgb(255, 0, 0);
    return red;
}

// An unreadable or missing file gives an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Drives the report window over a fixture database, with the Russian templates copied into the
// work folder and every diagram request counted.
class ReportWindowTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // Settings are cleared so that no template is remembered between tests; the first test
        // expects none to be chosen.
        clearAppSettings();
        // Tests delete and add templates in this copy, so the source tree is left alone.
        copyFolder(QDir(sourceDataDir()).filePath(QStringLiteral("Report_Rus")),
                   work.file(QStringLiteral("Report_Rus")));
    }

    void makeWindow()
    {
        openStore();
        window = std::make_unique<TFInitReport>(*dm);
        // Every call is counted, the throwing ones included. Rows with PConType 2 throw, so the
        // report has to survive a failing diagram; every other row gets its whole area painted
        // red.
        window->setPictureFunction([this](QPainter &painter, const QVariantMap &row, bool, const QSize &size) {
            ++picturesAsked;
            if (row.value(QStringLiteral("PConType")).toInt() == 2)
                throw std::runtime_error("single-phase: nothing to draw");
            painter.fillRect(QRect(QPoint(0, 0), size), Qt::red);
        });
    }

    std::unique_ptr<TFInitReport> window;
    int picturesAsked = 0;
};

TEST_F(ReportWindowTest, PreviewAndPdfShowDiagramsAndLeaveTheDatabaseAsItWas)
{
    const qint64 type = addType(QStringLiteral("СЕ301"));
    const qint64 first = addMeter(type, QStringLiteral("1001"));
    const qint64 second = addMeter(type, QStringLiteral("1002"));
    addResult(first, QStringLiteral("TResult"), 0.37);
    addResult(first, QStringLiteral("TResult"), 0.5, 2);  // single-phase
    addResult(second, QStringLiteral("TResult"), -0.81);
    makeWindow();
    // Snapshot of the database file's bytes, compared at the end to show that preview, PDF and
    // print wrote nothing to it.
    const QByteArray before = fileBytes(dbPath());

    window->showFor(ReportKind::ArchiveResults);
    ASSERT_EQ(window->templates()->count(), 1);
    EXPECT_EQ(window->templates()->currentIndex(), -1);  // nothing remembered yet
    window->templates()->setCurrentIndex(0);
    window->setAllTicked(true);

    const QString pdf = work.file(QStringLiteral("protocol.pdf"));
    int drawnInPreview = 0;
    int drawnForFirstPage = 0;
    QImage firstPage;
    // The previewer stands in for the preview dialog. It counts diagrams while only the first page
    // is painted, then saves the PDF; the difference between the counts is what the PDF drew.
    window->setPreviewer([&](ReportPages &pages) {
        // The preview paints the page in view only, diagrams included.
        QPrinter printer(QPrinter::HighResolution);
        PrintPreview preview(printer, pages.source());
        // Two meters give two pages.
        EXPECT_EQ(preview.pageCount(), 2);
        drawnForFirstPage = pages.picturesDrawn();
        firstPage = preview.pageImage();
        // What the preview paints is what the PDF holds: one painting function for both.
        ASSERT_TRUE(saveReportPdf(pages, pdf));
        drawnInPreview = pages.picturesDrawn() - drawnForFirstPage;
    });
    window->preview();
    // Preview hides the report window, unlike print below.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(drawnForFirstPage, 2);  // the first meter's two results; the single-phase one cannot be drawn
    // The PDF paints both pages, so all three results are drawn. Together with the two for the
    // first page this makes the five calls counted by picturesAsked.
    EXPECT_EQ(drawnInPreview, 3);
    EXPECT_EQ(picturesAsked, 2 + 3);
    EXPECT_GT(redPixels(firstPage), 0);
    // The diagram that threw produces no message box; the report still completes.
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join(QLatin1Char('\n')).toStdString();

    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The header, the type, both meter numbers and both printed errors, the single-phase label
    // among them, must reach the PDF text.
    for (const char *expected : {"ПРОТОКОЛ ПОВЕРКИ", "СЕ301", "1001", "1002", "0.37", "-0.81", "1Ф2П"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(pdfPages(pdf), 2);  // one protocol per meter
    // The text before the first form feed is page one, and it must not hold the second meter's
    // number.
    EXPECT_FALSE(text.section(QLatin1Char('\f'), 0, 0).contains(QLatin1String("1002")));

    int printed = 0;
    // The printer stands in for the print dialog; three diagrams drawn shows that printing paints
    // every page.
    window->setPrinter([&](ReportPages &pages) {
        ASSERT_TRUE(saveReportPdf(pages, work.file(QStringLiteral("printed.pdf"))));
        printed = pages.picturesDrawn();
    });
    // Shown again because preview hid the window.
    window->showFor(ReportKind::ArchiveResults);
    window->setAllTicked(true);
    window->print();
    EXPECT_EQ(printed, 3);
    EXPECT_TRUE(window->isVisible());  // print keeps the window open

    EXPECT_EQ(fileBytes(dbPath()), before);
}

// Each failed precondition shows exactly one message and keeps the window open. The previewer is
// never reached.
TEST_F(ReportWindowTest, ChecksComeBeforeTheWindowCloses)
{
    const qint64 meter = addMeter(addType(QStringLiteral("T")), QStringLiteral("1"));
    addResult(meter);
    makeWindow();
    bool previewed = false;
    window->setPreviewer([&](ReportPages &) { previewed = true; });
    window->showFor(ReportKind::ArchiveResults);

    window->preview();  // nothing ticked
    EXPECT_EQ(user.shownTexts(), QStringList{QStringLiteral("Нет выбранных счетчиков для создания отчета.")});
    EXPECT_TRUE(window->isVisible());

    user.clear();
    window->setAllTicked(true);
    // An index of -1 means no template is chosen.
    window->templates()->setCurrentIndex(-1);
    window->preview();
    EXPECT_EQ(user.shownTexts(), QStringList{QStringLiteral("Необходимо выбрать шаблон для отчета.")});
    EXPECT_TRUE(window->isVisible());

    // A store that fails while the report is built speaks for itself; the template is sound.
    user.clear();
    window->templates()->setCurrentIndex(0);
    QString error;
    // Renaming the results table makes building the data fail. The error must then come from the
    // store, name the table and not blame the template.
    ASSERT_TRUE(dm->connection().exec(QStringLiteral("ALTER TABLE TResult RENAME TO TResultGone"), &error))
        << error.toStdString();
    window->preview();
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_TRUE(user.shown().front().text.contains(QLatin1String("TResult"))) << user.shownTexts()[0].toStdString();
    EXPECT_FALSE(user.shown().front().text.contains(QStringLiteral("Шаблон отчета")));
    EXPECT_EQ(user.shown().front().caption, QStringLiteral("Ошибка формирования отчета"));
    EXPECT_EQ(user.shown().front().icon, PromptIcon::Error);
    EXPECT_TRUE(window->isVisible());
    // Restored so that the next check fails only on the missing template file.
    ASSERT_TRUE(dm->connection().exec(QStringLiteral("ALTER TABLE TResultGone RENAME TO TResult"), &error));

    user.clear();
    // Deletes the chosen template from the folder the window reads templates from.
    QFile::remove(QDir(window->templateFolder()).filePath(window->templates()->currentText()));
    window->preview();
    EXPECT_EQ(user.shownTexts(), QStringList{QStringLiteral("Ошибка! Файл шаблона для отчета не найден.")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(previewed);
}

// Types are top rows, and their meters load only when a type is expanded; the ticks must still
// follow the rules for meters not yet loaded.
TEST_F(ReportWindowTest, TicksFollowTheTypeAndMeterRulesAlsoBeforeATypeIsOpened)
{
    const qint64 type = addType(QStringLiteral("T"));
    std::vector<qint64> meters;
    for (const char *number : {"1", "2"}) {
        meters.push_back(addMeter(type, QLatin1String(number)));
        addResult(meters.back());
    }
    meters.push_back(addMeter(addType(QStringLiteral("U")), QStringLiteral("3")));
    addResult(meters.back());
    makeWindow();
    window->showFor(ReportKind::ArchiveResults);
    ReportTreeModel &tree = *window->treeModel();
    ASSERT_EQ(tree.rowCount(), 2);
    const QModelIndex t = tree.index(0, 0), u = tree.index(1, 0);
    EXPECT_EQ(tree.rowCount(t), 0);  // a type's meters are read when it is opened
    const auto ticked = [&](const QModelIndex &index) { return index.data(Qt::CheckStateRole).toInt() == Qt::Checked; };
    const auto tick = [&](const QModelIndex &index, bool on) {
        tree.setData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };

    tick(u, true);  // its meter is not read yet, and counts as ticked
    window->tree()->expand(t);
    ASSERT_EQ(tree.rowCount(t), 2);
    // Ticking one of the two meters ticks the type as well and leaves the other meter unticked.
    tick(tree.index(1, 0, t), true);
    EXPECT_TRUE(ticked(t));
    EXPECT_FALSE(ticked(tree.index(0, 0, t)));
    // With no meter ticked, the type is unticked again.
    tick(tree.index(1, 0, t), false);
    EXPECT_FALSE(ticked(t));
    // Ticking the type ticks each of its meters.
    tick(t, true);
    EXPECT_TRUE(ticked(tree.index(0, 0, t)));
    EXPECT_TRUE(ticked(tree.index(1, 0, t)));
    // U was never expanded, yet its meter's key is included, after T's two, in the order the
    // meters were added.
    EXPECT_EQ(tree.tickedKeys(ReportTreeModel::KeyRole), meters);
    ASSERT_EQ(tree.rowCount(u), 1);
    EXPECT_TRUE(ticked(tree.index(0, 0, u)));

    // Unticking all clears types and meters alike.
    window->setAllTicked(false);
    EXPECT_FALSE(ticked(t));
    EXPECT_FALSE(ticked(tree.index(1, 0, t)));
    EXPECT_FALSE(ticked(tree.index(0, 0, u)));
    EXPECT_TRUE(tree.tickedKeys(ReportTreeModel::KeyRole).empty());
}

TEST_F(ReportWindowTest, EditorWarnsAndSavesIntoTheLanguageFolder)
{
    makeWindow();
    const QString folder = work.file(QStringLiteral("Report_Rus"));
    ReportEditor editor(ReportKind::ArchiveProfiles, false, folder, QString(),
                        QStringLiteral("{{#DBTip}}{{Тип счетчика}} {{Нет такого}}{{/DBTip}}"), {});
    // An unknown tag is named in the problems label, while the preview still fills the known tag.
    EXPECT_TRUE(editor.problems()->text().contains(QStringLiteral("тег «Нет такого» не соответствует ни одному полю")));
    EXPECT_TRUE(editor.preview()->toPlainText().contains(QStringLiteral("СЕ30")));

    editor.source()->setPlainText(QStringLiteral("{{#DBTip}}\n{{#DBIdent}}{{/DBTip}}"));
    editor.updatePreview();
    EXPECT_TRUE(editor.problems()->text().contains(QStringLiteral("Строка 2, позиция 1: раздел «DBIdent» не закрыт")));

    editor.source()->setPlainText(QStringLiteral("{{#DBProfile}}{{/DBProfile}}"));
    // The dialog answers with a path in another folder and no suffix; the editor keeps only the
    // name, adds ".html" and saves into the language folder.
    user.answerFile(QStringLiteral("/elsewhere/Мой профиль"));
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(editor.savedName(), QStringLiteral("Мой профиль.html"));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Мой профиль.html"))));
    window->showFor(ReportKind::ArchiveProfiles);
    // Once shown for that kind, the window lists the new template.
    EXPECT_GE(window->templates()->findText(QStringLiteral("Мой профиль.html")), 0);

    // A new template under that name, typed without ".html" in another folder: the one in
    // the language's folder is replaced only on Yes.
    const QString saved = QDir(folder).filePath(QStringLiteral("Мой профиль.html"));
    const auto contents = [&] {
        QFile file(saved);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    // First No, then Yes. Both times the overwrite question is asked, and save succeeds and the
    // file changes only on Yes.
    for (PromptButton reply : {PromptButton::No, PromptButton::Yes}) {
        ReportEditor other(ReportKind::ArchiveProfiles, false, folder, QString(),
                           QStringLiteral("{{#DBProfile}}другой{{/DBProfile}}"), {});
        user.clear();
        user.answerFile(QStringLiteral("/elsewhere/Мой профиль"));
        user.answer(reply);
        EXPECT_EQ(other.save(), reply == PromptButton::Yes);
        EXPECT_TRUE(user.shownTexts().join(' ').contains(QStringLiteral("уже существует")));
        EXPECT_EQ(contents() == before, reply == PromptButton::No);
    }
    // The save dialog is given "html" as its default suffix.
    EXPECT_EQ(user.fileRequests().last().defaultSuffix, QStringLiteral("html"));
}

// ---------------------------------------------------------------- through the report actions

class ReportActionsTest : public FeatureFixture {
protected:
    void SetUp() override
    {
        FeatureFixture::SetUp();
        copyFolder(QDir(sourceDataDir()).filePath(QStringLiteral("Report_Rus")),
                   work.file(QStringLiteral("Report_Rus")));
        // The controller is built over the fixture's store, action registry and workspace.
        controller = std::make_unique<ReportsController>(*dm, *actions, *workspace);
    }
    void TearDown() override
    {
        // The controller goes first, before the fixture tears down the objects given to its
        // constructor.
        controller.reset();
        FeatureFixture::TearDown();
    }

    // Finds the report window among the top-level widgets; null when none exists.
    TFInitReport *reports() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<TFInitReport *>(widget))
                return window;
        return nullptr;
    }

    std::unique_ptr<ReportsController> controller;
};

// Each kind is opened through its action, which must disable the main window and fill the tree.
// Closing by button or Esc must enable it again and store the chosen template under
// report/reportname, which the next opening selects.
TEST_F(ReportActionsTest, ClosingByButtonOrEscEnablesTheMainWindowAndRemembersTheTemplate)
{
    const struct {
        const char *action;
        ReportKind kind;
        bool byEsc;
    } cases[] = {{"APArhive", ReportKind::ArchiveResults, false},
                 {"ASArhive", ReportKind::ArchiveProfiles, true},
                 {"APSinhro", ReportKind::BufferResults, true},
                 {"ASSinhro", ReportKind::BufferProfiles, false}};
    for (const auto &c : cases) {
        actions->action(QLatin1String(c.action))->trigger();
        TFInitReport *window = reports();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(workspace->window.isEnabled()) << c.action;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->kind(), c.kind);
        EXPECT_GT(window->treeModel()->rowCount(), 0) << c.action;
        ASSERT_EQ(window->templates()->count(), 1) << c.action;
        window->templates()->setCurrentIndex(0);
        const QString chosen = window->templates()->currentText();
        // The cases alternate between Esc and close(), so both paths are covered.
        if (c.byEsc)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(workspace->window.isEnabled()) << c.action;
        EXPECT_EQ(openAppSettings()->value(QStringLiteral("report/reportname")).toString(), chosen);

        actions->action(QLatin1String(c.action))->trigger();  // the remembered one is chosen again
        EXPECT_EQ(reports()->templates()->currentText(), chosen);
        reports()->close();
    }
}

// The report kinds' table says what the main window shows: each kind's action by its
// name and text, in the report submenu the row names in the table's order, opening the
// window for its kind.
TEST_F(ReportActionsTest, EveryKindsRowIsTheMainWindowsAction)
{
    // Builds the full main window and checks its Report menu and actions against
    // ReportKinds::all().
    TFMain main(*dm);
    QList<QMenu *> submenus;
    for (QAction *item : main.menu(MenuId::Report)->actions()) {
        ASSERT_NE(item->menu(), nullptr) << "the report menu holds submenus only";
        submenus << item->menu();
    }
    EXPECT_EQ(submenus, main.reportMenus());
    QMap<QString, QStringList> expected;  // submenu title: its actions' names
    for (const ReportKindRow &row : ReportKinds::all()) {
        SCOPED_TRACE(row.action.toStdString());
        expected[row.menu] << row.action;
        QAction *action = main.action(row.action);
        ASSERT_NE(action, nullptr);
        // Looking the action up by the row's kind must give the same action as looking it up by
        // name.
        EXPECT_EQ(main.actions().action(row.kind), action);
        EXPECT_EQ(action->text(), row.caption);
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        // Triggering disables the main window until the report window closes.
        EXPECT_FALSE(main.isEnabled());
        EXPECT_EQ(main.reports().reportWindow().kind(), row.kind);
        main.reports().reportWindow().close();
        EXPECT_TRUE(main.isEnabled());
    }
    for (QMenu *submenu : submenus) {
        SCOPED_TRACE(submenu->title().toStdString());
        QStringList names;
        for (QAction *action : submenu->actions())
            names << action->objectName();
        // take() removes each title it finds, so anything left names a submenu the table lists but
        // the menu lacks.
        EXPECT_EQ(names, expected.take(submenu->title()));
    }
    EXPECT_TRUE(expected.isEmpty()) << "a kind's submenu is missing";
}
