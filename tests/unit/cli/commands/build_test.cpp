// build: listing, start, status, stop and stage against the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "cli/commands/build/common.h"
#include "util/io.h"
#include "util/test_seams.h"
#include "util/text.h"

namespace quarn::test {
namespace {

// Runs the `build` subcommands in-process and checks three things: the exit code, the split
// between stdout and stderr, and the requests the fake platform recorded. A test registers canned
// replies with `fake.on`, calls `run`, then reads `fake.requests()`. That record grows over the
// whole test, so an index such as `[2]` counts from the test's first request, not from the latest
// run. A route given a list of replies hands them out one per request and stays on the last, so
// the order of runs must match the order of replies. Tests that poll use `BuildPolling`, which
// shortens the waits, and table output is taken apart by `lines_of` and `cells`.
class Build : public HandlerTest {};

// Strips colour and erase-line sequences but leaves carriage returns, so a test about cursor
// control must look at the raw text instead.
std::string plain(const std::string& s) { return util::strip_ansi(s); }

// Milliseconds are cut down, not rounded: 59999 is still 59s. From one hour up the seconds are
// dropped, and hours do not roll over into days, so 25 h plus 61 s gives "25h 01m". Zero and
// negative values mean "no duration" and print as "-", while 1 to 999 ms print as "0s".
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

// Whole words are matched, not prefixes: "fail" and "failed" get the cross, but "failure" gets the
// neutral dot, like an unknown or empty state.
TEST(BuildFormat, IconsIgnoreAsciiCase) {
  using cli::build::build_status_icon;
  const std::pair<const char*, const char*> cases[] = {
      {"SUCCESS", "✓"},  {"ok", "✓"},     {"Failed", "✗"},  {"error", "✗"},   {"fail", "✗"},
      {"canceled", "⦸"}, {"cancel", "⦸"}, {"skip", "⊝"},    {"Skipped", "⊝"}, {"waiting", "▶"},
      {"running", "▶"},  {"?", "·"},      {"failure", "·"}, {"", "·"},
  };
  for (auto [s, want] : cases) EXPECT_EQ(build_status_icon(s), want) << s;
  // Having an icon does not make a state final. "ok" and "skipped" both have one above, yet
  // neither counts as an end state here.
  EXPECT_TRUE(cli::build::is_final_build_state("CANCELLED"));
  EXPECT_FALSE(cli::build::is_final_build_state("skipped"));
  EXPECT_FALSE(cli::build::is_final_build_state("ok"));
}

// The recorded query has its keys in alphabetical order, whatever the order of the options: `-s`
// comes before `-b`, yet sourceRef precedes status. Page 1 and size 30 are filled in by default,
// and other filters appear only when given.
TEST_F(Build, ListSendsOnlyTheGivenFiltersInOrder) {
  fake.on("GET", "/g/r/-/build/logs", {.body = R"({"data":[]})"});
  auto r = run({"build", "list"});
  EXPECT_EQ(r.exit, 0);
  // The notice goes to stderr, so a pipe reading stdout gets nothing for an empty list.
  EXPECT_EQ(r.err, "没有找到构建记录\n");
  EXPECT_EQ(r.out, "");
  r = run({"build", "ls", "-s", "success", "-b", "dev", "-n", "5"});
  // `auto` makes a copy, so requests sent by later runs do not show up in it; the check on the
  // third query calls `requests()` again.
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].query, "page=1&page_size=30");
  EXPECT_EQ(reqs[1].query, "page=1&page_size=5&sourceRef=dev&status=success");
  // The blank in "x y" has to be form-encoded, which is why the expected query holds `x+y`.
  run({"build", "list", "--since", "2024-01-01", "--until", "x y", "-e", "push", "-u", "me"});
  EXPECT_EQ(fake.requests()[2].query, "createTime=2024-01-01&endTime=x+y&event=push&page=1&page_size=30&userName=me");
}

TEST_F(Build, ListTableAndJson) {
  // The platform sends numbers and flags as strings here. The second build has neither status nor
  // duration, which shows that a sparse row is still listed.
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
  // Strings are turned into real types on the way out: "61000" becomes 61000, "2" becomes 2, and
  // freeze "1" becomes true. Fields missing from the reply are left out rather than printed as
  // null, and keys come out sorted.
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
  // The filter sees the converted data, so the total prints as the number 2 without quotes.
  r = run({"build", "list", "--jq", ".total"});
  EXPECT_EQ(r.out, "2\n") << r.err;
}

// Covers how options become the JSON body. `--env` may be repeated, is split at commas, and each
// piece is cut at its first "=", so `B=x=y` gives B the value "x=y". A piece without "=", such as
// `C`, is dropped.
TEST_F(Build, StartBody) {
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":true,"sn":"cnb-9","buildLogUrl":"http://l/9"})"});
  auto r = run({"build", "start", "-b", "dev", "--env", "A=1,B=x=y", "--env", "C", "--sync", "--npc", "QuarnMate",
                "--title", "T"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 构建已触发\n  构建号: cnb-9\n  日志: http://l/9\n");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 1u);
  // The two flags differ in type: sync is sent as the string "true", while workMode further down
  // is a JSON boolean.
  EXPECT_EQ(reqs[0].body,
            R"({"branch":"dev","env":{"A":"1","B":"x=y"},"npc":{"name":"QuarnMate"},"sync":"true","title":"T"})");
  // With no usable pair, env is still sent as an empty object; it is absent only when the option
  // was not given, as in the last run.
  run({"build", "start", "--env", "novalue", "--npc", "QuarnMate", "--work-mode"});
  EXPECT_EQ(fake.requests()[1].body, R"({"env":{},"npc":{"name":"QuarnMate","workMode":true}})");
  run({"build", "start"});
  EXPECT_EQ(fake.requests()[2].body, "{}");
}

// A reference is first looked up as a commit, and the sha from that reply goes into the start
// body. A value that is already 40 hex digits skips the look-up.
TEST_F(Build, StartResolvesShaUnlessFull) {
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":true})"});
  fake.on("GET", "/g/r/-/git/commits/dev", {.body = R"({"sha":"0123456789abcdef0123456789abcdef01234567"})"});
  auto r = run({"build", "start", "--sha", "dev"});
  EXPECT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].body, R"({"sha":"0123456789abcdef0123456789abcdef01234567"})");
  // Forty digits in mixed case: it must count as a full sha and reach the platform with its
  // capitals unchanged.
  const std::string full = "ABCDEF0123456789abcdef0123456789abcdef01";
  run({"build", "start", "--sha", full});
  // Two requests came from the first run, so a total of three proves that the full sha caused a
  // start and no look-up.
  reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[2].body, R"({"sha":")" + full + R"("})");
  r = run({"build", "start", "--sha", "nope"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("无法解析 commit 引用 `nope`："), std::string::npos) << r.err;
  // The failed look-up is the last thing sent, so no build was started from an unresolved
  // reference.
  EXPECT_EQ(fake.requests().back().method, "GET");
}

// The HTTP exchange succeeds here, and the body decides. Start needs an explicit `success: true`:
// the empty object in the second reply fails too, with a fallback text because it has no message.
// `StopAndItsRefusal` shows the opposite rule for stop.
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
  // JSON output still prints the platform's answer, but the exit code stays 1 so that scripts
  // notice the refusal.
  r = run({"build", "start", "--json"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "{\n  \"success\": false\n}\n");
}

// Covers the full layout and its fallbacks. 0.125 core hours print as 0.12, since the value is
// exact in binary and the tie goes to the even digit. The label without key or values is reduced
// to a bare "=", and a skipped stage shows "skipped" in place of a duration.
TEST_F(Build, StatusWithPipelinesAndStages) {
  fake.on("GET", "/g/r/-/build/status/7",
          {.body = R"({"status":"running","pipelinesStatus":{"p-1":{"name":"build","status":"success",
            "duration":61000,"metricCoreHours":0.125,"labels":[{"key":"k","value":["a",2,true]},{"value":[]}],
            "stages":[{"name":"编译","status":"success","duration":2000},{"name":"lint","status":"skip"},
                      {"status":"running"}]},"p-2":{}}})"});
  auto r = run({"build", "status", "7"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // Stage names are padded by character count, not by display width: 2 characters plus 9 blanks, 4
  // plus 7 and 1 plus 10 all put the last column after 11 characters. The empty pipeline p-2 keeps
  // its status line and drops the rest.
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

// An error status with no pipelines is taken as a configuration problem, which triggers a second
// request to find the log link. The command itself still exits 0, because the status query worked.
TEST_F(Build, StatusConfigErrorShowsTheLogLink) {
  fake.on("GET", "/g/r/-/build/status/7", {.body = R"({"status":"ERROR"})"});
  fake.on("GET", "/g/r/-/build/logs", {.body = R"({"data":[{"buildLogUrl":"http://log/7"}]})"});
  auto r = run({"build", "view", "7"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(plain(r.out),
            "构建号:   7\n状态:     ✗ ERROR\n"
            "流水线配置错误（事件未在 .quarn.yml 定义或配置解析失败），详见构建日志\n构建日志: http://log/7\n");
  // Index 1 is that second request: it asks the log list for a single entry with this sn.
  EXPECT_EQ(fake.requests()[1].query, "page_size=1&sn=7");

  // A failing look-up is ignored; a build without status shows "?".
  fake.on("GET", "/g/r/-/build/logs", {.status = 500, .body = "x"});
  r = run({"build", "status", "7"});
  EXPECT_EQ(r.exit, 0);
  fake.on("GET", "/g/r/-/build/status/8", {.body = "{}"});
  r = run({"build", "status", "8"});
  EXPECT_EQ(plain(r.out), "构建号:   8\n状态:     · ?\n");
  // A filter on a missing field yields null and is not an error.
  r = run({"build", "status", "8", "--jq", ".status"});
  EXPECT_EQ(r.out, "null\n");
}

// Only an explicit `success: false` counts as a refusal; the empty object in the second reply
// still means stopped. The indented message line appears only when the reply carries a message.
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

// Five stages, of which only two get a number: "hello" is stage-0 and "world" is stage-1. "Prepare
// env", "prepare" and "End x" are passed over in the count, so a stage's position in this array is
// not its id.
constexpr const char* kStages = R"({"pipelinesStatus":{"p1":{"stages":[{"name":"Prepare env"},{"name":"hello"},
  {"name":"world"},{"name":"prepare"},{"name":"End x"}]}}})";

// A name costs two requests: the status to translate it into an id, then the log. An id of the
// form stage-N or a system stage name goes straight into the path, so stage-12 is asked for
// although the pipeline has no such stage.
TEST_F(Build, StageResolvesNamesAndPassesIds) {
  fake.on("GET", "/g/r/-/build/status/7", {.body = kStages});
  fake.on("GET", "/g/r/-/build/logs/stage/7/p1/stage-1",
          {.body = R"({"name":"world","status":"success","duration":1000,"error":"","content":["a","b"]})"});
  fake.on("GET", "/g/r/-/build/logs/stage/7/p1/stage-12", {.body = R"({"error":"bad"})"});
  fake.on("GET", "/g/r/-/build/logs/stage/7/p1/beforeEnd", {.body = "{}"});
  auto r = run({"build", "stage", "7", "p1", "world"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The reply's empty error string prints no error line; the next run, with "bad", does print one.
  EXPECT_EQ(plain(r.out), "Stage:    world\n状态:     success\n耗时:     1s\n日志:\n  a\n  b\n");
  EXPECT_EQ(fake.request_count(), 2u);
  r = run({"build", "stage", "7", "p1", "stage-12"});
  EXPECT_EQ(plain(r.out), "Stage:    \n状态:     \n耗时:     -\n错误:     bad\n");
  r = run({"build", "stage", "7", "p1", "beforeEnd"});
  EXPECT_EQ(r.exit, 0);
  // Two requests for "world" plus one for each of the two ids.
  EXPECT_EQ(fake.request_count(), 4u) << "ids and system stages need no status request";
}

// A name that cannot be resolved must end the command before any log is asked for, and each reason
// has its own message.
TEST_F(Build, StageResolutionFailures) {
  fake.on("GET", "/g/r/-/build/status/7", {.body = kStages});
  fake.on("GET", "/g/r/-/build/status/8", {.body = "{}"});
  fake.on("GET", "/g/r/-/build/status/9", {.body = R"({"pipelinesStatus":{"p1":{}}})"});
  // `args` follows "build stage"; `err` needs to be only the beginning of the expected message.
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
    // `rfind` with position 0 can match only at the start, which makes this a prefix test. That
    // lets the `stage-x` case leave out the list of stages that follows. `stage-x` has no number,
    // so it is looked up as a name instead of being passed on as an id.
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Status requests are expected here; what must not appear is a request for a stage log.
  for (const auto& q : fake.requests()) EXPECT_EQ(q.path.find("/logs/stage/"), std::string::npos);
}

// The other arguments are valid, so the empty repository alone has to stop the command.
TEST_F(Build, NoRepositoryRefusesBeforeSending) {
  auto r = run({"--repo", "", "build", "stop", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("仓库路径不能为空"), std::string::npos) << r.err;
  EXPECT_EQ(fake.request_count(), 0u);
}

// Watch and rerun pause for a millisecond at most here, not seconds.
class BuildPolling : public Build {
 protected:
  // `std::min` caps a pause without lengthening it, so an interval of 0 stays 0.
  BuildPolling() {
    for (auto which : kPauses)
      util::seams::set_wait(which,
                            [](std::chrono::milliseconds d) { return std::min(d, std::chrono::milliseconds(1)); });
  }
  // The hooks are set through a free function and would outlast the fixture, so each one is
  // cleared to keep later tests from running with shortened waits.
  ~BuildPolling() override {
    for (auto which : kPauses) util::seams::set_wait(which, {});
  }
  // Constructor and destructor both walk this list, so a pause added here is shortened and
  // restored together.
  static constexpr util::Wait kPauses[] = {util::Wait::WatchPoll, util::Wait::RerunCheck};
};

// Builds one status reply per word, in order. The words are pasted into the JSON unescaped, so
// they must not contain quotes or backslashes.
std::vector<Reply> statuses(std::vector<std::string> words) {
  std::vector<Reply> out;
  for (auto& w : words) out.push_back({.body = R"({"status":")" + w + R"("})"});
  return out;
}

// Progress goes to stderr and the final result to stdout, so a pipe gets just the one closing
// line. Three replies lead to exactly three requests: watching stops at the first final state.
TEST_F(BuildPolling, WatchUntilFinalOffATerminal) {
  fake.on("GET", "/g/r/-/build/status/7", statuses({"pending", "running", "success"}));
  auto r = run({"build", "watch", "7"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.request_count(), 3u);
  // The header shows the configured 5 seconds, while the elapsed times stay at 0s because the
  // fixture shortens the real pause.
  EXPECT_EQ(plain(r.err),
            "Watching 7 (interval=5s, max-wait=7200s)\n"
            "▶ 7 pending (已等 0s)\n"
            "▶ 7 running (已等 0s)\n"
            "✓ 7 success (已等 0s)\n");
  EXPECT_EQ(r.err.find("\x1b[2K"), std::string::npos) << "no cursor control off a terminal";
  EXPECT_EQ(plain(r.out), "✓ 构建 7 已结束: success (总耗时 0s)\n");
}

// On a terminal one line is redrawn, so no line feed separates the polls. `plain` removes the
// erase sequences and leaves the carriage returns, which is why the raw text is counted separately
// below.
TEST_F(BuildPolling, WatchRedrawsInPlaceOnATerminal) {
  fake.on("GET", "/g/r/-/build/status/7", statuses({"pending", "failed"}));
  auto r = run({"build", "watch", "7", "-i", "0"}, {.terminal = true});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(plain(r.err),
            "Watching 7 (interval=0s, max-wait=7200s)\n"
            "\r▶ 7 pending (已等 0s)"
            "\r✗ 7 failed (已等 0s)"
            "\r");
  // Each poll begins with carriage return and erase-line, written raw.
  std::size_t n = 0;
  // Counts occurrences: `p` moves to each match and then one past it, and the loop ends when
  // nothing more is found.
  for (std::size_t p = 0; (p = r.err.find("\r\x1b[2K", p)) != std::string::npos; ++p) ++n;
  // Two polls, plus one last erase that clears the progress line before the result is printed.
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(plain(r.out), "✗ 构建 7 已结束: failed (总耗时 0s)\n");
}

// With `--exit-status` the build's outcome becomes the exit code, ignoring case. The non-zero exit
// reports a result and not a fault of the command, so no error line may appear.
TEST_F(BuildPolling, WatchExitStatus) {
  const std::pair<const char*, int> cases[] = {{"failed", 1}, {"SUCCESS", 0}, {"cancel", 1}, {"Error", 1}};
  for (auto [word, code] : cases) {
    // Registering the route again replaces the previous word. The single reply serves both runs of
    // this round.
    fake.on("GET", "/g/r/-/build/status/7", statuses({word}));
    auto r = run({"build", "watch", "7", "--exit-status"});
    EXPECT_EQ(r.exit, code) << word;
    EXPECT_EQ(r.err.find("错误"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("已结束"), std::string::npos);
    // Without the flag a failed build still ends with 0.
    EXPECT_EQ(run({"build", "watch", "7"}).exit, 0);
  }
}

// Each poll prints one compact JSON object on its own line to stdout, and the progress text on
// stderr is suppressed.
TEST_F(BuildPolling, WatchJsonLines) {
  fake.on("GET", "/g/r/-/build/status/7", statuses({"pending", "success"}));
  auto r = run({"build", "watch", "7", "--json"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "");
  // Keeps the line feed. If the output had none, `npos + 1` wraps to 0, the piece is empty and the
  // prefix check below fails.
  auto first = r.out.substr(0, r.out.find('\n') + 1);
  EXPECT_TRUE(first.starts_with(R"({"elapsed_ms":)")) << r.out;
  EXPECT_TRUE(first.ends_with(R"(,"sn":"7","status":"pending"})"
                              "\n"))
      << r.out;
  // The first poll must not report 0 ms: a zero duration is shown as "-", whereas the text output
  // expects "0s" from the start.
  EXPECT_EQ(first.find(R"("elapsed_ms":0,)"), std::string::npos);
  EXPECT_NE(r.out.find(R"("status":"success"})"
                       "\n"),
            std::string::npos);
  // The run above used up both replies and the last one keeps answering, so this watch sees
  // "success" at once and prints a single line.
  r = run({"build", "watch", "7", "--jq", ".status"});
  EXPECT_EQ(r.out, "\"success\"\n") << "a text keeps its quotes";
}

TEST_F(BuildPolling, WatchTimeoutAndFailedPoll) {
  // The limit is checked before the first poll, so a maximum of 0 ends the command without a
  // request. The waited time is then zero, which is printed as "-".
  auto r = run({"build", "watch", "7", "--max-wait", "0"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "Watching 7 (interval=5s, max-wait=0s)\n错误: 等待超时（已等待 -），构建 7 仍未进入终态\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
  // A failed status request ends the watch at once instead of being retried until the time limit.
  fake.on("GET", "/g/r/-/build/status/7", {.status = 404, .body = "gone"});
  r = run({"build", "watch", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("错误: 查询构建 7 状态失败: gone"), std::string::npos) << r.err;
}

// The build-log route answers by the sn asked for.
void serve_logs(FakePlatform& fake, std::string old_build, std::vector<std::string> new_states) {
  // The handler lambda is not mutable and may be copied, so the counter lives behind a shared
  // pointer where all copies advance the same number.
  auto calls = std::make_shared<std::size_t>(0);
  fake.on("GET", "/g/r/-/build/logs", [=](const RecordedRequest& q) -> Reply {
    // The old build is fixed as sn 7; any other query is treated as a check on the new build.
    if (q.query == "page_size=1&sn=7") return {.body = R"({"data":[)" + old_build + "]}"};
    // Past the end the last state repeats, so a list of one answers every check the same way.
    // `new_states` must not be empty, since `size() - 1` would wrap around.
    std::size_t i = std::min((*calls)++, new_states.size() - 1);
    return {.body = R"({"data":[)" + new_states[i] + "]}"};
  });
}

// A rerun takes branch and sha from the old build's log entry but not its event: "push" is
// replaced by `api_trigger` unless `-e` says otherwise. The closing note about the branch belongs
// to a start that sent a sha.
TEST_F(BuildPolling, RerunCarriesBranchShaAndTheNewEvent) {
  serve_logs(fake, R"({"sourceRef":"dev","sha":"abc","event":"push"})", {R"({"status":"success"})"});
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":true,"sn":"8","buildLogUrl":"http://l/8"})"});
  auto r = run({"build", "rerun", "7", "--sync"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err,
            "从构建 7 提取参数:\n  分支:   dev\n  Commit: abc\n  原事件: push\n"
            "  新事件: api_trigger (QUARN API 仅接受 api_trigger∗)\n\n"
            "✓ 构建已重新触发\n  新构建号: 8\n  日志:     http://l/8\n"
            "  注意:     QUARN 后端拿到 sha 后会忽略 branch 字段，`build list` 表里新构建 BRANCH 列可能空\n");
  auto reqs = fake.requests();
  // Look-up of the old build, start, and one check; the new build already succeeded, so no further
  // check follows.
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[1].body, R"({"branch":"dev","event":"api_trigger","sha":"abc","sync":"true"})");
  EXPECT_EQ(reqs[2].query, "page_size=1&sn=8");
}

// When the chosen event equals the old one, a single event line replaces the old and new pair.
// Branch and sha are missing from the entry, so they are left out of both the text and the body.
TEST_F(BuildPolling, RerunSameEventAndNoSha) {
  serve_logs(fake, R"({"event":"api_trigger_x"})", {R"({"status":"pending"})"});
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":true,"sn":"8"})"});
  auto r = run({"build", "rerun", "7", "-e", "api_trigger_x"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "从构建 7 提取参数:\n  事件:   api_trigger_x\n\n✓ 构建已重新触发\n  新构建号: 8\n");
  auto reqs = fake.requests();
  // One look-up, one start and five checks make seven. A build still pending after the fifth check
  // counts as a successful rerun.
  ASSERT_EQ(reqs.size(), 7u) << "five checks of a build that stays pending";
  EXPECT_EQ(reqs[1].body, R"({"event":"api_trigger_x"})");
}

// Status "error" alone does not condemn the new build: the pipeline ids must also end in "-error".
// Here the first check finds it pending and the second finds the error, so the check has to be
// repeated.
TEST_F(BuildPolling, RerunThatFailsAtOnce) {
  serve_logs(fake, R"({"sourceRef":"dev"})",
             {R"({"status":"pending"})",
              R"({"status":"error","buildLogUrl":"http://l/8","pipelines":[{"id":"a-error"},{"id":"b-error"}]})"});
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":true,"sn":"8"})"});
  auto r = run({"build", "rerun", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("✗ 新构建 8 立即失败：该 commit 的 .quarn.yml 没有为事件 `api_trigger` 定义流水线"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("；构建日志：http://l/8\n错误: 构建重跑失败\n"), std::string::npos) << r.err;

  // One pipeline that did not fail that way: the rerun stands.
  serve_logs(fake, R"({"sourceRef":"dev"})", {R"({"status":"error","pipelines":[{"id":"a-error"},{"id":"b"}]})"});
  // The id "b" lacks the suffix, so the same error status now leaves the exit code at 0. JSON mode
  // prints the start reply and keeps stderr empty.
  r = run({"build", "rerun", "7", "--json"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"sn\": \"8\",\n  \"success\": true\n}\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(BuildPolling, RerunFailures) {
  // An empty list means that the old build does not exist, so the rerun ends before anything is
  // started.
  fake.on("GET", "/g/r/-/build/logs", {.body = R"({"data":[]})"});
  auto r = run({"build", "rerun", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 未找到构建 7，请确认 SN 正确\n\n");

  serve_logs(fake, "{}", {"{}"});
  // This error code in the body adds a hint about the missing event, and the general API error
  // still follows it.
  fake.on("POST", "/g/r/-/build/start", {.status = 400, .body = "CONFIG_EVENT_EMPTY"});
  r = run({"build", "rerun", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("✗ 该 commit 的 .quarn.yml 没有为事件 `api_trigger` 定义流水线。"), std::string::npos);
  EXPECT_NE(r.err.find("错误: 触发新构建失败: API 请求失败 (HTTP 400): CONFIG_EVENT_EMPTY"), std::string::npos)
      << r.err;

  // A start answered success false: reported and exit 1 (no check made).
  fake.on("POST", "/g/r/-/build/start", {.body = R"({"success":false,"message":"quota"})"});
  // The count includes the earlier runs of this test, so only the difference matters: one look-up
  // and one start.
  auto before = fake.request_count();
  r = run({"build", "rerun", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.ends_with("\n\n✗ 构建重跑失败: quota\n")) << r.err;
  EXPECT_EQ(fake.request_count(), before + 2);
}

// A line feed is added only where the log does not end in one: "a\nb" gains it, "a\n" stays as it
// is, and an empty log becomes a single line feed. `--json` has no effect on this output.
TEST_F(Build, DownloadLogToStdoutEndsWithOneLineFeed) {
  fake.on("GET", "/g/r/-/build/runner/download/log/p1",
          std::vector<Reply>{{.body = "a\nb", .content_type = "text/plain"},
                             {.body = "a\n", .content_type = "text/plain"},
                             {.body = "", .content_type = "text/plain"}});
  EXPECT_EQ(run({"build", "download-log", "p1"}).out, "a\nb\n");
  EXPECT_EQ(run({"build", "download-log", "p1", "--json"}).out, "a\n");
  EXPECT_EQ(run({"build", "download-log", "p1"}).out, "\n");
  fake.on("GET", "/g/r/-/build/runner/download/log/p2", {.status = 404, .body = "none"});
  auto r = run({"build", "download-log", "p2"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 下载流水线 p2 日志失败: none\n\n");
}

// A runner log is text any contributor controls: on a terminal its controls
// are shown in their visible form, its colours too; into a pipe it stays exact.
TEST_F(Build, DownloadLogOnATerminalCannotDriveIt) {
  // Mixes window title, erase, cursor, colour and device control sequences, in both their ESC form
  // and their UTF-8 C1 form (U+009B, U+0090). The literal is split after `\x9b` because a hex
  // escape takes in all hex digits that follow, so "31" would become part of it.
  const std::string log =
      "step 1\x1b]0;owned\x07 \x1b[2J\x1b[H\x1b[5A\rover \xc2\x9b"
      "31m csi \xc2\x90q dcs \x1bP1$r\x1b\\ \x1b[32mok\x1b[0m\n";
  fake.on("GET", "/g/r/-/build/runner/download/log/p1", Reply{.body = log, .content_type = "text/plain"});
  auto tty = run({"build", "download-log", "p1"}, {.terminal = true});
  ASSERT_EQ(tty.exit, 0) << tty.err;
  // The failure message passes the sequence through `terminal_safe`, so a failing test does not
  // send it to the developer's own terminal.
  for (const char* bad : {"\x1b]", "\x1b[2J", "\x1b[H", "\x1b[5A", "\r", "\xc2\x9b", "\xc2\x90", "\x1bP"})
    EXPECT_EQ(tty.out.find(bad), std::string::npos) << util::terminal_safe(bad);
  EXPECT_TRUE(tty.out.starts_with("step 1^[]0;owned^G ^[[2J")) << tty.out;
  EXPECT_NE(tty.out.find("^[[32mok^[[0m\n"), std::string::npos) << "colours are shown, not obeyed";
  // Broader than the list above: no escape byte may remain, whatever sequence it belonged to.
  EXPECT_EQ(tty.out.find('\x1b'), std::string::npos) << tty.out;
  // Off a terminal the same log comes back byte for byte; it already ends in a line feed, so none
  // is added.
  EXPECT_EQ(run({"build", "download-log", "p1"}).out, log);
}

// The old content is longer than the new, so writing over it without truncating would leave a
// visible tail. The file gets the exact body, without the line feed that stdout would add.
TEST_F(Build, DownloadLogToAFileReplacesItWhole) {
  fake.on("GET", "/g/r/-/build/runner/download/log/p1", Reply{.body = "new log", .content_type = "text/plain"});
  auto target = home.path() / "run.log";
  home.write("run.log", "an older and much longer log\n");
  auto r = run({"build", "download-log", "p1", "-o", target.string()});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✓ 日志已保存到 " + target.string() + "\n");
  EXPECT_EQ(home.read("run.log"), "new log");
  // Only the log is left beside it: the temporary file was renamed.
  std::size_t files = 0;
  // Matches any name containing "run.log", so a leftover temporary file named after the target
  // would raise the count to 2.
  for (const auto& e : std::filesystem::directory_iterator(home.path()))
    if (e.path().filename().string().find("run.log") != std::string::npos) ++files;
  EXPECT_EQ(files, 1u);

  // A missing directory is reported as a write error and is not created.
  r = run({"build", "download-log", "p1", "-o", (home.path() / "no-such-dir" / "x.log").string()});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("错误: 写入日志文件 "), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(home.path() / "no-such-dir"));
}

// Only the full word "yes" confirms. "y" cancels with exit 0 and sends nothing, so the first reply
// is still waiting for the second run.
TEST_F(Build, DeleteLogConfirmsAndChecksTheCode) {
  fake.on("DELETE", "/g/r/-/build/logs/7",
          std::vector<Reply>{{.body = R"({"code":0})"}, {.body = R"({"code":3})"}, {.body = R"({"message":"?"})"}});
  auto r = run({"build", "delete-log", "7"}, {.stdin_text = "y\n"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "确认删除构建 7 的日志？ (yes/no): ");
  EXPECT_EQ(r.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), 0u);
  r = run({"build", "delete-log", "7"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "✓ 构建日志已删除\n");
  // `-y` skips the prompt, which leaves stdout empty. Code 3 then fails, with nothing after the
  // cross because the reply has no message.
  r = run({"build", "delete-log", "7", "-y"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✗ \n");
  // A reply without a code is also a failure: success needs an explicit 0.
  r = run({"build", "delete-log", "7", "--yes"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "✗ ?\n");
}

// Without an argument the branch is main. As with `delete-log`, the code in the body decides the
// exit status, not the HTTP status.
TEST_F(Build, CrontabSync) {
  fake.on("POST", "/g/r/-/build/crontab/sync/main", {.body = R"({"code":0,"message":"ok"})"});
  // The slash in the branch name stays a slash in the request path and is not percent-encoded.
  fake.on("POST", "/g/r/-/build/crontab/sync/feat/x", {.body = R"({"code":7})"});
  auto r = run({"build", "crontab-sync"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "✓ 分支 main 的定时任务已同步\n");
  EXPECT_EQ(fake.requests()[0].body, "{}");
  r = run({"build", "crontab-sync", "feat/x"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "✗ \n");
  // In JSON mode the body replaces the error line, so stderr is empty while the exit code still
  // shows the failure.
  r = run({"build", "crontab-sync", "feat/x", "--json"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "{\n  \"code\": 7\n}\n");
  EXPECT_EQ(r.err, "");
  r = run({"build", "crontab-sync", "--jq", ".message"});
  EXPECT_EQ(r.out, "ok\n");
}

// An empty argument would leave a gap in the request path and address something else. `-y` is
// given so that the refusal cannot come from the confirmation prompt.
TEST_F(Build, DestructiveRequestsWithAnEmptyPartAreNeverSent) {
  const std::vector<std::vector<std::string>> cases = {
      {"build", "delete-log", "", "-y"},
      {"build", "crontab-sync", ""},
      {"build", "stop", ""},
      {"--repo", "", "build", "delete-log", "7", "-y"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = run(cases[i]);
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE(r.err.find("不能为空"), std::string::npos) << r.err;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

// The table's lines, trailing blanks dropped, without colour.
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  std::string text = plain(out);
  // Walks from line feed to line feed; text after the last one is not returned, so output is
  // expected to end in a line feed.
  for (std::size_t p = 0, q; (q = text.find('\n', p)) != std::string::npos; p = q + 1) {
    std::string l = text.substr(p, q - p);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The cells of a table line, split at runs of two or more blanks.
std::vector<std::string> cells(const std::string& line) {
  // Single blanks stay inside a cell, which keeps headings such as "REQUEST ID" whole: "a  b c"
  // gives "a" and "b c". An empty cell would disappear and shift those after it, so comparisons
  // rely on the table printing "-" for missing values.
  std::vector<std::string> out;
  std::string cur;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ' && i + 1 < line.size() && line[i + 1] == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      while (i + 1 < line.size() && line[i + 1] == ' ') ++i;
      continue;
    }
    cur += line[i];
  }
  // The last cell has no run of blanks after it and must be added here.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Rows follow a fixed metric order, not the reply's, where milli_credit comes first. A zero is
// printed but an absent metric gets no row. Models sort by byte, so "A-model" precedes "b-model",
// and the empty model adds nothing: one header, three totals and two model rows make six lines.
TEST_F(Build, AiAuditRowsInOrderAndModelsByByteOrder) {
  fake.on("GET", "/g/r/-/build/logs/ai-audit/7/p1",
          {.body = R"({"code":0,"content":{"total":{"milli_credit":5,"request_count":2,"total_tokens":0},
                     "models":{"b-model":{"prompt_tokens":3},"A-model":{"thinking_tokens":1},"empty":{}}}})"});
  auto r = run({"build", "ai-audit", "7", "p1"});
  EXPECT_EQ(r.exit, 0) << r.err;
  auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(cells(lines[0]), (std::vector<std::string>{"SECTION", "METRIC", "VALUE", "UNIT"}));
  EXPECT_EQ(cells(lines[1]), (std::vector<std::string>{"total", "request_count", "2", "requests"}));
  EXPECT_EQ(cells(lines[2]), (std::vector<std::string>{"total", "total_tokens", "0", "tokens"}));
  EXPECT_EQ(cells(lines[3]), (std::vector<std::string>{"total", "milli_credit", "5", "milli-credits"}));
  EXPECT_EQ(cells(lines[4]), (std::vector<std::string>{"models/A-model", "thinking_tokens", "1", "tokens"}));
  EXPECT_EQ(cells(lines[5]), (std::vector<std::string>{"models/b-model", "prompt_tokens", "3", "tokens"}));

  // A model without any metric leaves no rows, so the text output reports no records, while JSON
  // still shows the reply.
  fake.on("GET", "/g/r/-/build/logs/ai-audit/7/p2", {.body = R"({"content":{"models":{"x":{}}}})"});
  r = run({"build", "ai-audit", "7", "p2"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "没有 AI 用量记录\n");
  r = run({"build", "ai-audit", "7", "p2", "--json"});
  EXPECT_EQ(r.out, "{\n  \"content\": {\n    \"models\": {\n      \"x\": {}\n    }\n  }\n}\n");
}

// No route is registered for these calls, and the fake answers them with a 404. The registered 403
// below shows that other failures keep the general API error.
TEST_F(Build, AiCommandsTurnA404IntoTheirOwnMessage) {
  const std::vector<std::vector<std::string>> cases = {
      {"build", "ai-audit", "7", "p1"}, {"build", "ai-requests", "7", "p1"}, {"build", "ai-request", "7", "p1", "r"}};
  for (const auto& args : cases) {
    auto r = run(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "错误: 该流水线没有 AI 用量记录（或 SN / 流水线 ID 不存在）\n\n");
  }
  fake.on("GET", "/g/r/-/build/logs/ai-audit/7/p1", {.status = 403, .body = "no"});
  auto r = run(cases[0]);
  EXPECT_EQ(r.err, "错误: API 请求失败 (HTTP 403): no\n\n");
}

// The page number goes into the path, and -1 must be accepted as a value, not read as an option.
// Without `--page` it is 0.
TEST_F(Build, AiRequestsPage) {
  fake.on("GET", "/g/r/-/build/logs/ai-request/7/p1/-1",
          {.body = R"({"content":[{"success":false,"status_code":429,"model":"m1","total_tokens":10,
                     "milli_credit":3,"response_end_duration_ms":250,"has_detail":true,"request_id":"req-1"},
                     {"success":true},{}]})"});
  fake.on("GET", "/g/r/-/build/logs/ai-request/7/p1/0", {.body = R"({"code":0,"content":[]})"});
  auto r = run({"build", "ai-requests", "7", "p1", "--page", "-1"});
  EXPECT_EQ(r.exit, 0) << r.err;
  auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(cells(lines[0]), (std::vector<std::string>{"STATUS", "MODEL", "TOKENS", "CREDIT (mC)", "DURATION (MS)",
                                                       "DETAIL", "REQUEST ID"}));
  // A failed request joins its HTTP status to the word. Success without a code is plain "OK", and
  // an entry with no success field gets "-" instead of being counted as a failure.
  EXPECT_EQ(cells(lines[1]), (std::vector<std::string>{"FAIL/429", "m1", "10", "3", "250", "yes", "req-1"}));
  EXPECT_EQ(cells(lines[2]), (std::vector<std::string>{"OK", "-", "-", "-", "-", "-", "-"}));
  EXPECT_EQ(cells(lines[3]), (std::vector<std::string>{"-", "-", "-", "-", "-", "-", "-"}));
  r = run({"build", "ai-requests", "7", "p1"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "第 0 页没有 AI 请求记录\n");
  r = run({"build", "ai-requests", "7", "p1", "--json"});
  EXPECT_EQ(r.out, "{\n  \"code\": 0,\n  \"content\": []\n}\n");
  EXPECT_EQ(r.err, "");
}

// The detail is printed as one field per row. Line breaks inside a body are shown as the visible
// characters \r\n, otherwise one value would spread over several table lines. A field missing from
// the reply keeps its row with "-".
TEST_F(Build, AiRequestDetailOnOneLine) {
  fake.on("GET", "/g/r/-/build/logs/ai-request-detail/7/p1/r1",
          {.body = R"({"content":{"request_id":"r1","request_body":"a\r\nb","response_body":"ok"}})"});
  fake.on("GET", "/g/r/-/build/logs/ai-request-detail/7/p1/r2", {.body = R"({"code":0})"});
  auto r = run({"build", "ai-request", "7", "p1", "r1"});
  EXPECT_EQ(r.exit, 0) << r.err;
  auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(cells(lines[1]), (std::vector<std::string>{"request_id", "r1"}));
  EXPECT_EQ(cells(lines[2]), (std::vector<std::string>{"request_headers", "-"}));
  EXPECT_EQ(cells(lines[3]), (std::vector<std::string>{"request_body", "a\\r\\nb"}));
  EXPECT_EQ(cells(lines[5]), (std::vector<std::string>{"response_body", "ok"}));
  // A reply without content is reported on stderr as not found, even though its code is 0.
  r = run({"build", "ai-request", "7", "p1", "r2"});
  EXPECT_EQ(r.err, "没有找到 AI 请求详情\n");
  EXPECT_EQ(r.out, "");
}

// Exit 2 marks a usage error, against 1 for a command that ran and failed. 4294967296 is 2^32, one
// more than an unsigned 32-bit number can hold. The others are an unknown npc, a work mode without
// an npc, a negative interval and a stage command without its stage.
TEST_F(Build, BadValuesStopAtTheParser) {
  const std::vector<std::vector<std::string>> cases = {
      {"build", "list", "-n", "4294967296"}, {"build", "start", "--npc", "Other"}, {"build", "start", "--work-mode"},
      {"build", "watch", "7", "-i", "-1"},   {"build", "stage", "7", "p1"},
  };
  for (const auto& args : cases) {
    // Names the subcommand and its last argument in a failure, since the cases share the same
    // checks.
    SCOPED_TRACE(args[1] + " " + args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
