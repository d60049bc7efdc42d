#pragma once
// What this process does when SIGINT, SIGTERM or SIGHUP would end it: one
// handler runs the callbacks registered (below), removes the temporary
// files still being written, passes the signal on to the children it waits
// for, and then ends the process by the same signal under the disposition
// it found (a caller's own earlier handler still runs). Installed once, by
// main at its start or by the first registration when main did not (tests);
// a signal ignored at the start (nohup) stays ignored. A handler may neither
// allocate nor lock: the registries grow by blocks the registrants allocate,
// and the handler only reads them, so any number of files and children is
// covered.
#include <signal.h>
#include <sys/types.h>

namespace quarn::util {

// Called first in main: SIGPIPE ignored (a write to a pipe whose reader has
// gone fails with EPIPE, which util/io.h turns into a quiet end; children
// start with it at its default), SIGXFSZ as ignore_file_size_signal sets it,
// and the handler above installed.
void start_signal_handling();

// Installs the handler above; only the first call does anything.
void install_fatal_signal_handler();

// A write past the file-size limit (ulimit -f) then fails with EFBIG, like a
// full disk, in every writer and every thread, instead of the signal ending
// the program half-way through. The disposition found is remembered:
// children start with SIGXFSZ at it.
void ignore_file_size_signal();
// Whether SIGXFSZ was ignored when ignore_file_size_signal ran (before it
// ran: whether it is ignored now).
bool file_size_signal_ignored_at_start();

// A temporary file's path on the list, from before it exists until it is
// renamed or removed. The path is copied, whatever its length (one past
// PATH_MAX is removed a folder at a time); -1 only when memory runs out (the
// file is then left to a later run's sweep, as after SIGKILL).
// begin_registration() must be held around the open that makes it.
int register_temp(const char* path);
void unregister_temp(int slot) noexcept;

// Held by a thread from registering a temporary file until its open(2)
// returned, and from starting a child until it is on the list: the handler
// waits for these before it removes or passes on anything, so no file
// appears after its sweep and no child started meanwhile is left running.
// Returns false (and holds nothing) when the handler already runs; the
// caller then makes no file and starts no child.
bool begin_registration() noexcept;
void end_registration() noexcept;

// A child on the list the signal is passed on to; -1 only when memory runs
// out.
// Taken off before it is reaped, so a number free for reuse is never
// signalled. The signals are held back between its spawn and its listing
// (FatalSignalsHeld).
int register_child(pid_t pid);
void unregister_child(int slot) noexcept;

// A function the handler runs first, whatever the signal does next, for
// what this process borrowed from outside and gives back however it ends
// (the browse screen: the terminal's mode and screen). It runs inside the
// handler: async-signal-safe calls only, on memory that outlives it, and it
// returns. It also runs on SIGQUIT, which otherwise ends the process as it
// stands (no clean-up: what was left is what a core is for); the handler is
// on SIGQUIT from the first registration on, unless SIGQUIT was ignored.
// -1 only when memory runs out (the function is then not run).
using EndingCallback = void (*)(int sig);
int register_ending_callback(EndingCallback fn);
void unregister_ending_callback(int slot) noexcept;

// SIGWINCH caught for as long as this lives, the disposition found put back
// after; changed() tells whether the terminal's size changed since this was
// made or last asked.
class WindowSizeWatch {
 public:
  WindowSizeWatch();
  ~WindowSizeWatch();
  WindowSizeWatch(const WindowSizeWatch&) = delete;
  WindowSizeWatch& operator=(const WindowSizeWatch&) = delete;

  bool changed() noexcept;

 private:
  struct sigaction found_ {};
  unsigned seen_ = 0;
};

// SIGINT, SIGTERM and SIGHUP held back in the calling thread for as long as
// this lives.
class FatalSignalsHeld {
 public:
  FatalSignalsHeld();
  ~FatalSignalsHeld();
  FatalSignalsHeld(const FatalSignalsHeld&) = delete;
  FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace quarn::util
