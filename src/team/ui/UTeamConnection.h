#pragma once
// TFTeamConnection: "Подключение к общему архиву…" — the libpq connection string of the
// team archive, and "Проверить", which connects and says what it found on the server.
// OK saves the string (settings value "TeamArchive/Connection") without any password.
//
//   TFTeamConnection dialog(mainWindow);
//   dialog.exec();
#include "team/TeamConnection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFTeamConnection : public QDialog {
    Q_OBJECT
public:
    explicit TFTeamConnection(QWidget *parent = nullptr);

    // Connects with the string in the field and shows what it found; whether it connected.
    bool check();

    QLabel *LConnection;
    QLineEdit *EConnection;  // the connection string
    QLabel *LHint;           // where passwords come from
    QPushButton *BCheck;     // "Проверить"
    QPlainTextEdit *Result;  // what the check found
    QPushButton *BOk;
    QPushButton *BCancel;

    void accept() override;

private:
    void applyTexts();
};

// How the password the server asks for is asked of the user: a password field in a small
// dialog, or a test's answer (null puts the dialog back).
void setTeamPasswordAsker(PasswordAsker ask);
// The asker in force, for every connection the windows open.
PasswordAsker teamPasswordAsker(QWidget *parent);
