// api in-process: the body sources, the raw answer and the status.
#include <gtest/gtest.h>

#include <string>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Api : public HandlerTest {};

TEST_F(Api, BodyFromStandardInputIsSentAsBytes) {
  fake.on("POST", "/in", Reply{.body = "ok"});
  // Not UTF-8, and that is fine for a body.
  const std::string body = std::string("\xff\x00\xfe", 3) + "tail";
  auto r = run({"api", "/in", "--input", "-"}, {.stdin_text = body});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "ok");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].body, body);
  EXPECT_EQ(fake.requests()[0].header("Content-Type"), "application/json");
  EXPECT_EQ(fake.requests()[0].header("Authorization"), "Bearer tok");
}

TEST_F(Api, UnreadableBodyFileNamesThePathOnceAndSendsNothing) {
  const auto missing = (home.path() / "nope.json").string();
  auto r = run({"api", "/in", "--input", missing});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 读 body 文件失败：" + missing + ": No such file or directory (os error 2)\n\n");
  auto file = home.write("b.json", "{\"a\":1}");
  fake.on("PUT", "/in", Reply{.body = "{}"});
  EXPECT_EQ(run({"api", "/in", "-X", "put", "--input", file.string()}).exit, 0);
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].body, "{\"a\":1}");
}

TEST_F(Api, UnsuccessfulAnswerKeepsItsBodyAndTraceApart) {
  fake.on("GET", "/missing", Reply{.status = 404, .body = "{\"m\":\"x\"}", .headers = {{"x-trace-id", "t-1"}}});
  auto r = run({"api", "/missing"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "{\"m\":\"x\"}");
  EXPECT_EQ(r.err, "trace_id: t-1\n");
  // A response body is exact bytes even on a terminal.
  fake.on("GET", "/esc", Reply{.body = "\x1b[2J"});
  EXPECT_EQ(run({"api", "/esc"}, {.terminal = true}).out, "\x1b[2J");
}

TEST_F(Api, PaginateReplacesPageParametersAlreadyInThePath) {
  fake.on("GET", "/items", Reply{.body = "[1,2]"});
  auto r = run({"api", "/items?page=9&q=a", "--paginate"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "[1,2]");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].query, "q=a&page=1&page_size=100");
}

}  // namespace
}  // namespace quarn::test
