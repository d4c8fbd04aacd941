#pragma once
// Child processes that must not outlive the process that started them.
class QProcess;

// Has `process`, once started, sent `signal` when its parent dies, even by a kill that
// leaves the parent no time to clean up (Linux; elsewhere nothing is done).
void endWithThisProcess(QProcess &process, int signal);
