#include "workspace/ui/Program.h"

#include "device/ui/UCom.h"
#include "external/ui/ULegacy.h"
#include "store/InstanceLock.h"
#include "store/TDM.h"
#include "store/ui/URestore.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/Controllers.h"

#include "common/Prompts.h"
#include "lang/LangFile.h"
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

QString alreadyOpenText(const QString &path)
{
    QString text = QStringLiteral("Архив %1 уже открыт другим экземпляром программы.\n"
                                  "Работайте в нем или закройте его и запустите программу снова.");
    if (englishChosen()) {
        LangSection sec(QStringLiteral("Archive"));
        text = sec.text(QStringLiteral("AlreadyOpen"),
                        QStringLiteral("The archive %1 is already open in another instance of the program.\n"
                                       "Work in that one, or close it and start the program again."))
                   .replace(QLatin1String("\\n"), QLatin1String("\n"));  // one line in the file
    }
    return text.arg(QDir::toNativeSeparators(path));
}

}  // namespace

Program::Program() = default;

void Program::setStarter(Starter start)
{
    starter() = start ? std::move(start) : Starter(startDetached);
}

std::unique_ptr<Program> Program::start()
{
    std::unique_ptr<Program> program(new Program);
    installQtTexts();
    program->startFolder_ = QDir::currentPath();
    // One program per archive: a second one would write, compact and restore under the
    // first. The file itself is not touched before the lock is ours.
    const QString database = QDir::current().absoluteFilePath(TDM::databaseFileName());
    program->lock_ = std::make_unique<InstanceLock>(database);
    if (program->lock_->tryLock() == InstanceLock::Outcome::HeldElsewhere) {
        showMessage(alreadyOpenText(database), msg(Msg::ErrorCaption), PromptIcon::Warning);
        return nullptr;
    }
    // No lock file can be made (a read-only folder): the opening below says what fails.
    // An Access archive of the previous version is offered for conversion first.
    if (!offerLegacyConversion(database))
        return nullptr;
    program->dm_ = std::make_unique<TDM>();
    if (!program->dm_->open())
        return nullptr;
    program->main_ = std::make_unique<TFMain>(*program->dm_);
    // The secondary windows are created here, hidden, right after the main window.
    TFMain &window = *program->main_;
    program->com_ = new TFCom(window.exchange().AsynComAscii1(), &window);  // applies the remembered port
    TFCom *com = program->com_;
    window.actions().setHandler(ActionId::PortSetup, [com] { com->exec(); });
    TDM *dm = program->dm_.get();
    window.actions().setHandler(ActionId::RestoreBackup, [dm, &window] {
        if (restoreFromBackup(*dm, &window))
            window.updateBufferCount();
    });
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
    lock_.reset();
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
