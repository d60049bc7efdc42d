// The api command: one free-form request against the fake platform.
#include <gtest/gtest.h>

#include <string>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::FakePlatform;
using quarn::test::Reply;

// Adds nothing to CmdFixture; it gives these tests a suite name of their own.
class CmdApi : public CmdFixture {};

TEST_F(CmdApi, PathFormsAllReachTheBaseUrlAndTheBodyIsRaw) {
  // A single route serves all three spellings, so each has to end up as exactly /user, with a
  // missing slash added and surplus ones dropped.
  fake.on("GET", "/user", Reply{.status = 200, .body = "{\"username\":\"u\"}"});
  for (const char* path : {"/user", "user", "///user"}) {
    auto r = cli({"api", path});
    EXPECT_EQ(r.exit_code, 0) << path << r.err;
    EXPECT_EQ(r.out, "{\"username\":\"u\"}") << "written as received, no newline";
  }
  // The first request stands for a plain call without options: it shows the default method and
  // headers and that a GET carries no body.
  auto req = fake.requests().at(0);
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.header("Authorization"), "Bearer tok-e2e");
  EXPECT_EQ(req.header("Accept"), "application/vnd.quarn.api+json");
  EXPECT_EQ(req.body, "");
}

TEST_F(CmdApi, PlaceholdersTakeTheRepositoryAndItsOwner) {
  // {owner} is the first segment, grp, and {repo} is the whole path, grp/sub/proj, which is why
  // grp appears twice in the route.
  fake.on("GET", "/repos/grp/grp/sub/proj", Reply{.body = "[]"});
  auto r = cli({"--repo", "grp/sub/proj", "api", "/repos/{owner}/{repo}"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  auto bad = cli({"--repo", "grp/sub/proj", "api", "/repos/{owner}/{branch}"});
  EXPECT_EQ(bad.exit_code, 1);
  // The message shows the path after the known placeholders were filled in, so {owner} already
  // reads grp. The count below stays at 1: the second call stopped before sending.
  EXPECT_EQ(bad.err, "错误: path 中含未替换的模板变量（仅支持 {owner} / {repo}）：/repos/grp/{branch}\n\n");
  EXPECT_EQ(fake.request_count(), 1u);
}

// Fields alone, without -X, turn the request into a POST. -f always gives a string, whereas -F
// turns numbers, true and null into JSON values and leaves anything else a string.
TEST_F(CmdApi, TypedAndRawFieldsMakeASortedCompactBody) {
  fake.on("POST", "/things", Reply{.status = 201, .body = "{}"});
  auto r = cli({"api", "/things", "-f", "n=1",    "-F", "n=2",    "-F", "z=01",     "-F", "f=1.5",   "-F", "big=1e400",
                "-F",  "x=",      "-F", "t=True", "-F", "b=true", "-F", "nul=null", "-f", "s=false", "-F", "e=a=b"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  auto req = fake.requests().at(0);
  EXPECT_EQ(req.method, "POST");
  // Keys are sorted and `n` appears once, with 2 in place of the earlier raw 1. 01 becomes the
  // number 1, 1e400 stays a string because it exceeds a double, True stays one because of its
  // capital, and a=b shows that the split is at the first `=`.
  EXPECT_EQ(req.body,
            "{\"b\":true,\"big\":\"1e400\",\"e\":\"a=b\",\"f\":1.5,\"n\":2,\"nul\":null,\"s\":\"false\","
            "\"t\":\"True\",\"x\":\"\",\"z\":1}");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  auto bad = cli({"api", "/things", "-F", "novalue"});
  EXPECT_EQ(bad.err, "错误: 非法字段（应为 `K=V`）：novalue\n\n");
}

TEST_F(CmdApi, MethodsAreUpperCasedAndChecked) {
  // The two routes answer with different bodies, so the output alone tells which method arrived.
  fake.on("GET", "/x", Reply{.body = "g"});
  fake.on("DELETE", "/x", Reply{.body = "p"});
  EXPECT_EQ(cli({"api", "/x", "-X", "get"}).out, "g");
  EXPECT_EQ(cli({"api", "/x", "-X", "dElEtE"}).out, "p");
  auto empty = cli({"api", "/x", "-X", ""});
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err.rfind("错误: 非法 HTTP method：", 0), 0u) << empty.err;
  // The quoted method is A B, so upper-casing happens before the check that refuses the blank.
  auto space = cli({"api", "/x", "-X", "a b"});
  EXPECT_EQ(space.err.rfind("错误: 非法 HTTP method：A B", 0), 0u) << space.err;
  // Upper-casing is not limited to ASCII letters.
  auto accented = cli({"api", "/x", "-X", "pürge"});
  EXPECT_EQ(accented.err.rfind("错误: 非法 HTTP method：PÜRGE", 0), 0u) << accented.err;
}

TEST_F(CmdApi, BodyFromFileOrStdinAndTheConflictWithFields) {
  fake.on("POST", "/in", Reply{.body = "ok"});
  // The blank after \x01 matters: a hex escape takes in every hex digit that follows, and the b of
  // bytes would be one. The control byte shows that the body is sent unaltered.
  auto file = home.write("body.bin", "raw\x01 bytes");
  EXPECT_EQ(cli({"api", "/in", "--input", file.string()}).exit_code, 0);
  EXPECT_EQ(cli({"api", "/in", "--input", "-"}, {}, "from stdin").exit_code, 0);
  auto reqs = fake.requests();
  // ASSERT rather than EXPECT, because the lines below index into the vector.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].body, "raw\x01 bytes");
  EXPECT_EQ(reqs[1].body, "from stdin");
  EXPECT_EQ(cli({"api", "/in", "--input", "-", "-f", "a=b"}).err, "错误: --input 不能与 -f / -F 同时使用\n\n");
  auto missing = cli({"api", "/in", "--input", "/nonexistent/body"});
  EXPECT_EQ(missing.err.rfind("错误: 读 body 文件失败：/nonexistent/body: ", 0), 0u) << missing.err;
  // An unreadable file (a directory): the path once, then the system's text.
  auto dir = cli({"api", "/in", "--input", home.str()});
  EXPECT_EQ(dir.err, "错误: 读 body 文件失败：" + home.str() + ": Is a directory\n\n");
  // Still two: the field conflict, the missing file and the directory were each refused before a
  // request went out.
  EXPECT_EQ(fake.requests().size(), 2u);
}

TEST_F(CmdApi, HeadersAreTrimmedAndKeptInOrder) {
  fake.on("GET", "/h", Reply{.body = ""});
  // The split is at the first colon and both sides are trimmed, so the second value keeps its own
  // colon and reads `a: b`.
  EXPECT_EQ(cli({"api", "/h", "-H", " X-One :  1 ", "-H", "X-Two: a: b"}).exit_code, 0);
  auto req = fake.requests().at(0);
  EXPECT_EQ(req.header("X-One"), "1");
  EXPECT_EQ(req.header("X-Two"), "a: b");
  EXPECT_EQ(cli({"api", "/h", "-H", "nocolon"}).err, "错误: 非法 header（应为 `K: V`）：nocolon\n\n");
}

TEST_F(CmdApi, UnsuccessfulStatusPrintsTraceIdAndBodyThenExitsWithOne) {
  fake.on(
      "GET", "/missing",
      Reply{.status = 404, .body = "not here", .headers = {{"x-trace-id", "trace-42"}}, .content_type = "text/plain"});
  // An error status still prints the body on standard output; the trace id goes to standard error
  // and the exit code is 1.
  auto r = cli({"api", "/missing"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "not here");
  EXPECT_EQ(r.err, "trace_id: trace-42\n");
  auto jq = cli({"api", "/missing", "--jq", ".a"});
  EXPECT_EQ(jq.exit_code, 1);
  EXPECT_EQ(jq.out, "");
  // A plain text body cannot be filtered, so nothing reaches standard output. The trace id comes
  // before the filter's error and is not lost to it.
  EXPECT_EQ(jq.err.rfind("trace_id: trace-42\n错误: --jq 需要响应是合法 JSON", 0), 0u) << jq.err;
  // A JSON error body is still filtered and the status still decides.
  fake.on("GET", "/gone", Reply{.status = 410, .body = "{\"message\":\"gone\"}"});
  auto filtered = cli({"api", "/gone", "--jq", ".message"});
  EXPECT_EQ(filtered.exit_code, 1);
  EXPECT_EQ(filtered.out, "gone\n");
}

TEST_F(CmdApi, OwnJqWinsOverTheGlobalOne) {
  fake.on("GET", "/obj", Reply{.body = "{\"a\":\"A\",\"b\":{\"c\":1}}"});
  // A filtered string is printed without quotes and an object is indented, both with a newline at
  // the end, unlike the unfiltered body, which is written as received.
  EXPECT_EQ(cli({"api", "/obj", "--jq", ".a"}).out, "A\n");
  EXPECT_EQ(cli({"--jq", ".b", "api", "/obj"}).out, "{\n  \"c\": 1\n}\n");
  EXPECT_EQ(cli({"--jq", ".b", "api", "/obj", "--jq", ".a"}).out, "A\n");
  // --json alone changes nothing.
  EXPECT_EQ(cli({"--json", "api", "/obj"}).out, "{\"a\":\"A\",\"b\":{\"c\":1}}");
}

TEST_F(CmdApi, PaginateMergesPagesUntilAShortOne) {
  // Builds exactly 100 elements, the page size asked for. A full page may have another after it,
  // so page 2 has to be fetched and its empty array ends the loop.
  std::string full = "[";
  for (int i = 0; i < 100; ++i) full += (i ? "," : "") + std::to_string(i);
  full += "]";
  fake.on("GET", "/items", [&](const quarn::test::RecordedRequest& req) {
    // The caller's own query comes first and the page parameters are appended. Any other query
    // gets a 500 that quotes it, so a wrong request shows up in the command's error.
    if (req.query == "state=open&page=1&page_size=100") return Reply{.body = full};
    if (req.query == "state=open&page=2&page_size=100") return Reply{.body = "[]"};
    return Reply{.status = 500, .body = "unexpected " + req.query};
  });
  auto r = cli({"api", "/items?state=open", "--paginate"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, full) << "one compact array, no newline";
  // Counted here, before the next run adds requests of its own.
  EXPECT_EQ(fake.request_count(), 2u);
  auto count = cli({"api", "/items?state=open", "--paginate", "--jq", ".[]"});
  EXPECT_EQ(count.exit_code, 0);

  // The field makes the method POST, as it does without --paginate, and that is what gets refused.
  EXPECT_EQ(cli({"api", "/items", "--paginate", "-f", "a=b"}).err,
            "错误: --paginate 仅支持 GET 请求（当前 method: POST）\n\n");
  fake.on("GET", "/obj", Reply{.body = "{}"});
  EXPECT_EQ(cli({"api", "/obj", "--paginate"}).err,
            "错误: --paginate 仅支持 JSON array 响应；page=1 收到非 array（object）\n\n");
  fake.on("GET", "/err", Reply{.status = 503, .body = "down", .headers = {{"x-trace-id", "t9"}}});
  auto failed = cli({"api", "/err", "--paginate"});
  EXPECT_EQ(failed.exit_code, 1);
  // A page that fails leaves standard output empty; the error names the page, the status and the
  // body, followed by the trace id.
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "错误: --paginate 在 page=1 收到 HTTP 503：down\ntrace_id: t9\n\n");
}

// A short page is the last one: no request for the page after it.
TEST_F(CmdApi, PaginateStopsAtAShortPageWithoutAskingForMore) {
  // Makes a compact array of n consecutive numbers from `from`, so the merged result can be
  // compared with one call: 100 + 100 + 37 elements equal page(0, 237).
  auto page = [](int from, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(from + i);
    return s + "]";
  };
  fake.on("GET", "/items", [&](const quarn::test::RecordedRequest& req) {
    if (req.query == "page=1&page_size=100") return Reply{.body = page(0, 100)};
    if (req.query == "page=2&page_size=100") return Reply{.body = page(100, 100)};
    if (req.query == "page=3&page_size=100") return Reply{.body = page(200, 37)};
    return Reply{.status = 500, .body = "unexpected " + req.query};
  });
  auto r = cli({"api", "/items", "--paginate"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, page(0, 237));
  // Three requests, one for each page: the 37 elements of page 3 are fewer than 100, so page 4,
  // which would get the 500, is not asked for.
  EXPECT_EQ(fake.request_count(), 3u);
}

TEST_F(CmdApi, DrivePathFromGitBashIsExplained) {
  // Git Bash rewrites an argument such as /user into a Windows path before the program sees it.
  // The advice in the message recovers /user from the end of that path, and nothing is sent.
  auto r = cli({"api", "C:/Program Files/Git/user"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("错误: path `C:/Program Files/Git/user` 看起来被 Git Bash（MSYS）转换成了 Windows 路径。\n"
                        "请改用完整 URL（如 https://api.quarn.dev/user），",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(fake.request_count(), 0u);
}

// The token goes to the API's own origin only: a full URL naming another host
// is sent without it.
TEST_F(CmdApi, AbsoluteUrlCarriesTheTokenOnlyToTheOwnOrigin) {
  // A second server on a port of its own plays the foreign host; each server records what it
  // received, so the two can be checked apart.
  FakePlatform other;
  other.on("GET", "/elsewhere", Reply{.body = "x"});
  fake.on("GET", "/user", Reply{.body = "{}"});
  auto foreign = cli({"api", "http://127.0.0.1:" + std::to_string(other.port()) + "/elsewhere"});
  EXPECT_EQ(foreign.exit_code, 0) << foreign.err;
  // Must stop the test on failure, since requests()[0] is read next.
  ASSERT_EQ(other.request_count(), 1u);
  EXPECT_FALSE(other.requests()[0].header("Authorization")) << "token leaked to another host";

  auto own = cli({"api", fake.base_url() + "/user"});
  EXPECT_EQ(own.exit_code, 0) << own.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].header("Authorization"), "Bearer tok-e2e");

  // A user-info trick in the authority cannot fool the origin check: such a
  // URL names its host ambiguously and goes nowhere at all.
  auto tricky = cli({"api", "http://api.localhost:" + std::to_string(fake.port()) +
                                "@127.0.0.1:" + std::to_string(other.port()) + "/elsewhere"});
  EXPECT_EQ(tricky.exit_code, 1);
  EXPECT_NE(tricky.err.find("URL 含有用户信息（user@host），无法确定请求的主机"), std::string::npos) << tricky.err;
  EXPECT_EQ(other.request_count(), 1u);
  EXPECT_EQ(fake.request_count(), 1u);
}

// Another origin gets the media type as the API's own would, unless the
// caller names an Accept of its own: then that one alone.
TEST_F(CmdApi, AnotherOriginGetsTheMediaTypeOrTheCallersAccept) {
  FakePlatform other;
  other.on("GET", "/elsewhere", Reply{.body = "x"});
  const std::string url = "http://127.0.0.1:" + std::to_string(other.port()) + "/elsewhere";
  ASSERT_EQ(cli({"api", url}).exit_code, 0);
  ASSERT_EQ(cli({"api", url, "-H", "accept: text/plain"}).exit_code, 0);
  ASSERT_EQ(other.request_count(), 2u);
  // Compares the full list of values, so a default Accept sent beside the caller's would fail. The
  // caller writes `accept` in lower case, which shows that the name is matched without regard to
  // case.
  EXPECT_EQ(other.requests()[0].header_values("Accept"), std::vector<std::string>{"application/vnd.quarn.api+json"});
  EXPECT_EQ(other.requests()[1].header_values("Accept"), std::vector<std::string>{"text/plain"});
}

// Neither a login nor an API call may write the token into the log.
TEST_F(CmdApi, TokensNeverReachTheTraceLog) {
  fake.on("GET", "/user", Reply{.body = "{}"});
  const std::string secret = "tok-very-secret-123456";
  // The log at its most detailed level goes to standard error, so that is the text searched. Here
  // the token comes from the environment; the logins below pass it as an argument.
  auto call = cli({"api", "/user"}, {{"QUARN_LOG", "trace"}, {"QUARN_TOKEN", secret}});
  EXPECT_EQ(call.exit_code, 0) << call.err;
  EXPECT_EQ(call.err.find(secret), std::string::npos) << call.err;

  // The exit code is left unchecked for this login and for the status call at the end, both aimed
  // at port 1 of localhost; what counts is that their output does not contain the token.
  auto login = cli({"--domain", "localhost:1", "auth", "login", "--token", secret}, {{"QUARN_LOG", "trace"}});
  EXPECT_EQ(login.err.find(secret), std::string::npos) << login.err;
  auto skipped =
      cli({"--domain", "d.example", "auth", "login", "--token", secret, "--skip-verify"}, {{"QUARN_LOG", "trace"}});
  EXPECT_EQ(skipped.exit_code, 0) << skipped.err;
  EXPECT_EQ(skipped.err.find(secret), std::string::npos) << skipped.err;
  auto status = cli({"--domain", "localhost:1", "auth", "status"}, {{"QUARN_LOG", "trace"}, {"QUARN_TOKEN", secret}});
  EXPECT_EQ(status.err.find(secret), std::string::npos) << status.err;
}

}  // namespace
