// commit changed-files through the binary: the archive lands in the current
// folder under its default name, and nothing else is left there. And every
// command that replaces a file of the user's, ended by a signal while its
// file is written, leaves the earlier file and no temporary one.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::Reply;

class CmdCommit : public CmdFixture {};

TEST_F(CmdCommit, ChangedFilesOfARangeLandInTheCurrentFolder) {
  const std::string a(40, 'a'), b(40, 'b');
  fake.on("GET", "/g/r/-/git/commits/main", Reply{.body = R"({"sha":")" + a + R"("})"});
  fake.on("GET", "/g/r/-/git/commits/feature/login", Reply{.body = R"({"sha":")" + b + R"("})"});
  const std::string gz = std::string("\x1f\x8b", 2) + "payload";
  fake.on("GET", "/g/r/-/git/archive-compare-changed-files/" + a + ".." + b, Reply{.body = gz});
  auto r = cli({"commit", "changed-files", "main..feature/login"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto file = repo.path() / "r-main..featur-changed-files.tar.gz";
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), gz);
  EXPECT_EQ(r.err, "✓ 已下载变更文件归档 r-main..featur-changed-files.tar.gz (9 B)\n");
  for (const auto& e : std::filesystem::directory_iterator(repo.path()))
    EXPECT_TRUE(e.path() == file || e.path().filename() == ".git") << e.path();
}

struct Replacing {
  const char* name;
  std::vector<std::string> args;
  std::string target;  // relative to the working copy
};

void PrintTo(const Replacing& c, std::ostream* os) { *os << c.name; }

class CmdReplacingSignal : public CmdFixture, public ::testing::WithParamInterface<std::tuple<Replacing, int>> {};

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Held complete but not yet renamed (the test build waits there), the run
// gets the signal: it ends by it, its temporary file (of the staged writer's
// form, never a mkstemp ".NAME.tmp-XXXXXX") is gone, the earlier file stays.
TEST_P(CmdReplacingSignal, EndedWhileWritingLeavesTheEarlierFileAndNoTemporary) {
  const auto& [c, sig] = GetParam();
  namespace fs = std::filesystem;
  const std::string a(40, 'a');
  fake.on("GET", "/g/r/-/issues/7", Reply{.body = R"({"number":"7","title":"T"})"}).optional();
  fake.on("GET", "/g/r/-/issues/7/comments", Reply{.body = "[]"}).optional();
  fake.on("GET", "/g/r/-/git/commits/main", Reply{.body = R"({"sha":")" + a + R"("})"}).optional();
  fake.on("GET", "/g/r/-/git/archive-commit-changed-files/" + a, Reply{.body = std::string("\x1f\x8b", 2) + "gz"})
      .optional();
  fake.on("GET", "/g/r/-/badge/git/latest/ci/build", Reply{.body = "<svg/>", .content_type = "image/svg+xml"})
      .optional();
  fake.on("GET", "/g/r/-/build/runner/download/log/p1", Reply{.body = "log\n", .content_type = "text/plain"})
      .optional();
  const fs::path target = repo.path() / c.target, folder = target.parent_path();
  fs::create_directories(folder);
  std::ofstream(target) << "previous";
  const fs::path mark = home.path() / "held";
  std::set<std::string> while_held;
  // A run that ends without being held stops the wait at once: the failure
  // then names that, in seconds, not at the deadline.
  std::atomic<bool> ended = false;
  std::thread sender([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (slurp(mark).empty() || slurp(mark).back() != '\n') {
      if (ended || std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const pid_t pid = static_cast<pid_t>(std::stol(slurp(mark)));
    while_held = names_in(folder);
    ::kill(pid, sig);
  });
  auto r =
      cli(c.args, {{"QUARN_TEST_STAGED_HOLD", target.filename().string()}, {"QUARN_TEST_STAGED_MARK", mark.string()}});
  ended = true;
  sender.join();
  ASSERT_EQ(while_held.size(), 2u) << "the run was never held: " << r.err;
  for (const auto& n : while_held) {
    if (n == target.filename()) continue;
    const std::string form = "." + target.filename().string() + ".quarn-";
    EXPECT_TRUE(n.starts_with(form) && n.ends_with(".tmp")) << n;
  }
  EXPECT_TRUE(r.signaled) << r.exit_code << r.err;
  EXPECT_EQ(r.exit_code, 128 + sig);
  EXPECT_EQ(names_in(folder), std::set<std::string>{target.filename().string()});
  EXPECT_EQ(slurp(target), "previous");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CmdReplacingSignal,
    ::testing::Combine(
        ::testing::Values(
            Replacing{"issue_download", {"issue", "download", "7"}, ".issues/7.md"},
            Replacing{"changed_files", {"commit", "changed-files", "main", "-o", "out/cf.tar.gz"}, "out/cf.tar.gz"},
            Replacing{"badge_get", {"badge", "get", "latest", "ci/build", "-o", "out/b.svg"}, "out/b.svg"},
            Replacing{"download_log", {"build", "download-log", "p1", "-o", "out/log.txt"}, "out/log.txt"}),
        ::testing::Values(SIGTERM, SIGINT, SIGHUP)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + ::sigabbrev_np(std::get<1>(info.param));
    });

}  // namespace
