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

class CmdDownload : public CmdFixture {};

TEST_F(CmdDownload, AKilledDownloadLeavesTheEarlierFileIntact) {
  std::mutex mu;
  std::condition_variable cv;
  bool halfway = false;
  std::atomic<bool> complete{false};
  TransferServer srv([&](const TransferRequest&, TransferConn& conn) {
    if (complete.load()) {
      conn.send_head(200, 1 << 20);
      conn.send_fill(1 << 20);
      return;
    }
    conn.send_head(200, 1 << 20);
    conn.send_fill(1 << 19);
    {
      std::lock_guard lk(mu);
      halfway = true;
    }
    cv.notify_all();
    conn.wait_peer_gone();
    conn.close();
  });
  fake.on(
      "GET", "/g/r/-/git/contents/big.bin",
      Reply{.body = R"({"type":"lfs","path":"big.bin","size":1048576,"lfs_download_url":")" + srv.url("/o") + R"("})"});
  repo.write("out/big.bin", "previous");

  const std::string marker = "kill-marker-" + std::to_string(::getpid());
  std::thread killer([&] {
    std::unique_lock lk(mu);
    ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(60), [&] { return halfway; }));
    pid_t pid = find_child(marker);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
  });
  auto r = cli({"download", "--files", "big.bin", "--local-dir", "out", "--ref", marker});
  killer.join();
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

  complete = true;
  auto again = cli({"download", "--files", "big.bin", "--local-dir", "out"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(fs::file_size(repo.path() / "out/big.bin"), 1u << 20);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(repo.path() / "out")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"big.bin"}));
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
