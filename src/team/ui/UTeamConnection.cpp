/*
 * Builds the dialog for the team archive's connection string, and the password asker that every
 * connection the windows open goes through. The dialog starts with the string from
 * teamConnectionSetting(). Check opens a TeamConnection with the asker from teamPasswordAsker and
 * shows either the server version, database, role and schema inspection, or the connection's
 * error. OK stores the field's text through setTeamConnectionSetting, and Cancel stores nothing. A
 * test can install its own asker with setTeamPasswordAsker, and teamPasswordAsker then hands that
 * out in place of the input dialog.
 */
#include "team/ui/UTeamConnection.h"

#include "lang/LangFile.h"
#include "team/ServerSchema.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the Russian text without touching the language file unless English is chosen. Otherwise
// it looks the key up in section FTeamConnection and passes the English text along with it.
QString dialogText(const char *key, const QString &russian, const QString &english)
{
    if (!englishChosen())
        return russian;
    LangSection section(QStringLiteral("FTeamConnection"));
    return section.text(QLatin1String(key), english);
}

// The field masks its input. Cancel gives nullopt, but OK on an empty field gives an empty string,
// so declining is told apart from a blank password.
std::optional<QString> askInDialog(QWidget *parent, const QString &role, const QString &target)
{
    bool ok = false;
    const QString password = QInputDialog::getText(
        parent,
        dialogText("Password_Caption", QStringLiteral("Пароль общего архива"), QStringLiteral("Team archive password")),
        dialogText("Password_Label", QStringLiteral("Пароль роли «%1» (%2):"),
                   QStringLiteral("Password of the role \"%1\" (%2):"))
            .arg(role, target),
        QLineEdit::Password, QString(), &ok);
    return ok ? std::optional<QString>(password) : std::nullopt;
}

// A function-local static, built on first use, so no file's static initialisation order matters.
// An empty std::function means no test asker is set.
PasswordAsker &testAsker()
{
    static PasswordAsker ask;
    return ask;
}

}  // namespace

void setTeamPasswordAsker(PasswordAsker ask)
{
    // Moving in an empty asker clears it, which puts the input dialog back.
    testAsker() = std::move(ask);
}

PasswordAsker teamPasswordAsker(QWidget *parent)
{
    // The choice is made when the asker is fetched. A connection handed the dialog asker before a
    // test sets its own keeps the dialog.
    if (testAsker())
        return testAsker();
    // The lambda captures the parent pointer by value, and each call shows a fresh dialog over
    // that widget.
    return [parent](const QString &role, const QString &target) { return askInDialog(parent, role, target); };
}

TFTeamConnection::TFTeamConnection(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTeamConnection"));
    // The texts are Russian first. applyTexts, called last, replaces them when English is chosen,
    // so it has to run after every widget exists.
    setWindowTitle(QStringLiteral("Подключение к общему архиву"));
    LConnection = new QLabel(QStringLiteral("Строка подключения (host=… port=… dbname=… user=… или service=…):"), this);
    EConnection = new QLineEdit(teamConnectionSetting(), this);
    EConnection->setObjectName(QStringLiteral("EConnection"));
    EConnection->setMinimumWidth(480);
    LConnection->setBuddy(EConnection);
    LHint = new QLabel(QStringLiteral("Пароль не сохраняется: он берется из файла паролей или файла служб PostgreSQL, "
                                      "а если сервер его просит, спрашивается один раз за сеанс работы."),
                       this);
    LHint->setWordWrap(true);
    BCheck = new QPushButton(QStringLiteral("Проверить"), this);
    BCheck->setObjectName(QStringLiteral("BCheck"));
    Result = new QPlainTextEdit(this);
    Result->setObjectName(QStringLiteral("Result"));
    Result->setReadOnly(true);
    BOk = new QPushButton(QStringLiteral("ОК"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    BOk->setDefault(true);
    BCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));

    auto *checkRow = new QHBoxLayout;
    checkRow->addStretch(1);
    checkRow->addWidget(BCheck);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BOk);
    buttons->addWidget(BCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LConnection);
    layout->addWidget(EConnection);
    layout->addWidget(LHint);
    layout->addLayout(checkRow);
    layout->addWidget(Result, 1);
    layout->addLayout(buttons);

    // The bool returned by check is dropped here, since the button only needs the text shown in
    // Result.
    connect(BCheck, &QPushButton::clicked, this, [this] { check(); });
    // This goes to the overridden accept, so OK saves the string. BOk is the default button, so
    // Enter does the same.
    connect(BOk, &QPushButton::clicked, this, &TFTeamConnection::accept);
    connect(BCancel, &QPushButton::clicked, this, &TFTeamConnection::reject);
    resize(560, 320);
    applyTexts();
}

void TFTeamConnection::applyTexts()
{
    if (!englishChosen())
        return;  // the Russian texts come with the window
    LangSection sec(QStringLiteral("FTeamConnection"));
    setWindowTitle(sec.text(QStringLiteral("Form_Caption"), QStringLiteral("Connection to the team archive")));
    LConnection->setText(sec.text(QStringLiteral("Connection"),
                                  QStringLiteral("Connection string (host=… port=… dbname=… user=… or service=…):")));
    LHint->setText(
        sec.text(QStringLiteral("Hint"),
                 QStringLiteral("The password is never saved: it comes from PostgreSQL's password file or "
                                "service file, and when the server asks for it, it is asked once a session.")));
    BCheck->setText(sec.text(QStringLiteral("Btn_Check"), QStringLiteral("Check")));
    BOk->setText(sec.text(QStringLiteral("Btn_Ok"), QStringLiteral("OK")));
    BCancel->setText(sec.text(QStringLiteral("Btn_Cancel"), QStringLiteral("Cancel")));
}

bool TFTeamConnection::check()
{
    Result->clear();
    // The wait cursor covers the blocking open and the schema inspection. No path returns before
    // the restore below, so the cursor is never left changed.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The connection lives only for this check. Nothing of it is kept in the dialog.
    TeamConnection team;
    const bool connected = team.open(EConnection->text(), teamPasswordAsker(this));
    QString text;
    if (!connected) {
        text = team.error().text();
    } else {
        text = dialogText("Connected",
                          QStringLiteral("Подключение установлено: PostgreSQL %1, база данных «%2», роль «%3»."),
                          QStringLiteral("Connected: PostgreSQL %1, database \"%2\", role \"%3\"."))
                   .arg(team.serverVersion(), team.database(), team.role());
        const SchemaCheck schema = inspectServerSchema(team);
        // When the inspection fails, its reason is read from the connection's error(), not from
        // the SchemaCheck.
        text += QLatin1Char('\n') + (schema.ok ? schema.summary : team.error().text());
    }
    QGuiApplication::restoreOverrideCursor();
    Result->setPlainText(text);
    return connected;
}

void TFTeamConnection::accept()
{
    // The field's text is saved as typed, whether or not it was checked, and before
    // QDialog::accept closes the dialog.
    setTeamConnectionSetting(EConnection->text());
    QDialog::accept();
}
