// The one way the layer waits for another process or daemon: with a deadline, and ended at once
// by a key. Every client of an outside engine (a speech server, the braille daemon, a child
// process) waits through this, on the program's thread, so that a server that stops answering
// costs at most the deadline and never keeps a key from the program.
#pragma once

#include <functional>
#include <initializer_list>

namespace plat {

enum class WaitEnd {
  Ready,     // the awaited thing happened (ready() answered true)
  Key,       // a key, a click, a close of the window or a quit is waiting in the queue
  Stopped,   // the program was asked to end (SIGTERM, SIGINT, SIGHUP)
  TimedOut,  // the deadline passed first
};

// Waits, in real time, until ready() is true, input is waiting for the window, the program is
// asked to end, or deadlineMs (negative: no deadline, only a key or a stop ends it) has passed.
// ready is asked first, then each time the wait wakes: at once when one of fds becomes readable
// (or has an error or hang-up), when WakeBoundedWait is called, and otherwise at least every
// 10 ms. Native events are pumped meanwhile, so that keys reach the queue; in a headless run the
// virtual clock follows the real time waited, so that timed script lines fall due (and end the
// wait as keys do). A null ready waits only for the rest.
// keyGraceMs: a key ends the wait only once that long has passed (for a call that normally
// answers within it, so that a key typed meanwhile does not give up a server that answers).
WaitEnd WaitBounded(const std::function<bool()>& ready, int deadlineMs,
                    std::initializer_list<int> fds = {}, int keyGraceMs = 0);

// Runs work on a thread of its own and waits for its end as WaitBounded does. True when it
// finished; false when the wait ended first (end says how, when given): the thread is then left
// to finish on its own, or never, so work must own everything it touches (by value or shared
// pointer) and the caller must treat what it was working on as lost.
bool RunBounded(std::function<void()> work, int deadlineMs, int keyGraceMs,
                WaitEnd* end = nullptr);

// Wakes a WaitBounded now (safe from any thread, and from a signal handler): its ready() is
// asked again. For a condition set by another thread.
void WakeBoundedWait();

// True when input for the window (a key, a character, a click, Ctrl alone, a close or a quit)
// is waiting in the queue.
bool InputWaiting();

// The program has been asked to end by a signal (see InstallStopSignals in platform.h); set from
// the signal handler, never cleared.
bool StopRequested();
// Records a request to end and wakes any wait. Safe in a signal handler.
void RequestStop();

}  // namespace plat
