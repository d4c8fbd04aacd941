// The table of external formats: the rows the dialogs and the transfers read, and a
// table written and read back through every row.
#include "TestEnvironment.h"
#include "external/ExternalTable.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// What the file dialogs show, in the import dialog's order.
struct Shown {
    ExtFormat id;
    const char *label;
    const char *filter;
    const char *suffix;
};

const Shown kShown[] = {
    {ExtFormat::Access, "Access", "Access (*.mdb)", "mdb"},
    {ExtFormat::Dbase3, "dBASE III", "dBASE III (*.dbf)", "dbf"},
    {ExtFormat::Dbase4, "dBASE IV", "dBASE IV (*.dbf)", "dbf"},
    {ExtFormat::Paradox3, "Pradox 3.x", "Pradox 3.x (*.db)", "db"},
    {ExtFormat::Paradox4, "Pradox 4.x", "Pradox 4.x (*.db)", "db"},
    {ExtFormat::Paradox5, "Pradox 5.x", "Pradox 5.x (*.db)", "db"},
    {ExtFormat::Paradox7, "Pradox 7.x", "Pradox 7.x (*.db)", "db"},
    {ExtFormat::Excel, "Microsoft Excel", "Microsoft Excel (*.xls)", "xls"},
    {ExtFormat::Sqlite, "SQLite database", "SQLite database (*.sqlite)", "sqlite"},
};

QString show(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// Whether a file written as `written` may be read under `reader`'s filter: the dBASE
// and Paradox versions share their files, and Access takes what the export writes in
// its place.
bool readsFilesOf(const ExternalFormat &reader, const ExternalFormat &written)
{
    return reader.suffix == written.suffix || (reader.id == ExtFormat::Access && written.id == ExtFormat::Sqlite);
}

}  // namespace

TEST(ExternalFormatsTable, RowsShowWhatTheDialogsShow)
{
    const QList<ExternalFormat> &rows = ext::formats();
    ASSERT_EQ(rows.size(), int(std::size(kShown)));
    for (int i = 0; i < rows.size(); ++i) {
        const ExternalFormat &row = rows[i];
        EXPECT_EQ(row.id, kShown[i].id) << i;
        EXPECT_EQ(&ext::formatOf(row.id), &row) << i;
        EXPECT_EQ(row.label, QString::fromLatin1(kShown[i].label)) << i;
        EXPECT_EQ(row.filter, QString::fromLatin1(kShown[i].filter)) << i;
        EXPECT_EQ(row.suffix, QString::fromLatin1(kShown[i].suffix)) << i;
        EXPECT_EQ(ext::suffixOf(row.id), row.suffix) << i;
        // A written format has its place in the export dialog, and only a written one.
        EXPECT_EQ(row.create != nullptr, row.exportPlace >= 0) << i;
        EXPECT_NE(row.signature, nullptr) << i;
        EXPECT_NE(row.open, nullptr) << i;
        // The picker has a heading wherever it is shown.
        EXPECT_EQ(row.list != nullptr, !row.pickerRu.isEmpty() && !row.pickerEn.isEmpty()) << i;
    }
    QList<ExtFormat> exported;
    for (const ExternalFormat &f : ext::exportFormats())
        exported << f.id;
    EXPECT_EQ(exported, (QList<ExtFormat>{ExtFormat::Sqlite, ExtFormat::Dbase3, ExtFormat::Dbase4, ExtFormat::Paradox5,
                                          ExtFormat::Paradox7, ExtFormat::Excel}));
}

TEST(ExternalFormatsTable, NewTableNamesFollowTheFormat)
{
    const struct {
        ExtFormat format;
        QString name;
        bool valid;
    } cases[] = {
        {ExtFormat::Excel, QStringLiteral("Meters"), true},
        {ExtFormat::Excel, QStringLiteral("Счетчики_2.a"), true},
        {ExtFormat::Excel, QStringLiteral("A1"), false},    // a cell
        {ExtFormat::Excel, QStringLiteral("R1C2"), false},  // a cell in the other notation
        {ExtFormat::Excel, QStringLiteral("2024"), false},  // a digit first
        {ExtFormat::Excel, QStringLiteral("a b"), false},   // a blank inside
        {ExtFormat::Sqlite, QStringLiteral("a b"), true},
        {ExtFormat::Sqlite, QStringLiteral("SQLite_x"), false},
        {ExtFormat::Access, QStringLiteral("sqlite_x"), false},
        {ExtFormat::Sqlite, QString(128, QLatin1Char('t')), true},
        {ExtFormat::Sqlite, QString(129, QLatin1Char('t')), false},
        {ExtFormat::Paradox7, QStringLiteral("sqlite_x"), true},
        {ExtFormat::Dbase4, QStringLiteral(" meters"), false},  // the common rule: no outer blanks
        {ExtFormat::Dbase4, QStringLiteral("me\tters"), false},
        {ExtFormat::Sqlite, QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ext::validTableName(c.format, c.name), c.valid)
            << ext::suffixOf(c.format).toStdString() << " " << c.name.toStdString();
}

// Every row: a table written by a format whose files it reads, recognised by its
// signature (and by no format that reads other files), listed, and read back.
TEST(ExternalFormatsTable, EveryRowListsAndOpensWhatItsWriterMade)
{
    const QList<ExtColumn> columns{{QStringLiteral("NAME"), ExtKind::Text, 16},
                                   {QStringLiteral("YEAR"), ExtKind::Integer, 0},
                                   {QStringLiteral("VALUE"), ExtKind::Float, 0},
                                   {QStringLiteral("STAMP"), ExtKind::DateTime, 0}};
    const QList<ExtRow> rows{
        {QStringLiteral("Завод \"Прибор\""), qint64(1998), -0.5, QStringLiteral("1999-12-31 23:59:59")},
        {QStringLiteral("ГЭС"), qint64(2024), 220.125, QStringLiteral("2024-03-01 13:45:00")}};
    QStringList expected;
    for (const ExtRow &row : rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << show(v);
        expected << cells.join(QLatin1Char('|'));
    }

    for (const ExternalFormat &reader : ext::formats()) {
        SCOPED_TRACE(reader.label.toStdString());
        const ExternalFormat *writer = nullptr;
        for (const ExternalFormat &f : ext::formats())
            if (f.create && readsFilesOf(reader, f) && (!writer || f.id == reader.id))
                writer = &f;
        ASSERT_NE(writer, nullptr);

        ScopedWorkDir work;
        const QString path = work.file(QStringLiteral("meters.") + writer->suffix);
        const QString table = QStringLiteral("Meters");
        QString error;
        {
            auto out = ext::createTable(writer->id, path, table, columns, &error);
            ASSERT_NE(out, nullptr) << error.toStdString();
            for (const ExtRow &row : rows)
                ASSERT_TRUE(out->write(row)) << out->error().toStdString();
            ASSERT_TRUE(out->finish()) << out->error().toStdString();
        }
        for (const ExternalFormat &other : ext::formats())
            EXPECT_EQ(ext::hasSignature(other.id, path), readsFilesOf(other, *writer)) << other.label.toStdString();

        QStringList names;
        ASSERT_TRUE(ext::listTables(reader.id, path, &names, &error)) << error.toStdString();
        EXPECT_EQ(ext::namesTablesInside(reader.id), reader.list != nullptr);
        // The file is the table where the format does not name tables inside.
        EXPECT_TRUE(names.contains(reader.list ? table : QFileInfo(path).completeBaseName()))
            << names.join(',').toStdString();

        auto in = ext::openTable(reader.id, path, reader.list ? table : QString(), &error);
        ASSERT_NE(in, nullptr) << error.toStdString();
        QStringList names2;
        for (const ExtColumn &c : in->columns())
            names2 << c.name;
        EXPECT_EQ(names2, (QStringList{"NAME", "YEAR", "VALUE", "STAMP"}));
        QStringList read;
        ExtRow row;
        while (in->next(row)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << show(v);
            read << cells.join(QLatin1Char('|'));
        }
        EXPECT_EQ(in->error(), QString());
        EXPECT_EQ(read, expected);
    }
}

TEST(ExternalFormatsTable, UnwrittenFormatsRefuseToCreate)
{
    ScopedWorkDir work;
    for (const ExternalFormat &f : ext::formats()) {
        if (f.create)
            continue;
        QString error;
        EXPECT_EQ(ext::createTable(f.id, work.file(QStringLiteral("t.") + f.suffix), QStringLiteral("t"),
                                   {{QStringLiteral("A"), ExtKind::Text, 4}}, &error),
                  nullptr)
            << f.label.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(work.file(QStringLiteral("t.") + f.suffix)));
    }
}
