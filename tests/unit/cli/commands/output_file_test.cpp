// Every command that writes a download to the file named by -o replaces that
// name with a new file: another hard link to the old file keeps the old
// bytes, and a symbolic link there is replaced, never written through. A
// device or a FIFO there is written into instead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/fifo_reader.h"
#include "support/scoped_umask.h"
#include "transfer_fixture.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

const std::string kSha = "0123456789abcdef0123456789abcdef01234567";
const std::string kGzip = std::string("\x1f\x8b\x08\x00", 4) + "new archive";

struct Route {
  std::string path;
  std::string body;
};

struct OutputCase {
  std::vector<std::string> args;  // -o and the file are appended
  std::vector<Route> routes;      // GET routes
  std::string written;            // the bytes that land in the file
};

const std::vector<OutputCase>& cases() {
  static const std::vector<OutputCase> all = {
      {{"build", "download-log", "p1"}, {{"/g/r/-/build/runner/download/log/p1", "new log"}}, "new log"},
      {{"badge", "get", "latest", "ci/build"},
       {{"/g/r/-/badge/git/latest/ci/build", "<svg>new</svg>"}},
       "<svg>new</svg>"},
      {{"asset", "download", kSha, "report.txt"},
       {{"/g/r/-/commit-assets/download/" + kSha + "/report.txt", "new report"}},
       "new report"},
      {{"asset", "issue-files", "abc.png"}, {{"/g/r/-/files/issues/abc.png", "new png"}}, "new png"},
      {{"asset", "pr-files", "abc.png"}, {{"/g/r/-/files/pulls/abc.png", "new png"}}, "new png"},
      {{"release", "download", "v1", "a.zip"},
       {{"/g/r/-/releases/tags/v1", R"({"id":"9","tag_name":"v1","assets":[{"name":"a.zip"}]})"},
        {"/g/r/-/releases/download/v1/a.zip", "new zip"}},
       "new zip"},
      {{"download", "archive", "main"}, {{"/g/r/-/git/archive/main", kGzip}}, kGzip},
      {{"commit", "changed-files", kSha}, {{"/g/r/-/git/archive-commit-changed-files/" + kSha, kGzip}}, kGzip},
  };
  return all;
}

class OutputFile : public TransferTest {
 protected:
  HandlerResult run_to(const OutputCase& c, const std::string& target) {
    for (const auto& r : c.routes) fake.on("GET", r.path, Reply{.body = r.body, .content_type = "text/plain"});
    auto args = c.args;
    args.insert(args.end(), {"-o", target});
    return run(args);
  }
};

TEST_F(OutputFile, ASecondHardLinkKeepsTheOldBytes) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const std::string name = c.args[0] + "-" + c.args[1] + ".out";
    file(name, "old bytes");
    fs::create_hard_link(work.path() / name, work.path() / (name + ".kept"));
    auto r = run_to(c, name);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(read(name), c.written);
    EXPECT_EQ(read(name + ".kept"), "old bytes") << "written in place instead of replaced";
    EXPECT_EQ(fs::hard_link_count(work.path() / name), 1u);
  }
}

TEST_F(OutputFile, ASymbolicLinkIsReplacedNotWrittenThrough) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const std::string name = c.args[0] + "-" + c.args[1] + ".out";
    file(name + ".victim", "precious");
    fs::create_symlink(work.path() / (name + ".victim"), work.path() / name);
    auto r = run_to(c, name);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(read(name + ".victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(work.path() / name));
    EXPECT_EQ(read(name), c.written);
  }
}

// A new file gets 0666 less the umask and a replaced one keeps its bits; under
// 022 a fixed 0644 would pass, so the run is under 077 and 002.
TEST_F(OutputFile, ANewFileTakesTheUmaskAReplacedOneKeepsItsMode) {
  auto mode_of = [&](const std::string& name) {
    return fmt::format("0{:o}", static_cast<unsigned>(fs::status(work.path() / name).permissions() & fs::perms::mask));
  };
  for (mode_t mask : {mode_t{077}, mode_t{002}}) {
    ScopedUmask scoped(mask);
    for (const auto& c : cases()) {
      SCOPED_TRACE(fmt::format("{} {}, umask 0{:o}", c.args[0], c.args[1], mask));
      const std::string name = fmt::format("{}-{}-{:o}", c.args[0], c.args[1], mask);
      ASSERT_EQ(run_to(c, name + ".new").exit, 0);
      EXPECT_EQ(mode_of(name + ".new"), fmt::format("0{:o}", 0666 & ~mask));
      file(name + ".old", "old bytes");
      fs::permissions(work.path() / (name + ".old"), fs::perms(0604));
      ASSERT_EQ(run_to(c, name + ".old").exit, 0);
      EXPECT_EQ(read(name + ".old"), c.written);
      EXPECT_EQ(mode_of(name + ".old"), "0604");
    }
  }
}

// A device or a FIFO named by -o, or a link to one, is what the user asked to
// write to (/dev/null, a pipe another program reads): every command writes
// into it and exits 0, and the node stays what it was, its bits included,
// with nothing made beside it; a FIFO's reader gets the bytes.
TEST_F(OutputFile, ADeviceOrAFifoIsWrittenIntoNotReplaced) {
  ASSERT_EQ(::geteuid(), 0u) << "a device node takes root to make";
  for (const auto& c : cases())
    for (mode_t kind : {S_IFCHR, S_IFIFO})
      for (bool link : {false, true}) {
        const std::string node = fmt::format("{}-{}-{}.node", c.args[0], c.args[1], kind == S_IFCHR ? "chr" : "fifo");
        const std::string target = link ? node + ".link" : node;
        SCOPED_TRACE(fmt::format("{} {} -o {}", c.args[0], c.args[1], target));
        TempDir here;
        const fs::path at = here.path() / node;
        ASSERT_EQ(::mknod(at.c_str(), kind | 0640, kind == S_IFCHR ? ::makedev(1, 3) : 0), 0);
        ASSERT_EQ(::chmod(at.c_str(), 0640), 0);
        if (link) fs::create_symlink(node, here.path() / target);
        std::optional<FifoReader> reader;
        if (kind == S_IFIFO) ASSERT_TRUE(reader.emplace(at).ok());
        auto r = run_to(c, (here.path() / target).string());
        if (reader) EXPECT_EQ(reader->finish(), c.written);
        EXPECT_EQ(r.exit, 0) << r.err;
        struct stat st {};
        ASSERT_EQ(::lstat(at.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, kind);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (link) EXPECT_EQ(fs::read_symlink(here.path() / target), node);
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(here.path())) names.insert(e.path().filename());
        std::set<std::string> want = {node};
        if (link) want.insert(target);
        EXPECT_EQ(names, want);
      }
}

// A file that cannot be written is one failure: the command's own message
// naming the path as typed, then the system's text, and nothing of the
// writer's wording in between (a path through a plain file; a folder where
// the file itself should go, for the commands that take -o as the file).
TEST_F(OutputFile, AnUnwritableTargetIsTheCommandsMessageOverTheSystemsText) {
  file("plain", "a file, not a folder");
  fs::create_directory(work.path() / "folder");
  for (const auto& c : cases()) {
    // These name a file inside a folder given by -o.
    if (c.args[0] == "download" || c.args[0] == "release") continue;
    const bool to_file = c.args[0] == "build" || c.args[0] == "badge";
    std::vector<std::pair<std::string, std::string>> targets = {{"plain/o.out", "Not a directory"}};
    if (to_file) targets.emplace_back("folder", "目标是目录");
    for (const auto& [path, cause] : targets) {
      SCOPED_TRACE(fmt::format("{} {} -o {}", c.args[0], c.args[1], path));
      std::string wrapper = fmt::format("写文件 {} 失败", path);
      if (c.args[0] == "build") wrapper = fmt::format("写入日志文件 {} 失败", path);
      if (c.args[0] == "badge") wrapper = fmt::format("写响应到 {} 失败", path);
      if (c.args[0] == "commit") wrapper = "创建输出目录 plain 失败";
      auto r = run_to(c, path);
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.err, fmt::format("错误: {}: {}\n\n", wrapper, cause));
    }
  }
  // The same over the program's own writer beneath a command.
  fs::create_directories(work.path() / "skill" / "SKILL.md");
  auto r = run({"skill", "init", "s", "--dir", (work.path() / "skill").string(), "--force"});
  const auto skill = (work.path() / "skill" / "SKILL.md").string();
  EXPECT_EQ(r.err, fmt::format("错误: 写 SKILL.md 失败：{}: 不是普通文件\n\n", skill));
}

}  // namespace
}  // namespace quarn::test
