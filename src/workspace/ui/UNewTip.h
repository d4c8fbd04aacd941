#pragma once
// TFNewTip: the modal dialog for a new meter type. Created once and kept: its fields
// hold what was typed last time. OK closes it only when every field is filled, the
// numbers read as numbers and the archive holds no type of that name.
#include "workspace/ui/DialogFields.h"

class DataView;
class QComboBox;

class TFNewTip : public RecordDialog {
    Q_OBJECT
public:
    // `lookupQuery` is the shared one-row lookup view (ADOQueryIdent).
    explicit TFNewTip(DataView &lookupQuery, QWidget *parent = nullptr);

    QLineEdit *ETip;
    QLineEdit *EUnom;
    QLineEdit *EInom;
    QLineEdit *EReduct;
    QLineEdit *EClassT;
    QComboBox *CBPhaseMode;
    QComboBox *CBTipEnergy;

    QString typeName() const;  // trimmed
    double unom() const;
    double inom() const;
    double reductRate() const;
    double classT() const;
    int phaseMode() const;  // 0 "1ф", 1 "3ф3п", 2 "3ф4п"
    int tipEnergy() const;  // 0 active, 1 reactive

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QLineEdit *> numberFields() const;
    void applyTexts();
    void applyLanguage();

    DataView &query_;
};
