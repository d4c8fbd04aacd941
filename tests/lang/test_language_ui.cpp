// The language switch as the user meets it: the main window and its dialogs under
// the English setting, the language dialog, the restart, help and about.
// The switchable messages cannot go back to Russian within a run, so the tests that
// start Russian come first in this file.
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "device/ui/UCom.h"
#include "device/ui/UFrame.h"
#include "external/ui/UOpenTable.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "lang/QtTexts.h"
#include "lang/ReportAliases.h"
#include "lang/ui/HelpWindow.h"
#include "lang/ui/UAbaut.h"
#include "lang/ui/USelLang.h"
#include "query/ui/USQLshape.h"
#include "store/TDM.h"
#include "store/ui/UCopy.h"
#include "views/ReportTemplates.h"
#include "views/ui/ReportEditor.h"
#include "views/ui/UDiagram.h"
#include "views/ui/UGraph.h"
#include "views/ui/UInitReport.h"
#include "widgets/VerticalCaption.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/GridPrinter.h"
#include "workspace/ui/Program.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/UNewIdent.h"
#include "workspace/ui/UNewTip.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QAbstractButton>
#include <QAbstractSeries>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks at the Unicode script of each character, so a single Cyrillic letter anywhere marks the
// whole text as Russian.
bool hasCyrillic(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    return false;
}

// Every text a window shows: captions, labels, buttons, groups, tabs, menu items,
// toolbar hints, column titles and their hints, list items.
QStringList shownTexts(QWidget *window)
{
    // The window's own title is counted even when it is empty; the empty entries are dropped at
    // the end.
    QStringList texts{window->windowTitle()};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Hidden item views are kept on purpose, so the column titles of grids on pages not
        // currently shown still count.
        if (!w->isVisibleTo(window) && !qobject_cast<QAbstractItemView *>(w))
            continue;
        // Order matters: QToolButton is also a QAbstractButton, so icon-only tool buttons are
        // tested first and give only their hint. Other tool buttons fall through to the button
        // branch and give both text and hint.
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *tool = qobject_cast<QToolButton *>(w); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            texts << tool->toolTip();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text() << button->toolTip();
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        else if (auto *caption = qobject_cast<VerticalCaption *>(w))
            texts << caption->text();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        else if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model())
            for (int c = 0; c < view->model()->columnCount(); ++c)
                texts << view->model()->headerData(c, Qt::Horizontal).toString()
                      << view->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
    }
    // Menu items and toolbar entries are actions, not widgets, so a second pass gathers them.
    // Hidden actions are skipped.
    for (QAction *a : window->findChildren<QAction *>()) {
        if (!a->isVisible())
            continue;
        // An action placed in both a menu and a toolbar gives its text once and its tool tip once.
        for (QObject *place : a->associatedObjects()) {
            if (qobject_cast<QMenu *>(place))
                texts << a->text();
            else if (qobject_cast<QToolBar *>(place))
                texts << a->toolTip();
        }
    }
    // Buttons without hints and untitled columns leave empty strings, which are removed so the
    // lists compare and print cleanly.
    texts.removeAll(QString());
    return texts;
}

// Gathers the offending texts themselves, so a failing check can print each one.
QStringList russianIn(const QStringList &texts)
{
    QStringList russian;
    for (const QString &t : texts)
        if (hasCyrillic(t))
            russian << t;
    return russian;
}

// Each test gets a fresh working folder holding the sample database, cleared settings and a reset
// language-file report. The store and main window are built only when a test calls start, so a
// test can first place or withhold the language file.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearAppSettings();
        // Resets the once-per-run report of an unwritable language file, so a report made in an
        // earlier test cannot hide one here.
        resetLanguageFileReport();
        QString error;
        ASSERT_TRUE(createSampleDatabase(work.path(), &error)) << error.toStdString();
    }

    // Without this copy the folder has no language file, and the English interface shows key names
    // and writes a template (see the test that starts with no file).
    void useShippedFile()
    {
        ASSERT_TRUE(QFile::copy(sourceDataDir() + QStringLiteral("/Eng.lng"), work.file("Eng.lng")));
    }

    // The language setting is written before TDM and TFMain are built, because the windows take
    // their texts while they are being constructed. For example, start("English") with no file
    // shows "Form_Caption" straight away.
    void start(const char *language = "Russian")
    {
        setLanguageSetting(QLatin1String(language));
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(dm->open());
        // TFMain holds a reference to the store. Members are destroyed in reverse order of
        // declaration, so window goes before dm, and work goes last of all.
        window = std::make_unique<TFMain>(*dm);
    }

    // Drives the dialog as a user would: show it, pick the entry, press BitBtn1. Any restart
    // question goes to ScriptedPrompts, so set its answer before calling this.
    void choose(const char *language)
    {
        TFSelLang *dialog = window->language().languageDialog();
        dialog->show();
        dialog->ComboBox1->setCurrentText(QLatin1String(language));
        dialog->BitBtn1->click();
    }

    ScopedWorkDir work;
    // Catches every message box the program shows and answers it as scripted, so tests can count
    // prompts and read their text, buttons and icon.
    ScriptedPrompts prompts;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFMain> window;
};

// ------------------------------------------------------------------ Russian first

TEST_F(LanguageTest, RussianWhileRussianStillAsksAndNoKeepsTheRun)
{
    // Choosing the language already in use still asks the restart question. Answering No leaves
    // the run as it was, closes the dialog and keeps the setting.
    start();
    QAction *language = window->action(QStringLiteral("Action3"));
    EXPECT_TRUE(language->isVisible());
    EXPECT_TRUE(language->isEnabled());
    EXPECT_EQ(language->shortcut(), QKeySequence(Qt::Key_F4));
    prompts.answer(PromptButton::No);
    choose("Russian");
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(
        prompts.shown().first().text,
        QStringLiteral("Изменения вступят в силу после перезапуска программы.\r\nПерезапустить программу сейчас?"));
    EXPECT_EQ(prompts.shown().first().buttons, PromptButton::Yes | PromptButton::No);
    EXPECT_FALSE(window->language().restartWanted());
    EXPECT_FALSE(window->language().languageDialog()->isVisible());
    EXPECT_EQ(languageSetting(), QStringLiteral("Russian"));
    // The Russian interface never creates the language file, so the folder must still lack it.
    EXPECT_FALSE(QFile::exists(work.file("Eng.lng"))) << "the Russian interface reads no language file";
}

// Under the Russian setting the licence line is in Russian and visible.
TEST_F(LanguageTest, AboutWindowNamesTheLicence)
{
    start();
    TFAbout *about = window->language().aboutWindow();
    about->show();
    EXPECT_EQ(about->LicenseText->text(),
              QStringLiteral("Распространяется на условиях GNU General Public License версии 3 или более поздней."));
    EXPECT_TRUE(about->LicenseText->isVisible());
    about->hide();
}

// Qt's own buttons and dialogs follow: a Russian engineer is not asked "Yes"/"No".
TEST_F(LanguageTest, QtsOwnButtonsAreRussianUnderTheRussianInterface)
{
    // Qt's translation is installed only under the Russian setting. The assertion fails when the
    // system lacks Qt's Russian translation rather than silently testing English buttons.
    ASSERT_FALSE(englishChosen());
    ASSERT_TRUE(installQtTexts()) << "Qt's Russian translation (qt6-translations-l10n) is not installed";
    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The '&' mnemonic markers are removed, because Qt's button texts may carry them.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
}

// Page 1 of the left pages holds the strip, and each trigger of BViewHelp toggles it. Its four
// labels give caption and field type; cells 0 and 2 are pinned.
TEST_F(LanguageTest, FieldLayoutStripFollowsItsButton)
{
    start();
    window->show();
    window->leftPages()->setCurrentIndex(1);
    QAction *button = window->action(QStringLiteral("BViewHelp"));
    EXPECT_FALSE(window->fieldLayoutStrip()->isVisible());
    button->trigger();
    EXPECT_TRUE(window->fieldLayoutStrip()->isVisible());
    button->trigger();
    EXPECT_FALSE(window->fieldLayoutStrip()->isVisible());
    const QList<QLabel *> cells = window->fieldLayoutStrip()->findChildren<QLabel *>();
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells.at(0)->text(), QStringLiteral("Номер \nString[9]"));
    EXPECT_EQ(cells.at(2)->text(), QStringLiteral("Год выпуска\nInteger"));
}

// ------------------------------------------------------------------ English from here on

TEST_F(LanguageTest, ChoosingEnglishChangesTheWindowAndTheMessagesAtOnceAndOtherWindowsAtTheirShowing)
{
    // The port window and the chart are built and shown once under Russian before the switch. This
    // proves that the main window and msg() change at once, while windows built earlier keep their
    // old texts until they are shown again.
    useShippedFile();
    start();
    // The port window is parented to the main window, but this test owns it on the stack.
    TFCom com(window->exchange().AsynComAscii1(), window.get());
    com.show();
    com.hide();
    EXPECT_EQ(com.windowTitle(), QStringLiteral("Выбор порта"));
    EXPECT_EQ(msg(Msg::PortFailed), QStringLiteral("Невозможно открыть Com-порт"));
    TFGraph *chart = window->views().FGraph();
    chart->show();
    chart->hide();
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Профиль"));

    // Switching from Russian to English takes effect without a restart; the check at the end
    // confirms that no prompt was shown.
    choose("English");
    EXPECT_EQ(languageSetting(), QStringLiteral("English"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvatron RT519"));
    EXPECT_EQ(window->leftPages()->tabText(0), QStringLiteral("Device"));
    EXPECT_EQ(msg(Msg::PortFailed), QStringLiteral("Impossible to open COM -port"));
    EXPECT_EQ(com.windowTitle(), QStringLiteral("Выбор порта")) << "not before its next showing";
    com.show();
    EXPECT_EQ(com.windowTitle(), QStringLiteral("Port selection"));
    EXPECT_EQ(com.BitBtn2->text(), QStringLiteral("Cancel"));
    com.hide();
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Профиль")) << "not before its next showing";
    chart->show();
    EXPECT_EQ(chart->windowTitle(), QStringLiteral("Profile"));
    EXPECT_EQ(chart->pageLine()->tabText(1), QStringLiteral("Lines"));
    EXPECT_EQ(chart->chart()->series().first()->name(), QStringLiteral("Active delivered"));
    chart->hide();
    EXPECT_TRUE(prompts.shown().isEmpty());
    // The switch also installs the English report aliases, so the DBResult alias is no longer
    // empty.
    EXPECT_FALSE(ReportAliases::current(QStringLiteral("DBResult")).isEmpty());
}

TEST_F(LanguageTest, HelpOpensTheContentsOfTheLanguageAndNamesAMissingFile)
{
    start();
    // With no help files yet, Help shows one prompt naming the missing Russian index in native
    // separators, and the help window stays closed.
    window->action(QStringLiteral("AHelp"))->trigger();
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_TRUE(prompts.shown().first().text.contains(QDir::toNativeSeparators(work.file("help/rus/index.html"))));
    EXPECT_FALSE(window->language().helpWindow()->isVisible());

    // Writes an index page for both languages, so the later English Help finds its file as well.
    for (const char *lang : {"rus", "eng"}) {
        ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("help/%1").arg(QLatin1String(lang))));
        QFile page(work.file(QStringLiteral("help/%1/index.html").arg(QLatin1String(lang))));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>" + QByteArray(lang) + "</title></head><body>contents</body></html>");
    }
    window->action(QStringLiteral("AHelp"))->trigger();
    EXPECT_TRUE(window->language().helpWindow()->isVisible());
    EXPECT_FALSE(window->language().helpWindow()->isModal());
    EXPECT_EQ(window->language().helpWindow()->browser()->source(),
              QUrl::fromLocalFile(work.file("help/rus/index.html")));
    // The second Help shows the page without any further prompt.
    EXPECT_EQ(prompts.shown().size(), 1);
    // The about window's contact panel leads to the project's page of the help.
    QFile project(work.file("help/rus/project.html"));
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    // An empty project page is enough: only the browser's source is checked.
    project.close();
    window->language().aboutWindow()->show();
    // Emitting the signal stands in for a click on the "project" link. It must close the about
    // window and point the help browser at project.html.
    emit window->language().aboutWindow()->ContactText->linkActivated(QStringLiteral("project"));
    EXPECT_FALSE(window->language().aboutWindow()->isVisible());
    EXPECT_EQ(window->language().helpWindow()->browser()->source(),
              QUrl::fromLocalFile(work.file("help/rus/project.html")));

    // The English help follows the switch, in the working folder of that moment.
    choose("English");
    // Help is triggered while a second working folder exists, yet the expected page lies under
    // work. So the English help path is the one in force at the switch, not at the click.
    ScopedWorkDir elsewhere;
    window->action(QStringLiteral("AHelp"))->trigger();
    EXPECT_EQ(window->language().helpWindow()->browser()->source(),
              QUrl::fromLocalFile(work.file("help/eng/index.html")));
}

TEST_F(LanguageTest, ShippedFileLeavesNoRussianTextAndNoKeyNameAndStaysByteIdentical)
{
    useShippedFile();
    // Keeps the shipped bytes so that any key the windows add to the file shows up as a difference
    // at the end.
    const QByteArray shipped = readAll(work.file("Eng.lng"));
    start("English");
    window->setWindowState(Qt::WindowNoState);
    // A fixed normal size keeps the set of visible widgets, which shownTexts depends on, the same
    // on every screen.
    window->resize(1366, 768);
    window->show();
    // Entering the result grid fills the two detail grids. Only their column titles are taken,
    // below, since hints there are not checked.
    window->enterGrid(window->grid(QStringLiteral("DBGridTResult")));

    QStringList texts = shownTexts(window.get());
    texts << shownTexts(window->toolBarMenu());
    for (TDBGrid *detail : {window->upperDetailGrid(), window->lowerDetailGrid()})
        for (int c = 0; c < detail->model()->columnCount(); ++c)
            texts << detail->model()->headerData(c, Qt::Horizontal).toString();

    TFCom com(window->exchange().AsynComAscii1(), window.get());
    com.show();
    texts << shownTexts(&com);
    TFFrame *frame = window->exchange().FFrame();
    // prepare must come before show, because it sets the port the exchange window works with.
    frame->prepare(QStringLiteral("ttyS0"));
    frame->show();
    texts << shownTexts(frame);
    frame->close();
    window->language().aboutWindow()->show();
    texts << shownTexts(window->language().aboutWindow());
    window->language().aboutWindow()->hide();
    window->language().languageDialog()->show();
    texts << shownTexts(window->language().languageDialog());
    window->language().languageDialog()->hide();
    // Each dialog is shown before its texts are read, since some windows take their English texts
    // only when shown.
    for (QWidget *dialog : std::initializer_list<QWidget *>{
             window->transfers().FNewTip(), window->transfers().FNewIdent(), window->query().FSQLShape(),
             window->views().FDiagram(), window->views().FGraph()}) {
        dialog->show();
        texts << shownTexts(dialog);
        dialog->hide();
    }
    // Series names are chart data rather than widgets, so shownTexts cannot see them and they are
    // added here.
    for (QAbstractSeries *series : window->views().FGraph()->chart()->series())
        texts << series->name();
    TFInitReport report(*dm);
    report.show();
    texts << shownTexts(&report);
    report.hide();
    ReportEditor editor(ReportKind::ArchiveProfiles, true, ReportTemplates::folder(true), QString(),
                        ReportTemplates::builtInProfileReport(true), {});
    editor.show();
    texts << shownTexts(&editor);
    editor.hide();
    TFOpenTable picker;
    picker.setSaveMode({QStringLiteral("METERS")}, QStringLiteral("Tables"), {});
    picker.show();
    texts << shownTexts(&picker);
    // The picker is read in both modes, because save mode and open mode show different controls
    // and captions.
    picker.setOpenMode({QStringLiteral("METERS")}, QStringLiteral("Tables"));
    texts << shownTexts(&picker);
    picker.hide();
    // FCopy is started and finished so that both its running and its stopped states are read.
    // endText is taken for both outcomes, with 1 filed and 2 not filed, giving the "Copying
    // stopped" sentence checked below.
    window->transfers().FCopy()->start();
    texts << shownTexts(window->transfers().FCopy());
    window->transfers().FCopy()->finish();
    texts << window->transfers().FCopy()->endText(false, 1, 2) << window->transfers().FCopy()->endText(true, 1, 2);
    // Page index 0 is passed; the keyed list below expects "Page 1." among the texts.
    texts << GridPrinter::pageHeader(0);

    // On failure every Cyrillic text is printed, joined by " | ".
    EXPECT_TRUE(russianIn(texts).isEmpty()) << russianIn(texts).join(QLatin1String(" | ")).toStdString();
    // The count label is the key's text followed by the count and a space; the sample buffer is
    // empty, so 0 appears.
    EXPECT_TRUE(texts.contains(QStringLiteral("Number of meters - 0 ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Data exchange in progress!")));
    for (const char *keyed :
         {"Exchange buffer", "Show or hide the archive", "Meter serial number", "Nominal current", "Clear all ticks",
          "Stop", "Page 1.", "Copying stopped. Meters filed in the archive: 1, not filed: 2."})
        EXPECT_TRUE(texts.contains(QLatin1String(keyed))) << keyed;
    // The program appends any key missing from the file. Unchanged bytes therefore prove that the
    // shipped file covers every key these windows read.
    EXPECT_EQ(readAll(work.file("Eng.lng")), shipped) << "a key the windows read is missing from the shipped file";
    EXPECT_TRUE(prompts.shown().isEmpty());

    // Every entry has its text (an empty one would show the key's name), in CP1251 with CR LF.
    const QList<QByteArray> lines = shipped.split('\n');
    // split('\n') leaves one piece after the final LF, so every piece but that last one must end
    // in CR. In other words, every line break is CR LF.
    for (const QByteArray &line : lines.mid(0, lines.size() - 1))
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
    for (const QByteArray &line : lines) {
        const QByteArray entry = line.trimmed();
        // Comment lines (';') and section headers ('[') are skipped. A key line ending in '=' has
        // empty text and would show its key name.
        if (!entry.isEmpty() && !entry.startsWith(';') && !entry.startsWith('[')) {
            EXPECT_FALSE(entry.endsWith('=')) << entry.toStdString();
        }
    }
}

TEST_F(LanguageTest, NoFileShowsKeyNamesAndWritesTheTemplateOnceAndApplyingTwiceChangesNothing)
{
    // Without any file, English shows raw key names. For example, the buffer count label reads
    // "NumCh" plus "0 ", giving "NumCh0 ".
    start("English");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Form_Caption"));
    EXPECT_EQ(window->leftPages()->tabText(1), QStringLiteral("WorkExtData"));
    EXPECT_EQ(window->bufferCountLabel()->text(), QStringLiteral("NumCh0 "));
    // Keys added since the first file fall back on the program's own English.
    EXPECT_TRUE(shownTexts(window.get()).contains(QStringLiteral("Exchange buffer")));
    EXPECT_EQ(window->grid(QStringLiteral("DBGridTtip"))->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole),
              QStringLiteral("Nominal voltage"));
    const QByteArray written = readAll(work.file("Eng.lng"));
    // The template lists the keys with empty values, starting with the [FMain] section and using
    // CR LF line breaks.
    EXPECT_TRUE(written.startsWith("[FMain]\r\nForm_Caption=\r\nTable=\r\nT_Prew=\r\n"))
        << written.left(80).toStdString();
    EXPECT_TRUE(written.contains("\r\nData processing=\r\n"));
    EXPECT_TRUE(written.contains("\r\n\r\n[DM]\r\nPTipCH=\r\nPReductRate=\r\n"));
    // Each key is written once, even when several windows read it.
    EXPECT_EQ(written.count("PRectIC="), 1);
    EXPECT_TRUE(prompts.shown().isEmpty());

    // The template's keys are exactly those of the shipped file.
    const auto keysOf = [](const QByteArray &file) {
        QStringList keys;
        QString section;
        for (const QByteArray &raw : file.split('\n')) {
            // Lines are read as Latin-1; only the part before '=' is compared, so the encoding of
            // the values plays no part.
            const QString line = QString::fromLatin1(raw).trimmed();
            if (line.startsWith(QLatin1Char('[')))
                section = line;
            else if (line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char(';'))
                     && (section == QLatin1String("[FMain]") || section == QLatin1String("[DM]")))
                keys << section + line.left(line.indexOf(QLatin1Char('=')));
        }
        keys.sort();
        return keys;
    };
    EXPECT_EQ(keysOf(written), keysOf(readAll(sourceDataDir() + QStringLiteral("/Eng.lng"))));

    const QStringList before = shownTexts(window.get());
    // Applying English a second time must change no shown text and must not double the four codes
    // of column 5. It must also not touch the file already written.
    window->language().switchToEnglish();
    EXPECT_EQ(shownTexts(window.get()), before);
    EXPECT_EQ(window->grid(QStringLiteral("DBGridTtip"))->gridModel()->columnDef(5)->codes.size(), 4);
    EXPECT_EQ(readAll(work.file("Eng.lng")), written);
}

TEST_F(LanguageTest, FileTextsAreShownAsPlainText)
{
    QFile file(work.file("Eng.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Values carry markup, and the NumCh value is quoted so that its trailing space survives. The
    // label then reads "<i>Count</i> " + "0 " = "<i>Count</i> 0 ".
    file.write("[FMain]\r\nParamCh=<b>Meters</b>\r\nNumCh=\"<i>Count</i> \"\r\n");
    file.close();
    start("English");
    EXPECT_EQ(window->bufferCountLabel()->text(), QStringLiteral("<i>Count</i> 0 "));
    // Plain text format makes the markup show as typed instead of being rendered.
    EXPECT_EQ(window->bufferCountLabel()->textFormat(), Qt::PlainText);
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    const auto caption = std::find_if(labels.begin(), labels.end(),
                                      [](QLabel *l) { return l->text() == QLatin1String("<b>Meters</b>"); });
    ASSERT_NE(caption, labels.end());
    EXPECT_EQ((*caption)->textFormat(), Qt::PlainText);
    // Posting one row to the buffer table and refreshing the count must give "<i>Count</i> 1 ", so
    // the file's prefix survives the refresh.
    dm->ADOSinhro.append();
    dm->ADOSinhro.setField(u"PTipCH", QStringLiteral("CE"));
    dm->ADOSinhro.setField(u"PNumber", QStringLiteral("1"));
    dm->ADOSinhro.setField(u"PAddress", QStringLiteral("1"));
    ASSERT_TRUE(dm->ADOSinhro.post());
    window->updateBufferCount();
    EXPECT_EQ(window->bufferCountLabel()->text(), QStringLiteral("<i>Count</i> 1 ")) << "the prefix stays";
}

TEST_F(LanguageTest, AboutWindowUnderEnglishShowsTheEnglishLines)
{
    useShippedFile();
    start("English");
    TFAbout *about = window->language().aboutWindow();
    about->show();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->Label1->text(), QStringLiteral("Program \"Kelvatron RT519 v1.25\""));
    // Under English the English text block is shown and the Russian one is hidden.
    EXPECT_TRUE(about->EnglishText->isVisible());
    EXPECT_FALSE(about->RussianText->isVisible());
    EXPECT_EQ(about->LicenseText->text(),
              QStringLiteral("Released under the GNU General Public License, version 3 or later."));
    // The window must be at least 304 by 276, whatever its English texts do to the layout.
    EXPECT_GE(about->width(), 304);
    EXPECT_GE(about->height(), 276);
    about->hide();
}

TEST_F(LanguageTest, UnwritableFileIsNotReportedWhileTheExchangeWindowShows)
{
    // A directory named Eng.lng means the template cannot be written there.
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("Eng.lng")));  // cannot be written
    start("English");
    // The report and prompts are reset after start, so only what happens around the exchange
    // window is counted.
    resetLanguageFileReport();
    prompts.clear();
    TFFrame *frame = window->exchange().FFrame();
    frame->prepare(QStringLiteral("ttyS0"));
    frame->show();
    EXPECT_EQ(frame->LabelCom->text(), QStringLiteral("Label"));
    // No prompt appears while the exchange window is open; the report waits until the window
    // closes.
    EXPECT_TRUE(prompts.shown().isEmpty());
    frame->close();
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_TRUE(prompts.shown().first().text.startsWith(QStringLiteral("Unable to write to ")));
    frame->prepare(QStringLiteral("ttyS0"));
    frame->show();
    frame->close();
    // A second open and close adds no prompt: the failure is reported only once.
    EXPECT_EQ(prompts.shown().size(), 1) << "once per run";
}

TEST_F(LanguageTest, RussianWhileEnglishAsksInEnglishAndNoKeepsEnglishUntilTheNextStart)
{
    useShippedFile();
    start("English");
    prompts.answer(PromptButton::No);
    choose("Russian");
    ASSERT_EQ(prompts.shown().size(), 1);
    // The restart question is asked in the language currently shown, here English.
    EXPECT_EQ(prompts.shown().first().text,
              QStringLiteral("Changes shall appear after program reset.\r\nReset program now?"));
    EXPECT_EQ(languageSetting(), QStringLiteral("Russian"));
    EXPECT_EQ(window->leftPages()->tabText(0), QStringLiteral("Device"));
    EXPECT_FALSE(window->language().restartWanted());
    window->language().languageDialog()->show();
    // The dialog shows the stored choice, Russian, although the interface is still English.
    EXPECT_EQ(window->language().languageDialog()->ComboBox1->currentText(), QStringLiteral("Russian"));
}

// ------------------------------------------------------------------ restart

// Whether this process holds the file open (Linux: its descriptors in /proc/self/fd).
bool heldOpen(const QString &path)
{
    // Compares the file's canonical path with the link target of each of this process's
    // descriptors. Without /proc the list is empty and the answer is false.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)) == target)
            return true;
    return false;
}

TEST_F(LanguageTest, RestartStartsTheNewProcessOnlyAfterTheStoreHasClosed)
{
    setLanguageSetting(QStringLiteral("English"));
    // Program::start runs the real start-up, which opens the sample database, so the file is held
    // open from here on.
    std::unique_ptr<Program> program = Program::start();
    ASSERT_NE(program, nullptr);
    const QString database = work.file("EnergyDB.mdb");
    ASSERT_TRUE(heldOpen(database));
    QStringList started;
    bool storeClosed = false;
    // The starter replaces the real process launch. It records the path and folder it is given
    // and, at the moment it is called, checks that no top-level window remains and the database
    // file is closed. Returning true reports a successful start.
    Program::setStarter([&](const QString &path, const QString &folder) {
        started << path << folder;
        storeClosed = QApplication::topLevelWidgets().isEmpty() && !heldOpen(database);
        return true;
    });
    // A second working folder exists from here on, yet the expected folder is still work.path(),
    // the one in use when this instance started.
    ScopedWorkDir elsewhere;  // the new instance starts where this one started

    prompts.answer(PromptButton::Yes);
    TFSelLang *dialog = program->mainWindow().language().languageDialog();
    dialog->ComboBox1->setCurrentText(QStringLiteral("Russian"));
    dialog->BitBtn1->click();
    // The Yes answer marks a restart and hides the main window, but launching waits for finish.
    EXPECT_TRUE(program->mainWindow().language().restartWanted());
    EXPECT_FALSE(program->mainWindow().isVisible());
    EXPECT_TRUE(started.isEmpty()) << "nothing starts before the store is closed";

    // finish(0) closes the store, then calls the starter, and returns the given code 0 when the
    // start succeeds.
    EXPECT_EQ(program->finish(0), 0);
    EXPECT_EQ(started, QStringList({QCoreApplication::applicationFilePath(), work.path()}));
    EXPECT_TRUE(storeClosed) << "the new process came before the store closed and compacted";
    EXPECT_EQ(languageSetting(), QStringLiteral("Russian"));
    // The starter is shared beyond this object, so it is reset to keep later tests on the real
    // launch.
    Program::setStarter(nullptr);
}

TEST_F(LanguageTest, RestartThatCannotStartSaysSoAndEndsWithAnError)
{
    std::unique_ptr<Program> program = Program::start();
    ASSERT_NE(program, nullptr);
    // A starter that returns false stands for a launch that fails.
    Program::setStarter([](const QString &, const QString &) { return false; });
    prompts.answer(PromptButton::Yes);
    TFSelLang *dialog = program->mainWindow().language().languageDialog();
    dialog->ComboBox1->setCurrentText(QStringLiteral("Russian"));
    dialog->BitBtn1->click();
    // Prompts are cleared after the restart question, so the one counted below comes from finish.
    prompts.clear();
    // finish(0) returns 2 when the new process cannot be started, and it shows one error prompt.
    EXPECT_EQ(program->finish(0), 2);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().first().icon, PromptIcon::Error);
    Program::setStarter(nullptr);
}

}  // namespace
