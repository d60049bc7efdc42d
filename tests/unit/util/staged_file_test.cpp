// The staged writer: who may clear a temporary file (only one of its own form
// that nobody holds, whatever its name says), what it never touches (a user's
// file named like some other temporary, a link, a FIFO, a device it writes
// into), its errors, and the file-size limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/fifo_reader.h"
#include "support/poll.h"
#include "support/run_cli.h"
#include "util/error.h"
#include "util/staged_file.h"
#include "util/test_seams.h"

extern char** environ;

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using test::eventually;
using test::slurp;
using test::TempDir;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// A regular file of `mode`, its times `age` seconds back.
void plant(const fs::path& p, unsigned mode = 0600, std::time_t age = 0) {
  std::ofstream(p) << "half a write";
  ::chmod(p.c_str(), mode);
  if (age == 0) return;
  struct timespec times[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Held as a writer holds its temporary file: open, with its lock taken.
int hold(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << p;
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << p;
  return fd;
}

constexpr const char* kWriterDir = "QUARN_TEST_STAGED_WRITER_DIR";

// The writer of StagedFileKilled.WritersLeftoverIsClearedOnlyOnceItHasEnded:
// makes a.bin's temporary file, says so, and waits (for SIGKILL).
TEST(StagedFileKilled, Inner) {
  const char* dir = std::getenv(kWriterDir);
  if (!dir) GTEST_SKIP() << "runs as a child of its runner";
  StagedFile f(fs::path(dir) / "a.bin");
  f.write("half");
  std::ofstream(fs::path(dir).parent_path() / "ready") << "1";
  char c;
  while (::read(0, &c, 1) != 0) {}
}

TEST(StagedFileKilled, WritersLeftoverIsClearedOnlyOnceItHasEnded) {
  if (std::getenv(kWriterDir)) GTEST_SKIP();
  TempDir t;
  const fs::path dir = t.path() / "d";
  fs::create_directory(dir);
  int in[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=StagedFileKilled.Inner";
  const std::string env_dir = std::string(kWriterDir) + "=" + dir.string();
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(const_cast<char*>(env_dir.c_str()));
  envp.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, self.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ASSERT_TRUE(eventually([&] { return fs::exists(t.path() / "ready"); })) << "the writer never made its file";
  const auto made = names_in(dir);
  ASSERT_EQ(made.size(), 1u);
  const std::string temp = *made.begin();
  EXPECT_TRUE(temp.starts_with(".a.bin.quarn-" + std::to_string(child) + "-") && temp.ends_with(".tmp")) << temp;

  // Alive, it keeps its file whatever is written beside it.
  write_file_staged(dir / "b.bin", "B");
  EXPECT_EQ(names_in(dir), (std::set<std::string>{temp, "b.bin"}));

  ::kill(child, SIGKILL);
  int st = 0;
  ASSERT_EQ(::waitpid(child, &st, 0), child);
  ::close(in[1]);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
  EXPECT_EQ(names_in(dir), (std::set<std::string>{temp, "b.bin"})) << "SIGKILL leaves the file";
  write_file_staged(dir / "c.bin", "C");
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"b.bin", "c.bin"}));
}

// Whether a temporary file is cleared is told by its lock, not by the pid in
// its name: one nobody holds goes whatever pid it names (this process, 1, a
// live one, a gone one); one held (by a thread of this process, by a writer
// elsewhere) stays whatever pid it names.
TEST(StagedFile, TheLockNotThePidInTheNameDecides) {
  TempDir t;
  const fs::path d = t.path();
  const std::vector<std::string> pids = {std::to_string(::getpid()), "1", std::to_string(::getppid()), "999999999"};
  std::set<std::string> kept = {"w.bin"};
  std::vector<int> fds;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    const std::string unheld = ".u" + std::to_string(i) + ".bin.quarn-" + pids[i] + "-0123456789abcdef.tmp";
    const std::string held = ".h" + std::to_string(i) + ".bin.quarn-" + pids[i] + "-fedcba9876543210.tmp";
    plant(d / unheld);
    plant(d / held);
    fds.push_back(hold(d / held));
    kept.insert(held);
  }
  // A live writer on another thread, its file made and held.
  std::latch made(1), done(1);
  std::thread writer([&] {
    StagedFile f(d / "t.bin");
    f.write("t");
    made.count_down();
    done.wait();
  });
  made.wait();
  for (const auto& n : names_in(d))
    if (n.starts_with(".t.bin.quarn-")) kept.insert(n);
  ASSERT_EQ(kept.size(), pids.size() + 2);

  write_file_staged(d / "w.bin", "W");
  EXPECT_EQ(names_in(d), kept);
  done.count_down();
  writer.join();
  for (int fd : fds) ::close(fd);
}

// A user's files whose names look like some other writer's temporaries
// (mktemp's ".NAME.tmp-XXXXXX", a dated draft, "NAME.tmp-PID-HEX", another
// downloader's ".part") are theirs: a staged write into their folder leaves
// every one as it was, owner-only and old as they are.
TEST(StagedFile, FilesNamedLikeOtherTemporariesStay) {
  TempDir t;
  const fs::path d = t.path();
  constexpr std::time_t kTenMinutes = 600;
  const std::vector<std::string> names = {
      ".notes.tmp-a1B2c3",         ".thesis.tex.tmp-Zz9Yy8",        "draft.tmp-2024-cafe01",
      "thesis.tmp-4000000-abcdef", "cfg.toml.tmp-999999999-a1b2c3", ".a.bin.quarn-999999999-0123456789abcdef.part",
  };
  std::set<std::string> want = {"w"};
  for (const auto& n : names) {
    plant(d / n, 0600, kTenMinutes);
    want.insert(n);
  }
  write_file_staged(d / "w", "x");
  EXPECT_EQ(names_in(d), want);
  for (const auto& n : names) EXPECT_EQ(slurp(d / n), "half a write") << n;
}

// Only the writer's own form ".NAME.quarn-PID-<16 hex>.tmp" is ever swept:
// over generated names, each one near that form but not it (its hex of
// another length or with a capital, no leading dot, another ending, no
// process number or 0, another mark, no NAME) stays, unheld and old, while
// the genuine one beside them goes.
TEST(StagedFile, OnlyTheWritersOwnFormIsSwept) {
  std::mt19937 gen(4040);
  auto pick = [&](std::string_view from, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
      out += from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(gen)];
    return out;
  };
  for (int round = 0; round < 24; ++round) {
    TempDir t;
    const fs::path d = t.path();
    // No 'q', so that no NAME holds the mark itself; a letter first, so that
    // no NAME starts with the dot of the form.
    const std::string name = pick("abcdefghijklmnoprstuvwxyz", 1) +
                             pick("abcdefghijklmnoprstuvwxyz0123456789.-_", std::uniform_int_distribution(0, 20)(gen));
    const std::string pid = std::to_string(std::uniform_int_distribution(1, 4194304)(gen));
    std::string hex = pick("0123456789abcdef", 16);
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, 15)(gen);
    hex[at] = pick("abcdef", 1)[0];
    std::string capital = hex;
    capital[at] = static_cast<char>(capital[at] - 'a' + 'A');
    const std::string genuine = "." + name + ".quarn-" + pid + "-" + hex + ".tmp";
    SCOPED_TRACE(genuine);
    const std::vector<std::string> near = {
        "." + name + ".quarn-" + pid + "-" + hex.substr(1) + ".tmp",
        "." + name + ".quarn-" + pid + "-" + hex + "0.tmp",
        "." + name + ".quarn-" + pid + "-" + capital + ".tmp",
        name + ".quarn-" + pid + "-" + hex + ".tmp",
        "." + name + ".quarn-" + pid + "-" + hex + ".part",
        "." + name + ".quarn-" + pid + "-" + hex + ".temp",
        "." + name + ".quarn-" + pid + "-" + hex + ".TMP",
        "." + name + ".quarn-" + pid + "-" + hex + ".tmp~",
        "." + name + ".quarn-" + pid + "-" + hex,
        "." + name + ".quarn--" + hex + ".tmp",
        "." + name + ".quarn-0-" + hex + ".tmp",
        "." + name + ".quarn-" + pid + "x-" + hex + ".tmp",
        "." + name + ".Quarn-" + pid + "-" + hex + ".tmp",
        "." + name + ".quarn" + pid + "-" + hex + ".tmp",
        "..quarn-" + pid + "-" + hex + ".tmp",
    };
    std::set<std::string> want = {"w"};
    for (const auto& n : near) {
      plant(d / n, 0600, 3600);
      want.insert(n);
    }
    plant(d / genuine, 0600, 3600);
    write_file_staged(d / "w", "x");
    EXPECT_EQ(names_in(d), want);
  }
}

// A link, a FIFO or a socket under a temporary file's name is no file of
// ours: never opened (an inotify watch sees no open of the FIFO or of the
// file a link leads to), never removed, and the sweep does not block.
TEST(StagedFile, ALinkOrAFifoOfATemporarysNameIsNeverOpenedOrRemoved) {
  TempDir t;
  const fs::path d = t.path() / "d";
  fs::create_directory(d);
  const fs::path victim = t.write("victim", "mine\n");
  ::chmod(victim.c_str(), 0600);
  const std::vector<std::string> planted = {
      ".f.bin.quarn-999999999-0123456789abcdef.tmp",  // FIFO
      ".l.bin.quarn-999999999-0123456789abcdef.tmp",  // link to an unheld file
      ".o.bin.quarn-999999999-0123456789abcdef.part", "o.toml.tmp-999999999-a1b2c3", ".o.md.tmp-Zz09aB",  // links
      ".s.bin.quarn-999999999-0123456789abcdef.tmp",                                                      // socket
  };
  ASSERT_EQ(::mkfifo((d / planted[0]).c_str(), 0600), 0);
  for (std::size_t i = 1; i <= 4; ++i) fs::create_symlink(victim, d / planted[i]);
  {
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string sp = (d / planted[5]).string();
    ASSERT_LT(sp.size(), sizeof a.sun_path);
    std::copy(sp.begin(), sp.end(), a.sun_path);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(s);
  }
  int in = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(in, 0);
  ASSERT_GE(::inotify_add_watch(in, victim.c_str(), IN_OPEN), 0);
  ASSERT_GE(::inotify_add_watch(in, (d / planted[0]).c_str(), IN_OPEN), 0);
  auto opens = [&] {
    char buf[4096];
    ssize_t n = ::read(in, buf, sizeof buf);
    return n > 0 ? n / static_cast<ssize_t>(sizeof(inotify_event)) : 0;
  };

  write_file_staged(d / "w", "x");
  EXPECT_EQ(opens(), 0) << "something under a temporary file's name was opened";
  std::set<std::string> want(planted.begin(), planted.end());
  want.insert("w");
  EXPECT_EQ(names_in(d), want);
  EXPECT_EQ(slurp(victim), "mine\n");
  EXPECT_GT(opens(), 0) << "the watch sees an open (the read above)";
  ::close(in);
}

// A leftover of another user's, in a folder both may write, is theirs to
// clear: it stays, while the same leftover of ours goes.
TEST(StagedFile, AnotherUsersLeftoversAreNeverCleared) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  TempDir t;
  const fs::path d = t.path();
  constexpr uid_t kOther = 4242;
  const std::string theirs = ".theirs.bin.quarn-999999999-0123456789abcdef.tmp",
                    ours = ".ours.bin.quarn-999999999-0123456789abcdef.tmp";
  plant(d / theirs, 0600, 3600);
  plant(d / ours, 0600, 3600);
  ASSERT_EQ(::lchown((d / theirs).c_str(), kOther, kOther), 0) << std::strerror(errno);
  write_file_staged(d / "w", "x");
  EXPECT_EQ(names_in(d), (std::set<std::string>{theirs, "w"}));
}

// With a LeftoverSweep a folder is read once per run, whatever number of files
// go into it; without one each write clears its folder.
TEST(LeftoverSweep, ClearsEachFolderOnce) {
  TempDir t;
  const fs::path d = t.path();
  const std::string stale = ".b.bin.quarn-1-0123456789abcdef.tmp";
  LeftoverSweep sweep;
  write_file_staged(d / "a.bin", "A", {.sweep = &sweep});
  plant(d / stale);
  write_file_staged(d / "b.bin", "B", {.sweep = &sweep});
  EXPECT_TRUE(fs::exists(d / stale)) << "the folder was read again within the run";
  LeftoverSweep next;
  write_file_staged(d / "c.bin", "C", {.sweep = &next});
  EXPECT_FALSE(fs::exists(d / stale));
  plant(d / stale);
  write_file_staged(d / "b.bin", "B2");
  EXPECT_EQ(names_in(d), (std::set<std::string>{"a.bin", "b.bin", "c.bin"}));
}

// Writers racing in one folder, each clearing it as it starts: a sweep that
// takes a file between its making and its writer's lock must not cost that
// writer its file (it makes another). Every write lands, nothing is left.
TEST(StagedFile, WritersAndSweepsInOneFolderNeverTakeEachOthersFiles) {
  TempDir t;
  constexpr int kThreads = 8, kFiles = 40;
  std::latch start(kThreads);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      for (int k = 0; k < kFiles; ++k) {
        try {
          write_file_staged(t.path() / ("f" + std::to_string(i) + "-" + std::to_string(k)), std::to_string(k));
        } catch (const Error& e) {
          failures[i] = e.chain();
        }
      }
    });
  for (auto& th : threads) th.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
  const auto names = names_in(t.path());
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads * kFiles));
  for (const auto& n : names) EXPECT_FALSE(n.starts_with(".")) << n;
  EXPECT_EQ(slurp(t.path() / "f3-17"), "17");
}

std::atomic<int> g_made{0};

// A sweep that takes a writer's new file between its making and its lock:
// the writer finds it gone once it holds the lock, and makes another.
TEST(StagedFile, ASweepBetweenAWritersOpenAndItsLockCostsTheWriterNothing) {
  TempDir t;
  g_made = 0;
  struct Reset {
    ~Reset() { seams::set_staged_step_hook(nullptr); }
  } reset;
  seams::set_staged_step_hook([](seams::StagedStep step, const fs::path& target) {
    if (step == seams::StagedStep::Created && g_made++ == 0) clear_leftovers(target.parent_path());
  });
  write_file_staged(t.path() / "a.bin", "A");
  EXPECT_EQ(g_made.load(), 2) << "made once more after the sweep took the first";
  EXPECT_EQ(names_in(t.path()), std::set<std::string>{"a.bin"});
  EXPECT_EQ(slurp(t.path() / "a.bin"), "A");
}

TEST(StagedFile, FailuresNameTheTargetAndTheirStep) {
  TempDir t;
  auto failure = [](const std::function<void()>& f) -> std::optional<StagedFileError> {
    try {
      f();
    } catch (const StagedFileError& e) {
      return e;
    }
    return std::nullopt;
  };
  const fs::path missing = t.path() / "no/f";
  auto e = failure([&] { write_file_staged(missing, "x"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->chain(), "写文件 " + missing.string() + " 失败: No such file or directory");
  EXPECT_FALSE(e->at_rename());
  EXPECT_EQ(e->code(), ENOENT);
  EXPECT_EQ(e->temp().parent_path(), t.path() / "no");

  fs::create_directory(t.path() / "d");
  e = failure([&] { write_file_staged(t.path() / "d", "x"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->chain(), "写文件 " + (t.path() / "d").string() + " 失败: 目标是目录");

  // A folder put at the target meanwhile: the rename fails, and the
  // temporary file goes with the writer.
  e = failure([&] {
    StagedFile f(t.path() / "late");
    f.write("x");
    fs::create_directory(t.path() / "late");
    std::ofstream(t.path() / "late/inside") << "kept";
    f.commit();
  });
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->at_rename());
  EXPECT_EQ(e->message(), "写文件 " + (t.path() / "late").string() + " 失败");
  EXPECT_EQ(names_in(t.path()), (std::set<std::string>{"d", "late"}));
  EXPECT_EQ(slurp(t.path() / "late/inside"), "kept");
}

// A name of an open descriptor (what /dev/stdout leads to), itself or
// through links, behind which a regular file stands: the file behind it gets
// the bytes, as a shell's redirection to that name would give them, and
// nothing is put in the place of the name or the links on the way.
TEST(StagedFile, ADescriptorsNameIsWrittenThroughToItsFile) {
  TempDir t;
  const fs::path file = t.path() / "redirected";
  std::ofstream(file) << "old and longer than the new bytes";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string fdnum = std::to_string(fd);
  fs::create_directory(t.path() / "links");
  fs::create_symlink("/proc/self/fd/" + fdnum, t.path() / "links/stdout");
  fs::create_symlink("stdout", t.path() / "links/again");
  for (const fs::path target : {fs::path("/proc/self/fd/" + fdnum), fs::path("/dev/fd/" + fdnum),
                                t.path() / "links/stdout", t.path() / "links/again"}) {
    SCOPED_TRACE(target.string());
    write_file_staged(target, "new\n");
    EXPECT_EQ(slurp(file), "new\n");
    EXPECT_EQ(names_in(t.path() / "links"), (std::set<std::string>{"again", "stdout"}));
    EXPECT_EQ(fs::read_symlink(t.path() / "links/stdout"), "/proc/self/fd/" + fdnum);
    std::ofstream(file) << "old and longer than the new bytes";
  }
  ::close(fd);
}

// A device or a FIFO at the target, or a link to one, is what the caller
// asked to write to (/dev/null, a terminal, a pipe another program reads):
// the bytes go into it and it stays what it was, its kind, its bits and the
// link as a link, whatever the options say of the bits, with no temporary
// file beside it at any time; a writer dropped before its commit leaves the
// node too. A socket, which cannot be opened, is refused and stays.
TEST(StagedFile, ANodeAtTheTargetIsWrittenIntoNeverReplaced) {
  ASSERT_EQ(::geteuid(), 0u) << "a device node takes root to make";
  struct Case {
    const char* what;
    mode_t kind;
    bool link;
  };
  const std::vector<Case> cases = {
      {"a copy of /dev/null", S_IFCHR, false},
      {"a FIFO", S_IFIFO, false},
      {"a link to a copy of /dev/null", S_IFCHR, true},
      {"a link to a FIFO", S_IFIFO, true},
  };
  const std::string bytes = "into the node\n";
  for (const auto& c : cases)
    for (bool commit : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, {}", c.what, commit ? "committed" : "dropped"));
      TempDir t;
      const fs::path node = t.path() / "node", target = c.link ? t.path() / "out" : node;
      ASSERT_EQ(::mknod(node.c_str(), c.kind | 0640, c.kind == S_IFCHR ? ::makedev(1, 3) : 0), 0)
          << std::strerror(errno);
      ASSERT_EQ(::chmod(node.c_str(), 0640), 0);
      if (c.link) fs::create_symlink("node", target);
      const std::set<std::string> names = names_in(t.path());
      std::optional<test::FifoReader> reader;
      if (c.kind == S_IFIFO) ASSERT_TRUE(reader.emplace(node).ok());
      try {
        StagedFile f(target, {.mode = 0600, .on_replace = ModeOnReplace::Reset, .durable = true});
        f.write(bytes);
        EXPECT_EQ(names_in(t.path()), names) << "a temporary file beside the node";
        if (commit) f.commit();
      } catch (const Error& e) {
        ADD_FAILURE() << e.chain();
      }
      if (reader) EXPECT_EQ(reader->finish(), bytes);
      EXPECT_EQ(names_in(t.path()), names);
      struct stat st {};
      ASSERT_EQ(::lstat(node.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
      if (c.link) EXPECT_EQ(fs::read_symlink(target), "node");
    }

  TempDir t;
  const fs::path sock = t.path() / "sock";
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  ASSERT_LT(sock.native().size(), sizeof a.sun_path);
  std::copy(sock.native().begin(), sock.native().end(), a.sun_path);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);
  std::string error;
  try {
    write_file_staged(sock, "x");
  } catch (const Error& e) {
    error = e.chain();
  }
  EXPECT_EQ(error, "写文件 " + sock.string() + " 失败: No such device or address");
  EXPECT_TRUE(fs::is_socket(fs::symlink_status(sock)));
  EXPECT_EQ(names_in(t.path()), std::set<std::string>{"sock"});
}

// The longest path a staged write names is the target's or its temporary
// file's, whichever is longer: a short name takes the temporary's decoration
// (".", ".quarn-", the widest process number, "-", 16 hex, ".tmp"), a name
// past 200 bytes is cut to 200 in its temporary, and the folder counts as
// written. A real temporary file never exceeds it.
TEST(StagedFile, TheLongestPathOfAWriteIsKnownBeforeIt) {
  const std::size_t decoration = 1 + 7 + 10 + 1 + 16 + 4;
  EXPECT_EQ(staged_path_size("f"), 1 + decoration);
  EXPECT_EQ(staged_path_size("out/f.txt"), 4 + 5 + decoration);
  EXPECT_EQ(staged_path_size("./" + std::string(200, 'n')), 2 + 200 + decoration);
  EXPECT_EQ(staged_path_size("a/" + std::string(240, 'n')), 2 + 240);
  EXPECT_EQ(staged_path_size("a/" + std::string(255, 'n')), 2 + 255);
  TempDir t;
  for (std::size_t n : {1, 37, 200, 201, 255}) {
    const fs::path target = t.path() / std::string(n, 'x');
    StagedFile f(target);
    EXPECT_LE(f.temp().native().size(), staged_path_size(target)) << n;
  }
}

// A write past a file-size limit is the file's own write error, not the end
// of the process by SIGXFSZ (the test binary's entry sets that up as the
// program's main does), and leaves no temporary file, at any size around the
// limit and whichever way the bytes come (one piece, many small ones,
// gathered or not); the earlier file stays.
TEST(StagedFile, AWriteBeyondTheFileSizeLimitFailsAndLeavesNothing) {
  TempDir t;
  const fs::path target = t.path() / "f.bin";
  std::mt19937 gen(7);
  constexpr std::size_t kLimit = 4096;
  for (int round = 0; round < 16; ++round) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(kLimit - 2, 600000)(gen);
    const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 70000)(gen);
    const bool gather = round % 2 == 0;
    SCOPED_TRACE(testing::Message() << "size " << size << " piece " << piece << " gather " << gather);
    std::ofstream(target) << "previous";
    std::optional<Error> failed;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small{kLimit, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
      StagedFile f(target, {.gather = gather});
      const std::string chunk(piece, 'z');
      for (std::size_t done = 0; done < size; done += piece)
        f.write(std::string_view(chunk).substr(0, std::min(piece, size - done)));
      f.commit();
    } catch (const Error& e) {
      failed = e;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    if (size <= kLimit) {
      EXPECT_FALSE(failed) << failed->message();
      EXPECT_EQ(fs::file_size(target), size);
      continue;
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message(), "写文件 " + target.string() + " 失败");
    EXPECT_EQ(failed->causes(), (std::vector<std::string>{std::strerror(EFBIG)}));
    EXPECT_EQ(names_in(t.path()), (std::set<std::string>{"f.bin"}));
    EXPECT_EQ(slurp(target), "previous");
  }
}

}  // namespace
}  // namespace quarn::util
