/*
 * Helpers and a fixture for store tests. A fresh schema is created in the work folder and then a
 * TDM is opened. The add helpers each append one row through one of TDM's DataViews, fill fixed
 * values for the fields a test does not vary, post it and return the new key, or -1 after
 * cancelling a rejected post. The free functions read and write the database file directly with
 * SQLite, apart from TDM, so tests can check what reached the file.
 */
#include "StoreFixture.h"

#include "store/Schema.h"

#include <QDir>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

QString makeDatabase(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("EnergyDB.mdb"));
    QString error;
    EXPECT_TRUE(Schema::createDatabase(path, &error)) << error.toStdString();
    return path;
}

QVariant queryValue(const QString &path, const QString &sql)
{
    // Opens the file read-only with a 2000 ms busy timeout. The first column of the first row is
    // mapped by its stored type: integer to qlonglong, float to double, anything else to text. No
    // row or NULL gives an invalid QVariant.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY, 2000);
    SQLite::Statement st(db, sql.toStdString());
    if (!st.executeStep())
        return QVariant();
    const SQLite::Column c = st.getColumn(0);
    if (c.isNull())
        return QVariant();
    if (c.isInteger())
        return QVariant(qlonglong(c.getInt64()));
    if (c.isFloat())
        return QVariant(c.getDouble());
    return QVariant(QString::fromUtf8(c.getText()));
}

void execSql(const QString &path, const QString &sql)
{
    // Opens the file for writing with the same timeout; each call uses its own connection, which
    // is closed on return.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE, 2000);
    db.exec(sql.toStdString());
}

void StoreTest::SetUp()
{
    // The database file is created before dm is opened.
    makeDatabase(work.path());
    dm = std::make_unique<TDM>();
    ASSERT_TRUE(dm->open()) << dm->lastError().toStdString();
}

void StoreTest::TearDown()
{
    dm.reset();
}

qint64 StoreTest::addTip(const QString &name, QVariant inom)
{
    DataView &v = dm->ADOTip;
    EXPECT_TRUE(v.append());
    v.setField(u"PTipCH", name);
    v.setField(u"PUnom", 220.0);
    v.setField(u"PInom", inom);
    v.setField(u"PReductRate", 1000.0);
    v.setField(u"PClassT", 1.0);
    // A rejected post is cancelled so the view is not left mid-append for the next helper, and -1
    // signals the failure.
    if (!v.post()) {
        v.cancel();
        return -1;
    }
    return v.field(u"PIndex").toLongLong();
}

qint64 StoreTest::addIdent(const QString &number, const QString &address, const QString &maker)
{
    DataView &v = dm->ADOIdent;
    EXPECT_TRUE(v.append());
    v.setField(u"PNumber", number);
    v.setField(u"PMaker", maker);
    v.setField(u"PYearOutput", 2020);
    v.setField(u"PAddress", address);
    if (!v.post()) {
        v.cancel();
        return -1;
    }
    return v.field(u"PIndex").toLongLong();
}

qint64 StoreTest::addResult(double error)
{
    DataView &v = dm->ADOResult;
    EXPECT_TRUE(v.append());
    v.setField(u"PMistakeMeasure", error);
    if (!v.post()) {
        v.cancel();
        return -1;
    }
    return v.field(u"PIndex").toLongLong();
}

qint64 StoreTest::addBufferMeter(const QString &type, const QString &number, const QString &address)
{
    DataView &v = dm->ADOSinhro;
    EXPECT_TRUE(v.append());
    v.setField(u"PTipCH", type);
    v.setField(u"PReductRate", 500.0);
    v.setField(u"PNumber", number);
    v.setField(u"PAddress", address);
    if (!v.post()) {
        v.cancel();
        return -1;
    }
    return v.field(u"PIndex").toLongLong();
}

qint64 StoreTest::count(const QString &table) const
{
    // The table name is pasted into the SQL as it stands, so it must be a plain table name.
    return queryValue(dbPath(), QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
}
