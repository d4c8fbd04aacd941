/*
 * Exports a RowSource as a table file. write() sends Excel to XlsWriter and every other kind
 * through writeText(), which picks a TextLayout and calls head() once, row() for each row and
 * tail() once. All of these append to one byte buffer, which is written to a temporary file in 256
 * KiB steps and committed only when everything succeeded. Progress is reported through carryOn(),
 * and a false answer stops the export with Cancelled.
 */
#include "workspace/TableFiles.h"

#include "external/FileReplacement.h"
#include "external/XlsWriter.h"

#include <QFile>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace TableFiles {

namespace {

constexpr qint64 kProgressEvery = 1000;     // rows between progress calls
constexpr qsizetype kFlushAt = 256 * 1024;  // bytes gathered before a write
constexpr int kRtfTableWidth = 9638;        // twips: A4 less 2 cm margins

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// ---------------------------------------------------------------- layouts

class TextLayout {
public:
    virtual ~TextLayout() = default;
    // Appends the file's opening, title row included, to out; of the layouts here only Html uses
    // name.
    virtual void head(QByteArray &out, const RowSource &source, const QString &name) = 0;
    virtual void row(QByteArray &out, const QList<TableCell> &cells) = 0;
    virtual void tail(QByteArray &) {}
};

QStringList titlesOf(const RowSource &source)
{
    QStringList titles;
    for (int c = 0; c < source.columnCount(); ++c)
        titles << source.title(c);
    return titles;
}

// Tab-separated: a tab or a line break inside a cell would start another cell or row.
void tabField(QByteArray &out, qsizetype index, const QString &text)
{
    if (index)
        out += '\t';
    // Replaces characters only in the bytes just added, from start onward; single-byte checks are
    // sound in UTF-8 because multi-byte sequences contain no bytes below 0x80.
    const qsizetype start = out.size();
    out += text.toUtf8();
    for (qsizetype i = start; i < out.size(); ++i)
        if (out[i] == '\t' || out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
}

// RFC 4180: quoted when it holds a comma, a quote or a line break; quotes doubled.
void csvField(QByteArray &out, qsizetype index, const QString &text)
{
    if (index)
        out += ',';
    const QByteArray bytes = text.toUtf8();
    // Example: a"b,c is written as "a""b,c", with the inner quote doubled inside the added quotes.
    const bool quote =
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    if (!quote) {
        out += bytes;
        return;
    }
    out += '"';
    for (char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// UTF-8 with BOM, a title row, then one CR LF line per row.
class Delimited final : public TextLayout {
public:
    using Field = void (*)(QByteArray &out, qsizetype index, const QString &text);
    explicit Delimited(Field field) : field_(field) {}

    void head(QByteArray &out, const RowSource &source, const QString &) override
    {
        out += kUtf8Bom;
        const QStringList titles = titlesOf(source);
        for (qsizetype i = 0; i < titles.size(); ++i)
            field_(out, i, titles[i]);
        out += "\r\n";
    }
    void row(QByteArray &out, const QList<TableCell> &cells) override
    {
        for (qsizetype i = 0; i < cells.size(); ++i)
            field_(out, i, cells[i].text);
        out += "\r\n";
    }

private:
    Field field_;
};

QByteArray htmlEscaped(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    // toHtmlEscaped leaves single quotes alone, so they are encoded here; CR LF is replaced before
    // the lone characters, so it gives one <br> and not two.
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    escaped.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return escaped.toUtf8();
}

class Html final : public TextLayout {
public:
    void head(QByteArray &out, const RowSource &source, const QString &name) override
    {
        out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" + htmlEscaped(name)
               + "</title>\r\n<style>table{border-collapse:collapse}th,td{border:1px solid #808080;padding:1px 4px}"
                 "th{background:#e0e0e0}td.n{text-align:right}</style>\r\n</head>\r\n<body>\r\n"
                 "<table>\r\n<thead><tr>";
        for (const QString &title : titlesOf(source))
            out += "<th>" + htmlEscaped(title) + "</th>";
        out += "</tr></thead>\r\n<tbody>\r\n";
    }
    void row(QByteArray &out, const QList<TableCell> &cells) override
    {
        out += "<tr>";
        // Cells with a number get class n, which the style in head() aligns right.
        for (const TableCell &c : cells)
            out += (c.number ? "<td class=\"n\">" : "<td>") + htmlEscaped(c.text) + "</td>";
        out += "</tr>\r\n";
    }
    void tail(QByteArray &out) override { out += "</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n"; }
};

QByteArray rtfEscaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
            case u'\\': out += "\\\\"; break;
            case u'{': out += "\\{"; break;
            case u'}': out += "\\}"; break;
            case u'\t': out += "\\tab "; break;
            case u'\n': out += "\\line "; break;
            case u'\r':
                // A CR followed by LF writes nothing, leaving the LF to write the single \line.
                if (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n'))
                    out += "\\line ";
                break;
            default:
                if (c >= 0x20 && c < 0x80)
                    out += char(c);
                else if (c >= 0x80)
                    out += "\\u" + QByteArray::number(qint16(c)) + '?';  // signed 16-bit, "?" for old readers
        }
    }
    return out;
}

class Rtf final : public TextLayout {
public:
    void head(QByteArray &out, const RowSource &source, const QString &) override
    {
        out += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\r\n"
               "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\\f0\\fs18\r\n";
        // Kept so that row() can repeat the same definition before every data row.
        rowStart_ = rowDefinition(source);
        out += rowStart_;
        for (const QString &title : titlesOf(source))
            out += "\\pard\\intbl\\qc\\b " + rtfEscaped(title) + "\\b0\\cell ";
        out += "\\row\r\n";
    }
    void row(QByteArray &out, const QList<TableCell> &cells) override
    {
        out += rowStart_;
        for (const TableCell &c : cells)
            out += (c.number ? "\\pard\\intbl\\qr " : "\\pard\\intbl\\ql ") + rtfEscaped(c.text) + "\\cell ";
        out += "\\row\r\n";
    }
    void tail(QByteArray &out) override { out += "\\pard\\par\r\n}\r\n"; }

private:
    // Every row repeats its cell borders and right edges, as RTF tables do.
    static QByteArray rowDefinition(const RowSource &source)
    {
        qint64 total = 0;
        // A width below 1 counts as 1, so every column gets a share of the table width.
        for (int c = 0; c < source.columnCount(); ++c)
            total += std::max(1, source.columnWidth(c));
        QByteArray def = "\\trowd\\trgaph56\\trleft0";
        // Right edges scale the running total of widths to kRtfTableWidth: widths 100 and 300 give
        // 100 * 9638 / 400 = 2409 and then 9638. Each edge is at least c + 1 twips.
        qint64 edge = 0;
        for (int c = 0; c < source.columnCount(); ++c) {
            edge += std::max(1, source.columnWidth(c));
            def += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                   "\\clbrdrr\\brdrs\\brdrw10\\cellx"
                   + QByteArray::number(std::max<qint64>(c + 1, edge * kRtfTableWidth / std::max<qint64>(1, total)));
        }
        return def + "\r\n";
    }

    QByteArray rowStart_;
};

std::unique_ptr<TextLayout> textLayout(Kind kind)
{
    switch (kind) {
        // Excel has no text layout; write() sends it to writeExcel first, so the nullptr below is
        // never reached from there.
        case Kind::Text: return std::make_unique<Delimited>(tabField);
        case Kind::Csv: return std::make_unique<Delimited>(csvField);
        case Kind::Html: return std::make_unique<Html>();
        case Kind::Rtf: return std::make_unique<Rtf>();
        case Kind::Excel: break;
    }
    return nullptr;
}

Result failed(const QString &why)
{
    return {Result::Failed, why};
}
Result cancelled()
{
    return {Result::Cancelled, {}};
}

bool carryOn(const Progress &progress, qint64 done, qint64 total)
{
    // True when there is no callback, between reporting points, or when the callback agrees. The
    // callback is asked on every 1000th row and on the last one: with 2500 rows, at 1000, 2000 and
    // 2500.
    return !progress || (done % kProgressEvery != 0 && done != total) || progress(done, total);
}

// ---------------------------------------------------------------- writers

Result writeText(RowSource &source, const QString &path, TextLayout &layout, const QString &name,
                 const Progress &progress)
{
    // Rows are written to the replacement's temporary path, and commit() is reached only after
    // every write, flush and close succeeded; an early return skips it.
    FileReplacement replacement(path);
    if (!replacement.isReady())
        return failed(replacement.errorString());
    QFile file(replacement.temporaryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed(file.errorString());
    QByteArray buffer;
    auto flush = [&] {
        // A short write counts as a failure; the buffer is emptied either way.
        const bool ok = file.write(buffer) == buffer.size();
        buffer.clear();
        return ok;
    };
    layout.head(buffer, source, name);
    const qint64 rows = source.rowCount();
    QList<TableCell> cells;
    for (qint64 r = 0; r < rows; ++r) {
        source.readRow(r, cells);
        layout.row(buffer, cells);
        // Flushing at 256 KiB keeps the buffer at one chunk plus a row, whatever the row count.
        if (buffer.size() >= kFlushAt && !flush())
            return failed(file.errorString());
        if (!carryOn(progress, r + 1, rows))
            return cancelled();
    }
    layout.tail(buffer);
    // Writes the last partial buffer and the tail, then pushes QFile's own buffer out before
    // close.
    if (!flush() || !file.flush())
        return failed(file.errorString());
    file.close();
    // close() returns nothing, so any error it met is read from error() afterwards.
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (!replacement.commit())
        return failed(replacement.errorString());
    return {};
}

Result writeExcel(RowSource &source, const QString &path, const QString &name, const Progress &progress)
{
    XlsWriter book;
    book.beginTable(name, titlesOf(source));
    const qint64 rows = source.rowCount();
    QList<TableCell> cells;
    QVariantList values;
    for (qint64 r = 0; r < rows; ++r) {
        source.readRow(r, cells);
        values.clear();
        // Numbers go in as numeric values and the rest as text, matching the right alignment that
        // the text layouts give number cells.
        for (const TableCell &c : cells)
            values << (c.number ? QVariant(*c.number) : QVariant(c.text));
        book.appendRow(values);
        if (!carryOn(progress, r + 1, rows))
            return cancelled();
    }
    // path is first handed to the book here, so a cancel returns before it is ever passed on.
    if (!book.save(path))
        return failed(book.errorString());
    return {};
}

}  // namespace

// The order must match typeOfFilter's table, because a filter's index picks its FileType.
QStringList filters()
{
    return {QStringLiteral("Text files (*.txt)"), QStringLiteral("Comma separated values (*.csv)"),
            QStringLiteral("HTML file (*.htm)"), QStringLiteral("Rich Text Format (*.rtf)"),
            QStringLiteral("Microsoft Excel Workbook (*.xls)")};
}

std::optional<FileType> typeOfFilter(int index)
{
    static const FileType types[] = {
        {QStringLiteral("txt"), Kind::Text}, {QStringLiteral("csv"), Kind::Csv},   {QStringLiteral("htm"), Kind::Html},
        {QStringLiteral("rtf"), Kind::Rtf},  {QStringLiteral("xls"), Kind::Excel},
    };
    // Any index outside the table gives nullopt.
    if (index < 0 || index >= int(std::size(types)))
        return std::nullopt;
    return types[index];
}

Result write(RowSource &source, const QString &path, Kind kind, const QString &name, const Progress &progress)
{
    if (kind == Kind::Excel)
        return writeExcel(source, path, name, progress);
    return writeText(source, path, *textLayout(kind), name, progress);
}

}  // namespace TableFiles
