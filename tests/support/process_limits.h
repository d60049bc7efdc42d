#pragma once
// Limits of the machine in a process of a test's own (a death test's child,
// which may lower them for good): the open-file limit, and how many more
// threads the system lets it make. RLIMIT_NPROC counts every process and
// thread of the real user and never holds root, so that process first takes
// a user id no other process has (one derived from its own number); it
// cannot take its identity back.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace quarn::test {

// Runs `body` in a process of its own; the test fails with the text it
// returns unless that is empty.
inline void expect_in_own_process(const std::function<std::string()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string why = body();
        if (!why.empty()) std::fputs(why.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(why.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A user id of this process's own.
inline uid_t lone_uid() { return static_cast<uid_t>(3000000 + ::getpid()); }

// What /proc says this process has now.
inline std::size_t count_in(const char* folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}
inline std::size_t thread_count() { return count_in("/proc/self/task"); }
inline std::size_t descriptor_count() { return count_in("/proc/self/fd") - 1; }  // less the listing's own

// From now on at most `more` threads (or child processes) can be made;
// whether that holds (false when not root: this user's other processes
// would count too).
inline bool allow_only_more_threads(std::size_t more) {
  if (::geteuid() != 0) return false;
  const uid_t uid = lone_uid();
  const auto cap = static_cast<rlim_t>(thread_count() + more);
  const struct rlimit lim { cap, cap };
  return ::setrlimit(RLIMIT_NPROC, &lim) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

// The open-file limit, soft and hard; whether it could be set.
inline bool set_open_file_limit(rlim_t soft, rlim_t hard) {
  const struct rlimit lim { soft, hard };
  return ::setrlimit(RLIMIT_NOFILE, &lim) == 0;
}

}  // namespace quarn::test
