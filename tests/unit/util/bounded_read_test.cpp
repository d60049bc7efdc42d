// Reads that never hold more than their bound, whatever the source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "file_facts.h"
#include "support/run_cli.h"
#include "util/bounded_read.h"
#include "util/error.h"
#include "util/fd.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using test::error_text;
using test::mode_of;
using test::names_in;
using test::octal;
using test::TempDir;

TEST(ReadRegularFile, OnlyARegularFileWithinTheLimitIsRead) {
  TempDir t;
  auto file = t.write("a.toml", "abc");
  EXPECT_EQ(read_regular_file(file, 3), "abc");
  EXPECT_EQ(read_regular_file(t.path() / "missing", 3), std::nullopt);
  EXPECT_NE(error_text([&] { read_regular_file(file, 2); }).find("文件超过 2 字节"), std::string::npos);

  // None of these may block or run forever: a FIFO without a writer, a device
  // reached through a link, a folder.
  ASSERT_EQ(::mkfifo((t.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", t.path() / "zero");
  fs::create_directory(t.path() / "dir");
  for (const char* name : {"fifo", "zero", "dir"})
    EXPECT_NE(error_text([&] { read_regular_file(t.path() / name, 1 << 20); }).find("不是普通文件"), std::string::npos)
        << name;
}

// What a user names is read whatever it is (a FIFO, a device, a file) but
// never past the bound: each source of every size around the bound either
// reads whole or fails naming itself and the bound.
TEST(ReadFileBounded, EverySourceIsReadWithinTheBoundOrRefusedNamingIt) {
  TempDir t;
  ASSERT_EQ(::mkfifo((t.path() / "fifo").c_str(), 0600), 0);
  for (std::size_t bound : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                            std::size_t{200000}}) {
    for (std::size_t size : {bound > 0 ? bound - 1 : 0, bound, bound + 1, bound * 2 + 70000}) {
      SCOPED_TRACE(fmt::format("bound {} size {}", bound, size));
      const std::string text(size, 'x');
      const auto file = t.write("f.txt", text);
      // A writer that stops once the reader is gone: the reader may refuse early.
      std::thread writer([&] {
        int fd = ::open((t.path() / "fifo").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        sigset_t pipe_sig;
        sigemptyset(&pipe_sig);
        sigaddset(&pipe_sig, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_sig, nullptr);
        std::size_t done = 0;
        while (done < text.size()) {
          ssize_t k = ::write(fd, text.data() + done, text.size() - done);
          if (k <= 0) break;
          done += static_cast<std::size_t>(k);
        }
        ::close(fd);
      });
      for (const fs::path& p : {file, t.path() / "fifo"}) {
        if (size <= bound) {
          EXPECT_EQ(read_file(p, bound), text) << p;
        } else {
          EXPECT_EQ(error_text([&] { read_file(p, bound); }),
                    fmt::format("无法读取文件 {}: 文件 {} 超过 {} 字节", p.string(), p.string(), bound))
              << p;
        }
      }
      writer.join();
    }
  }
  // A device without end, and a sparse file far past the bound (refused unread).
  EXPECT_EQ(error_text([&] { read_file("/dev/zero", 1000); }), "无法读取文件 /dev/zero: 文件 /dev/zero 超过 1000 字节");
  const auto sparse = t.path() / "sparse";
  ASSERT_EQ(::truncate(t.write("sparse", "").c_str(), off_t{1} << 40), 0);
  EXPECT_NE(error_text([&] { read_file(sparse, 1 << 20); }).find("超过 1048576 字节"), std::string::npos);
  EXPECT_EQ(read_file(t.path() / "missing", 10), std::nullopt);
  EXPECT_EQ(error_text([&] { read_file(t.path(), 10); }), "无法读取文件 " + t.str() + ": Is a directory");
}

// The verdict each source gets, which each caller words its own way: what
// the options let through, found without waiting on a FIFO that has no
// writer, and a file past the bound refused unread.
TEST(ReadFileBounded, EachSourceGetsItsVerdict) {
  TempDir t;
  const auto small = t.write("small", "abc");
  const auto big = t.write("big", "abcde");
  fs::create_symlink("small", t.path() / "link");
  ASSERT_EQ(::mkfifo((t.path() / "fifo").c_str(), 0600), 0);
  fs::create_directory(t.path() / "dir");
  struct Case {
    const char* name;
    fs::path path;
    BoundedReadOptions opts;
    ReadEnd end;
    int error;
    std::string bytes;
  };
  const Case cases[] = {
      {"a file within the bound", small, {}, ReadEnd::Whole, 0, "abc"},
      {"a file past it", big, {}, ReadEnd::PastBound, 0, ""},
      {"a link, followed", t.path() / "link", {}, ReadEnd::Whole, 0, "abc"},
      {"a link, not followed", t.path() / "link", {.follow_links = false}, ReadEnd::Failed, ELOOP, ""},
      {"a FIFO without a writer", t.path() / "fifo", {}, ReadEnd::NotRegular, 0, ""},
      {"a folder", t.path() / "dir", {}, ReadEnd::NotRegular, 0, ""},
      {"a folder, any kind asked", t.path() / "dir", {.regular_only = false}, ReadEnd::Failed, EISDIR, ""},
      {"nothing there", t.path() / "missing", {}, ReadEnd::Absent, ENOENT, ""},
      {"below a file", small / "x", {}, ReadEnd::Failed, ENOTDIR, ""},
      {"a device without end, any kind asked", "/dev/zero", {.regular_only = false}, ReadEnd::PastBound, 0, ""},
      {"an empty device, any kind asked", "/dev/null", {.regular_only = false}, ReadEnd::Whole, 0, ""},
      {"a device", "/dev/null", {}, ReadEnd::NotRegular, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BoundedRead r = read_file_bounded(c.path, 4, c.opts);
    EXPECT_EQ(static_cast<int>(r.end), static_cast<int>(c.end));
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_EQ(static_cast<bool>(r), c.end == ReadEnd::Whole);
  }
}

// A pipe past the bound is refused at the first read that shows it, without
// waiting for its end, and no more than one byte past the bound is taken
// from it, whatever the bound is next to the reads' size.
TEST(ReadFdBounded, APipePastTheBoundIsRefusedAsSoonAsSeenTakingOneByteMore) {
  for (std::size_t bound : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{65535}, std::size_t{65536},
                            std::size_t{65537}, std::size_t{200000}}) {
    SCOPED_TRACE(fmt::format("bound {}", bound));
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_GE(::fcntl(p[1], F_SETPIPE_SZ, 1 << 20), 0);
    const std::size_t total = bound + 3000;
    ASSERT_EQ(write_all(p[1], std::string(total, 'x')), 0);
    // The writer stays open: a reader that waited for the end would find
    // nothing more (EAGAIN) instead of its verdict.
    const BoundedRead r = read_fd_bounded(p[0], bound);
    EXPECT_EQ(static_cast<int>(r.end), static_cast<int>(ReadEnd::PastBound));
    int left = -1;
    ASSERT_EQ(::ioctl(p[0], FIONREAD, &left), 0);
    EXPECT_EQ(static_cast<std::size_t>(left), total - bound - 1);
    ::close(p[0]);
    ::close(p[1]);

    // Exactly the bound, then the end: whole.
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    ASSERT_GE(::fcntl(p[1], F_SETPIPE_SZ, 1 << 20), 0);
    ASSERT_EQ(write_all(p[1], std::string(bound, 'y')), 0);
    ::close(p[1]);
    const BoundedRead whole = read_fd_bounded(p[0], bound);
    EXPECT_EQ(static_cast<int>(whole.end), static_cast<int>(ReadEnd::Whole));
    EXPECT_EQ(whole.bytes, std::string(bound, 'y'));
    ::close(p[0]);
  }
}

}  // namespace
}  // namespace quarn::util
