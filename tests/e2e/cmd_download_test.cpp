// download through the real binary: a run killed with SIGKILL in the middle
// of a file leaves the earlier file at the target untouched, and the next
// run replaces it and clears what the killed one left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "cmd_fixture.h"
#include "support/transfer_server.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// The pid of the running quarnctl whose arguments hold `marker`.
pid_t find_child(const std::string& marker) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "cmdline", std::ios::binary);
    std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (cmd.find("quarnctl") != std::string::npos && cmd.find(marker) != std::string::npos)
      return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

class CmdDownload : public CmdFixture {
 protected:
  // The LFS file big.bin, served by `srv` (1 MiB; out/big.bin holds
  // "previous"), and a run of `download` that receives `sig` once half the
  // file has arrived. Later runs get the whole file.
  CliResult interrupted_download(int sig, const std::string& marker) {
    fake.on("GET", "/g/r/-/git/contents/big.bin",
            Reply{.body = R"({"type":"lfs","path":"big.bin","size":1048576,"lfs_download_url":")" + srv.url("/o") +
                          R"("})"});
    repo.write("out/big.bin", "previous");
    std::thread sender([&] {
      std::unique_lock lk(mu_);
      ASSERT_TRUE(cv_.wait_for(lk, std::chrono::seconds(60), [&] { return halfway_; }));
      pid_t pid = find_child(marker);
      ASSERT_GT(pid, 0);
      ::kill(pid, sig);
    });
    auto r = cli({"download", "--files", "big.bin", "--local-dir", "out", "--ref", marker});
    sender.join();
    complete_ = true;
    return r;
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool halfway_ = false;
  std::atomic<bool> complete_{false};
  TransferServer srv{[this](const TransferRequest&, TransferConn& conn) {
    conn.send_head(200, 1 << 20);
    if (complete_.load()) {
      conn.send_fill(1 << 20);
      return;
    }
    conn.send_fill(1 << 19);
    {
      std::lock_guard lk(mu_);
      halfway_ = true;
    }
    cv_.notify_all();
    conn.wait_peer_gone();
    conn.close();
  }};
};

TEST_F(CmdDownload, AKilledDownloadLeavesTheEarlierFileIntact) {
  auto r = interrupted_download(SIGKILL, "kill-marker-" + std::to_string(::getpid()));
  EXPECT_TRUE(r.signaled) << r.err;
  EXPECT_EQ(repo.read("out/big.bin").value_or("<none>"), "previous");
  // Only the killed run's temporary file is there beside it.
  std::size_t others = 0;
  for (const auto& e : fs::directory_iterator(repo.path() / "out")) {
    const std::string n = e.path().filename().string();
    if (n == "big.bin") continue;
    ++others;
    EXPECT_TRUE(n.starts_with(".big.bin.quarn-")) << n;
  }
  EXPECT_LE(others, 1u);

  auto again = cli({"download", "--files", "big.bin", "--local-dir", "out"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(fs::file_size(repo.path() / "out/big.bin"), 1u << 20);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(repo.path() / "out")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"big.bin"}));
}

// Ended by a signal a user or a supervisor sends (Ctrl-C, kill, a closed
// terminal) in the middle of a file, the run removes its temporary file on
// the way out, keeps the earlier file, and still ends by that signal.
class CmdDownloadSignal : public CmdDownload, public ::testing::WithParamInterface<int> {};

TEST_P(CmdDownloadSignal, AnInterruptedDownloadLeavesNoTemporaryFile) {
  const int sig = GetParam();
  auto r = interrupted_download(sig, "signal-marker-" + std::to_string(::getpid()) + "-" + std::to_string(sig));
  EXPECT_TRUE(r.signaled) << r.err;
  EXPECT_EQ(r.exit_code, 128 + sig) << r.err;
  EXPECT_EQ(repo.read("out/big.bin").value_or("<none>"), "previous");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(repo.path() / "out")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"big.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, CmdDownloadSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(::sigabbrev_np(info.param)); });

// A folder listing that names a ".git" folder (in any case, at any depth) is
// a hostile server aiming at the working copy's config or hooks: that item
// fails and nothing of it is written, while a look-alike name downloads.
TEST_F(CmdDownload, PathsThroughAGitFolderAreRefused) {
  const std::string payload = "[core]\n\tfsmonitor = touch /tmp/owned\n";
  const std::string b64 = "W2NvcmVdCglmc21vbml0b3IgPSB0b3VjaCAvdG1wL293bmVkCg==";  // `payload`
  struct Case {
    std::string path;
    bool refused;
  };
  const std::vector<Case> cases = {
      {".git/config", true}, {".GIT/config", true}, {"sub/.git/config", true}, {"a/.gIt/hooks/x", true},
      {".git", true},        {".gitignore", false}, {"x.git/config", false},   {"docs/.github/a.yml", false},
  };
  std::string entries;
  for (const auto& c : cases) {
    if (!entries.empty()) entries += ",";
    const std::string at = "docs/" + c.path;
    entries += R"({"path":")" + at + R"(","type":"blob"})";
    fake.on("GET", "/g/r/-/git/contents/" + at,
            Reply{.body = R"({"type":"blob","path":")" + at + R"(","content":")" + b64 + R"(","size":40})"});
  }
  fake.on("GET", "/g/r/-/git/contents/docs",
          Reply{.body = R"({"type":"tree","path":"docs","entries":[)" + entries + "]}"});
  repo.write("out/.git/config", "mine");

  auto r = cli({"download", "--files", "docs", "--local-dir", "out"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  std::size_t refused = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string at = "docs/" + c.path;
    refused += c.refused;
    if (c.refused) {
      EXPECT_NE(r.err.find("拒绝写入 " + at + "：路径含有 .git 目录"), std::string::npos) << r.err;
      EXPECT_NE(repo.read("out/" + at).value_or("<none>"), payload);
    } else {
      EXPECT_EQ(repo.read("out/" + at).value_or("<none>"), payload);
    }
  }
  EXPECT_EQ(repo.read("out/.git/config").value_or("<none>"), "mine");
  EXPECT_NE(r.err.find(fmt::format("下载过程中有 {} 个失败项", refused)), std::string::npos) << r.err;
}

// An answer may name only the path asked for or paths below it: a folder
// listing that names other files of the repository, or a file answered under
// another name, would have the user's other local files replaced. Such an
// item fails, is not fetched, and the file of that name stays as it was.
TEST_F(CmdDownload, AnswersNamingPathsOutsideTheRequestAreRefused) {
  const std::string b64 = "TkVX";  // "NEW"
  auto blob = [&](const std::string& path) {
    return Reply{.body = R"({"type":"blob","path":")" + path + R"(","content":")" + b64 + R"(","size":3})"};
  };
  fake.on("GET", "/g/r/-/git/contents/docs",
          Reply{.body = R"({"type":"tree","path":"docs","entries":[{"path":"README.md"},{"path":"docs2/x"},)"
                        R"({"path":"docs/ok.md"}]})"});
  fake.on("GET", "/g/r/-/git/contents/docs/ok.md", blob("docs/ok.md"));
  fake.on("GET", "/g/r/-/git/contents/a.txt", blob("b.txt"));
  repo.write("out/README.md", "mine");
  repo.write("out/b.txt", "mine too");

  auto r = cli({"download", "--files", "docs,a.txt", "--local-dir", "out"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(repo.read("out/README.md").value_or("<none>"), "mine");
  EXPECT_EQ(repo.read("out/b.txt").value_or("<none>"), "mine too");
  EXPECT_FALSE(fs::exists(repo.path() / "out/docs2"));
  EXPECT_EQ(repo.read("out/docs/ok.md").value_or("<none>"), "NEW");
  for (const auto& [path, asked] :
       std::vector<std::pair<std::string, std::string>>{{"README.md", "docs"}, {"docs2/x", "docs"}, {"b.txt", "a.txt"}})
    EXPECT_NE(r.err.find("拒绝写入 " + path + "：不在所请求的路径 " + asked + " 之下"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("下载过程中有 3 个失败项"), std::string::npos) << r.err;
  for (const auto& q : fake.requests()) {
    EXPECT_EQ(q.path.find("README"), std::string::npos) << q.path;
    EXPECT_EQ(q.path.find("docs2"), std::string::npos) << q.path;
  }
}

TEST_F(CmdDownload, WithoutFilesItHintsAndExitsZero) {
  auto r = cli({"download"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "请指定要下载的文件，使用 --files 参数，详见 -h\n");
  EXPECT_EQ(fake.request_count(), 0u);
  auto zero = cli({"download", "--files", "a", "-c", "0"});
  EXPECT_EQ(zero.exit_code, 2);
}

}  // namespace
}  // namespace quarn::test
