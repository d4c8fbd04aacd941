// The five file writers, each read back by a reader that is not the writer's own:
// freexl for .xls, QTextDocument for HTML, an RFC 4180 reader for CSV, a small RTF
// reader for RTF; plus the extension rule, the overwrite question, cancelling and a
// file that cannot be written.
#include "ScriptedPrompts.h"
#include "XlsReadBack.h"
#include "workspace/SavePath.h"
#include "workspace/TableFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

using TableFiles::Kind;
using Table = QList<QStringList>;

// Keeps the titles and cells in memory so a test can hand the writers any texts it likes. Each
// getter reads straight from `titles` or `rows`, so the counts always match what was stored.
class MemoryRows final : public RowSource {
public:
    QStringList titles;
    QList<QList<TableCell>> rows;
    int columnCount() const override { return int(titles.size()); }
    QString title(int column) const override { return titles.at(column); }
    qint64 rowCount() const override { return rows.size(); }
    // Replaces `cells` with a copy of the stored row. `row` must lie inside `rows`.
    void readRow(qint64 row, QList<TableCell> &cells) override { cells = rows.at(row); }
};

// Texts that break a careless writer of each format.
MemoryRows trickyRows()
{
    MemoryRows m;
    m.titles = {QStringLiteral("Тип"), QStringLiteral("Погр, %"), QStringLiteral("Заметка")};
    // A text cell has no numeric value. A number cell carries both its shown text and the double,
    // so the Excel writer can store a real number while the text formats write the shown text.
    auto text = [](const QString &t) { return TableCell{t, std::nullopt}; };
    auto number = [](const QString &t, double v) { return TableCell{t, v}; };
    // Each text targets a format: a quote and a comma for CSV, a line break for the text and CSV
    // writers, markup and an entity for HTML, a brace and a backslash for RTF, and a tab for
    // tab-separated text.
    m.rows = {
        {text(QStringLiteral("СЕ301 \"Альфа\"")), number(QStringLiteral("0.25"), 0.25), text(QStringLiteral("a,b;c"))},
        {text(QStringLiteral("две\nстроки")), number(QStringLiteral("-12"), -12),
         text(QStringLiteral("<b>&amp;</b> 'x'"))},
        {text(QStringLiteral("{\\par}")), text(QString()), text(QStringLiteral("tab\there"))},
    };
    return m;
}

// Builds the title row, then each row's shown texts. Numbers are compared by their text, so the
// cell with value -12 is expected as "-12".
Table expectedCells(const MemoryRows &m)
{
    Table t{m.titles};
    for (const auto &row : m.rows) {
        QStringList texts;
        for (const TableCell &c : row)
            texts << c.text;
        t << texts;
    }
    return t;
}

// Gives an empty array when the file cannot be opened, so a missing file never equals "old".
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// RFC 4180.
Table readCsv(const QString &content)
{
    // Starts with one empty row so the first field has a row to join. Fields end at a comma and
    // rows end only at CRLF, so a bare "\n" stays inside its field.
    Table rows{{}};
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content[i];
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote and skips the second; a single quote
            // closes the quoted part.
            if (c == QLatin1Char('"') && i + 1 < content.size() && content[i + 1] == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            // A comma outside quotes ends the field.
            rows.last() << field, field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < content.size() && content[i + 1] == QLatin1Char('\n')) {
            rows.last() << field, field.clear();
            // CRLF ends the field and opens a new row; `++i` skips the "\n".
            rows << QStringList(), ++i;
        } else {
            field += c;
        }
    }
    // Content ending in CRLF leaves an empty last row, and this removes it.
    if (rows.last().isEmpty() && field.isEmpty())
        rows.removeLast();
    return rows;
}

// Reads only the tables that are direct children of the root frame. Each cell is taken as the text
// between its first and last positions.
Table readHtml(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    Table rows;
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                // `selectedText` gives a line break inside a cell as U+2028, so it is turned back
                // into "\n" to match the source text.
                cells << cursor.selectedText().replace(QChar::LineSeparator, QLatin1Char('\n'));
            }
            rows << cells;
        }
    }
    return rows;
}

// Enough of RTF for a table: groups, \uN with one fallback character, \line, \tab,
// \cell, \row and escaped symbols; the font table is skipped.
Table readRtf(const QByteArray &rtf)
{
    Table rows;
    QStringList cells;
    QString text;
    int depth = 0, skipBelow = -1, skipNext = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            // Compares the depth before it falls, so only the brace that closes the font table's
            // own group ends skipping. Nested font groups close one level deeper and are passed
            // over.
            if (depth-- == skipBelow)
                skipBelow = -1;
            continue;
        }
        // Raw line breaks in RTF only lay out the source; breaks in the text come from `\line`.
        if (c == '\r' || c == '\n')
            continue;
        const bool skipping = skipBelow >= 0;
        if (c != '\\') {
            if (skipNext > 0)
                --skipNext;
            else if (!skipping)
                text += QChar::fromLatin1(c);
            continue;
        }
        const char n = i + 1 < rtf.size() ? rtf[i + 1] : 0;
        // A backslash before a backslash or a brace gives that character as text.
        if (n == '\\' || n == '{' || n == '}') {
            if (!skipping)
                text += QChar::fromLatin1(n);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < rtf.size() && std::isalpha(quint8(rtf[j])))
            ++j;
        const QByteArray word = rtf.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(quint8(rtf[k]))))
            ++k;
        while (k < rtf.size() && std::isdigit(quint8(rtf[k])))
            ++k;
        const QByteArray parameter = rtf.mid(j, k - j);
        if (k < rtf.size() && rtf[k] == ' ')
            ++k;
        i = k - 1;
        // Checked before `skipping` is applied, so the word that opens the font table starts the
        // skip.
        if (word == "fonttbl")
            skipBelow = depth;
        if (skipping)
            continue;
        if (word == "u") {
            text += QChar(char16_t(parameter.toInt()));
            skipNext = 1;
        } else if (word == "line") {
            text += QLatin1Char('\n');
        } else if (word == "tab") {
            text += QLatin1Char('\t');
        } else if (word == "cell") {
            // `\cell` closes the current cell's text.
            cells << text, text.clear();
        } else if (word == "row") {
            // `\row` closes the row and drops any text left outside a cell.
            rows << cells, cells.clear(), text.clear();
        }
    }
    return rows;
}

// Reads only the first sheet, over a column count the caller supplies. Doubles are turned into
// text, so a stored 0.25 reads back as "0.25" and compares with the shown text. An empty cell
// gives an empty string.
Table readExcel(const QString &path, int columns)
{
    XlsReadBack read(path);
    Table rows;
    if (!read.isOpen())
        return rows;
    for (unsigned r = 0; r < read.sheets().first().rows; ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) {
            const QVariant v = read.cell(0, r, c);
            cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
        }
        rows << cells;
    }
    return rows;
}

// Each test gets a fresh temporary folder and scripted answers to any question the code asks.
class TableFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    QString path(const QString &name) const { return dir.filePath(name); }
    TableFiles::Result write(RowSource &rows, const QString &name, Kind kind, const TableFiles::Progress &p = {})
    {
        // Every write names its sheet "Архив"; the Excel check reads that name back.
        return TableFiles::write(rows, path(name), kind, QStringLiteral("Архив"), p);
    }
};

}  // namespace

// Filter indexes 0 to 4 give the txt, csv, htm, rtf and xls types. The extension is matched
// regardless of case, as with "DATA.CSV". Another extension does not count, so "page.html" becomes
// "page.html.htm". Index 5 has no type.
TEST(SavePath, TheExtensionRule)
{
    struct Case {
        int filter;
        const char *chosen, *saved;
    } cases[] = {
        {1, "data.csv", "data.csv"},       {1, "data", "data.csv"},
        {1, "data.txt", "data.txt.csv"},   {1, "mycsv", "mycsv"},
        {1, "DATA.CSV", "DATA.CSV"},       {0, "notes", "notes.txt"},
        {2, "page.html", "page.html.htm"}, {3, "a.rtf", "a.rtf"},
        {4, "book", "book.xls"},
    };
    for (const Case &c : cases) {
        const auto type = TableFiles::typeOfFilter(c.filter);
        ASSERT_TRUE(type);
        EXPECT_EQ(withExtension(QString::fromUtf8(c.chosen), type->extension), QString::fromUtf8(c.saved)) << c.chosen;
    }
    EXPECT_FALSE(TableFiles::typeOfFilter(5));
    EXPECT_EQ(TableFiles::filters().size(), 5);
}

// When the extension is added, the resulting name was not shown in the dialog, so an existing file
// there brings one question naming it. "No" gives `nullopt`, and "Yes" gives the full path.
TEST_F(TableFilesTest, AsksBeforeReplacingAFileTheDialogDidNotShow)
{
    QFile existing(path(QStringLiteral("data.csv")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    prompts.answer(PromptButton::No);
    EXPECT_EQ(confirmSavePath(path(QStringLiteral("data")), QStringLiteral("csv")), std::nullopt);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_TRUE(prompts.shown().first().text.contains(QStringLiteral("data.csv")));

    prompts.clear();
    prompts.answer(PromptButton::Yes);
    EXPECT_EQ(confirmSavePath(path(QStringLiteral("data")), QStringLiteral("csv")), path(QStringLiteral("data.csv")));
    EXPECT_EQ(prompts.shown().size(), 1);

    // A name that already has the extension, or a file that does not exist, is returned without a
    // question.
    prompts.clear();  // the dialog itself asked about the name it showed
    EXPECT_EQ(confirmSavePath(path(QStringLiteral("data.csv")), QStringLiteral("csv")),
              path(QStringLiteral("data.csv")));
    EXPECT_EQ(confirmSavePath(path(QStringLiteral("new")), QStringLiteral("csv")), path(QStringLiteral("new.csv")));
    EXPECT_TRUE(prompts.shown().isEmpty());
}

// Each writer's file is read by a reader that does not come from that writer.
TEST_F(TableFilesTest, EachFormatReadsBackAsWritten)
{
    MemoryRows rows = trickyRows();
    const Table expected = expectedCells(rows);

    ASSERT_EQ(write(rows, QStringLiteral("t.csv"), Kind::Csv).status, TableFiles::Result::Written);
    const QByteArray csv = fileBytes(path(QStringLiteral("t.csv")));
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << "UTF-8 with BOM";
    // Skips the three BOM bytes before parsing.
    EXPECT_EQ(readCsv(QString::fromUtf8(csv.mid(3))), expected);

    ASSERT_EQ(write(rows, QStringLiteral("t.htm"), Kind::Html).status, TableFiles::Result::Written);
    Table html = expected;  // HTML shows a tab as a blank
    // Row 3 is the third data row, because row 0 holds the titles.
    html[3][2] = QStringLiteral("tab here");
    EXPECT_EQ(readHtml(QString::fromUtf8(fileBytes(path(QStringLiteral("t.htm"))))), html);

    ASSERT_EQ(write(rows, QStringLiteral("t.rtf"), Kind::Rtf).status, TableFiles::Result::Written);
    const QByteArray rtf = fileBytes(path(QStringLiteral("t.rtf")));
    EXPECT_TRUE(rtf.contains("\\u1057?")) << "Cyrillic as \\uN";
    for (char c : rtf)
        ASSERT_GT(quint8(c), 0) << "plain ASCII";
    EXPECT_EQ(readRtf(rtf), expected);

    ASSERT_EQ(write(rows, QStringLiteral("t.xls"), Kind::Excel).status, TableFiles::Result::Written);
    EXPECT_EQ(readExcel(path(QStringLiteral("t.xls")), 3), expected);
    XlsReadBack xls(path(QStringLiteral("t.xls")));
    // Row 1, column 1 is the first data row's 0.25, and it must come back as a number.
    EXPECT_EQ(xls.cell(0, 1, 1).typeId(), QMetaType::Double);
    EXPECT_EQ(xls.sheets().first().name, QStringLiteral("Архив"));

    // Tab-separated text: a tab or line break inside a cell must not make a new cell or row.
    ASSERT_EQ(write(rows, QStringLiteral("t.txt"), Kind::Text).status, TableFiles::Result::Written);
    const QStringList lines =
        QString::fromUtf8(fileBytes(path(QStringLiteral("t.txt"))).mid(3)).split(QStringLiteral("\r\n"));
    // Splitting on CRLF leaves an empty string after the last row's CRLF.
    ASSERT_EQ(lines.size(), 5);  // titles, three rows, the end
    EXPECT_EQ(lines[0], QStringLiteral("Тип\tПогр, %\tЗаметка"));
    // The line break inside the cell became a space.
    EXPECT_EQ(lines[2], QStringLiteral("две строки\t-12\t<b>&amp;</b> 'x'"));
    // The empty middle cell shows as two tabs in a row, and the tab inside the last cell became a
    // space.
    EXPECT_EQ(lines[3], QStringLiteral("{\\par}\t\ttab here"));
}

TEST_F(TableFilesTest, CancellingOrFailingLeavesTheOldFileAsItWas)
{
    MemoryRows rows = trickyRows();
    // Makes 5003 rows, so a cut at 2000 falls partway through the file.
    for (int i = 0; i < 5000; ++i)
        rows.rows << rows.rows.first();
    for (Kind kind : {Kind::Text, Kind::Csv, Kind::Html, Kind::Rtf, Kind::Excel}) {
        // The enum's number gives each kind its own old file.
        const QString name = QStringLiteral("old.%1").arg(int(kind));
        QFile old(path(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();

        qint64 calls = 0;
        const auto cancelAtTwoThousand = [&](qint64 done, qint64 total) {
            ++calls;
            EXPECT_EQ(total, rows.rowCount());
            return done < 2000;
        };
        EXPECT_EQ(write(rows, name, kind, cancelAtTwoThousand).status, TableFiles::Result::Cancelled);
        // Two calls mean the first report came below 2000 and the writer stopped on the first
        // `false`.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(fileBytes(path(name)), QByteArray("old"));

        // With the old file read-only, a plain write must fail, report why, and leave the file as
        // it was.
        ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const TableFiles::Result result = write(rows, name, kind);
        EXPECT_EQ(result.status, TableFiles::Result::Failed);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(fileBytes(path(name)), QByteArray("old"));

        // A path under a regular file cannot be created.
        const TableFiles::Result nowhere =
            TableFiles::write(rows, path(name) + QStringLiteral("/x"), kind, QStringLiteral("x"));
        EXPECT_EQ(nowhere.status, TableFiles::Result::Failed);
    }
    // Only the five old files remain; hidden files are counted too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5) << "no temporary file left";
}
