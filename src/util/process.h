#pragma once
// Child processes through posix_spawn with an argument vector, never a shell
// (a shell runs only when "sh" is the program asked for).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarn::util {

struct SpawnOptions {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it has no '/'
  std::optional<std::string> cwd;
  std::vector<std::pair<std::string, std::string>> env_set;  // added or replaced
  std::vector<std::string> env_unset;
  std::optional<std::string> stdin_data;  // none: inherit (or /dev/null when capturing)
  bool capture_stdout = true;
  bool capture_stderr = true;
  bool stdin_null = false;  // give the child /dev/null as standard input
  // Send the stream to /dev/null (when not captured); for children such as a
  // browser opener whose descendants may keep an inherited pipe open.
  bool stdout_null = false;
  bool stderr_null = false;
  // For a child that shares our terminal: ignore SIGINT and SIGQUIT while it
  // runs (as system(3) does), so Ctrl-C is the child's to act on and we never
  // return the terminal to the shell while it still reads from it. The child
  // gets the dispositions we had.
  bool wait_through_interrupts = false;
};

struct ProcessResult {
  int status = -1;  // exit status; 128+signal when killed by a signal
  bool signaled = false;
  std::string out;
  std::string err;
  bool ok() const { return status == 0; }
};

// Runs to completion. Throws quarn::Error when the program cannot be started
// (the message names the program; errno text as the cause).
ProcessResult run_process(const SpawnOptions& opts);

// Starts a child that inherits the standard streams and waits for it.
int run_inherited(const std::vector<std::string>& argv,
                  const std::vector<std::pair<std::string, std::string>>& env_set = {});

// Starts a detached child (own session, streams on /dev/null) and does not wait.
void spawn_detached(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::string>>& env_set = {});

// For a child run with wait_through_interrupts that SIGINT or SIGQUIT ended:
// the user meant to stop us too, and a calling shell stops its script only
// when we end by the same signal. Raises `sig` under the disposition we had
// before the child ran (restored by then); for SIGQUIT without a core file
// of ours. Returns when that does not end the program (the signal was
// ignored when it started, or a handler of ours returned).
void end_like_interrupted_child(int sig);

// The first executable named `name` on PATH, if any.
std::optional<std::string> find_on_path(const std::string& name);

}  // namespace quarn::util
