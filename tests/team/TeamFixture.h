#pragma once
// Each test its own empty database on the shared server, and a connection to it as the
// owner role.
#include "PgServer.h"
#include "team/TeamConnection.h"

#include <gtest/gtest.h>

class TeamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pg = PgServer::shared();
        if (!pg->binariesFound())
            GTEST_SKIP() << pg->problem().toStdString();
        ASSERT_TRUE(pg->running()) << pg->problem().toStdString();
        db = pg->freshDatabase();
        ASSERT_FALSE(db.isEmpty());
        TeamConnection::forgetPasswords();
    }

public:
    QString as(const char *role) const { return pg->connection(QLatin1String(role), db); }

    // A connection as the owner; a test failure when it does not open.
    void openOwner(TeamConnection &team) const
    {
        ASSERT_TRUE(team.open(as(PgServer::kOwner))) << team.error().text().toStdString();
    }

    PgServer *pg = nullptr;
    QString db;
};
