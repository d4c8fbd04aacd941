#pragma once
// TFNewIdent: the modal dialog for a new meter of the current type. Created once and
// kept: its fields hold what was typed last time. OK closes it only when every field
// is filled and the type holds no meter with that number and address.
#include "workspace/ui/DialogFields.h"

#include <functional>
#include <optional>

class DataView;

class TFNewIdent : public RecordDialog {
    Q_OBJECT
public:
    // `lookupQuery` is the shared one-row lookup view (ADOQueryIdent); `typeKey` gives
    // the current meter type's PIndex when OK is pressed.
    TFNewIdent(DataView &lookupQuery, std::function<std::optional<qint64>()> typeKey, QWidget *parent = nullptr);

    QLineEdit *ENum;
    QLineEdit *EMaker;
    QLineEdit *EYear;
    QLineEdit *EAddress;

    QString number() const;  // trimmed
    QString maker() const;
    int year() const;
    QString address() const;  // trimmed

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyTexts();

    DataView &query_;
    std::function<std::optional<qint64>()> typeKey_;
};
