#pragma once
// The team archive's schema on the server: schema "rt519" with the archive's five tables
// (ttip, tident, tresult, tdataprofile, tprofile) and the table "version". Each table
// has the archive's columns (names in lower case), a key of the server's own ("key"), a
// link to its parent by that key, identity columns with a unique index that makes the
// same reading filed on two laptops one row, and bookkeeping for the synchronisation:
//   change_seq  set by the server on every insert and update, from rt519.change_seq;
//               pulls ask for the rows changed after a number they have seen
//   deleted     the deletion mark (rows are never removed, so deletions travel)
//   changed_at  when the row was changed on its laptop; the later change wins
//   changed_by  which laptop changed it last
//
//   TeamConnection team; team.open(…);
//   SchemaCheck c = ensureServerSchema(team);   // made or upgraded on the first use
//   if (!c.ok) showMessage(team.error().text(), …);
#include <QString>
#include <vector>

class TeamConnection;

namespace ServerSchema {

// One upgrade of the server's schema: what it does (said to the user) and its statements.
struct Step {
    QString russian;
    QString english;
    std::vector<QString> statements;
};
// Step i takes a schema of version i to version i + 1.
const std::vector<Step> &steps();
// The version this program makes and understands.
int latest();

}  // namespace ServerSchema

struct SchemaCheck {
    bool ok = false;  // false: the connection's error() says why
    int found = 0;    // the version found on the server (0: none)
    int version = 0;  // the version there now
    bool created = false;
    bool upgraded = false;
    bool canCreate = false;  // inspectServerSchema: whether the role may make the schema
    // What was found or done, in the user's language.
    QString summary;
};

// Makes the schema when there is none (when the role may), upgrades an older one, and
// refuses a newer one. Two laptops doing it at once do it once.
SchemaCheck ensureServerSchema(TeamConnection &team);
// Looks without changing anything: the version found and whether the role may make it.
SchemaCheck inspectServerSchema(TeamConnection &team);
