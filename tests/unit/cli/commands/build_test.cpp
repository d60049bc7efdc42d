// build: listing, start, status, stop and stage against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "cli/commands/build/common.h"
#include "util/text.h"

namespace quarn::test {
namespace {

class Build : public HandlerTest {};

std::string plain(const std::string& s) { return util::strip_ansi(s); }

TEST(BuildFormat, Durations) {
  using cli::build::format_build_duration;
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "-"},
      {-5, "-"},
      {999, "0s"},
      {59999, "59s"},
      {60000, "1m 00s"},
      {3599999, "59m 59s"},
      {3600000, "1h 00m"},
      {25 * 3600000LL + 61000, "25h 01m"},
  };
  for (auto [ms, want] : cases) EXPECT_EQ(format_build_duration(ms), want) << ms;
}

TEST(BuildFormat, IconsIgnoreAsciiCase) {
  using cli::build::build_status_icon;
  const std::pair<const char*, const char*> cases[] = {
      {"SUCCESS", "✓"},  {"ok", "✓"},     {"Failed", "✗"},  {"error", "✗"},   {"fail", "✗"},
      {"canceled", "⦸"}, {"cancel", "⦸"}, {"skip", "⊝"},    {"Skipped", "⊝"}, {"waiting", "▶"},
      {"running", "▶"},  {"?", "·"},      {"failure", "·"}, {"", "·"},
  };
  for (auto [s, want] : cases) EXPECT_EQ(build_status_icon(s), want) << s;
  EXPECT_TRUE(cli::build::is_final_build_state("CANCELLED"));
  EXPECT_FALSE(cli::build::is_final_build_state("skipped"));
  EXPECT_FALSE(cli::build::is_final_build_state("ok"));
}

TEST_F(Build, ListSendsOnlyTheGivenFiltersInOrder) {
  fake.on("GET", "/g/r/-/build/logs", {.body = R"({"data":[]})"});
  auto r = run({"build", "list"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "没有找到构建记录\n");
  EXPECT_EQ(r.out, "");
  r = run({"build", "ls", "-s", "success", "-b", "dev", "-n", "5"});
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].query, "page=1&page_size=30");
  EXPECT_EQ(reqs[1].query, "page=1&page_size=5&sourceRef=dev&status=success");
  run({"build", "list", "--since", "2024-01-01", "--until", "x y", "-e", "push", "-u", "me"});
  EXPECT_EQ(fake.requests()[2].query, "createTime=2024-01-01&endTime=x+y&event=push&page=1&page_size=30&userName=me");
}

TEST_F(Build, ListTableAndJson) {
  fake.on("GET", "/g/r/-/build/logs",
          {.body = R"({"total":"2","data":[{"sn":"cnb-1","status":"success","event":"push","sourceRef":"main",
                      "duration":"61000","createTime":"2024-05-01 10:00"},{"sn":"cnb-2","freeze":"1"}]})"});
  auto r = run({"build", "list"});
  EXPECT_EQ(r.exit, 0) << r.err;
  auto out = plain(r.out);
  EXPECT_NE(out.find("SN"), std::string::npos);
  EXPECT_NE(out.find("cnb-1"), std::string::npos);
  EXPECT_NE(out.find("1m 01s"), std::string::npos);
  EXPECT_NE(out.find("2024-05-01 10:00"), std::string::npos);
  EXPECT_NE(out.find("cnb-2"), std::string::npos);
  r = run({"build", "list", "--json"});
  EXPECT_EQ(r.out, R"({
  "data": [
    {
      "createTime": "2024-05-01 10:00",
      "duration": 61000,
      "event": "push",
      "sn": "cnb-1",
      "sourceRef": "main",
      "status": "success"
    },
    {
      "freeze": true,
      "sn": "cnb-2"
    }
  ],
  "total": 2
}
)");
  r = run({"build", "list", "--jq", ".total"});
  EXPECT_EQ(r.out, "2\n") << r.err;
}

TEST_F(Build, StartBody) {
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":true,"sn":"cnb-9","buildLogUrl":"http://l/9"})"});
  auto r = run({"build", "start", "-b", "dev", "--env", "A=1,B=x=y", "--env", "C", "--sync", "--npc", "QuarnMate",
                "--title", "T"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 构建已触发\n  构建号: cnb-9\n  日志: http://l/9\n");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].body,
            R"({"branch":"dev","env":{"A":"1","B":"x=y"},"npc":{"name":"QuarnMate"},"sync":"true","title":"T"})");
  run({"build", "start", "--env", "novalue", "--npc", "QuarnMate", "--work-mode"});
  EXPECT_EQ(fake.requests()[1].body, R"({"env":{},"npc":{"name":"QuarnMate","workMode":true}})");
  run({"build", "start"});
  EXPECT_EQ(fake.requests()[2].body, "{}");
}

TEST_F(Build, StartResolvesShaUnlessFull) {
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":true})"});
  fake.on("GET", "/g/r/-/git/commits/dev", {.body = R"({"sha":"0123456789abcdef0123456789abcdef01234567"})"});
  auto r = run({"build", "start", "--sha", "dev"});
  EXPECT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].body, R"({"sha":"0123456789abcdef0123456789abcdef01234567"})");
  const std::string full = "ABCDEF0123456789abcdef0123456789abcdef01";
  run({"build", "start", "--sha", full});
  reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[2].body, R"({"sha":")" + full + R"("})");
  r = run({"build", "start", "--sha", "nope"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("无法解析 commit 引用 `nope`："), std::string::npos) << r.err;
  EXPECT_EQ(fake.requests().back().method, "GET");
}

TEST_F(Build, StartRefusedByThePlatformFails) {
  fake.on("POST", "/g/r/-/build/start",
          std::vector<Reply>{
              {.body = R"({"success":false,"message":"no"})"}, {.body = "{}"}, {.body = R"({"success":false})"}});
  auto r = run({"build", "start"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "✗ 构建触发失败: no\n");
  r = run({"build", "start"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "✗ 构建触发失败: 未知错误\n");
  r = run({"build", "start", "--json"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "{\n  \"success\": false\n}\n");
}

TEST_F(Build, StatusWithPipelinesAndStages) {
  fake.on("GET", "/g/r/-/build/status/7",
          {.body = R"({"status":"running","pipelinesStatus":{"p-1":{"name":"build","status":"success",
            "duration":61000,"metricCoreHours":0.125,"labels":[{"key":"k","value":["a",2,true]},{"value":[]}],
            "stages":[{"name":"编译","status":"success","duration":2000},{"name":"lint","status":"skip"},
                      {"status":"running"}]},"p-2":{}}})"});
  auto r = run({"build", "status", "7"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(plain(r.out),
            "构建号:   7\n"
            "状态:     ▶ running\n"
            "\n"
            "流水线 p-1 (build):\n"
            "  状态:   ✓ success\n"
            "  耗时:   1m 01s\n"
            "  核时:   0.12\n"
            "  Labels: k=a,2,true =\n"
            "  Stages:\n"
            "    ✓ 编译         2s\n"
            "    ⊝ lint       skipped\n"
            "    ▶ ?          -\n"
            "\n"
            "流水线 p-2:\n"
            "  状态:   · ?\n");
}

TEST_F(Build, StatusConfigErrorShowsTheLogLink) {
  fake.on("GET", "/g/r/-/build/status/7", {.body = R"({"status":"ERROR"})"});
  fake.on("GET", "/g/r/-/build/logs", {.body = R"({"data":[{"buildLogUrl":"http://log/7"}]})"});
  auto r = run({"build", "view", "7"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(plain(r.out),
            "构建号:   7\n状态:     ✗ ERROR\n"
            "流水线配置错误（事件未在 .quarn.yml 定义或配置解析失败），详见构建日志\n构建日志: http://log/7\n");
  EXPECT_EQ(fake.requests()[1].query, "page_size=1&sn=7");

  // A failing look-up is ignored; a build without status shows "?".
  fake.on("GET", "/g/r/-/build/logs", {.status = 500, .body = "x"});
  r = run({"build", "status", "7"});
  EXPECT_EQ(r.exit, 0);
  fake.on("GET", "/g/r/-/build/status/8", {.body = "{}"});
  r = run({"build", "status", "8"});
  EXPECT_EQ(plain(r.out), "构建号:   8\n状态:     · ?\n");
  r = run({"build", "status", "8", "--jq", ".status"});
  EXPECT_EQ(r.out, "null\n");
}

TEST_F(Build, StopAndItsRefusal) {
  fake.on("POST", "/g/r/-/build/stop/7",
          std::vector<Reply>{{.body = R"({"success":true,"message":"done"})"},
                             {.body = "{}"},
                             {.body = R"({"success":false,"message":"busy"})"}});
  auto r = run({"build", "cancel", "7"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "✓ 构建 7 已停止\n  done\n");
  EXPECT_EQ(fake.requests()[0].body, "{}");
  r = run({"build", "stop", "7"});
  EXPECT_EQ(r.err, "✓ 构建 7 已停止\n");
  r = run({"build", "stop", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "✗ 构建 7 停止失败: busy\n");
}

constexpr const char* kStages = R"({"pipelinesStatus":{"p1":{"stages":[{"name":"Prepare env"},{"name":"hello"},
  {"name":"world"},{"name":"prepare"},{"name":"End x"}]}}})";

TEST_F(Build, StageResolvesNamesAndPassesIds) {
  fake.on("GET", "/g/r/-/build/status/7", {.body = kStages});
  fake.on("GET", "/g/r/-/build/logs/stage/7/p1/stage-1",
          {.body = R"({"name":"world","status":"success","duration":1000,"error":"","content":["a","b"]})"});
  fake.on("GET", "/g/r/-/build/logs/stage/7/p1/stage-12", {.body = R"({"error":"bad"})"});
  fake.on("GET", "/g/r/-/build/logs/stage/7/p1/beforeEnd", {.body = "{}"});
  auto r = run({"build", "stage", "7", "p1", "world"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(plain(r.out), "Stage:    world\n状态:     success\n耗时:     1s\n日志:\n  a\n  b\n");
  EXPECT_EQ(fake.request_count(), 2u);
  r = run({"build", "stage", "7", "p1", "stage-12"});
  EXPECT_EQ(plain(r.out), "Stage:    \n状态:     \n耗时:     -\n错误:     bad\n");
  r = run({"build", "stage", "7", "p1", "beforeEnd"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(fake.request_count(), 4u) << "ids and system stages need no status request";
}

TEST_F(Build, StageResolutionFailures) {
  fake.on("GET", "/g/r/-/build/status/7", {.body = kStages});
  fake.on("GET", "/g/r/-/build/status/8", {.body = "{}"});
  fake.on("GET", "/g/r/-/build/status/9", {.body = R"({"pipelinesStatus":{"p1":{}}})"});
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"7", "p1", "Prepare env"},
       "错误: 找不到 stage `Prepare env`。可用：\n  hello (stage-0)\n  world (stage-1)\n或用系统 stage：prepare / "
       "beforeEnd / end / debugDetection\n"},
      {{"7", "p1", "stage-x"}, "错误: 找不到 stage `stage-x`。"},
      {{"7", "p9", "hello"}, "错误: 找不到流水线 p9，可用流水线：p1\n"},
      {{"8", "p1", "hello"}, "错误: 构建 8 无 pipelines 数据，无法解析 stage 名字\n"},
      {{"9", "p1", "hello"}, "错误: 流水线 p1 无 stages，无法解析 stage 名字\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"build", "stage"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  for (const auto& q : fake.requests()) EXPECT_EQ(q.path.find("/logs/stage/"), std::string::npos);
}

TEST_F(Build, NoRepositoryRefusesBeforeSending) {
  auto r = run({"build", "stop", "7"}, {.repo = ""});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("仓库路径不能为空"), std::string::npos) << r.err;
  EXPECT_EQ(fake.request_count(), 0u);
}

struct Case {
  std::vector<std::string> args;
  const char* words;  // the command as the error names it
};

TEST_F(Build, CommandsNotYetBuilt) {
  const Case cases[] = {
      {{"build", "ai-audit", "7", "p1"}, "build ai-audit"},
      {{"build", "ai-requests", "7", "p1"}, "build ai-requests"},
      {{"build", "ai-requests", "7", "p1", "--page", "-1"}, "build ai-requests"},
      {{"build", "ai-request", "7", "p1", "r1"}, "build ai-request"},
      {{"build", "rerun", "7"}, "build rerun"},
      {{"build", "rerun", "7", "-e", "api_trigger_x", "--sync"}, "build rerun"},
      {{"build", "watch", "7"}, "build watch"},
      {{"build", "watch", "7", "-i", "18446744073709551615", "--max-wait", "0", "--exit-status"}, "build watch"},
      {{"build", "download-log", "p1"}, "build download-log"},
      {{"build", "download-log", "p1", "-o", "log.txt"}, "build download-log"},
      {{"build", "delete-log", "7", "-y"}, "build delete-log"},
      {{"build", "crontab-sync"}, "build crontab-sync"},
      {{"build", "crontab-sync", "dev"}, "build crontab-sync"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " / " + std::to_string(c.args.size()));
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Build, BadValuesStopAtTheParser) {
  const std::vector<std::vector<std::string>> cases = {
      {"build", "list", "-n", "4294967296"}, {"build", "start", "--npc", "Other"}, {"build", "start", "--work-mode"},
      {"build", "watch", "7", "-i", "-1"},   {"build", "stage", "7", "p1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1] + " " + args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
