/*
 * Starts child processes, moves data through their pipes and turns their end into one status
 * number. Each launch goes through do_spawn, which settles the program path, environment, signal
 * state and descriptors. A child that is waited for is started while fatal signals are held and
 * registration is open, then listed, and wait_pid unlists it before reaping. run_process adds a
 * poll loop between start and wait that feeds input and collects output together, so neither side
 * blocks the other. A detached child is never listed and is reaped by a background thread.
 */
#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

#include "util/error.h"
#include "util/fd.h"
#include "util/signals.h"

extern char** environ;

namespace quarn::util {
namespace {

std::vector<std::string> build_env(const std::vector<std::pair<std::string, std::string>>& set,
                                   const std::vector<std::string>& unset) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    auto eq = kv.find('=');
    // An entry without '=' gives npos here, so the whole entry is taken as the key.
    std::string_view key = kv.substr(0, eq);
    bool drop = false;
    for (auto& u : unset) drop = drop || key == u;
    // Inherited copies of a key being set are dropped so the child sees it once; a key in both
    // lists ends up set.
    for (auto& [k, v] : set) drop = drop || key == k;
    if (!drop) out.emplace_back(kv);
  }
  for (auto& [k, v] : set) out.push_back(k + "=" + v);
  return out;
}

// The pointers refer into the strings of `v`, which must stay alive and unchanged until the spawn
// returns. The closing null marks the end of the list for exec.
std::vector<char*> cstrs(std::vector<std::string>& v) {
  std::vector<char*> p;
  p.reserve(v.size() + 1);
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Exit code 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137 and sets `*signaled`, which is
// otherwise left as it was. `signaled` may be null.
int decode_status(int st, bool* signaled) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) {
    if (signaled) *signaled = true;
    return 128 + WTERMSIG(st);
  }
  return -1;
}

struct Spawned {
  pid_t pid;
};

// A waited-for child on the fatal-signal registry for as long as it lives.
// Held from before a child is started until it is listed: a fatal signal
// handled meanwhile in another thread waits for the listing, so the child
// hears it too. The signals are held back in this thread (FatalSignalsHeld)
// so the handler never waits for itself.
class Listing {
 public:
  Listing() {
    // When this throws, the destructor does not run, so end_registration is called only after a
    // begin that succeeded.
    if (!begin_registration()) throw Error("启动进程失败", {std::strerror(EINTR)});
  }
  ~Listing() { end_registration(); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
};

class ChildListed {
 public:
  explicit ChildListed(pid_t pid) : slot_(register_child(pid)) {}
  ~ChildListed() { clear(); }
  // Runs again from the destructor after wait_pid has called it; the slot is then -1, so a number
  // given up is not passed a second time.
  void clear() {
    unregister_child(slot_);
    slot_ = -1;
  }
  ChildListed(const ChildListed&) = delete;
  ChildListed& operator=(const ChildListed&) = delete;

 private:
  int slot_ = -1;
};

// A negative descriptor leaves that standard stream inherited.
Spawned do_spawn(const SpawnOptions& o, int in_fd, int out_fd, int err_fd, bool new_session,
                 const std::vector<int>& reset_in_child = {}) {
  if (o.argv.empty()) throw Error("启动进程失败", {"empty argument vector"});
  // posix_spawn does no PATH search, so a bare name is looked up here, on our own PATH even if
  // `env_set` gives the child another.
  std::string program = o.argv[0];
  if (program.find('/') == std::string::npos) {
    if (auto p = find_on_path(program)) program = *p;
    else throw Error("启动 '" + o.argv[0] + "' 失败", {std::strerror(ENOENT)});
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The duplicates lose close-on-exec, so they survive into the program while the O_CLOEXEC
  // originals do not.
  if (in_fd >= 0) posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  if (err_fd >= 0) posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
  // Takes effect before the program is executed, so a relative program path containing '/' is
  // resolved from this folder.
  if (o.cwd) posix_spawn_file_actions_addchdir_np(&fa, o.cwd->c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  sigset_t def, mask;
  // Ignored signals stay ignored across exec, so those the child should have at their default must
  // be named here.
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  // Ignored here so that a write past the file-size limit fails instead of
  // ending us; a child gets the action it would have had without us.
  if (!file_size_signal_ignored_at_start()) sigaddset(&def, SIGXFSZ);
  for (int sig : reset_in_child) sigaddset(&def, sig);
  // The child starts with no signal blocked. Without this it would inherit the mask of this
  // thread, which holds fatal signals back during the launch.
  sigemptyset(&mask);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setsigmask(&attr, &mask);
  if (new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);
  auto args = o.argv;
  auto argp = cstrs(args);
  auto env = build_env(o.env_set, o.env_unset);
  auto envp = cstrs(env);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &fa, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so the message is built from `rc` and not from
  // errno.
  if (rc != 0) throw Error("启动 '" + o.argv[0] + "' 失败", {std::strerror(rc)});
  return {pid};
}

// SIGINT and SIGQUIT ignored for as long as this lives; the ones that were
// not ignored before are set back to their default in the child.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    for (std::size_t i = 0; i < 2; ++i) ::sigaction(kSignals[i], &ign, &old_[i]);
  }
  ~InterruptsIgnored() {
    for (std::size_t i = 0; i < 2; ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;
  std::vector<int> reset_in_child() const {
    std::vector<int> out;
    // With SA_SIGINFO the handler sits in another member, so the flag is tested before sa_handler.
    // A signal that was already ignored is left out and stays ignored in the child.
    for (std::size_t i = 0; i < 2; ++i)
      if ((old_[i].sa_flags & SA_SIGINFO) || old_[i].sa_handler != SIG_IGN) out.push_back(kSignals[i]);
    return out;
  }

 private:
  static constexpr int kSignals[2] = {SIGINT, SIGQUIT};
  struct sigaction old_[2]{};
};

// Waits for the child to end and takes it off the list before reaping it,
// so its number, free for reuse once reaped, is never signalled.
int wait_pid(pid_t pid, bool* signaled, std::optional<ChildListed>* listed = nullptr) {
  if (listed && *listed) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child a zombie, so its number stays taken until the waitpid below.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
    (*listed)->clear();
  }
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return decode_status(st, signaled);
}

}  // namespace

void end_like_interrupted_child(int sig) {
  // Both steps are needed: a core piped to a handler program is not bound by the size limit, but a
  // process that is not dumpable makes none.
  if (sig == SIGQUIT) {
    // The core would be of this program, which did nothing wrong.
    struct rlimit none {};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  }
  // While blocked, the raised signal would only stay pending and the program would carry on.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

std::optional<std::string> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    auto colon = p.find(':');
    std::string dir(p.substr(0, colon));
    // An empty PATH entry means the current folder: ":/bin" tries "./name" first, then
    // "/bin/name".
    if (dir.empty()) dir.push_back('.');
    std::string cand = dir + "/" + name;
    struct stat st {};
    // stat follows links, so a link to an executable counts; the regular-file test rejects
    // folders, which often carry the execute bit too.
    if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cand.c_str(), X_OK) == 0) return cand;
    if (colon == std::string_view::npos) break;
    p = p.substr(colon + 1);
  }
  return std::nullopt;
}

ProcessResult run_process(const SpawnOptions& o) {
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  int null_fd = -1;
  // Sets the descriptor to -1 once closed, so the poll loop and the cleanup after a failed start
  // both skip it.
  auto close_fd = [](int& fd) {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  };
  if (o.stdin_data) {
    if (pipe2(in_pipe, O_CLOEXEC) != 0) throw Error("启动 '" + o.argv.at(0) + "' 失败", {std::strerror(errno)});
  } else if (o.stdin_null) {
    null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  if (o.capture_stdout && pipe2(out_pipe, O_CLOEXEC) != 0) throw Error("启动进程失败", {std::strerror(errno)});
  if (o.capture_stderr && pipe2(err_pipe, O_CLOEXEC) != 0) throw Error("启动进程失败", {std::strerror(errno)});
  int null_out = -1;
  if ((!o.capture_stdout && o.stdout_null) || (!o.capture_stderr && o.stderr_null))
    null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int out_fd = o.capture_stdout ? out_pipe[1] : (o.stdout_null ? null_out : -1);
  int err_fd = o.capture_stderr ? err_pipe[1] : (o.stderr_null ? null_out : -1);
  Spawned sp{};
  std::optional<ChildListed> listed;
  // Lives outside the try block so the signals stay ignored until the child has been waited for.
  std::optional<InterruptsIgnored> ignored;
  try {
    // Destroyed in reverse order: registration ends first, then the signals are let through, by
    // which time the child is listed.
    FatalSignalsHeld held;
    Listing listing;
    if (o.wait_through_interrupts) ignored.emplace();
    sp = do_spawn(o, o.stdin_data ? in_pipe[0] : null_fd, out_fd, err_fd, false,
                  ignored ? ignored->reset_in_child() : std::vector<int>{});
    listed.emplace(sp.pid);
  } catch (...) {
    for (int* fd :
         {&in_pipe[0], &in_pipe[1], &out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1], &null_fd, &null_out})
      close_fd(*fd);
    throw;
  }
  // The child's ends must be closed here. Were our copy of an output pipe's write end left open,
  // its reader would never see end of file and the loop below would not finish.
  close_fd(in_pipe[0]);
  close_fd(out_pipe[1]);
  close_fd(err_pipe[1]);
  close_fd(null_fd);
  close_fd(null_out);

  ProcessResult r;
  std::string_view pending = o.stdin_data ? std::string_view(*o.stdin_data) : std::string_view{};
  // Empty input is closed at once, so the child reads end of file straight away.
  if (o.stdin_data && pending.empty()) close_fd(in_pipe[1]);
  // A blocking write of large input could stall while the child is itself stuck on a full output
  // pipe that nobody reads.
  if (in_pipe[1] >= 0) fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  char buf[65536];
  // Runs until every pipe is closed, so a descendant holding an output pipe open keeps it going
  // after the child has ended.
  while (out_pipe[0] >= 0 || err_pipe[0] >= 0 || in_pipe[1] >= 0) {
    pollfd fds[3];
    int n = 0;
    // Positions in `fds`, or -1 when not polled. With only stderr and stdin open, ie is 0, ii is 1
    // and n is 2.
    int io = -1, ie = -1, ii = -1;
    if (out_pipe[0] >= 0) {
      io = n;
      fds[n++] = {out_pipe[0], POLLIN, 0};
    }
    if (err_pipe[0] >= 0) {
      ie = n;
      fds[n++] = {err_pipe[0], POLLIN, 0};
    }
    if (in_pipe[1] >= 0) {
      ii = n;
      fds[n++] = {in_pipe[1], POLLOUT, 0};
    }
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int idx, int& fd, std::string& into) {
      // A hang-up can come with data still in the pipe, so it leads to a read; only end of file or
      // a failed read closes the descriptor.
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      const auto k = read_some(fd, buf, sizeof buf);
      if (k && *k > 0) into.append(buf, *k);
      else close_fd(fd);
    };
    drain(io, out_pipe[0], r.out);
    drain(ie, err_pipe[0], r.err);
    if (ii >= 0 && (fds[ii].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t k = ::write(in_pipe[1], pending.data(), pending.size());
      // A write may take only part: of 100000 bytes, 65536 accepted leaves 34464 for later rounds.
      if (k > 0) pending.remove_prefix(static_cast<size_t>(k));
      // EAGAIN and EINTR are tried again. Other errors, such as EPIPE from a child that stopped
      // reading, drop the remaining input without failing the run.
      if (pending.empty() || (k < 0 && errno != EAGAIN && errno != EINTR)) close_fd(in_pipe[1]);
    }
  }
  r.status = wait_pid(sp.pid, &r.signaled, &listed);
  return r;
}

int run_inherited(const std::vector<std::string>& argv,
                  const std::vector<std::pair<std::string, std::string>>& env_set) {
  SpawnOptions o;
  o.argv = argv;
  o.env_set = env_set;
  std::optional<ChildListed> listed;
  Spawned sp{};
  {
    // The block ends before the wait, so fatal signals are held only while the child is started
    // and listed.
    FatalSignalsHeld held;
    Listing listing;
    sp = do_spawn(o, -1, -1, -1, false);
    listed.emplace(sp.pid);
  }
  return wait_pid(sp.pid, nullptr, &listed);
}

void spawn_detached(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::string>>& env_set) {
  SpawnOptions o;
  o.argv = argv;
  o.env_set = env_set;
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // The new session detaches the child from our terminal and its Ctrl-C.
  auto sp = do_spawn(o, null_fd, null_fd, null_fd, true);
  if (null_fd >= 0) ::close(null_fd);
  // Reap it in the background so it never lingers as a zombie of ours while
  // this process lives on; once we end, the system adopts it.
  try {
    std::thread([pid = sp.pid] { wait_pid(pid, nullptr); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: it stays a zombie until we end, harmless.
  }
}

}  // namespace quarn::util
