#pragma once
// TFOpenTable: the table picker of the export (save mode: a new table's name) and the
// import (open mode: one of the file's tables).
//
//   TFOpenTable picker(window);
//   picker.setSaveMode(tables, QStringLiteral("Таблицы книги \"a.xls\""), checkName);
//   if (picker.exec() == QDialog::Accepted) use(picker.tableName());
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFOpenTable : public QDialog {
    Q_OBJECT
public:
    // Why a new table's name is refused; empty when it is fine.
    using NameCheck = std::function<QString(const QString &name)>;

    explicit TFOpenTable(QWidget *parent = nullptr);

    void setSaveMode(const QStringList &tables, const QString &listLabel, NameCheck check);
    void setOpenMode(const QStringList &tables, const QString &listLabel);
    bool saveMode() const { return saveMode_; }
    QString tableName() const;

    QListWidget *list() const { return listBoxTable_; }
    QLineEdit *nameField() const { return eTable_; }
    QPushButton *okButton() const { return ok_; }

private:
    void fill(const QStringList &tables, const QString &listLabel);
    void onOk();

    QLabel *lTable_ = nullptr;
    QListWidget *listBoxTable_ = nullptr;
    QLabel *lNewTable_ = nullptr;
    QLineEdit *eTable_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
    bool saveMode_ = true;
    NameCheck check_;
};
