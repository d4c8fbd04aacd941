#include "workspace/ui/Program.h"

#include "device/ui/UCom.h"
#include "store/TDM.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/Controllers.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "lang/QtTexts.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

namespace {

bool startDetached(const QString &program, const QString &folder)
{
    return QProcess::startDetached(program, {}, folder);
}

Program::Starter &starter()
{
    static Program::Starter start = startDetached;
    return start;
}

}  // namespace

void Program::setStarter(Starter start)
{
    starter() = start ? std::move(start) : Starter(startDetached);
}

std::unique_ptr<Program> Program::start()
{
    std::unique_ptr<Program> program(new Program);
    installQtTexts();
    program->startFolder_ = QDir::currentPath();
    program->dm_ = std::make_unique<TDM>();
    if (!program->dm_->open())
        return nullptr;
    program->main_ = std::make_unique<TFMain>(*program->dm_);
    // The secondary windows are created here, hidden, right after the main window.
    TFMain &window = *program->main_;
    program->com_ = new TFCom(window.exchange().AsynComAscii1(), &window);  // applies the remembered port
    TFCom *com = program->com_;
    window.actions().setHandler(ActionId::PortSetup, [com] { com->exec(); });
    return program;
}

Program::~Program()
{
    stop();
}

void Program::stop()
{
    com_ = nullptr;  // goes with the main window
    main_.reset();
    if (dm_)
        dm_->close();
    dm_.reset();
}

int runProgram()
{
    std::unique_ptr<Program> program = Program::start();
    if (!program)
        return 1;
    program->mainWindow().showMaximized();
    return program->finish(QApplication::exec());
}

int Program::finish(int code)
{
    const bool restart = main_ && main_->language().restartWanted();
    stop();
    if (!restart)
        return code;
    const QString self = QCoreApplication::applicationFilePath();
    if (starter()(self, startFolder_))
        return code;
    showMessage(ruEn(QStringLiteral("Не удалось перезапустить программу:\n%1"),
                     QStringLiteral("Unable to restart the program:\n%1"))
                    .arg(QDir::toNativeSeparators(self)),
                msg(Msg::ErrorCaption), PromptIcon::Error);
    return 2;
}
