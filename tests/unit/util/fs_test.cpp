// Atomic replacement through links, read-only targets, reads that refuse
// anything but a regular file, and the file lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/run_cli.h"
#include "support/scoped_umask.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/staged_file.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

std::string error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.chain();
  }
  ADD_FAILURE() << "no error";
  return {};
}

TEST(WriteAtomic, ReplacesTheFileALinkLeadsToAndKeepsTheLink) {
  TempDir t;
  fs::create_directories(t.path() / "dotfiles" / "quarn");
  fs::create_directories(t.path() / "home" / ".quarn");
  t.write("dotfiles/quarn/config.toml", "old\n");
  // A relative link, reached through a second, absolute one.
  fs::create_symlink("../../dotfiles/quarn/config.toml", t.path() / "home/.quarn/real-link");
  fs::create_symlink(t.path() / "home/.quarn/real-link", t.path() / "home/.quarn/config.toml");

  write_atomic(t.path() / "home/.quarn/config.toml", "new\n", 0600, true, ModeOnReplace::Reset);
  EXPECT_TRUE(fs::is_symlink(t.path() / "home/.quarn/config.toml"));
  EXPECT_TRUE(fs::is_symlink(t.path() / "home/.quarn/real-link"));
  EXPECT_EQ(slurp(t.path() / "dotfiles/quarn/config.toml"), "new\n");
  EXPECT_EQ(fs::status(t.path() / "dotfiles/quarn/config.toml").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The temporary file lived beside the target, and is gone.
  EXPECT_EQ(names_in(t.path() / "dotfiles/quarn"), std::set<std::string>{"config.toml"});
  EXPECT_EQ(names_in(t.path() / "home/.quarn"), (std::set<std::string>{"config.toml", "real-link"}));

  // A dangling link is where the file is made.
  fs::create_symlink("made.toml", t.path() / "dangling");
  write_atomic(t.path() / "dangling", "x", 0644);
  EXPECT_TRUE(fs::is_symlink(t.path() / "dangling"));
  EXPECT_EQ(slurp(t.path() / "made.toml"), "x");

  fs::create_symlink("loop-b", t.path() / "loop-a");
  fs::create_symlink("loop-a", t.path() / "loop-b");
  EXPECT_THROW(write_atomic(t.path() / "loop-a", "x"), Error);
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

std::string octal(unsigned mode) { return fmt::format("0{:o}", mode); }

using test::ScopedUmask;

// A new file gets 0666 less the umask, as any program's new file; a replaced
// file keeps the mode its owner gave it, also through a link; Reset (the
// configuration) always ends 0600. Under 022 a fixed 0644 looks right, so the
// rows run under 077 and 002.
TEST(WriteAtomic, ANewFileTakesTheUmaskAReplacedOneKeepsItsMode) {
  struct Case {
    const char* name;
    std::optional<unsigned> before;  // none: no file yet
    bool through_link;
    ModeOnReplace rule;
    unsigned after_077, after_002;
  };
  const Case cases[] = {
      {"new file", std::nullopt, false, ModeOnReplace::Keep, 0600, 0664},
      {"new file behind a dangling link", std::nullopt, true, ModeOnReplace::Keep, 0600, 0664},
      {"group-readable index", 0640, false, ModeOnReplace::Keep, 0640, 0640},
      {"executable", 0755, false, ModeOnReplace::Keep, 0755, 0755},
      {"through a link", 0640, true, ModeOnReplace::Keep, 0640, 0640},
      {"new configuration", std::nullopt, false, ModeOnReplace::Reset, 0600, 0600},
      {"configuration", 0644, false, ModeOnReplace::Reset, 0600, 0600},
  };
  for (mode_t mask : {mode_t{077}, mode_t{002}}) {
    ScopedUmask scoped(mask);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", umask " + octal(mask));
      TempDir t;
      auto file = t.path() / "index.toml";
      if (c.before) {
        t.write("index.toml", "old\n");
        ASSERT_EQ(::chmod(file.c_str(), *c.before), 0);
      }
      auto written = file;
      if (c.through_link) {
        written = t.path() / "link.toml";
        fs::create_symlink("index.toml", written);
      }
      if (c.rule == ModeOnReplace::Reset) write_atomic(written, "new\n", 0600, false, c.rule);
      else write_atomic(written, "new\n");
      EXPECT_EQ(slurp(file), "new\n");
      EXPECT_EQ(octal(mode_of(file)), octal(mask == 077 ? c.after_077 : c.after_002));
    }
  }
}

// The same rule for every writer that asks for it, and for the lock file: the
// bits of open(2), read without changing the umask.
TEST(NewFileMode, IsTheAskedBitsLessTheUmask) {
  struct Case {
    mode_t mask;
    unsigned asked, want;
  } cases[] = {
      {077, 0666, 0600}, {002, 0666, 0664}, {002, 0777, 0775}, {027, 0666, 0640}, {0, 0666, 0666}, {0777, 0666, 0},
  };
  for (const auto& c : cases) {
    ScopedUmask scoped(c.mask);
    EXPECT_EQ(octal(new_file_mode(c.asked)), octal(c.want)) << octal(c.mask) << " " << octal(c.asked);
    EXPECT_EQ(::umask(c.mask), c.mask) << "the umask is left as it was";
  }
  for (mode_t mask : {mode_t{077}, mode_t{002}}) {
    ScopedUmask scoped(mask);
    TempDir t;
    t.write("kept", "x");
    ASSERT_EQ(::chmod((t.path() / "kept").c_str(), 0604), 0);
    const std::string fresh = octal(0666u & ~mask);
    EXPECT_EQ(octal(mode_for_write(t.path() / "kept")), "0604");
    fs::create_symlink("kept", t.path() / "link");
    EXPECT_EQ(octal(mode_for_write(t.path() / "link")), fresh) << "a link is replaced, not kept";
    EXPECT_EQ(octal(mode_for_write(t.path() / "missing")), fresh);
    { FileLock lock(t.path() / "list"); }
    EXPECT_EQ(octal(mode_of(t.path() / "list.lock")), fresh);
    write_file_staged(t.path() / "f", "x");
    EXPECT_EQ(octal(mode_of(t.path() / "f")), fresh);
    write_file_staged(t.path() / "kept", "y");
    EXPECT_EQ(octal(mode_of(t.path() / "kept")), "0604") << "a replaced file keeps its bits";
    write_file_staged(t.path() / "kept", "z", {.mode = 0640, .on_replace = ModeOnReplace::Reset});
    EXPECT_EQ(octal(mode_of(t.path() / "kept")), "0640") << "or gets exactly the mode asked for";
  }
}

// Whatever stands at the target (a link to someone's file, a dangling link,
// a hard link) is replaced, never written through, and lends the new file
// no bits of its own.
TEST(StagedFile, ReplacesWhatStandsAtTheTargetWithoutWritingThroughIt) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&, const fs::path& victim)> plant;
  };
  const Case cases[] = {
      {"link", [](const TempDir& t, const fs::path& v) { fs::create_symlink(v, t.path() / "f"); }},
      {"hard link", [](const TempDir& t, const fs::path& v) { fs::create_hard_link(v, t.path() / "f"); }},
      {"dangling link",
       [](const TempDir& t, const fs::path&) { fs::create_symlink(t.path() / "made-here", t.path() / "f"); }},
  };
  ScopedUmask scoped(022);  // a new file's bits below are 0644
  for (const auto& c : cases) {
    TempDir t;
    auto victim = t.write("victim.txt", "mine\n");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    c.plant(t, victim);
    write_file_staged(t.path() / "f", "new\n");
    EXPECT_EQ(slurp(victim), "mine\n") << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.path() / "f"))) << c.name;
    EXPECT_EQ(slurp(t.path() / "f"), "new\n") << c.name;
    // A hard link is the file itself, whose bits a replaced file keeps.
    EXPECT_EQ(mode_of(t.path() / "f"), std::string(c.name) == "hard link" ? 0600u : 0644u) << c.name;
    EXPECT_EQ(names_in(t.path()), (std::set<std::string>{"f", "victim.txt"})) << c.name;
  }
}

// A target the user made read-only, or one in a folder that cannot take a
// new file, is refused and keeps its content; nothing is left beside it.
TEST(WriteAtomic, UnwritableTargetIsRefusedAndKept) {
  TempDir t;
  auto file = t.write("ro/config.toml", "keep\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_NE(error_text([&] { write_atomic(file, "lost\n", 0600); }).find("Permission denied"), std::string::npos);
  EXPECT_EQ(slurp(file), "keep\n");
  EXPECT_EQ(names_in(t.path() / "ro"), std::set<std::string>{"config.toml"});

  fs::create_symlink(file, t.path() / "link.toml");
  EXPECT_THROW(write_atomic(t.path() / "link.toml", "lost\n", 0600), Error);
  EXPECT_EQ(slurp(file), "keep\n");
  EXPECT_TRUE(fs::is_symlink(t.path() / "link.toml"));

  fs::create_directory(t.path() / "fifo-dir");
  ASSERT_EQ(::mkfifo((t.path() / "fifo-dir/config.toml").c_str(), 0600), 0);
  EXPECT_NE(error_text([&] { write_atomic(t.path() / "fifo-dir/config.toml", "x"); }).find("不是普通文件"),
            std::string::npos);
}

// A file-size limit (ulimit -f) below the new text is an error like a full
// disk, not the end of the program: the old file stays, no temporary is left.
TEST(WriteAtomic, FileSizeLimitIsAnErrorAndKeepsTheFile) {
  TempDir t;
  auto file = t.write("cfg/config.toml", "keep\n");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string text = error_text([&] { write_atomic(file, std::string(64 * 1024, 'x'), 0600); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_NE(text.find("File too large"), std::string::npos) << text;
  EXPECT_EQ(slurp(file), "keep\n");
  EXPECT_EQ(names_in(t.path() / "cfg"), std::set<std::string>{"config.toml"});
  // Nothing of the limit's signal is left to end the program later.
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGXFSZ), 0);
}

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
