// SIGINT, SIGTERM and SIGHUP during a run: recorded by the handler, acted on by the main flow.
#pragma once

#include <csignal>

enum AbortStates : int { AbortNow = 0, AbortDeferred = 1, AbortRequested = 2 };

// Installs the handlers with the abort state at AbortNow, except over a signal ignored at the
// start, which stays ignored; and puts back exactly what each signal had before.
void InstallAbortHandler();
void RestoreAbortHandler();

// True once a signal arrived while the abort state was AbortNow: the run must end with status 8.
bool AbortSignalled();
void ClearAbortSignal();

AbortStates CurrentAbortState();

// Moves the abort state to AbortDeferred unless a signal has already asked for the abort; the
// check and the move are one step with respect to the handler. Returns false when aborted.
bool EnterDeferredAbort();

// Waits until the descriptor is readable or a signal is recorded. Returns false on the signal.
bool WaitReadable(int fd);

// Waits the given time unless a signal is or gets recorded. Returns false on the signal.
bool PauseUnlessAborted(int milliseconds);
