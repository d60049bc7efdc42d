// A fatal signal that arrives while another thread is between registering
// a temporary file and making it: the handler waits for that thread, so the
// file it makes is still removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/run_cli.h"
#include "util/signals.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> g_in_window{false};
std::atomic<bool> g_made{false};
char g_path[4096];

// Seconds on the monotonic clock, as a signal handler may read it.
double now_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void say(const char* text) { (void)!::write(STDERR_FILENO, text, std::char_traits<char>::length(text)); }

// The disposition the program found, run once its clean-up is done: the
// writer has made its file by now (it is waited for, only a hang takes the
// deadline), and the clean-up must have come after.
void after_clean_up(int) {
  const double end = now_seconds() + 600;
  while (!g_made.load() && now_seconds() < end) ::sched_yield();
  if (!g_made.load()) {
    say("the writer never made its file\n");
    ::_exit(2);
  }
  if (::access(g_path, F_OK) == 0) {
    say("the file made while the handler ran was left: the clean-up did not wait for its writer\n");
    ::_exit(3);
  }
  ::_exit(0);
}

// Both threads on one processor: the handler's thread runs on until it gives
// the processor up, which only its wait for the writer does, so a clean-up
// that does not wait sweeps before the writer makes its file.
TEST(FatalSignalsWindow, AFileMadeWhileTheHandlerWaitsIsStillRemoved) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempDir t;
  const std::string path = (t.path() / "a.bin.tmp").string();
  auto body = [&] {
    std::snprintf(g_path, sizeof g_path, "%s", path.c_str());
    cpu_set_t all, one;
    CPU_ZERO(&all);
    CPU_ZERO(&one);
    if (::sched_getaffinity(0, sizeof all, &all) != 0) std::_Exit(20);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &one);
        break;
      }
    if (::sched_setaffinity(0, sizeof one, &one) != 0) std::_Exit(21);
    struct sigaction sa {};
    sa.sa_handler = after_clean_up;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    install_fatal_signal_handler();  // over the one above, which it keeps for the end

    std::thread writer([] {
      FatalSignalsHeld held;  // the handler runs on the other thread
      if (!begin_registration()) std::_Exit(22);
      register_temp(g_path);
      g_in_window.store(true);
      // Until the handler has begun: it refuses new registrations from then on.
      const double end = now_seconds() + 600;
      while (begin_registration()) {
        end_registration();
        if (now_seconds() > end) std::_Exit(23);
        ::sched_yield();
      }
      const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) std::_Exit(24);
      g_made.store(true);
      end_registration();
      for (;;) ::pause();
    });
    const double end = now_seconds() + 600;
    while (!g_in_window.load()) {
      if (now_seconds() > end) std::_Exit(25);
      ::sched_yield();
    }
    ::raise(SIGTERM);
    std::_Exit(26);  // the handler above ends the process
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace quarn::util
