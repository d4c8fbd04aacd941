#pragma once
// SIGTERM, SIGINT and SIGHUP end the run the normal way (the event loop quits, then
// the windows and the data module close and the database is compacted), so a logout,
// a service manager or Ctrl+C in a terminal never leave the database half-closed.
class QObject;

// Call once, after the QApplication exists.
void quitOnStopSignals(QObject *parent);
