// rt519-langshot <folder>: pictures of every window of the program under the language
// setting in force, for looking at them under Xvfb: the main window's pages and menus,
// the exchange, copy, record, query, chart, diagram, report, template, preview,
// save-as and table-picker windows, about, language and help. Runs in the working
// directory and fills a sample database there when it has none.
#include "SampleData.h"
#include "common/ui/QtPrompts.h"
#include "device/ui/UCom.h"
#include "device/ui/UFrame.h"
#include "external/ui/UOpenTable.h"
#include "lang/LangFile.h"
#include "lang/ui/HelpWindow.h"
#include "lang/ui/UAbaut.h"
#include "lang/ui/USelLang.h"
#include "query/ui/USQLshape.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "store/ui/UCopy.h"
#include "views/ReportTemplates.h"
#include "views/ui/ReportEditor.h"
#include "views/ui/UDiagram.h"
#include "views/ui/UGraph.h"
#include "views/ui/UInitReport.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/Program.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/UNewIdent.h"
#include "workspace/ui/UNewTip.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

// Both values are set once in main before any picture is taken, and every save writes out's folder
// plus name plus suffix.
QDir out;
QString suffix;

void settle()
{
    // Five rounds of event processing let pending layout, paint and queued work run before a grab;
    // the count of five is a fixed choice.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void save(QWidget *w, const QString &name)
{
    settle();
    // grab renders the widget as it is now; the suffix's .png ending picks the file format, and
    // the result of save is not checked.
    w->grab().save(out.filePath(name + suffix));
}

void shoot(QWidget *w, const QString &name)
{
    // Used for windows that are not modal: show, save the picture, hide.
    w->show();
    save(w, name);
    w->hide();
}

// Runs `open`, which shows a modal window, and takes the modal window's picture
// before closing it.
void shootModal(const QString &name, const std::function<void()> &open)
{
    // The timer is armed before open() runs, because open() blocks inside the modal window's own
    // event loop. The timer fires inside that loop after 700 ms, takes the picture of the active
    // modal window and closes it, which lets open() return. If no modal window is up, only a
    // message is printed.
    QTimer::singleShot(700, [name] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            save(modal, name);
            modal->close();
        } else {
            std::fprintf(stderr, "no modal window for %s\n", qPrintable(name));
        }
    });
    open();
    settle();
}

bool ensureDatabase()
{
    // An EnergyDB.mdb already in the working folder is used as it is; otherwise the sample is
    // created and filled, and false comes back if either step fails.
    if (QFile::exists(QStringLiteral("EnergyDB.mdb")))
        return true;
    QString error;
    if (!createSampleDatabase(QDir::currentPath(), &error))
        return false;
    TDM dm;
    return dm.open() && fillSampleData(dm);
}

void shootMainWindow(TFMain &window)
{
    // Normal state and a fixed 1366×740 geometry keep the main pictures the same size from one run
    // to the next.
    window.setWindowState(Qt::WindowNoState);
    window.setGeometry(0, 0, 1366, 740);
    window.show();
    window.enterGrid(window.grid(QStringLiteral("DBGridTResult")));
    // Both detail tab sets go to their first page for the "main" picture and to their second page
    // later for "main_profiles".
    window.archiveDetailTabs()->setCurrentIndex(0);
    window.bufferDetailTabs()->setCurrentIndex(0);
    save(&window, QStringLiteral("main"));
    window.leftPages()->setCurrentIndex(1);
    // BViewHelp is triggered once before the "main_external" picture and once after it, before the
    // left page is set back to the first.
    window.action(QStringLiteral("BViewHelp"))->trigger();
    save(&window, QStringLiteral("main_external"));
    window.action(QStringLiteral("BViewHelp"))->trigger();
    window.leftPages()->setCurrentIndex(0);
    window.archiveDetailTabs()->setCurrentIndex(1);
    window.bufferDetailTabs()->setCurrentIndex(1);
    save(&window, QStringLiteral("main_profiles"));
    int n = 0;
    // Top menus are numbered from 1 in menu-bar order, and submenus are numbered within each menu,
    // so the second submenu of the third menu is saved as menu3_2. Actions without a menu do not
    // advance either number.
    for (QAction *top : window.menuBar()->actions()) {
        if (QMenu *menu = top->menu()) {
            menu->popup(QPoint(100, 100));
            save(menu, QStringLiteral("menu%1").arg(++n));
            int s = 0;
            for (QAction *item : menu->actions())
                if (QMenu *sub = item->menu()) {
                    sub->popup(QPoint(300, 100));
                    save(sub, QStringLiteral("menu%1_%2").arg(n).arg(++s));
                    sub->hide();
                }
            menu->hide();
        }
    }
    window.toolBarMenu()->popup(QPoint(100, 100));
    save(window.toolBarMenu(), QStringLiteral("toolbar_menu"));
    window.toolBarMenu()->hide();
}

void shootDialogs(TFMain &window)
{
    // The port window is local, so it is destroyed when this function returns.
    TFCom com(window.exchange().AsynComAscii1(), &window);
    shoot(&com, QStringLiteral("com"));
    window.exchange().FFrame()->prepare(QStringLiteral("ttyS0"));
    shoot(window.exchange().FFrame(), QStringLiteral("frame"));
    // The copy window is saved between start and finish rather than through shoot.
    window.transfers().FCopy()->start();
    save(window.transfers().FCopy(), QStringLiteral("copy"));
    window.transfers().FCopy()->finish();
    shoot(window.transfers().FNewTip(), QStringLiteral("newtip"));
    shoot(window.transfers().FNewIdent(), QStringLiteral("newident"));
    window.query().FSQLShape()->resize(640, 480);
    window.query().FSQLShape()->show();
    save(window.query().FSQLShape(), QStringLiteral("sqlshape"));
    // The tabs are the first QTabWidget child found; if there is none, the fields picture is
    // skipped.
    if (auto *tabs = window.query().FSQLShape()->findChild<QTabWidget *>()) {
        tabs->setCurrentIndex(1);
        save(window.query().FSQLShape(), QStringLiteral("sqlshape_fields"));
    }
    window.query().FSQLShape()->hide();

    // AShowProfile is triggered with two different current grids: after the profile grid the chart
    // window is saved, and after the result grid the diagram window is saved.
    window.enterGrid(window.grid(QStringLiteral("DBGridDataProfile")));
    window.action(QStringLiteral("AShowProfile"))->trigger();
    window.views().FGraph()->setGeometry(0, 0, 1200, 700);
    window.views().FGraph()->radioButton(ProfileQuantity(1))->setChecked(true);
    save(window.views().FGraph(), QStringLiteral("graph"));
    window.views().FGraph()->pageLine()->setCurrentIndex(1);
    window.views().FGraph()->legendBox()->setChecked(true);
    // Every quantity's box is checked so the "graph_lines" picture shows all the lines together
    // with the legend.
    for (int q = 0; q < kProfileQuantities; ++q)
        window.views().FGraph()->checkBox(ProfileQuantity(q))->setChecked(true);
    save(window.views().FGraph(), QStringLiteral("graph_lines"));
    window.views().FGraph()->hide();
    window.enterGrid(window.grid(QStringLiteral("DBGridTResult")));
    window.action(QStringLiteral("AShowProfile"))->trigger();
    save(window.views().FDiagram(), QStringLiteral("diagram"));
    window.views().FDiagram()->hide();

    TFOpenTable picker;
    // One picker object is saved first in save mode and then in open mode.
    picker.setSaveMode({QStringLiteral("METERS")}, QStringLiteral("Tables"), {});
    shoot(&picker, QStringLiteral("opentable_save"));
    picker.setOpenMode({QStringLiteral("METERS")}, QStringLiteral("Tables"));
    shoot(&picker, QStringLiteral("opentable_open"));

    // DBGridTtip is made current before print preview and save-as are triggered on it.
    window.enterGrid(window.grid(QStringLiteral("DBGridTtip")));
    shootModal(QStringLiteral("print_preview"), [&] { window.action(QStringLiteral("APrintView"))->trigger(); });
    shootModal(QStringLiteral("save_as"), [&] { window.action(QStringLiteral("ASaveTableAS"))->trigger(); });

    // The report window is found among the visible top-level TFInitReport widgets. In it all rows
    // are selected and the first report is chosen before the picture and the modal preview.
    window.action(QStringLiteral("APArhive"))->trigger();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *report = qobject_cast<TFInitReport *>(w);
        if (!report || !report->isVisible())
            continue;
        report->findChild<QAction *>(QStringLiteral("ASelectAll"))->trigger();
        report->findChild<QComboBox *>(QStringLiteral("CBReport"))->setCurrentIndex(0);
        save(report, QStringLiteral("reports"));
        shootModal(QStringLiteral("report_preview"),
                   [&] { report->findChild<QAction *>(QStringLiteral("APreeView"))->trigger(); });
        report->close();
    }
    // The editor follows the current language setting for its folder and its built-in profile
    // report.
    const bool english = englishChosen();
    ReportEditor editor(ReportKind::ArchiveProfiles, english, ReportTemplates::folder(english), QString(),
                        ReportTemplates::builtInProfileReport(english), {});
    editor.resize(1100, 700);
    shoot(&editor, QStringLiteral("report_editor"));
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvatron RT519"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: rt519-langshot <folder>\n");
        return 1;
    }
    out = QDir(QString::fromLocal8Bit(argv[1]));
    // The suffix follows the language setting, so runs in the two languages can share one folder
    // without overwriting each other's pictures.
    suffix = englishChosen() ? QStringLiteral("_en.png") : QStringLiteral("_ru.png");
    QtPrompts prompts;
    // The prompts are installed before the database and windows are made, so any message during
    // the run goes through them.
    installPrompts(&prompts);
    if (!ensureDatabase()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    std::unique_ptr<Program> program = Program::start();
    // A failed start ends the program with code 1 and takes no pictures.
    if (!program)
        return 1;
    TFMain &window = program->mainWindow();
    shootMainWindow(window);
    shootDialogs(window);

    shoot(window.language().aboutWindow(), QStringLiteral("about"));
    shoot(window.language().languageDialog(), QStringLiteral("language"));
    window.action(QStringLiteral("AHelp"))->trigger();
    save(window.language().helpWindow(), QStringLiteral("help"));
    window.language().helpWindow()->hide();
    window.hide();
    // The value from finish is the exit code.
    return program->finish(0);
}
