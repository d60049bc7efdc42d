#include "util/signals.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>

namespace quarn::util {
namespace {

constexpr int kFatal[] = {SIGINT, SIGTERM, SIGHUP};

// Temporary files being written: an interrupted run (Ctrl-C, a plain kill, a
// closed terminal) removes what it had not finished instead of leaving it
// beside the user's file.
constexpr std::size_t kTempSlots = 64;
constexpr std::size_t kTempPathMax = 4096;
struct TempSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 a live path
  char path[kTempPathMax];
};
TempSlot g_temps[kTempSlots];
// Threads between registering a temporary file and its open returning, or
// between starting a child and listing it, and whether the handler is
// clearing up.
std::atomic<int> g_creating{0};
std::atomic<bool> g_dying{false};

// Children we wait for: a signal sent to this process alone (a supervisor,
// `timeout`, `kill PID`) would otherwise end us and leave them running.
constexpr std::size_t kChildSlots = 64;
std::atomic<pid_t> g_children[kChildSlots];

struct sigaction g_found[std::size(kFatal)];

void on_fatal_signal(int sig) {
  const int saved = errno;
  g_dying.store(true);
  // A file another thread is creating is registered before it exists, and a
  // child another thread starts is listed right after: both end before the
  // sweep (bounded: it may be this very thread).
  for (int i = 0; i < 200000 && g_creating.load() > 0; ++i) ::sched_yield();
  for (auto& slot : g_temps)
    if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
  for (auto& child : g_children)
    if (pid_t pid = child.load(std::memory_order_acquire); pid > 0) ::kill(pid, sig);
  std::size_t at = 0;
  while (kFatal[at] != sig) ++at;
  // Then as if this handler had never been there: the disposition found
  // (the default ends the process by this signal, so its exit status says
  // so; a caller's own handler runs), delivered at once.
  struct sigaction ours {};
  ::sigaction(sig, &g_found[at], &ours);
  sigset_t only, before;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
  ::raise(sig);
  // Still here: the disposition found did not end us. Ours again.
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(sig, &ours, nullptr);
  g_dying.store(false);
  errno = saved;
}

// SIGXFSZ as found by ignore_file_size_signal: 0 not known, 1 default or a
// handler, 2 ignored.
std::atomic<int> g_file_size_signal_at_start{0};

bool ignored(const struct sigaction& sa) { return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_IGN; }

}  // namespace

void install_fatal_signal_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::size_t i = 0; i < std::size(kFatal); ++i) {
      struct sigaction found {};
      if (::sigaction(kFatal[i], nullptr, &found) != 0 || ignored(found)) continue;
      g_found[i] = found;
      struct sigaction sa {};
      sa.sa_handler = on_fatal_signal;
      // One clean-up at a time: the others wait until this one is done.
      sigemptyset(&sa.sa_mask);
      for (int s : kFatal) sigaddset(&sa.sa_mask, s);
      sa.sa_flags = SA_RESTART;
      ::sigaction(kFatal[i], &sa, nullptr);
    }
  });
}

void ignore_file_size_signal() {
  struct sigaction ign {
  }, found{};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  if (::sigaction(SIGXFSZ, &ign, &found) != 0) return;
  g_file_size_signal_at_start.store(ignored(found) ? 2 : 1, std::memory_order_relaxed);
}

bool file_size_signal_ignored_at_start() {
  if (int known = g_file_size_signal_at_start.load(std::memory_order_relaxed); known != 0) return known == 2;
  struct sigaction now {};
  return ::sigaction(SIGXFSZ, nullptr, &now) == 0 && ignored(now);
}

void start_signal_handling() {
  ignore_file_size_signal();
  install_fatal_signal_handler();
}

int register_temp(const char* path) {
  const std::size_t len = std::strlen(path);
  if (len >= kTempPathMax) return -1;
  install_fatal_signal_handler();
  for (std::size_t i = 0; i < kTempSlots; ++i) {
    int expected = 0;
    if (!g_temps[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(g_temps[i].path, path, len + 1);
    g_temps[i].state.store(2, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void unregister_temp(int slot) noexcept {
  if (slot < 0) return;
  g_temps[slot].state.store(1);
  g_temps[slot].path[0] = '\0';
  g_temps[slot].state.store(0, std::memory_order_release);
}

bool begin_registration() noexcept {
  g_creating.fetch_add(1);
  if (!g_dying.load()) return true;
  g_creating.fetch_sub(1);
  return false;
}

void end_registration() noexcept { g_creating.fetch_sub(1); }

int register_child(pid_t pid) {
  install_fatal_signal_handler();
  for (std::size_t i = 0; i < kChildSlots; ++i) {
    pid_t none = 0;
    if (g_children[i].compare_exchange_strong(none, pid)) return static_cast<int>(i);
  }
  return -1;
}

void unregister_child(int slot) noexcept {
  if (slot >= 0) g_children[slot].store(0);
}

FatalSignalsHeld::FatalSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kFatal) sigaddset(&set, sig);
  ::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

FatalSignalsHeld::~FatalSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace quarn::util
