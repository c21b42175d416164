#pragma once

#include <chrono>

// Ends a run whose teardown hangs. Once the event loop has ended, the run must end too: a run
// left hanging keeps the single-instance socket, so every later start would only hand over to
// it. arm() starts a thread that, once the UI thread has got nowhere for `limit` (it had no
// processor time: blocked in a join, on a lock, in a sleep), writes "pelto: the run did not end
// within Ns of quitting; ending it", the step the UI thread was taking (see step()), every
// thread of the process with its state and, where gdb is installed, every thread's call stack,
// all to standard error, and then ends the process with kExitStatus. What the run stores is written
// while the loop runs (the preferences at each change and when the loop ends, the database at
// each write), so nothing is lost by the cut.
namespace pelto::host {

class QuitWatchdog {
public:
    // EX_SOFTWARE: a run that had to be cut short is a failed run, whatever the loop returned.
    static constexpr int kExitStatus = 70;

    // Once per run, on the UI thread, right after the event loop returned.
    static void arm(std::chrono::seconds limit);
    // The teardown step the UI thread takes from now on ("the App and the main view go"), for
    // the report; a string literal.
    static void step(const char *what);
};

} // namespace pelto::host
