#pragma once
// TFSelLang: "Chose Language". The choice goes into the language setting at once;
// English takes effect at once, Russian at the next start, which the dialog offers.
#include <QDialog>

class QComboBox;
class QPushButton;

class TFSelLang : public QDialog {
    Q_OBJECT
public:
    explicit TFSelLang(QWidget *parent = nullptr);

    QComboBox *ComboBox1;  // "Russian", "English"
    QPushButton *BitBtn1;  // OK

signals:
    void englishSelected();
    void restartRequested();  // "Russian" and the user agreed to restart now

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onOk();
};
