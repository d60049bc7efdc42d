// download through the real binary: a run killed with SIGKILL in the middle
// of a file leaves the earlier file at the target untouched, and the next
// run replaces it and clears what the killed one left; refused names end the
// run before anything is written; a file-size limit is a write error.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "cmd_fixture.h"
#include "support/poll.h"
#include "support/process_limits.h"
#include "support/procfs.h"
#include "support/text_compare.h"
#include "support/transfer_server.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// The pid of the running quarnctl whose arguments hold `marker`; -1 when none.
pid_t find_child(const std::string& marker) {
  const auto found = processes_with({"quarnctl", marker});
  return found.empty() ? -1 : found.front();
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
      ASSERT_TRUE(cv_.wait_for(lk, std::chrono::seconds(600), [&] { return halfway_; }));
      pid_t pid = find_child(marker);
      ASSERT_GT(pid, 0) << "half the file had come, but no running quarnctl holds " << marker;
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
// a hostile server aiming at the working copy's config or hooks: that file
// fails alone, never fetched nor written, the working copy's own .git as it
// was, while the file beside it and a look-alike name download.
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
  repo.write("out/.git/config", "mine");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string dir = "docs" + std::to_string(n++);
    const std::string at = dir + "/" + c.path;
    fake.on("GET", "/g/r/-/git/contents/" + dir,
            Reply{.body = R"({"type":"tree","path":")" + dir + R"(","entries":[{"path":")" + dir +
                          R"(/ok.txt","type":"blob"},{"path":")" + at + R"(","type":"blob"}]})"});
    for (const std::string& p : {dir + "/ok.txt", at})
      fake.on("GET", "/g/r/-/git/contents/" + p,
              Reply{.body = R"({"type":"blob","path":")" + p + R"(","content":")" + b64 + R"(","size":40})"})
          .optional();
    auto r = cli({"download", "--files", dir, "--local-dir", "out"});
    if (c.refused) {
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_EQ(r.err, "共 2 个文件待下载\n\n\n下载完成：1 成功，1 失败\n  ✗ " + at + ": 拒绝写入 " + at +
                           "：路径含有 .git 目录\n错误: 下载过程中有 1 个失败项\n\n");
      EXPECT_EQ(repo.read("out/" + dir + "/ok.txt").value_or("<none>"), payload);
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(repo.path() / "out" / dir))
        names.push_back(e.path().filename().string());
      EXPECT_EQ(names, (std::vector<std::string>{"ok.txt"}));
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(repo.read("out/" + at).value_or("<none>"), payload);
      EXPECT_EQ(repo.read("out/" + dir + "/ok.txt").value_or("<none>"), payload);
    }
  }
  EXPECT_EQ(repo.read("out/.git/config").value_or("<none>"), "mine");
}

// An answer may name only the path asked for or paths below it: a folder
// listing that names other files of the repository, or a file answered under
// another name, would have the user's other local files replaced. Such a
// file fails alone, the others arrive, and such a name is never fetched.
TEST_F(CmdDownload, AnswersNamingPathsOutsideTheRequestAreRefused) {
  const std::string b64 = "TkVX";  // "NEW"
  auto blob = [&](const std::string& path) {
    return Reply{.body = R"({"type":"blob","path":")" + path + R"(","content":")" + b64 + R"(","size":3})"};
  };
  fake.on("GET", "/g/r/-/git/contents/docs",
          Reply{.body = R"({"type":"tree","path":"docs","entries":[{"path":"docs/ok.md"},{"path":"README.md"},)"
                        R"({"path":"docs2/x"}]})"});
  fake.on("GET", "/g/r/-/git/contents/docs/ok.md", blob("docs/ok.md"));
  fake.on("GET", "/g/r/-/git/contents/a.txt", blob("b.txt"));
  repo.write("out/README.md", "mine");
  repo.write("out/b.txt", "mine too");

  auto r = cli({"download", "--files", "docs", "--local-dir", "out"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err,
            "共 3 个文件待下载\n\n\n下载完成：1 成功，2 失败\n"
            "  ✗ README.md: 拒绝写入 README.md：不在所请求的路径 docs 之下\n"
            "  ✗ docs2/x: 拒绝写入 docs2/x：不在所请求的路径 docs 之下\n"
            "错误: 下载过程中有 2 个失败项\n\n");
  EXPECT_EQ(repo.read("out/docs/ok.md").value_or("<none>"), "NEW");
  auto renamed = cli({"download", "--files", "a.txt", "--local-dir", "out"});
  EXPECT_EQ(renamed.exit_code, 1) << renamed.err;
  EXPECT_EQ(renamed.err,
            "共 1 个文件待下载\n\n\n下载完成：0 成功，1 失败\n"
            "  ✗ b.txt: 拒绝写入 b.txt：不在所请求的路径 a.txt 之下\n错误: 下载过程中有 1 个失败项\n\n");
  EXPECT_EQ(repo.read("out/README.md").value_or("<none>"), "mine");
  EXPECT_EQ(repo.read("out/b.txt").value_or("<none>"), "mine too");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(repo.path() / "out")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"README.md", "b.txt", "docs"}));
  for (const auto& q : fake.requests()) {
    EXPECT_EQ(q.path.find("README"), std::string::npos) << q.path;
    EXPECT_EQ(q.path.find("docs2"), std::string::npos) << q.path;
  }
}

// Under a file-size limit (ulimit -f in the shell that starts it) every
// writer of the download commands fails like on a full disk: its own write
// error, exit 1 rather than death by SIGXFSZ, no temporary file, and the
// earlier file at the target as it was.
TEST_F(CmdDownload, AFileSizeLimitIsAWriteErrorOfEveryWriter) {
  const std::string big_b64 = [] {
    std::string s;
    for (int i = 0; i < 70000; ++i) s += "cXFx";  // 210,000 bytes of "q"
    return s;
  }();
  fake.on("GET", "/g/r/-/git/contents/blob.bin",
          Reply{.body = R"({"type":"blob","path":"blob.bin","content":")" + big_b64 + R"("})"});
  fake.on(
      "GET", "/g/r/-/git/contents/big.bin",
      Reply{.body = R"({"type":"lfs","path":"big.bin","size":204800,"lfs_download_url":")" + srv.url("/o") + R"("})"});
  complete_ = true;
  const std::string gz = std::string("\x1f\x8b\x08\x00", 4) + std::string(204800, 'g');
  fake.on("GET", "/g/r/-/git/archive/HEAD", Reply{.body = gz, .content_type = "application/gzip"});
  fake.on("GET", "/g/r/-/releases/tags/v1",
          Reply{.body = R"({"id":"9","tag_name":"v1","assets":[{"id":"1","name":"asset.bin"}]})"});
  fake.on("GET", "/g/r/-/releases/download/v1/asset.bin",
          Reply{.body = std::string(204800, 'a'), .content_type = "application/octet-stream"});
  // The other commands that replace a file of the user's.
  const std::string a(40, 'a');
  fake.on("GET", "/g/r/-/issues/7",
          Reply{.body = R"({"number":"7","title":"T","body":")" + std::string(204800, 'i') + R"("})"});
  fake.on("GET", "/g/r/-/issues/7/comments", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/git/commits/main", Reply{.body = R"({"sha":")" + a + R"("})"});
  fake.on("GET", "/g/r/-/git/archive-commit-changed-files/" + a, Reply{.body = gz});
  fake.on("GET", "/g/r/-/badge/git/latest/ci/build",
          Reply{.body = "<svg>" + std::string(204800, 's') + "</svg>", .content_type = "image/svg+xml"});
  fake.on("GET", "/g/r/-/build/runner/download/log/p1",
          Reply{.body = std::string(204800, 'l'), .content_type = "text/plain"});
  struct Case {
    std::vector<std::string> args;
    std::string target;  // relative to the working copy
    std::string error;   // what the output holds, the system's cause after it
  };
  const std::vector<Case> cases = {
      {{"download", "--files", "blob.bin", "--local-dir", "out"},
       "out/blob.bin",
       "  ✗ blob.bin: 写文件 out/blob.bin 失败"},
      {{"download", "--files", "big.bin", "--local-dir", "out"}, "out/big.bin", "  ✗ big.bin: 写文件 out/big.bin 失败"},
      {{"download", "archive", "-o", "out/a.tar.gz"}, "out/a.tar.gz", "错误: 写文件 out/a.tar.gz 失败"},
      {{"release", "download", "v1", "asset.bin", "-o", "out"}, "out/asset.bin", "错误: 写文件 out/asset.bin 失败"},
      {{"release", "download", "v1", "-p", "*.bin", "-o", "out"}, "out/asset.bin", "错误: 写文件 out/asset.bin 失败"},
      {{"issue", "download", "7"}, ".issues/7.md", "错误: 写文件 .issues/7.md 失败"},
      {{"commit", "changed-files", "main", "-o", "out/cf.tar.gz"}, "out/cf.tar.gz", "错误: 写文件 out/cf.tar.gz 失败"},
      {{"badge", "get", "latest", "ci/build", "-o", "out/b.svg"}, "out/b.svg", "错误: 写响应到 out/b.svg 失败"},
      {{"build", "download-log", "p1", "-o", "out/log.txt"}, "out/log.txt", "错误: 写入日志文件 out/log.txt 失败"},
  };
  auto env = base_env();
  env["QUARN_TOKEN"] = token;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    repo.write(c.target, "previous");
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\" \"$@\"", QUARN_TEST_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = run_program(argv, env, {}, repo.str());
    EXPECT_FALSE(r.signaled) << r.exit_code;
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(c.error + ": " + std::strerror(EFBIG) + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(repo.read(c.target).value_or("<none>"), "previous");
    const fs::path folder = (repo.path() / c.target).parent_path();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{fs::path(c.target).filename().string()}));
    fs::remove_all(folder);
  }
}

// ---- at scale: many files at once, and the limits of the machine ------------------

// A repository whose folder "d" holds `files` files d/f0.bin …, served one
// thread per connection so that hundreds of requests are in flight at once.
// As plain files each holds "hello"; as LFS files each body stops after its
// first KiB and stays open until the client goes.
class CmdDownloadAtScale : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    git({"remote", "set-url", "origin", "http://localhost:" + std::to_string(srv.port()) + "/g/r.git"});
  }

  // The program under `wrapper` (prlimit, setpriv: each runs the next word),
  // in the working copy, with the test build's token.
  CliResult run_wrapped(std::vector<std::string> wrapper, const std::vector<std::string>& args) {
    auto env = base_env();
    env["QUARN_TOKEN"] = token;
    wrapper.push_back(QUARN_TEST_BIN);
    wrapper.insert(wrapper.end(), args.begin(), args.end());
    return run_program(std::move(wrapper), env, {}, repo.str());
  }

  std::atomic<int> files{0};
  std::atomic<bool> lfs{false};
  TransferServer srv{[this](const TransferRequest& req, TransferConn& conn) {
    const std::string contents = "/g/r/-/git/contents/";
    if (req.path == contents + "d") {
      std::string entries;
      for (int i = 0; i < files.load(); ++i)
        entries += fmt::format(R"({}{{"path":"d/f{}.bin","type":"blob"}})", i ? "," : "", i);
      conn.reply(200, R"({"type":"tree","path":"d","entries":[)" + entries + "]}");
    } else if (req.path.starts_with(contents + "d/")) {
      const std::string path = req.path.substr(contents.size());
      conn.reply(200, lfs.load() ? R"({"type":"lfs","path":")" + path + R"(","size":1048576,"lfs_download_url":")" +
                                       srv.url("/o/" + path) + R"("})"
                                 : R"({"type":"blob","path":")" + path + R"(","content":"aGVsbG8=","size":5})");
    } else if (req.path.starts_with("/o/")) {
      conn.send_head(200, 1 << 20);
      conn.send_fill(1024);
      conn.wait_peer_gone();
      conn.close();
    } else {
      conn.reply(404, "no route");
    }
  }};
};

// The temporary files in `folder` (none when it is not there yet).
std::size_t temporaries_in(const fs::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().ends_with(".tmp")) ++n;
  return n;
}

// Every file listed in `folder` holds "hello"; how many do.
std::size_t hellos_in(const fs::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (slurp(it->path()) == "hello") ++n;
  return n;
}

struct ManyAtOnce {
  int files;
  int sig;
};

void PrintTo(const ManyAtOnce& c, std::ostream* os) { *os << c.files << "_" << ::sigabbrev_np(c.sig); }

class CmdDownloadSignalAtScale : public CmdDownloadAtScale, public ::testing::WithParamInterface<ManyAtOnce> {};

// With as many files in flight as --concurrency lets, each one's temporary
// written in part, a signal removes every one of them on the way out.
TEST_P(CmdDownloadSignalAtScale, LeavesNoTemporaryWhateverTheConcurrency) {
  const auto [n, sig] = GetParam();
  files = n;
  lfs = true;
  const std::string marker = fmt::format("scale-marker-{}-{}-{}-end", ::getpid(), n, sig);
  const fs::path folder = repo.path() / "out" / "d";
  std::atomic<bool> all_there{false}, found{false};
  std::thread sender([&] {
    all_there = eventually([&] { return temporaries_in(folder) == static_cast<std::size_t>(n); });
    const pid_t pid = find_child(marker);
    found = pid > 0;
    if (found) ::kill(pid, all_there ? sig : SIGKILL);
  });
  // Room for every transfer at once whatever the limit the tests run under.
  auto r = run_wrapped({"prlimit", "--nofile=8192:8192"},
                       {"download", "--files", "d", "--local-dir", "out", "-c", std::to_string(n), "--ref", marker});
  sender.join();
  ASSERT_TRUE(all_there) << "the temporaries never all existed: " << r.err;
  ASSERT_TRUE(found) << "the temporaries were there, but no running quarnctl holds " << marker;
  EXPECT_TRUE(r.signaled) << r.err;
  EXPECT_EQ(r.exit_code, 128 + sig) << r.err;
  EXPECT_EQ(temporaries_in(folder), 0u);
}

INSTANTIATE_TEST_SUITE_P(Signals, CmdDownloadSignalAtScale,
                         ::testing::Values(ManyAtOnce{100, SIGTERM}, ManyAtOnce{100, SIGINT}, ManyAtOnce{200, SIGTERM},
                                           ManyAtOnce{200, SIGHUP}),
                         [](const auto& info) {
                           return std::to_string(info.param.files) + "_" + ::sigabbrev_np(info.param.sig);
                         });

struct OpenFileLimit {
  int soft, hard;
  const char* concurrency;
};

// 2,048 files under an open-file limit, with a --concurrency that the limit
// could not hold if every transfer ran at once: every file arrives, none
// fails for want of a descriptor.
TEST_F(CmdDownloadAtScale, AConcurrencyPastTheOpenFileLimitFailsNoFile) {
  files = 2048;
  const std::vector<OpenFileLimit> cases = {{1024, 1024, "400"}, {1024, 1024, "1000"}, {1024, 8192, "1000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}:{} -c {}", c.soft, c.hard, c.concurrency));
    fs::remove_all(repo.path() / "out");
    auto r = run_wrapped({"prlimit", fmt::format("--nofile={}:{}", c.soft, c.hard)},
                         {"download", "--files", "d", "--local-dir", "out", "-c", c.concurrency});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TEXT_EQ(r.err, "共 2048 个文件待下载\n\n\n下载完成：2048 成功，0 失败\n");
    EXPECT_EQ(hellos_in(repo.path() / "out" / "d"), 2048u);
  }
}

// Hands the tree at `root` to `uid`.
void give_tree(const fs::path& root, uid_t uid) {
  ASSERT_EQ(::lchown(root.c_str(), uid, uid), 0) << root;
  for (const auto& e : fs::recursive_directory_iterator(root))
    ASSERT_EQ(::lchown(e.path().c_str(), uid, uid), 0) << e.path();
}

// Run as a user whose processes may number 40 (ulimit -u), 300 files at
// --concurrency 300: the threads that could not be made leave the work to
// those that could, every file is written, and the summary says so.
TEST_F(CmdDownloadAtScale, ThreadsThatCannotBeMadeFailNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  files = 300;
  const uid_t uid = test::lone_uid();
  give_tree(repo.path(), uid);
  give_tree(home.path(), uid);
  auto r = run_wrapped({"prlimit", "--nproc=40:40", "setpriv", fmt::format("--reuid={}", uid),
                        fmt::format("--regid={}", uid), "--clear-groups", "--"},
                       {"download", "--files", "d", "--local-dir", "out", "-c", "300"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TEXT_EQ(r.err, "共 300 个文件待下载\n\n\n下载完成：300 成功，0 失败\n");
  EXPECT_EQ(hellos_in(repo.path() / "out" / "d"), 300u);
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
