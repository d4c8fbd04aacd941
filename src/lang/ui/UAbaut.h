#pragma once
// TFAbout: "О программе". The program's name and version, what it does in Russian or
// in English, its licence, where to find the project, and OK. Under the English setting it applies
// section FAbout of the language file each time it is shown.
#include <QDialog>

class QLabel;
class QPushButton;

class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget *parent = nullptr);

    QLabel *Label1;        // the title line
    QWidget *RussianText;  // three lines
    QWidget *EnglishText;  // three lines, shown under the English setting
    QLabel *ContactText;
    QLabel *LicenseText;  // under which licence the program is released
    QPushButton *OKButton;

signals:
    // The contact panel's link: the project's own page of the help.
    void projectPageRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyLanguage();
    void centreOnScreen();
};
