// workspace: list, view, start, stop, delete and clean against the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../handler_harness.h"
#include "api/records/ai_requests.h"
#include "api/records/builds.h"
#include "cli/commands/workspace/common.h"
#include "json/record.h"
#include "json/value.h"
#include "json/writer.h"
#include "support/fake_opener.h"
#include "support/scoped_env.h"
#include "util/text.h"

namespace quarn::test {
namespace {

using namespace std::chrono_literals;

// Drives the workspace commands against a fake platform and checks their exit code, their two
// output streams and the requests they sent. A test registers replies on `fake` by method and
// path, calls `run` with a command line, then reads `fake.requests()` by index. A vector of
// replies answers successive requests in turn, while a handler works out its reply from the
// request. `page` builds the list bodies for the listing and cleaning tests. The first three tests
// need no platform: they decode records through `read_back` or format a duration directly.
class Workspace : public HandlerTest {};

// A page of `n` workspaces numbered from `first`, with the given total.
std::string page(int first, int n, std::optional<int> total) {
  std::string list;
  for (int i = first; i < first + n; ++i) {
    if (!list.empty()) list += ",";
    // For i = 3 this gives slug g/r3, pipeline_id p-3 and sn cnb-3. The two ids differ on
    // purpose-built prefixes, so a request body shows which of them a command sent.
    list += R"({"slug":"g/r)" + std::to_string(i) + R"(","pipeline_id":"p-)" + std::to_string(i) + R"(","sn":"cnb-)" +
            std::to_string(i) + R"("})";
  }
  std::string body = R"({"list":[)" + list + "]";
  // The total is independent of `n`, so a caller can promise more items than the page holds, or
  // leave the member out altogether.
  if (total) body += R"(,"total":)" + std::to_string(*total);
  return body + "}";
}

// Whether the text reads as the record, and the record written back compact.
template <class R>
std::string read_back(const std::string& text) {
  // Any exception becomes the one word "error", so these checks show that a text is refused but
  // not why. What comes back on success is only what the record kept.
  try {
    return json::encode_compact(json::decode<R>(text));
  } catch (const std::exception&) {
    return "error";
  }
}

TEST(WorkspaceAnswers, StrictMembersAndExactKeys) {
  using namespace api;
  // A repeated key inside the jetbrains map takes the last value, and trae_cn with an underscore
  // does not match the member trae-cn, so it is dropped.
  EXPECT_EQ(read_back<WorkspaceDetailResult>(R"({"jetbrains":{"idea":"a","idea":"b"},"trae-cn":"t","trae_cn":"x"})"),
            R"({"jetbrains":{"idea":"b"},"trae-cn":"t"})");
  EXPECT_EQ(read_back<WorkspaceDetailResult>(R"({"jetbrains":{"idea":null}})"), "error");
  EXPECT_EQ(read_back<WorkspaceDetailResult>(R"({"ssh":"ssh x"})"), R"({"ssh":"ssh x"})");
  EXPECT_EQ(read_back<WorkspaceInfo>(R"({"ssh":"true"})"), "error");
  // A record may also come as an array, its elements filling the members by position. Members past
  // the end of the array stay absent.
  EXPECT_EQ(read_back<WorkspaceInfo>(R"(["main",3])"), R"({"branch":"main","commit_count":3})");
  EXPECT_EQ(read_back<WorkspaceListResult>(R"({"list":[null]})"), "error");
  EXPECT_EQ(read_back<WorkspaceListResult>(R"([true,[],null,1,5])"), "error");
  EXPECT_EQ(read_back<WorkspaceInfo>(R"({"sn":null,"sn":"x"})"), "error");
  EXPECT_EQ(read_back<StartWorkspaceResult>("[]"), "{}");
  // A success of false is not written back, so this round trip is not lossless.
  EXPECT_EQ(read_back<WorkspaceStopResult>(R"({"sn":"1","success":false})"), R"({"sn":"1"})");
}

TEST(WorkspaceAnswers, BuildStageCommonAndAiRecords) {
  using namespace api;
  // Empty lists, empty strings and negative times count as present and are written back, not
  // dropped as absent.
  EXPECT_EQ(read_back<BuildStageResult>(R"({"content":[],"error":"","startTime":-5})"),
            R"({"content":[],"error":"","startTime":-5})");
  EXPECT_EQ(read_back<BuildStageResult>(R"({"content":["a",null]})"), "error");
  EXPECT_EQ(read_back<BuildCommonResult>(R"({"code":"0"})"), "error");
  EXPECT_EQ(read_back<BuildCommonResult>(R"({"code":1.0})"), "error");
  EXPECT_EQ(read_back<BuildResult>(R"({"success":"true"})"), "error");
  EXPECT_EQ(read_back<BuildAiAuditResult>("[0]"), R"({"code":0})");
  EXPECT_EQ(read_back<BuildAiAuditResult>("[0,null,1,2,3]"), "error");
  // Repeating a record's own member is an error even though each value is valid alone, unlike a
  // repeated map key, where the last one wins.
  EXPECT_EQ(read_back<BuildAiAuditResult>(R"({"code":0,"code":1})"), "error");
  // The second "m" replaces the first entry whole: milli_credit is gone, not merged with
  // request_count.
  EXPECT_EQ(read_back<BuildAiUsageSection>(R"({"models":{"m":{"milli_credit":1},"m":{"request_count":2}}})"),
            R"({"models":{"m":{"request_count":2}}})");
  EXPECT_EQ(read_back<BuildAiUsageSection>(R"({"models":{"m":null}})"), "error");
  EXPECT_EQ(read_back<BuildAiRequestResult>(R"({"content":[null]})"), "error");
  // The unknown member x is skipped along with its nested content, and the integer 1 is read as a
  // floating-point number, hence 1.0.
  EXPECT_EQ(read_back<BuildAiRequestEntry>(R"({"discount":1,"x":[{"a":1}]})"), R"({"discount":1.0})");
  EXPECT_EQ(read_back<BuildAiUsageMetric>(R"({"total_tokens":"3"})"), "error");
}

TEST(WorkspaceFormat, Durations) {
  using cli::workspace::workspace_duration;
  // Input is in milliseconds and smaller units are cut, not rounded: 3661000 is 1h 1m 1s and loses
  // its second, 59999 stays 59s. Zero, negative and absent values give a dash, yet 999 is positive
  // and gives 0s.
  const std::pair<std::optional<std::int64_t>, const char*> cases[] = {
      {3661000, "1h 1m"}, {61000, "1m"}, {59999, "59s"},      {999, "0s"},
      {0, "-"},           {-1, "-"},     {std::nullopt, "-"}, {7200000, "2h 0m"},
  };
  for (auto [ms, want] : cases) EXPECT_EQ(workspace_duration(ms), want);
}

TEST_F(Workspace, ListWalksPagesByTotal) {
  // A total of 250 at 100 per page takes exactly three requests, the last one returning a short
  // page.
  fake.on("GET", "/workspace/list",
          std::vector<Reply>{{.body = page(0, 100, 250)}, {.body = page(100, 100, 250)}, {.body = page(200, 50, 250)}});
  auto r = run({"workspace", "list", "--json", "--jq", ".[].slug"});
  EXPECT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  // This must be an ASSERT, since the lines below index up to the third request.
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].query, "page=1&page_size=100");
  EXPECT_EQ(reqs[2].query, "page=3&page_size=100");
  std::size_t slugs = 0;
  // The opening quote in the pattern makes each slug count once, and the ++p steps past a match so
  // that the next search does not find it again.
  for (std::size_t p = 0; (p = r.out.find("\"g/r", p)) != std::string::npos; ++p) ++slugs;
  EXPECT_EQ(slugs, 250u);
}

TEST_F(Workspace, ListStopsWithoutTotalOrAtAnEmptyPage) {
  // The first reply has no total, so the walk must end there. The second is a trap: asking for it
  // would raise the request count to 2.
  fake.on("GET", "/workspace/list", std::vector<Reply>{{.body = page(0, 2, std::nullopt)}, {.body = page(5, 1, 9)}});
  auto r = run({"workspace", "list", "-s", "all", "-r", "g/r", "-b", "main"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.request_count(), 1u);
  // Query parameters are in alphabetical order whatever the order of the options, and the slash in
  // the slug is escaped.
  EXPECT_EQ(fake.requests()[0].query, "branch=main&page=1&page_size=100&slug=g%2Fr&status=all");
  EXPECT_NE(r.out.find("g/r1"), std::string::npos);
  EXPECT_NE(r.out.find("SLUG"), std::string::npos);

  // The total of 40 promises more, but an empty page has to end the walk, or a wrong total would
  // keep it asking. The notice goes to the error stream, leaving the output empty even with
  // --json.
  fake.on("GET", "/workspace/list", {.body = R"({"list":[],"total":40})"});
  r = run({"workspace", "list", "--json"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "没有找到工作区\n");
}

TEST_F(Workspace, ListTableRow) {
  // The creation time cannot be parsed; the row must still be printed and the command succeed.
  fake.on("GET", "/workspace/list",
          {.body = R"({"list":[{"slug":"g/r","branch":"dev","status":"running","duration":61000,
                      "create_time":"not a time"}],"total":1})"});
  auto r = run({"workspace", "list"});
  EXPECT_EQ(r.exit, 0);
  auto out = util::strip_ansi(r.out);
  // Skips the header row, so the checks below cannot be met by column titles.
  auto line = out.substr(out.find('\n') + 1);
  EXPECT_TRUE(line.starts_with("g/r")) << out;
  EXPECT_NE(line.find("dev"), std::string::npos);
  EXPECT_NE(line.find("running"), std::string::npos);
  EXPECT_NE(line.find("1m"), std::string::npos);
}

TEST_F(Workspace, ViewPrintsTheKnownLinks) {
  fake.on("GET", "/g/r/-/workspace/detail/cnb-1",
          {.body = R"({"webide":"http://w","ssh":"ssh x","zed":"zed://z","cursor":"","quarnmatecn":"q",
                      "jetbrains":{"idea":"i"}})"});
  auto r = run({"--repo", "g/r", "workspace", "view", "--sn", "cnb-1"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // Values start at column twelve, which is why the longest label touches its value. The zed,
  // cursor and jetbrains entries of the reply are not printed, and the order is the command's own,
  // not the reply's.
  EXPECT_EQ(r.out, "WebIDE:     http://w\nQuarnMateCN:q\nSSH:        ssh x\n");
  // The filter works on the whole record, so it reaches a link that the plain view leaves out.
  r = run({"--repo", "g/r", "workspace", "view", "--sn", "cnb-1", "--jq", ".jetbrains.idea"});
  EXPECT_EQ(r.out, "i\n");
}

TEST_F(Workspace, StartWithTagOrBranch) {
  fake.on("POST", "/g/r/-/workspace/start", {.body = R"({"url":"http://ws","message":"starting","sn":"s"})"});
  auto r = run({"--repo", "g/r", "workspace", "start", "-b", "dev", "-t", "v1"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // With both options given the tag wins, and its name fills the branch member too.
  EXPECT_EQ(fake.requests()[0].body, R"({"branch":"v1","ref":"refs/tags/v1"})");
  EXPECT_EQ(r.err, "✓ 工作区已启动: http://ws\n");
  EXPECT_EQ(r.out, "starting\n");
  r = run({"--repo", "g/r", "workspace", "start", "-b", "dev", "--open", "--json"});
  EXPECT_EQ(fake.requests()[1].body, R"({"branch":"dev","ref":"refs/heads/dev"})");
  // With --json the success line disappears from the error stream, and the keys are sorted, not in
  // the order of the reply.
  EXPECT_EQ(r.out, "{\n  \"message\": \"starting\",\n  \"sn\": \"s\",\n  \"url\": \"http://ws\"\n}\n");
  EXPECT_EQ(r.err, "");
}

// The address to open comes from the server: only a web address reaches the
// opener, and the opener (and the browser it starts) gets no token.
TEST_F(Workspace, StartOpensOnlyAWebAddressAndHandsTheOpenerNoToken) {
  FakeOpener opener;
  ScopedEnv token("QUARN_TOKEN", "secret-main");
  ScopedEnv other("QUARN_TOKEN_OTHER_EXAMPLE", "secret-other");
  std::string url;
  // The handler captures `url` by reference, so changing the variable changes the next answer
  // without registering again.
  fake.on("POST", "/g/r/-/workspace/start", FakePlatform::Handler([&](const RecordedRequest&) {
            return Reply{.body = json::write_compact(json::Value(json::Object{{"url", json::Value(url)}}))};
          }));
  for (const char* refused : {"file:///etc/passwd", "-x", "javascript:alert(1)", "ssh://h/x", "httpx://h"}) {
    SCOPED_TRACE(refused);
    url = refused;
    auto r = run({"--repo", "g/r", "workspace", "start", "-b", "dev", "--open"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("无法打开浏览器：不是 http(s) 地址："), std::string::npos) << r.err;
    EXPECT_EQ(opener.opened(), std::nullopt);
  }
  // The scheme is matched without regard to case, but the address reaches the opener unchanged.
  url = "HTTPS://ws.example/x";
  auto r = run({"--repo", "g/r", "workspace", "start", "-b", "dev", "--open"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(opener.opened(), "HTTPS://ws.example/x\n");
  EXPECT_EQ(opener.tokens_seen(), "");
}

TEST_F(Workspace, StopSendsWhatWasGivenAndChecksTheAnswer) {
  auto r = run({"workspace", "stop"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 请指定 --pipeline-id 或 --sn\n\n");
  // Empty values count as not given, so this fails like the call above and sends nothing.
  r = run({"workspace", "stop", "-p", "", "--sn", ""});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(fake.request_count(), 0u);

  // One reply for each of the four stops below, in order. The empty object counts as success;
  // success false or a non-zero code is a failure even though the HTTP request itself went
  // through.
  fake.on("POST", "/workspace/stop",
          std::vector<Reply>{{.body = "{}"},
                             {.body = R"({"message":"bye","buildLogUrl":"u"})"},
                             {.body = R"({"success":false,"message":"not yours"})"},
                             {.body = R"({"code":5,"message":"busy","sn":"2"})"}});
  r = run({"workspace", "stop", "-p", "1", "--sn", "2"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "✓ 工作区已停止\n");
  EXPECT_EQ(fake.requests()[0].body, R"({"pipelineId":"1","sn":"2"})");
  r = run({"workspace", "stop", "--sn", "2"});
  EXPECT_EQ(fake.requests()[1].body, R"({"sn":"2"})");
  EXPECT_EQ(r.out, "bye\n");
  r = run({"workspace", "stop", "-p", "1"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "✗ 工作区停止失败: not yours\n");
  r = run({"workspace", "stop", "-p", "1", "--json"});
  EXPECT_EQ(r.exit, 1);
  // A failed stop still prints its record under --json; only the exit code tells the failure.
  EXPECT_EQ(r.out, "{\n  \"message\": \"busy\",\n  \"sn\": \"2\"\n}\n");
}

TEST_F(Workspace, DeleteByPipelineIdOnly) {
  auto r = run({"workspace", "delete", "--sn", "2"});
  EXPECT_EQ(r.err, "错误: 当前仅支持通过 --pipeline-id 删除工作区\n\n");
  r = run({"workspace", "delete"});
  EXPECT_EQ(r.err, "错误: 请指定 --pipeline-id 或 --sn\n\n");
  r = run({"workspace", "delete", "-p", ""});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(fake.request_count(), 0u);

  fake.on("POST", "/workspace/delete",
          std::vector<Reply>{{.body = R"({"code":0})"}, {.body = R"({"code":9,"message":"running"})"}, {.body = "{}"}});
  // A --sn beside the pipeline id is accepted but left out of the body, whereas --sn alone was
  // refused above.
  r = run({"workspace", "delete", "-p", "1", "--sn", "2"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "✓ 工作区已删除\n");
  EXPECT_EQ(fake.requests()[0].body, R"({"pipelineId":"1"})");
  r = run({"workspace", "delete", "-p", "1"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "✗ 工作区删除失败: running\n");
  EXPECT_EQ(run({"workspace", "delete", "-p", "1"}).exit, 0);
}

TEST_F(Workspace, CleanNothingClosed) {
  // A null list is read as an empty one, although a null element inside a list is refused.
  fake.on("GET", "/workspace/list", {.body = R"({"list":null})"});
  auto r = run({"workspace", "clean"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "没有已关闭的云端工作区需要清理\n");
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=100&status=closed");
}

TEST_F(Workspace, CleanDeletesByBuildNumberAndCountsFailures) {
  // Twelve closed workspaces; cnb-3 and cnb-7 are refused, cnb-5 fails over
  // HTTP, and one more has a pipeline id but no build number.
  std::string list = page(0, 12, 13);
  // The body has a single closing bracket, so this appends a thirteenth item to the list, matching
  // the total of 13.
  list.insert(list.find("]"), R"(,{"slug":"g/none","pipeline_id":"p-x"})");
  fake.on("GET", "/workspace/list", {.body = list});
  // The comparison uses the sn values: clean sends the build number under the name pipelineId, not
  // the p- ids from the list.
  fake.on("POST", "/workspace/delete", [](const RecordedRequest& q) -> Reply {
    if (q.body == R"({"pipelineId":"cnb-3"})" || q.body == R"({"pipelineId":"cnb-7"})")
      return {.body = R"({"code":1,"message":"locked"})"};
    if (q.body == R"({"pipelineId":"cnb-5"})") return {.status = 500, .body = "down"};
    return {.body = R"({"code":0})"};
  });
  auto r = run({"workspace", "clean"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("共找到 13 个已关闭的工作区\n\n")) << r.err;
  // Four failures: cnb-3 and cnb-7 by code, cnb-5 by HTTP status, and g/none, for which no request
  // is sent.
  EXPECT_TRUE(r.err.ends_with("错误: 工作区清理完成，但有 4 个删除失败\n\n")) << r.err;
  EXPECT_NE(r.err.find("✓ 已清理工作区 slug=g/r0 pipelineId=cnb-0\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("✗ 清理失败 slug=g/r3 pipelineId=cnb-3 err=locked\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("✗ 清理失败 slug=g/r5 pipelineId=cnb-5 err=API 请求失败 (HTTP 500): down\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("✗ 清理失败 slug=g/none pipelineId= err=缺少流水线构建号，未发送删除请求\n"), std::string::npos)
      << r.err;
  // Two lines for the heading and its blank line, one for each of the 13 workspaces, and two for
  // the closing error and its blank line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2 + 13 + 2);
  std::set<std::string> bodies;
  for (const auto& q : fake.requests())
    if (q.method == "POST") bodies.insert(q.body);
  std::set<std::string> want;
  for (int i = 0; i < 12; ++i) want.insert(R"({"pipelineId":"cnb-)" + std::to_string(i) + R"("})");
  EXPECT_EQ(bodies, want) << "the build number as pipelineId, once per workspace that has one";
  // The set above would hide a repeated deletion; this count, one list request plus twelve
  // deletions, rules it out.
  EXPECT_EQ(fake.request_count(), 1u + 12u);
}

TEST_F(Workspace, CleanKeepsAtMostTenDeletionsInFlight) {
  // Each deletion is held until ten are in flight together (or the rest of
  // the batch is), so a runner that kept fewer would stall and one without a
  // bound would overshoot. The fake serves max(8, processors - 1) requests at
  // once; with fewer than ten it cannot hold ten, and only the bound is checked.
  const unsigned hw = std::thread::hardware_concurrency();
  // With 12 processors this is 11, so ten can be held; with 8 it is 8 and `hold` becomes 0, which
  // lets every deletion through at once. An unknown processor count of 0 also ends up at 8.
  const int served = static_cast<int>(std::max(8u, hw > 0 ? hw - 1 : 0u));
  const int hold = served >= 10 ? 10 : 0;
  // Not a multiple of ten, so the run ends with fewer deletions left than the hold.
  constexpr int kTotal = 45;
  std::mutex mu;
  std::condition_variable cv;
  int in_flight = 0, peak = 0, finished = 0;
  bool stalled = false;
  fake.on("GET", "/workspace/list", {.body = page(0, kTotal, kTotal)});
  fake.on("POST", "/workspace/delete", [&](const RecordedRequest&) -> Reply {
    std::unique_lock lk(mu);
    peak = std::max(peak, ++in_flight);
    cv.notify_all();
    // When one of ten leaves, in_flight is 9 and the others wait again until a replacement
    // arrives, so a runner that finishes a whole batch before starting the next would stall too.
    // Near the end the threshold shrinks: with 40 finished, five in flight suffice. The timeout
    // turns a stall into a failed check instead of a hang.
    if (!cv.wait_for(lk, 30s, [&] { return in_flight >= std::min(hold, kTotal - finished); })) stalled = true;
    --in_flight;
    ++finished;
    // Finishing changes both sides of the condition, and at the end no new arrival would wake
    // those still waiting.
    cv.notify_all();
    return {.body = R"({"code":0})"};
  });
  auto r = run({"workspace", "clean"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(finished, kTotal);
  EXPECT_FALSE(stalled) << "fewer than ten deletions were in flight together";
  EXPECT_LE(peak, 10);
  if (hold == 10) EXPECT_EQ(peak, 10);
}

TEST_F(Workspace, CleanStopsWhenAPageFails) {
  // The first page alone holds 100 closed workspaces, so this shows that nothing is deleted until
  // the whole list has been read.
  fake.on("GET", "/workspace/list", std::vector<Reply>{{.body = page(0, 100, 150)}, {.status = 403, .body = "no"}});
  auto r = run({"workspace", "clean"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: API 请求失败 (HTTP 403): no\n\n");
  for (const auto& q : fake.requests()) EXPECT_EQ(q.method, "GET");
}

}  // namespace
}  // namespace quarn::test
