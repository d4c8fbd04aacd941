/*
 * Wraps one freexl handle, which the constructor opens and the destructor closes. A failed open
 * leaves the handle null and keeps freexl's error code; sheets then gives an empty list and cell
 * an invalid value. freexl reads dimensions and cells from its active worksheet, so sheets selects
 * each sheet in turn and cell reselects its sheet on every call instead of relying on an earlier
 * selection.
 */
#include "XlsReadBack.h"

#include <QFile>
#include <freexl.h>

XlsReadBack::XlsReadBack(const QString &path)
{
    error_ = freexl_open(QFile::encodeName(path).constData(), &handle_);
    // Any handle set by the failed open is closed and cleared, so isOpen reports false.
    if (error_ != FREEXL_OK) {
        if (handle_)
            freexl_close(handle_);
        handle_ = nullptr;
    }
}

XlsReadBack::~XlsReadBack()
{
    if (handle_)
        freexl_close(handle_);
}

QList<XlsSheet> XlsReadBack::sheets() const
{
    QList<XlsSheet> out;
    unsigned count = 0;
    if (!handle_ || freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return out;
    for (unsigned i = 0; i < count; ++i) {
        XlsSheet sheet;
        const char *name = nullptr;
        freexl_get_worksheet_name(handle_, (unsigned short)i, &name);
        sheet.name = QString::fromUtf8(name);
        unsigned short columns = 0;
        freexl_select_active_worksheet(handle_, (unsigned short)i);
        freexl_worksheet_dimensions(handle_, &sheet.rows, &columns);
        sheet.columns = columns;
        out << sheet;
    }
    return out;
}

QVariant XlsReadBack::cell(int sheet, unsigned row, unsigned column) const
{
    if (!handle_ || freexl_select_active_worksheet(handle_, (unsigned short)sheet) != FREEXL_OK)
        return {};
    FreeXL_CellValue value;
    if (freexl_get_cell_value(handle_, row, (unsigned short)column, &value) != FREEXL_OK)
        return {};
    switch (value.type) {
        // Integers come back as doubles, so a number cell has one type whichever way freexl stored
        // it.
        case FREEXL_CELL_INT: return double(value.value.int_value);
        case FREEXL_CELL_DOUBLE: return value.value.double_value;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return QString::fromUtf8(value.value.text_value);
        default: return {};
    }
}
