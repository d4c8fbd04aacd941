// The action table the main window's menus and toolbars are made from: every action
// is known by one name (the report kinds' actions included), no two share a shortcut,
// every toolbar slot is taken once, and the shortcuts help pages list exactly the
// table's shortcuts.
#include "TestEnvironment.h"
#include "workspace/ui/ActionTable.h"

#include <QDir>
#include <QKeySequence>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QKeySequence keysOf(const char *text)
{
    return QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
}

// The key column of a help page's shortcut table; the page spells Ins out.
QSet<QKeySequence> helpPageKeys(const QString &language)
{
    const QString page = QDir(sourceDataDir()).filePath(QStringLiteral("help/%1/shortcuts.html").arg(language));
    const QString html = QString::fromUtf8(readTestFile(page));
    QSet<QKeySequence> keys;
    static const QRegularExpression row(QStringLiteral("<tr><td>([^<]+)</td>"));
    for (auto it = row.globalMatch(html); it.hasNext();) {
        QString text = it.next().captured(1);
        if (text == QLatin1String("Insert"))
            text = QStringLiteral("Ins");
        const QKeySequence keys1 = QKeySequence::fromString(text, QKeySequence::PortableText);
        EXPECT_FALSE(keys1.isEmpty()) << language.toStdString() << ": " << text.toStdString();
        keys.insert(keys1);
    }
    return keys;
}

TEST(ActionTable, NamesAndShortcutsAreUniqueAndEveryRowIsInItsPlace)
{
    QSet<QString> names;
    QSet<QKeySequence> shortcuts;
    for (std::size_t i = 0; i < actionRows().size(); ++i) {
        const ActionRow &row = actionRows()[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::size_t(row.id), i) << "rows are in ActionId order";
        EXPECT_FALSE(names.contains(QLatin1String(row.name)));
        names.insert(QLatin1String(row.name));
        if (row.shortcut) {
            EXPECT_FALSE(keysOf(row.shortcut).isEmpty());
            EXPECT_FALSE(shortcuts.contains(keysOf(row.shortcut)));
            shortcuts.insert(keysOf(row.shortcut));
        }
    }
    // The report kinds' actions are found by name alongside the table's.
    for (const ReportKindRow &kind : ReportKinds::all()) {
        EXPECT_FALSE(names.contains(kind.action)) << kind.action.toStdString();
        names.insert(kind.action);
    }
    for (const ToolBarRow &bar : toolBarRows()) {
        SCOPED_TRACE(bar.name);
        const QList<ActionId> ids = toolBarActions(bar.id);
        ASSERT_FALSE(ids.isEmpty());
        for (int slot = 0; slot < ids.size(); ++slot)
            EXPECT_EQ(actionRow(ids[slot]).toolBarSlot, slot);
    }
}

TEST(ActionTable, HelpPagesListTheTablesShortcuts)
{
    QSet<QKeySequence> table;
    for (const ActionRow &row : actionRows())
        if (row.shortcut)
            table.insert(keysOf(row.shortcut));
    for (const QString &language : {QStringLiteral("rus"), QStringLiteral("eng")}) {
        SCOPED_TRACE(language.toStdString());
        EXPECT_EQ(helpPageKeys(language), table);
    }
}

}  // namespace
