#pragma once
// SIGTERM and SIGINT (logout, shutdown, kill, Ctrl+C in a terminal) end the
// program in an orderly way on the user-interface thread instead of killing
// it mid-run, so that work already written is committed and the log closed.
//
// The signals are blocked in every thread and read from a signal descriptor:
// a handler interrupting the database engine's threads leaves the engine's
// shared locks in a state its detach never gets out of. Blocked, they also
// never reach the handler the database client installs, which would shut
// every connection down in the middle of a backup or restore.

#include <functional>

// Call first in main(), before any thread exists; threads inherit the mask.
void BlockTerminationSignals();
// Runs `onTerminate` in the event loop when one of the signals arrives.
void InstallTerminationHandler(std::function<void()> onTerminate);

// For a program without an event loop (the terminal program): a thread of its
// own waits for the signals. Outside a TTerminationHold the program ends at
// once, by the signal, after `beforeEnd` (which puts the terminal back, say).
// During a hold the signal is kept: the held work runs to its end and reports
// it, and TerminationPending() tells the program to end then.
void StartTerminationWatch(std::function<void()> beforeEnd);
// The signal kept during a hold, 0 when none arrived.
int TerminationPending();

// Work that must not be cut off halfway (a backup, a restore: between their
// first step and the rename that ends them). Nests.
class TTerminationHold {
public:
    TTerminationHold();
    ~TTerminationHold();
    TTerminationHold(const TTerminationHold &) = delete;
    TTerminationHold &operator=(const TTerminationHold &) = delete;
};
