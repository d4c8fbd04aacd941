#pragma once
// The buffer selection's work on the store: the chosen archive meters replace the
// exchange buffer, all or nothing.
//
//   if (bufferHoldsMeasurements(dm) && !askYesNo(...)) return;
//   if (!loadSelectionIntoBuffer(dm, buildBufferSelection(choice), &error)) ...show it...
#include "query/QueryBuilder.h"

class TDM;

// Whether emptying the buffer would lose results or profile days.
bool bufferHoldsMeasurements(TDM &dm);

// Empties the four buffer tables and copies the selection's meters into TSTip, in
// one transaction: on any failure nothing has changed and `error` says why. The
// buffer views are closed meanwhile and reopened after, in either case. A ProgressHook
// may stop it while it copies; the buffer is then as it was.
bool loadSelectionIntoBuffer(TDM &dm, const BuiltQuery &selection, QString *error);
