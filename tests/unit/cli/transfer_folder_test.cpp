// Where downloads put their files: names from outside placed inside a local
// folder (refused when they would leave it), and the temporary files killed
// runs left behind, cleared once per folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/kit/transfer.h"
#include "support/run_cli.h"
#include "util/error.h"

namespace quarn::cli::transfer {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Every path below `dir` (folders with a trailing "/"), sorted.
std::vector<std::string> tree_of(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    out.push_back(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A pid no process has (above any pid_max), so its leftovers are stale.
constexpr const char* kGonePid = "999999999";

std::string leftover(const std::string& target, const std::string& pid) {
  return "." + target + ".quarn-" + pid + "-0123456789abcdef.part";
}

void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }

TEST(LocalFolder, RefusesWhatWouldLeaveTheFolderAndChangesNothing) {
  TempDir outside;
  TempDir t;
  const fs::path out = t.path() / "out";
  fs::create_directories(out / "real");
  fs::create_directory_symlink(outside.path(), out / "away");
  fs::create_directory_symlink(out / "real", out / "near");
  touch(out / "plain");
  struct Case {
    std::string rel;
    std::string error;  // empty: placed
  };
  const std::vector<Case> cases = {
      {"", "拒绝写入 ：路径不在目标目录"},
      {"/etc/x", "拒绝写入 /etc/x：路径不在目标目录"},
      {"../x", "拒绝写入 ../x：路径不在目标目录"},
      {"a/../../x", "拒绝写入 a/../../x：路径不在目标目录"},
      {"a/..", "拒绝写入 a/..：路径不在目标目录"},
      {"away/x", "拒绝写入 away/x：路径不在目标目录"},
      {"away/deep/er/x", "拒绝写入 away/deep/er/x：路径不在目标目录"},
      {"plain/x", "创建目录 " + (out / "plain").string() + " 失败"},
      {"near/x", ""},
      {"real/x", ""},
      {"./new/./deep/x", ""},
  };
  for (const bool make : {false, true}) {
    LocalFolder folder(out);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.rel + (make ? " (place)" : " (check)"));
      const auto before = tree_of(out);
      try {
        fs::path p = make ? folder.place(c.rel) : folder.check(c.rel);
        EXPECT_TRUE(c.error.empty()) << p;
        if (make) {
          EXPECT_TRUE(fs::is_directory(p.parent_path()));
        } else {
          EXPECT_EQ(tree_of(out), before);
        }
      } catch (const Error& e) {
        EXPECT_TRUE(e.message().starts_with(c.error)) << e.message();
        EXPECT_FALSE(c.error.empty()) << e.message();
        EXPECT_EQ(tree_of(out), before);
      }
    }
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// A folder looked at once is not taken for granted below where it was seen:
// a link planted deeper still refuses, and what one object saw missing it
// makes (and checks) when asked to place.
TEST(LocalFolder, EachFolderIsJudgedWhereItIsFirstReached) {
  TempDir outside;
  TempDir t;
  LocalFolder folder(t.path());
  EXPECT_EQ(folder.place("a/b/c/f1"), t.path() / "a/b/c/f1");
  fs::create_directory_symlink(outside.path(), t.path() / "a/b/link");
  EXPECT_THROW(folder.check("a/b/link/x/f2"), Error);
  EXPECT_THROW(folder.place("a/b/link/f2"), Error);
  EXPECT_NO_THROW(folder.check("m/n/f3"));
  EXPECT_FALSE(fs::exists(t.path() / "m"));
  EXPECT_NO_THROW(folder.place("m/n/f3"));
  EXPECT_TRUE(fs::is_directory(t.path() / "m/n"));
  EXPECT_TRUE(fs::is_empty(outside.path()));
  // The current folder as the base keeps the path as written.
  LocalFolder here("");
  EXPECT_EQ(here.check("./x/./y"), fs::path("x/y"));
}

// A deep chain of folders, one file in each, placed through one object: every
// file lands at its path (the cost of this is what the transfer benchmark
// measures).
TEST(LocalFolder, PlacesADeepChainOfFolders) {
  TempDir t;
  LocalFolder folder(t.path() / "out");
  std::string rel;
  for (int i = 0; i < 300; ++i) {
    rel += (i ? "/d" : "d") + std::to_string(i);
    const fs::path p = folder.place(rel + "/f");
    touch(p);
    ASSERT_EQ(p, t.path() / "out" / rel / "f");
  }
  EXPECT_TRUE(fs::exists(t.path() / "out" / rel / "f"));
}

TEST(LeftoverSweep, ClearsEachFolderOnceAndOnlyWhatKilledRunsLeft) {
  TempDir t;
  const fs::path d = t.path();
  const std::string live = std::to_string(::getppid());
  touch(d / leftover("a.bin", kGonePid));
  touch(d / leftover("other.txt", kGonePid));  // another target's: cleared too
  touch(d / leftover("a.bin", live));          // its writer still runs
  touch(d / ".a.bin.quarn-x-0123456789abcdef.part");
  touch(d / "a.bin.quarn-999999999-0123456789abcdef.part");  // no leading dot: not ours
  ASSERT_EQ(::mkfifo((d / leftover("fifo", kGonePid)).c_str(), 0600), 0);
  fs::create_symlink(d / "elsewhere", d / leftover("link", kGonePid));
  {
    // A socket of that name is no file of ours either.
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string sp = (d / leftover("sock", kGonePid)).string();
    ASSERT_LT(sp.size(), sizeof a.sun_path);
    std::copy(sp.begin(), sp.end(), a.sun_path);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(s);
  }
  LeftoverSweep sweep;
  write_file_staged(d / "a.bin", "A", &sweep);
  EXPECT_EQ(names_in(d), (std::vector<std::string>{leftover("a.bin", live), ".a.bin.quarn-x-0123456789abcdef.part",
                                                   leftover("fifo", kGonePid), leftover("link", kGonePid),
                                                   leftover("sock", kGonePid), "a.bin",
                                                   "a.bin.quarn-999999999-0123456789abcdef.part"}));
  // Within the run the folder is not read again, whatever goes into it...
  touch(d / leftover("b.bin", kGonePid));
  write_file_staged(d / "b.bin", "B", &sweep);
  EXPECT_TRUE(fs::exists(d / leftover("b.bin", kGonePid)));
  // ...the next run clears it, and a write of its own clears its folder.
  LeftoverSweep next;
  write_file_staged(d / "c.bin", "C", &next);
  EXPECT_FALSE(fs::exists(d / leftover("b.bin", kGonePid)));
  touch(d / leftover("b.bin", kGonePid));
  write_file_staged(d / "b.bin", "B2");
  EXPECT_FALSE(fs::exists(d / leftover("b.bin", kGonePid)));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(d / leftover("fifo", kGonePid))));
}

// The file-size limit of this process and SIGXFSZ ignored (as the program
// does at its start) for one scope.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ign, &old_action_);
    rlimit rl{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &rl);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::sigaction(SIGXFSZ, &old_action_, nullptr);
  }

 private:
  rlimit old_{};
  struct sigaction old_action_ {};
};

// A write past a file-size limit is the file's own write error and leaves no
// temporary file, at any size around the limit and whichever way the bytes
// come (one piece, many small ones); the earlier file stays.
TEST(StagedFileLimit, AWriteBeyondTheFileSizeLimitFailsAndLeavesNothing) {
  TempDir t;
  const fs::path target = t.path() / "f.bin";
  std::mt19937 gen(7);
  constexpr std::size_t kLimit = 4096;
  for (int round = 0; round < 16; ++round) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(kLimit - 2, 600000)(gen);
    const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 70000)(gen);
    SCOPED_TRACE(testing::Message() << "size " << size << " piece " << piece);
    touch(target, "previous");
    std::optional<Error> failed;
    {
      ScopedFileSizeLimit limit(kLimit);
      try {
        StagedFile f(target);
        const std::string chunk(piece, 'z');
        for (std::size_t done = 0; done < size; done += piece)
          f.write(std::string_view(chunk).substr(0, std::min(piece, size - done)));
        f.commit();
      } catch (const Error& e) {
        failed = e;
      }
    }
    if (size <= kLimit) {
      EXPECT_FALSE(failed) << failed->message();
      EXPECT_EQ(fs::file_size(target), size);
      continue;
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message(), "写文件 " + target.string() + " 失败");
    EXPECT_EQ(failed->causes(), (std::vector<std::string>{std::strerror(EFBIG)}));
    EXPECT_EQ(names_in(t.path()), (std::vector<std::string>{"f.bin"}));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
  }
}

}  // namespace
}  // namespace quarn::cli::transfer
