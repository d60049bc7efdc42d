// One holder of a target's lock at a time, across threads as across processes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_facts.h"
#include "support/locked_file.h"
#include "support/poll.h"
#include "support/run_cli.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/file_lock.h"
#include "util/staged_file.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::mode_of;
using test::names_in;
using test::octal;
using test::slurp;
using test::TempDir;

using test::with_locked_file;

// Twenty threads each add one line under the lock: none is lost.
TEST(FileLock, SerialisesReadChangeWriteAcrossThreads) {
  TempDir t;
  auto target = t.path() / "sub" / "list.txt";
  constexpr int kWriters = 20;
  std::latch start(kWriters);
  std::vector<std::jthread> writers;
  std::atomic<int> failures{0};
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      start.arrive_and_wait();
      try {
        with_locked_file(target, [&] {
          std::string text = read_file(target, 1 << 20).value_or("");
          std::this_thread::yield();  // widen the window a lost update needs
          write_atomic(target, text + std::to_string(i) + "\n", 0600);
        });
      } catch (...) {
        ++failures;
      }
    });
  }
  writers.clear();
  EXPECT_EQ(failures.load(), 0);
  std::set<std::string> lines;
  std::string text = slurp(target), line;
  for (std::istringstream in(text); std::getline(in, line);) lines.insert(line);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kWriters)) << text;
  EXPECT_TRUE(fs::exists(t.path() / "sub" / "list.txt.lock"));
}

TEST(FileLock, GivesUpAfterItsWaitWhileAnotherHoldsIt) {
  TempDir t;
  auto target = t.path() / "f";
  FileLock held(target);
  std::string err;
  std::thread other([&] { err = error_text([&] { FileLock again(target, std::chrono::milliseconds(50)); }); });
  other.join();
  EXPECT_NE(err.find("无法锁定文件 " + target.string()), std::string::npos) << err;

  // A lock file that is a link or a FIFO is refused, not followed.
  fs::create_symlink("/dev/null", t.path() / "g.lock");
  EXPECT_THROW(FileLock(t.path() / "g"), Error);
}

}  // namespace
}  // namespace quarn::util
