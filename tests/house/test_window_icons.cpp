// Every window the program opens carries the program's icon, also where main() did
// not make it the application's (as here): the main window and the windows it opens,
// and those that stand on their own.
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "device/ui/UCom.h"
#include "external/ui/UOpenTable.h"
#include "external/ui/xtabExport.h"
#include "lang/LangFile.h"
#include "lang/ui/HelpWindow.h"
#include "lang/ui/UAbaut.h"
#include "lang/ui/USelLang.h"
#include "query/ui/USQLshape.h"
#include "store/TDM.h"
#include "store/ui/UCopy.h"
#include "views/ui/UDiagram.h"
#include "views/ui/UGraph.h"
#include "views/ui/UInitReport.h"
#include "widgets/Icons.h"
#include "widgets/PrintPreview.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/UNewIdent.h"
#include "workspace/ui/UNewTip.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QApplication>
#include <QPrinter>
#include <gtest/gtest.h>

namespace {

QImage picture(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage();
}

}  // namespace

TEST(WindowIcons, EveryWindowTheProgramOpensCarriesItsIcon)
{
    ScopedWorkDir work;
    ScriptedPrompts prompts;
    clearAppSettings();
    setLanguageSetting(QStringLiteral("Russian"));
    QString error;
    ASSERT_TRUE(createSampleDatabase(work.path(), &error)) << error.toStdString();
    // The application icon must stay null here, because a window with no icon of its own falls
    // back to QApplication::windowIcon, and then the loop below would pass without showing that
    // each window sets the icon itself.
    ASSERT_TRUE(QApplication::windowIcon().isNull()) << "the test must not get the icon from the application";
    ASSERT_FALSE(programIcon().isNull());
    // The program icon is expected to hold exactly six sizes; changing the icon set means changing
    // this count.
    ASSERT_EQ(programIcon().availableSizes().size(), 6);

    TDM dm;
    ASSERT_TRUE(dm.open());
    TFMain window(dm);
    // The port window is built here as a child of the main window, not taken from a controller
    // like the other windows.
    TFCom com(window.exchange().AsynComAscii1(), &window);
    QPrinter printer;
    // The preview gets a page count of one and a painter that draws nothing, because only its
    // window icon is checked.
    PrintPreview reportPreview(printer, {[](QPrinter &) { return 1; }, [](QPainter &, int) {}});

    // Each pair names its window for the failure message; a null pointer stops the test at the
    // ASSERT inside the loop.
    const std::pair<const char *, QWidget *> windows[] = {
        {"main window", &window},
        {"port", &com},
        {"copy", window.transfers().FCopy()},
        {"new type", window.transfers().FNewTip()},
        {"new meter", window.transfers().FNewIdent()},
        {"query", window.query().FSQLShape()},
        {"chart", window.views().FGraph()},
        {"diagram", window.views().FDiagram()},
        {"reports", &window.reports().reportWindow()},
        {"report preview", &reportPreview},
        {"table picker", window.external().xtabExport()->picker()},
        {"about", window.language().aboutWindow()},
        {"language", window.language().languageDialog()},
        {"help", window.language().helpWindow()},
    };
    // Icons are compared as 32×32 images made by picture(), so two icons match when they draw the
    // same pixels at that size.
    const QImage expected = picture(programIcon());
    for (const auto &[name, w] : windows) {
        ASSERT_TRUE(w) << name;
        w->show();
        // isWindow is true only for a top-level widget, so a window placed inside another widget
        // fails here. Each window is hidden after its checks, so only one is up at a time.
        EXPECT_TRUE(w->isWindow()) << name;
        EXPECT_EQ(picture(w->windowIcon()), expected) << name;
        w->hide();
    }
}
