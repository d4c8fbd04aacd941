#pragma once
// Rows of the team archive as they travel between a laptop and the server.
//
// A TeamRow is one row of one archive table, named by its identity rather than by any
// key (keys differ on every laptop and on the server):
//   table      which table
//   identity   the values that say which row it is, its parents' first, in the order
//              identityColumns(table) names them (archive column names):
//                Types    PTipCH
//                Meters   PTipCH, PNumber, PAddress
//                Results  PTipCH, PNumber, PAddress, PDateMeasure and the measured values
//                Days     PTipCH, PNumber, PAddress, PData, PInterval
//                Slices   PTipCH, PNumber, PAddress, PData, PInterval, PBeginTime
//              Names and addresses count without trailing blanks and letter case; every
//              other value exactly as stored.
//   fields     the row's other columns, by archive column name (fieldColumns(table)):
//              a missing name is null. PIndex, PSecIndex and PDiagramm do not travel.
//   changedAt  when the row was last changed on its laptop; the later change wins
//   deleted    the deletion mark
//   changedBy, changeSeq  filled on rows read from the server: the laptop that changed
//              the row last and the server's change number
// Values: numbers as numbers; dates as QDateTime or as the archive's text
// "YYYY-MM-DD HH:MM:SS" going up, and always as that text coming down; texts as QString.
//
//   sendRows(team, TeamTable::Results, laptop, rows, &counts);    // one transaction
//   TeamPage page = fetchChanged(team, TeamTable::Results, lastSeen, 10000);
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class TeamConnection;

enum class TeamTable { Types, Meters, Results, Days, Slices };

struct TeamRow {
    TeamTable table = TeamTable::Types;
    QVariantList identity;
    QVariantMap fields;
    QDateTime changedAt;
    bool deleted = false;
    QString changedBy;
    qint64 changeSeq = 0;
};

QStringList identityColumns(TeamTable table);
QStringList fieldColumns(TeamTable table);
// A name or address as identities compare it: trailing blanks gone, letter case folded.
QString identityText(const QString &text);

struct SendCounts {
    qint64 sent = 0;     // rows handed over
    qint64 changed = 0;  // rows the server inserted or updated (later changes only)
};

// Sends rows of one table in one server transaction: a row the server lacks is added, one
// it holds is updated when the incoming change is later, deletion marks included. Every
// row's parent must be on the server already. All rows or none: on any failure the
// server stays as it was and the connection's error() says why. `next` hands over one row
// at a time (false: no more), so a first synchronisation never holds all rows at once.
bool sendRows(TeamConnection &team, TeamTable table, const QString &laptop, const std::function<bool(TeamRow &)> &next,
              SendCounts *counts = nullptr);
bool sendRows(TeamConnection &team, TeamTable table, const QString &laptop, const QList<TeamRow> &rows,
              SendCounts *counts = nullptr);

struct TeamPage {
    bool ok = false;  // false: the connection's error() says why
    QList<TeamRow> rows;
    qint64 lastSeq = 0;  // the highest change number in the page (the one asked after when empty)
    bool more = false;   // the page was full: ask again after lastSeq
};

// Rows of a table changed after change number `afterSeq`, in change-number order, at
// most `pageSize` of them.
TeamPage fetchChanged(TeamConnection &team, TeamTable table, qint64 afterSeq, int pageSize = 10000);
