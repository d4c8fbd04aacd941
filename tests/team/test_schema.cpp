// The server's schema: made once by a role that may, refused to one that may not, and
// a newer one left alone.
#include "TeamFixture.h"
#include "team/ServerSchema.h"

#include <thread>
#include <vector>

namespace {

using Schema = TeamTest;

// Runs a query returning one value and gives it as text. A failed query becomes a test failure,
// and the result is then an empty string.
QString count(TeamConnection &team, const QString &sql)
{
    QString v;
    EXPECT_TRUE(team.value(sql, &v)) << team.error().text().toStdString();
    return v;
}

TEST_F(Schema, IsMadeOnceAndASecondEnsureDoesNothing)
{
    TeamConnection team;
    openOwner(team);
    const SchemaCheck before = inspectServerSchema(team);
    ASSERT_TRUE(before.ok);
    // found 0 means no schema is there yet.
    EXPECT_EQ(before.found, 0);
    EXPECT_TRUE(before.canCreate);

    const SchemaCheck first = ensureServerSchema(team);
    ASSERT_TRUE(first.ok) << team.error().text().toStdString();
    EXPECT_TRUE(first.created);
    EXPECT_EQ(first.version, ServerSchema::latest());
    EXPECT_TRUE(first.summary.contains(QStringLiteral("создан")));
    EXPECT_EQ(
        count(team, QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'rt519'")),
        QStringLiteral("6"));
    // The count of every relation in rt519 (tables, indexes, sequences and the like) and the count
    // of rows in the version table, joined by '/'. A second ensure must leave both as they were,
    // and the version table holds exactly one row.
    const QString objects = QStringLiteral("SELECT (SELECT count(*) FROM pg_class c JOIN pg_namespace n ON "
                                           "n.oid = c.relnamespace WHERE n.nspname = 'rt519') || '/' || "
                                           "(SELECT count(*) FROM rt519.version)");
    const QString made = count(team, objects);

    const SchemaCheck second = ensureServerSchema(team);
    ASSERT_TRUE(second.ok) << team.error().text().toStdString();
    EXPECT_FALSE(second.created);
    EXPECT_FALSE(second.upgraded);
    EXPECT_EQ(second.found, ServerSchema::latest());
    EXPECT_EQ(count(team, objects), made);
    EXPECT_TRUE(made.endsWith(QLatin1String("/1")));

    const SchemaCheck seen = inspectServerSchema(team);
    EXPECT_EQ(seen.found, ServerSchema::latest());
    EXPECT_TRUE(seen.summary.contains(QStringLiteral("готов")));
}

TEST_F(Schema, AReadOnlyRoleCannotMakeItAndSaysSo)
{
    TeamConnection reader;
    ASSERT_TRUE(reader.open(as(PgServer::kReader))) << reader.error().text().toStdString();
    const SchemaCheck seen = inspectServerSchema(reader);
    ASSERT_TRUE(seen.ok);
    EXPECT_FALSE(seen.canCreate);
    // The summary names the role that may not create the schema.
    EXPECT_TRUE(seen.summary.contains(QLatin1String("rt519reader")));

    const SchemaCheck c = ensureServerSchema(reader);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(reader.error().kind, TeamFailure::Permission);
    EXPECT_TRUE(reader.error().message.contains(QStringLiteral("роли «rt519reader» не разрешено ее создать")))
        << reader.error().message.toStdString();
    EXPECT_FALSE(reader.error().detail.isEmpty());
    // Nothing half-made, and the connection still works.
    EXPECT_EQ(count(reader, QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'rt519'")),
              QStringLiteral("0"));

    // Once the owner has made it, the reader uses it as it is.
    TeamConnection owner;
    openOwner(owner);
    ASSERT_TRUE(ensureServerSchema(owner).ok);
    // Run as admin: the reader needs these grants to use the owner's schema. After them, ensure
    // succeeds without creating anything.
    ASSERT_TRUE(pg->admin(db, QStringLiteral("GRANT USAGE ON SCHEMA rt519 TO rt519reader; "
                                             "GRANT SELECT ON ALL TABLES IN SCHEMA rt519 TO rt519reader")));
    const SchemaCheck after = ensureServerSchema(reader);
    EXPECT_TRUE(after.ok) << reader.error().text().toStdString();
    EXPECT_EQ(after.version, ServerSchema::latest());
}

TEST_F(Schema, ANewerServerIsRefusedAndLeftAsItIs)
{
    TeamConnection team;
    openOwner(team);
    ASSERT_TRUE(ensureServerSchema(team).ok);
    // Raises the stored version above what this program knows.
    ASSERT_TRUE(team.exec(QStringLiteral("UPDATE rt519.version SET version = 99")));

    const SchemaCheck c = ensureServerSchema(team);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.found, 99);
    EXPECT_EQ(team.error().kind, TeamFailure::Schema);
    EXPECT_TRUE(team.error().message.contains(QStringLiteral("версии 99")));
    EXPECT_TRUE(team.error().message.contains(QStringLiteral("до %1").arg(ServerSchema::latest())));
    // The refusal leaves the stored version at 99.
    EXPECT_EQ(count(team, QStringLiteral("SELECT version FROM rt519.version")), QStringLiteral("99"));
    EXPECT_TRUE(inspectServerSchema(team).summary.contains(QStringLiteral("Обновите программу")));
}

TEST_F(Schema, LaptopsMakingItAtOnceMakeItOnce)
{
    constexpr int kLaptops = 4;
    TeamConnection teams[kLaptops];
    for (TeamConnection &t : teams)
        openOwner(t);
    SchemaCheck checks[kLaptops];
    std::vector<std::thread> threads;
    // Each thread writes only its own checks[i] through its own teams[i]. `i` is captured by
    // value, so each thread keeps its own index.
    for (int i = 0; i < kLaptops; ++i)
        threads.emplace_back([&, i] { checks[i] = ensureServerSchema(teams[i]); });
    for (std::thread &t : threads)
        t.join();
    int created = 0;
    for (int i = 0; i < kLaptops; ++i) {
        EXPECT_TRUE(checks[i].ok) << teams[i].error().text().toStdString();
        created += checks[i].created;
    }
    // `created` is a bool added as 0 or 1. Exactly one of the four concurrent ensures may report
    // creating the schema; the rest must succeed on finding it.
    EXPECT_EQ(created, 1);
}

}  // namespace
