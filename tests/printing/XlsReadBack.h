#pragma once
// Reads a .xls back through freexl, so the tests check the writer against a reader
// that is not its own.
#include <QString>
#include <QStringList>
#include <QVariant>

struct XlsSheet {
    QString name;
    unsigned rows = 0;
    unsigned columns = 0;
};

class XlsReadBack {
public:
    explicit XlsReadBack(const QString &path);
    ~XlsReadBack();
    bool isOpen() const { return handle_ != nullptr; }
    int openError() const { return error_; }
    QList<XlsSheet> sheets() const;
    // A cell of a sheet: invalid for an empty cell, a double for a number, else text (dates
    // and times as freexl writes them, "YYYY-MM-DD HH:MM:SS").
    QVariant cell(int sheet, unsigned row, unsigned column) const;

private:
    const void *handle_ = nullptr;
    int error_ = 0;
};
