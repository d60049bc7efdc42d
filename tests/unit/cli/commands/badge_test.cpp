// badge: get (formats, checks, files, the browser), list and upload against
// the fake platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

// Runs the badge commands in-process against a fake platform and checks exit code, output, files
// and recorded requests. The format asked for shows in the request path, where JSON has the suffix
// `.json`, so the tests read the command's choice from the path as well as from the output.
// Answers are registered per path before the run; a vector of replies is used up in order, one per
// request. Requests add up over a test, so later checks use an index or compare counts.
class Badge : public HandlerTest {};

// Has no line break at its end, so that one added by the command can be seen.
const char* kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>";
// The keys are not in sorted order and `extra` is not a field that --json prints, so raw output
// and the structured form cannot be confused.
const char* kJson = R"({"label":"build","message":"passing","color":"green","extra":1})";

// The SVG is the default; either -f json or --jq selects the JSON address.
TEST_F(Badge, GetPicksTheFormatFromFormatAndJq) {
  fake.on("GET", "/g/r/-/badge/git/latest/ci/build", Reply{.body = kSvg, .content_type = "image/svg+xml"});
  fake.on("GET", "/g/r/-/badge/git/latest/ci/build.json", Reply{.body = kJson});
  struct Case {
    std::vector<std::string> args;
    const char* path;
    std::string out;
  };
  // With -f json alone the body is printed as received, `extra` included. Adding --json prints the
  // three known fields, sorted and indented, and --jq prints the bare string without quotes.
  const Case cases[] = {
      {{"badge", "get", "latest", "ci/build"}, "/g/r/-/badge/git/latest/ci/build", std::string(kSvg) + "\n"},
      // The JSON flag alone does not switch the format.
      {{"badge", "get", "latest", "ci/build", "--json"}, "/g/r/-/badge/git/latest/ci/build", std::string(kSvg) + "\n"},
      {{"badge", "get", "latest", "ci/build", "-f", "json"},
       "/g/r/-/badge/git/latest/ci/build.json",
       std::string(kJson) + "\n"},
      {{"badge", "get", "latest", "ci/build", "-f", "json", "--json"},
       "/g/r/-/badge/git/latest/ci/build.json",
       "{\n  \"color\": \"green\",\n  \"label\": \"build\",\n  \"message\": \"passing\"\n}\n"},
      {{"badge", "get", "latest", "ci/build", "--jq", ".message"},
       "/g/r/-/badge/git/latest/ci/build.json",
       "passing\n"},
  };
  // Each run sends exactly one request, so the n-th run matches the n-th recorded request.
  std::size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(fake.requests()[n++].path, c.path);
  }
}

// The platform can report a missing badge with a successful status and an `errorMessage` in the
// body, so the body has to be examined in both formats.
TEST_F(Badge, GetRefusals) {
  // The leading blanks check that the error object is recognised in SVG mode even when the body
  // does not begin with a brace.
  fake.on("GET", "/g/r/-/badge/git/abc/ci/x", Reply{.body = R"(  {"errorMessage":"no badge"})"});
  fake.on("GET", "/g/r/-/badge/git/abc/ci/x.json", Reply{.body = R"({"errorMessage":"no badge"})"});
  // The body has 306 characters and the message quotes the first 200: the 6 of `<html>` and 194 of
  // the x's.
  fake.on("GET", "/g/r/-/badge/git/abc/ci/html", Reply{.body = "<html>" + std::string(300, 'x')});
  fake.on("GET", "/g/r/-/badge/git/abc/ci/gone", Reply{.status = 404, .body = "{}"});
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"badge", "get", "abc", "ci/x"}, "错误: badge `ci/x` 在 sha `abc` 下不存在：no badge\n"},
      {{"badge", "get", "abc", "ci/x", "-f", "json"}, "错误: badge `ci/x` 在 sha `abc` 下不存在：no badge\n"},
      {{"badge", "get", "abc", "ci/html"}, "错误: 响应不是预期的 SVG：<html>" + std::string(194, 'x') + "\n"},
      {{"badge", "get", "abc", "ci/gone"}, "错误: 获取 badge ci/gone 失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1);
    // Compares only as many bytes as the row gives, as the 404 message goes on with details that
    // the row leaves out.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Taken just before the conflicting options are tried, to show that they are refused without a
  // request.
  auto before = fake.request_count();
  auto r = run({"badge", "get", "abc", "ci/x", "--format", "svg", "--jq", ".message"});
  EXPECT_EQ(r.err, "错误: --format svg 与 --jq 冲突；请移除 --format 或改用 --format json\n\n");
  EXPECT_EQ(fake.request_count(), before);
}

// The slash and the blank in a branch name must be escaped, or they would change the meaning of
// the address: `feat/a b` becomes `feat%2Fa%20b`.
TEST_F(Badge, GetEncodesTheBranch) {
  fake.on("GET", "/g/r/-/badge/git/latest/ci/build", Reply{.body = std::string(kSvg) + "\n"});
  auto r = run({"badge", "get", "latest", "ci/build", "-B", "feat/a b"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kSvg) + "\n");  // no second line break
  EXPECT_EQ(fake.requests()[0].query, "branch=feat%2Fa%20b");
  // An empty branch counts as none, so no `branch=` is sent.
  run({"badge", "get", "latest", "ci/build", "-B", ""});
  EXPECT_EQ(fake.requests()[1].query, "");
}

// The target already holds `old`, which makes it visible whether a run touched it. The answer is
// checked before the file is replaced, so a body that is not an SVG leaves the old content.
TEST_F(Badge, GetWritesTheFileAtomicallyAndOnlyAfterTheChecks) {
  fake.on("GET", "/g/r/-/badge/git/latest/ci/build", Reply{.body = kSvg});
  fake.on("GET", "/g/r/-/badge/git/latest/ci/build.json", Reply{.body = kJson});
  fake.on("GET", "/g/r/-/badge/git/latest/ci/bad", Reply{.body = "oops"});
  auto out = home.path() / "b.svg";
  home.write("b.svg", "old");
  auto r = run({"badge", "get", "latest", "ci/bad", "-o", out.string()});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(home.read("b.svg"), "old");
  r = run({"badge", "get", "latest", "ci/build", "-o", out.string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✓ badge 已写到 " + out.string() + "\n");
  // A file gets the exact body, whereas printing to standard output adds a line break.
  EXPECT_EQ(home.read("b.svg"), kSvg);
  r = run({"badge", "get", "latest", "ci/build", "--jq", ".label", "-o", out.string()});
  EXPECT_EQ(home.read("b.svg"), "build");  // no line break added
  // A regular file stands where a folder would be needed, so writing below it fails after the
  // badge was fetched, and the message must name the target.
  auto blocked = home.write("file", "x");
  r = run({"badge", "get", "latest", "ci/build", "-o", (blocked / "sub.svg").string()});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("写响应到 " + (blocked / "sub.svg").string() + " 失败"), std::string::npos) << r.err;
}

TEST_F(Badge, GetWebOpensTheBrowserOnly) {
  TempDir bin;
  // Writes its arguments, one per line, to `args` in its own folder, from where the test reads
  // them back.
  auto script = bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  // Without the execute permission the launcher could not be started.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // Copied before PATH is changed, because the pointer from getenv may not outlast the change.
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.str() + ":" + old_path).c_str(), 1);
  auto out = home.path() / "b.svg";
  auto r = run({"badge", "get", "latest", "ci/build", "-w", "-B", "a/b", "-o", out.string()});
  ::setenv("PATH", old_path.c_str(), 1);
  // PATH is restored before this line because a failing ASSERT returns from the test at once and
  // would leave the changed value to later tests.
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string url = fake.web_url() + "g/r/-/badge/git/latest/ci/build?branch=a%2Fb";
  EXPECT_EQ(r.err, "正在打开 " + url + "\n");
  EXPECT_EQ(bin.read("args"), url + "\n");
  // With -w the command opens the address and does nothing else: -o is given but no file appears,
  // and the platform is not asked.
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Badge, ListTableAndEmpty) {
  // The second entry has only a name, to show what the table prints for missing fields. The two
  // empty lists serve the plain run and the --json run.
  fake.on("GET", "/g/r/-/badge/list",
          std::vector<Reply>{{.body = R"([{"name":"ci/build","type":"ci","group":{"type":"pipeline"},"desc":"d"},
                                          {"name":"x"}])"},
                             {.body = "[]"},
                             {.body = "[]"}});
  auto r = run({"badge", "list"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("pipeline"), std::string::npos) << r.out;
  // A missing type is shown as a dash after the padded name column.
  EXPECT_NE(r.out.find("x                                           -"), std::string::npos) << r.out;
  r = run({"badge", "list"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "没有找到 badge\n");
  // With --json an empty list is still valid output, so `[]` is printed in place of the note.
  EXPECT_EQ(run({"badge", "list", "--json"}).out, "[]\n");
}

TEST_F(Badge, UploadBodyAndLines) {
  // The first answer has an empty `url` and the other two have no `latest_url`. An address that is
  // empty or absent gets no line of its own.
  fake.on("POST", "/g/r/-/badge/upload",
          std::vector<Reply>{{.body = R"({"url":"","latest_url":"https://l"})"},
                             {.body = R"({"url":"https://c"})"},
                             {.body = R"({"url":"https://c"})"}});
  auto r = run({"badge", "upload", "-k", "security/scan", "--sha", "abc", "-m", "ok"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 徽章已上传\n  Latest URL: https://l\n");
  // The -3 after --value must be taken as its value and not as another option.
  r = run({"badge", "upload", "-k", "k", "--sha", "s", "-m", "m", "--value", "-3", "-l", "https://x", "--latest"});
  EXPECT_EQ(r.err, "✓ 徽章已上传\n  Commit URL: https://c\n");
  r = run({"badge", "upload", "-k", "k", "--sha", "s", "-m", "m", "--json"});
  EXPECT_EQ(r.out, "{\n  \"url\": \"https://c\"\n}\n");
  auto reqs = fake.requests();
  // Options that were not given are left out of the body rather than sent as empty or false; the
  // keys are sorted.
  EXPECT_EQ(reqs[0].body, R"({"key":"security/scan","message":"ok","sha":"abc"})");
  EXPECT_EQ(reqs[1].body, R"({"key":"k","latest":true,"link":"https://x","message":"m","sha":"s","value":-3})");
}

// Exit code 2 marks a command line refused by the parser, as opposed to 1 for a command that ran
// and failed. The rows are an unknown format, a missing message and a number out of range:
// 9223372036854775808 is one more than a signed 64-bit integer can hold.
TEST_F(Badge, BadValuesStopAtTheParser) {
  const std::vector<std::vector<std::string>> cases = {
      {"badge", "get", "latest", "ci/x", "-f", "xml"},
      {"badge", "upload", "--key", "k", "--sha", "s"},
      {"badge", "upload", "-k", "k", "--sha", "s", "-m", "m", "--value", "9223372036854775808"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
