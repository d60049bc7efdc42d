// build watch and the build commands' exit statuses, through the binary.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e/cmd_fixture.h"

namespace quarn::test {
namespace {

class CmdBuild : public CmdFixture {
 protected:
  // A poll every few milliseconds instead of every few seconds.
  CliResult watch(std::vector<std::string> args) {
    args.insert(args.begin(), {"build", "watch"});
    return cli(std::move(args), {{"QUARN_TEST_WATCH_POLL_MS", "5"}});
  }
  // The shipped program (not the test build), with every pause knob the
  // test build or an older program knew set to a few milliseconds.
  CliResult shipped(std::vector<std::string> args) const {
    auto env = base_env();
    env["QUARN_TOKEN"] = token;
    for (const char* knob :
         {"QUARN_WATCH_POLL_MS", "QUARN_RERUN_CHECK_MS", "QUARN_TEST_WATCH_POLL_MS", "QUARN_TEST_RERUN_CHECK_MS"})
      env[knob] = "5";
    args.insert(args.begin(), quarn_bin());
    return run_program(std::move(args), env, {}, repo.str());
  }
  void statuses(const std::vector<std::string>& words) {
    std::vector<Reply> replies;
    for (const auto& w : words) replies.push_back({.body = R"({"status":")" + w + R"("})"});
    fake.on("GET", "/g/r/-/build/status/cnb-7", replies);
  }
};

TEST_F(CmdBuild, WatchPollsToTheEndAndPrintsTheFinalLineOnStdout) {
  statuses({"pending", "running", "running", "success"});
  auto r = watch({"cnb-7"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fake.request_count(), 4u);
  EXPECT_EQ(strip_ansi(r.out).rfind("✓ 构建 cnb-7 已结束: success (总耗时 ", 0), 0u) << r.out;
  auto err = strip_ansi(r.err);
  EXPECT_EQ(err.rfind("Watching cnb-7 (interval=5s, max-wait=7200s)\n▶ cnb-7 pending (已等 ", 0), 0u) << err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << "standard error is no terminal here";
}

TEST_F(CmdBuild, WatchExitStatusFollowsTheBuild) {
  statuses({"running", "failed"});
  auto r = watch({"cnb-7", "--exit-status"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.find("错误"), std::string::npos) << r.err;
  EXPECT_NE(strip_ansi(r.out).find("✗ 构建 cnb-7 已结束: failed"), std::string::npos);

  statuses({"Success"});
  EXPECT_EQ(watch({"cnb-7", "--exit-status"}).exit_code, 0);
  statuses({"canceled"});
  EXPECT_EQ(watch({"cnb-7"}).exit_code, 0) << "without the flag the outcome does not set the status";
}

TEST_F(CmdBuild, WatchTimesOutWithStatusOne) {
  auto r = watch({"cnb-7", "--max-wait", "0"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("等待超时（已等待 "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("构建 cnb-7 仍未进入终态"), std::string::npos);
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(CmdBuild, WatchJsonPrintsOneLinePerPoll) {
  statuses({"pending", "success"});
  auto r = cli({"build", "watch", "cnb-7", "--json"}, {{"QUARN_TEST_WATCH_POLL_MS", "5"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_NE(r.out.find(R"(,"sn":"cnb-7","status":"pending"})"), std::string::npos) << r.out;
}

// The one test of the real interval: -i 0 polls once a second. It runs the
// shipped program, which no variable of the environment can hurry.
TEST_F(CmdBuild, WatchIntervalZeroPollsOncePerSecond) {
  statuses({"pending", "success"});
  auto t0 = std::chrono::steady_clock::now();
  auto r = shipped({"build", "watch", "cnb-7", "-i", "0"});
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fake.request_count(), 2u);
  EXPECT_GE(took, std::chrono::milliseconds(990));
  EXPECT_NE(r.err.find("(interval=0s, max-wait=7200s)"), std::string::npos);
}

// The one test of the real pause between the checks of a rerun build: a
// second apart, in the shipped program whatever the environment says.
TEST_F(CmdBuild, RerunChecksTheNewBuildOnceASecond) {
  auto checks = std::make_shared<std::atomic<int>>(0);
  fake.on("GET", "/g/r/-/build/logs", [checks](const RecordedRequest& q) -> Reply {
    if (q.query == "page_size=1&sn=cnb-7") return {.body = R"({"data":[{"sourceRef":"main"}]})"};
    return {.body = ++*checks == 1 ? R"({"data":[{"status":"running"}]})" : R"({"data":[{"status":"success"}]})"};
  });
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":true,"sn":"cnb-8"})"});
  auto t0 = std::chrono::steady_clock::now();
  auto r = shipped({"build", "rerun", "cnb-7"});
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::size_t new_checks = 0;
  for (const auto& q : fake.requests()) new_checks += q.query == "page_size=1&sn=cnb-8";
  EXPECT_EQ(new_checks, 2u) << "running, then success";
  EXPECT_GE(took, std::chrono::milliseconds(990));
}

TEST_F(CmdBuild, RefusalsByThePlatformExitOne) {
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":false,"message":"no runner"})"});
  auto r = cli({"build", "start"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "✗ 构建触发失败: no runner\n");
  fake.on("DELETE", "/g/r/-/build/logs/cnb-7", {.body = R"({"code":1,"message":"locked"})"});
  r = cli({"build", "delete-log", "cnb-7", "-y"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "✗ locked\n");
  fake.on("POST", "/g/r/-/build/crontab/sync/main", {.body = R"({"code":0})"});
  r = cli({"build", "crontab-sync"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "✓ 分支 main 的定时任务已同步\n");
}

}  // namespace
}  // namespace quarn::test
