#include "util/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>

namespace quarn::util {
namespace {

constexpr int kFatal[] = {SIGINT, SIGTERM, SIGHUP};
// Every signal the handler is on: the fatal ones, then SIGQUIT, which only
// runs the ending callbacks.
constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A list the handler can walk while other threads add to it: blocks of
// fixed size, the first static, later ones allocated by the registrant that
// found every slot taken and appended with a compare-exchange. A block is
// never freed (the handler may be reading it) and its slots are reused, so
// the list grows only to the most registered at once.
template <class Slot>
class SlotList {
 public:
  static constexpr std::size_t kPerBlock = 64;

  // The index of a slot `claim` took; -1 when no block could be allocated.
  template <class Claim>
  int take(Claim claim) noexcept {
    Block* b = &head_;
    for (;;) {
      for (std::size_t i = 0; i < kPerBlock; ++i)
        if (claim(b->slots[i])) return static_cast<int>(b->first + i);
      if (Block* next = b->next.load(std::memory_order_acquire)) {
        b = next;
        continue;
      }
      auto* fresh = new (std::nothrow) Block;
      if (!fresh) return -1;
      fresh->first = b->first + kPerBlock;
      claim(fresh->slots[0]);  // nobody else sees it yet
      Block* none = nullptr;
      if (b->next.compare_exchange_strong(none, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return static_cast<int>(fresh->first);
      // Another registrant appended one first: look there instead.
      delete fresh;
      b = none;
    }
  }

  Slot& at(int index) noexcept {
    Block* b = &head_;
    for (auto i = static_cast<std::size_t>(index); i >= kPerBlock; i -= kPerBlock)
      b = b->next.load(std::memory_order_acquire);
    return b->slots[static_cast<std::size_t>(index) % kPerBlock];
  }

  // Async-signal-safe: plain loads only.
  template <class Fn>
  void each(Fn fn) noexcept {
    for (Block* b = &head_; b; b = b->next.load(std::memory_order_acquire))
      for (auto& slot : b->slots) fn(slot);
  }

 private:
  struct Block {
    Slot slots[kPerBlock];
    std::atomic<Block*> next{nullptr};
    std::size_t first = 0;  // the index of slots[0]
  };
  Block head_;
};

// Temporary files being written: an interrupted run (Ctrl-C, a plain kill, a
// closed terminal) removes what it had not finished instead of leaving it
// beside the user's file. A path that does not fit the slot is copied to
// memory the registrant allocates.
constexpr std::size_t kTempInline = 256;
struct TempSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 a live path
  std::atomic<std::size_t> length{0};
  std::atomic<char*> spilled{nullptr};  // the path, when length >= kTempInline
  char path[kTempInline]{};
};
constinit SlotList<TempSlot> g_temps;
// Threads between registering a temporary file and its open returning, or
// between starting a child and listing it, and whether the handler is
// clearing up.
std::atomic<int> g_creating{0};
std::atomic<bool> g_dying{false};

// Children we wait for: a signal sent to this process alone (a supervisor,
// `timeout`, `kill PID`) would otherwise end us and leave them running.
struct ChildSlot {
  std::atomic<pid_t> pid{0};
};
constinit SlotList<ChildSlot> g_children;

// What the handler runs first: register_ending_callback.
struct CallbackSlot {
  std::atomic<EndingCallback> fn{nullptr};
};
constinit SlotList<CallbackSlot> g_callbacks;

struct sigaction g_found[std::size(kHandled)];

// unlink(2) of a path of any length: one past PATH_MAX is reached a folder
// at a time, as its writer reached it.
void remove_path(const char* path, std::size_t length) {
  if (length < PATH_MAX) {
    ::unlink(path);
    return;
  }
  int dir = AT_FDCWD;
  const char* at = path;
  if (*at == '/') {
    dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
  }
  for (;;) {
    while (*at == '/') ++at;
    const char* end = std::strchr(at, '/');
    if (!end) {
      if (*at) ::unlinkat(dir, at, 0);
      break;
    }
    char name[NAME_MAX + 1];
    const auto n = static_cast<std::size_t>(end - at);
    if (n > NAME_MAX) break;
    std::memcpy(name, at, n);
    name[n] = '\0';
    const int next = ::openat(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir != AT_FDCWD) ::close(dir);
    dir = next;
    if (dir < 0) return;
    at = end;
  }
  if (dir != AT_FDCWD) ::close(dir);
}

// What the handler does before the process ends by a fatal signal: the
// temporary files removed, the children told.
void clean_up(int sig) {
  g_dying.store(true);
  // A file another thread is creating is registered before it exists, and a
  // child another thread starts is listed right after: both end before the
  // sweep (bounded: it may be this very thread).
  for (int i = 0; i < 200000 && g_creating.load() > 0; ++i) ::sched_yield();
  g_temps.each([](TempSlot& slot) {
    if (slot.state.load() != 2) return;
    const std::size_t length = slot.length.load();
    if (length < kTempInline) remove_path(slot.path, length);
    else if (const char* spilled = slot.spilled.load()) remove_path(spilled, length);
  });
  g_children.each([sig](ChildSlot& child) {
    if (pid_t pid = child.pid.load(std::memory_order_acquire); pid > 0) ::kill(pid, sig);
  });
}

void on_fatal_signal(int sig) {
  const int saved = errno;
  g_callbacks.each([sig](CallbackSlot& slot) {
    if (EndingCallback fn = slot.fn.load(std::memory_order_acquire)) fn(sig);
  });
  if (sig != SIGQUIT) clean_up(sig);
  std::size_t at = 0;
  while (kHandled[at] != sig) ++at;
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
  if (sig != SIGQUIT) g_dying.store(false);
  errno = saved;
}

// SIGXFSZ as found by ignore_file_size_signal: 0 not known, 1 default or a
// handler, 2 ignored.
std::atomic<int> g_file_size_signal_at_start{0};

bool ignored(const struct sigaction& sa) { return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_IGN; }

// Ours on handled signal number `i` unless it is ignored; the disposition
// found kept for the end.
void take_over(std::size_t i) {
  struct sigaction found {};
  if (::sigaction(kHandled[i], nullptr, &found) != 0 || ignored(found)) return;
  g_found[i] = found;
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  // One clean-up at a time: the others wait until this one is done.
  sigemptyset(&sa.sa_mask);
  for (int s : kHandled) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = SA_RESTART;
  ::sigaction(kHandled[i], &sa, nullptr);
}

}  // namespace

void install_fatal_signal_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::size_t i = 0; i < std::size(kFatal); ++i) take_over(i);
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
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  ::sigaction(SIGPIPE, &ign, nullptr);
  ignore_file_size_signal();
  install_fatal_signal_handler();
}

int register_temp(const char* path) {
  install_fatal_signal_handler();
  const std::size_t len = std::strlen(path);
  char* spilled = nullptr;
  if (len >= kTempInline) {
    spilled = new (std::nothrow) char[len + 1];
    if (!spilled) return -1;
    std::memcpy(spilled, path, len + 1);
  }
  const int slot = g_temps.take([](TempSlot& s) {
    int expected = 0;
    return s.state.compare_exchange_strong(expected, 1);
  });
  if (slot < 0) {
    delete[] spilled;
    return -1;
  }
  TempSlot& s = g_temps.at(slot);
  s.length.store(len);
  if (spilled) s.spilled.store(spilled);
  else std::memcpy(s.path, path, len + 1);
  s.state.store(2, std::memory_order_release);
  return slot;
}

void unregister_temp(int slot) noexcept {
  if (slot < 0) return;
  TempSlot& s = g_temps.at(slot);
  s.state.store(1);
  // A handler that already saw the path may still be reading it: its memory
  // is given back only when no handler has started (the process is ending
  // otherwise).
  if (char* spilled = s.spilled.exchange(nullptr); spilled && !g_dying.load()) delete[] spilled;
  s.path[0] = '\0';
  s.state.store(0, std::memory_order_release);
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
  return g_children.take([pid](ChildSlot& s) {
    pid_t none = 0;
    return s.pid.compare_exchange_strong(none, pid);
  });
}

void unregister_child(int slot) noexcept {
  if (slot >= 0) g_children.at(slot).pid.store(0);
}

int register_ending_callback(EndingCallback fn) {
  install_fatal_signal_handler();
  static std::once_flag quit;
  std::call_once(quit, [] { take_over(std::size(kHandled) - 1); });
  return g_callbacks.take([fn](CallbackSlot& s) {
    EndingCallback none = nullptr;
    return s.fn.compare_exchange_strong(none, fn, std::memory_order_acq_rel);
  });
}

void unregister_ending_callback(int slot) noexcept {
  if (slot >= 0) g_callbacks.at(slot).fn.store(nullptr, std::memory_order_release);
}

namespace {
std::atomic<unsigned> g_resizes{0};
void on_resize(int) { g_resizes.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

WindowSizeWatch::WindowSizeWatch() : seen_(g_resizes.load(std::memory_order_relaxed)) {
  struct sigaction sa {};
  sa.sa_handler = on_resize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &sa, &found_);
}

WindowSizeWatch::~WindowSizeWatch() { ::sigaction(SIGWINCH, &found_, nullptr); }

bool WindowSizeWatch::changed() noexcept {
  const unsigned now = g_resizes.load(std::memory_order_relaxed);
  return std::exchange(seen_, now) != now;
}

FatalSignalsHeld::FatalSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kFatal) sigaddset(&set, sig);
  ::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

FatalSignalsHeld::~FatalSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace quarn::util
