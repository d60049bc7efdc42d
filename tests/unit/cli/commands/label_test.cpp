// The label group's handlers against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "../handler_harness.h"
#include "cli/commands/label/common.h"
#include "json/reader.h"

namespace quarn::test {
namespace {

// Runs the label subcommands on a fixed target repository and checks three things: the messages,
// the exit code and the exact query or body that was sent. Replies are registered first, and a
// later registration for the same method and path takes over, which lets one test move through
// several server states. Recorded requests pile up within a test, so the checks read either a
// fixed index or the latest entry.
class Label : public HandlerTest {
 protected:
  // The arguments are taken by value because the global option is inserted in front of the
  // subcommand before they are moved on.
  HandlerResult in_repo(std::vector<std::string> args, const HandlerOptions& o = {}) {
    args.insert(args.begin(), {"--repo", "g/r"});
    return run(std::move(args), o);
  }
};

TEST_F(Label, ListClampsThePageSizeAndCutsToTheLimit) {
  // The fake returns two labels whatever page size is asked for, so a shorter list proves that the
  // command itself cuts to the limit.
  fake.on("GET", "/g/r/-/labels", Reply{.body = R"([{"name":"a","color":"ff0000"},{"name":"b"}])"});
  auto r = in_repo({"label", "list", "--keyword", "bug", "-L", "1"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=1&keyword=bug");
  EXPECT_NE(r.out.find("ff0000"), std::string::npos);
  EXPECT_EQ(r.out.find("b "), std::string::npos);
  EXPECT_EQ(r.err, "显示 1 个标签\n");
  r = in_repo({"label", "list", "-L", "500", "--json", "--jq", ".[].name"});
  EXPECT_EQ(fake.requests().back().query, "page=1&page_size=100");
  r = in_repo({"label", "list", "-L", "0"});
  // The page size is the limit held within 1 to 100: 500 became 100 and 0 becomes 1. The limit of
  // 0 still cuts the answer to nothing, hence the message for an empty list.
  EXPECT_EQ(fake.requests().back().query, "page=1&page_size=1");
  EXPECT_EQ(r.err, "没有找到标签\n");
  EXPECT_EQ(in_repo({"label", "list", "-L", "0", "--json"}).out, "[]\n");
}

TEST_F(Label, CreateWithoutColourSendsABrightRandomOne) {
  fake.on("POST", "/g/r/-/labels", Reply{.body = R"({"name":"docs"})"});
  auto r = in_repo({"label", "create", "docs"});
  EXPECT_EQ(r.exit, 0) << r.err;
  const auto body = json::parse(fake.requests()[0].body);
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body.as_object().size(), 2u);  // name and color only
  const std::string color = body.as_object().find("color")->as_string();
  ASSERT_EQ(color.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    const int byte = std::stoi(color.substr(i * 2, 2), nullptr, 16);
    // Every second bit must be set, so no channel falls below 0x55, or 85. For example 0x57
    // passes, while 0xAA fails because it shares no bit with the mask.
    EXPECT_EQ(byte & 0x55, 0x55) << color;
  }
  EXPECT_EQ(r.err, fmt::format("✓ 标签 docs 已创建（color: {}）\n", color));
  // A negative time adds no bits, which leaves the mask alone in all three channels.
  EXPECT_EQ(cli::label::random_label_color({.seconds = -5}), "555555");
}

TEST_F(Label, CreateForceTurnsAConflictIntoAnUpdate) {
  // Statuses 409 and 422 are conflicts whatever the body says. A 400 is one only if its text says
  // the label exists, in any letter case or in Chinese. A 404 is not, even with that text.
  struct Case {
    int status;
    std::string body;
    bool conflict;
  } cases[] = {{409, "x", true},          {422, "x", true},       {400, "Label EXISTS", true},
               {400, "标签已存在", true}, {404, "exists", false}, {400, "bad", false}};
  for (const auto& c : cases) {
    fake.on("POST", "/g/r/-/labels", Reply{.status = c.status, .body = c.body});
    // Without a conflict nothing may update; the answer would let a wrong update succeed.
    auto update = fake.on("PATCH", "/g/r/-/labels/bug", Reply{.body = R"({"name":"bug"})"});
    // In the two cases without a conflict the PATCH reply is allowed to go unused.
    if (!c.conflict) update.optional();
    auto r = in_repo({"label", "create", "bug", "-c", "00ff00", "-f"});
    EXPECT_EQ(r.exit, c.conflict ? 0 : 1) << c.status << c.body;
    if (c.conflict) {
      EXPECT_EQ(r.err, "标签 bug 已存在，--force 改为更新\n✓ 标签 bug 已更新\n");
      // The name is already in the path, so the update body carries just the colour that was
      // given.
      EXPECT_EQ(fake.requests().back().body, R"({"color":"00ff00"})");
    }
  }
  // Without -f the same conflict is a plain failure.
  fake.on("POST", "/g/r/-/labels", Reply{.status = 409, .body = "x"});
  EXPECT_EQ(in_repo({"label", "create", "bug"}).exit, 1);
}

TEST_F(Label, EditAndDelete) {
  EXPECT_EQ(in_repo({"label", "edit", "old"}).err, "错误: 请至少指定一个修改项：--name / --color / --description\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
  fake.on("PATCH", "/g/r/-/labels/old", Reply{.body = R"({"name":"new"})"});
  // An empty -d counts as given and is sent as an empty description, which differs from leaving
  // the option out.
  auto r = in_repo({"label", "update", "old", "--new-name", "new", "-d", ""});
  EXPECT_EQ(r.err, "✓ 标签 old 已重命名为 new\n");
  EXPECT_EQ(fake.requests().back().body, R"({"description":"","new_name":"new"})");
  r = in_repo({"label", "delete", "bug"}, {.stdin_text = "y\n"});
  EXPECT_EQ(r.err, "已取消\n");
  // The one request is the rename; the cancelled delete sent nothing.
  EXPECT_EQ(fake.request_count(), 1u);
  // The slash in a label name stays a path separator and is not escaped.
  fake.on("DELETE", "/g/r/-/labels/area/ui", Reply{.status = 204});
  r = in_repo({"label", "delete", "area/ui", "-y"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 标签 area/ui 已删除\n");
}

TEST_F(Label, DeleteRefusesANameItCannotSendBeforeAsking) {
  // URL handling may resolve dot segments, so such a name could address something other than the
  // label. The input would confirm the deletion, yet stdout stays empty, which shows that the
  // refusal comes before the prompt.
  for (const std::string name : {"..", "area/.."}) {
    auto r = in_repo({"label", "delete", name}, {.stdin_text = "yes\n"});
    EXPECT_EQ(r.exit, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "错误: 标签名 \"" + name + "\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址\n\n") << name;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Label, IssueAndPullLabels) {
  fake.on("GET", "/g/r/-/issues/7/labels", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/pulls/8/labels", Reply{.body = R"([{"name":"a"},{"name":"b"}])"});
  auto r = in_repo({"label", "issue-list", "7"});
  EXPECT_EQ(r.out, "");
  // The note goes to stderr, so a script reading stdout sees no label.
  EXPECT_EQ(r.err, "Issue #7 没有标签\n");
  EXPECT_EQ(in_repo({"label", "issue-list", "7", "--json"}).out, "[]\n");
  r = in_repo({"label", "pr-list", "8"});
  EXPECT_EQ(r.out, "a\nb\n");
  EXPECT_EQ(fake.requests().back().query, "page=1&page_size=100");
}

TEST_F(Label, CloneCopiesSkipsAndReportsFailures) {
  // The four labels take different paths: docs exists in the target, new gets created, the third
  // has no name, and bad is refused. The nameless one counts as fetched but appears in no tally,
  // so 1 + 0 + 1 + 1 makes three.
  fake.on("GET", "/src/r/-/labels",
          Reply{.body = R"([{"name":"docs","color":"111111"},{"name":"new","color":"222222"},{"color":"x"},
                            {"name":"bad"}])"});
  fake.on("GET", "/g/r/-/labels", Reply{.body = R"([{"name":"docs"}])"});
  // The reply depends on the request body, so one label can fail while the others succeed.
  fake.on("POST", "/g/r/-/labels", FakePlatform::Handler([](const RecordedRequest& q) {
            return q.body.find("\"bad\"") != std::string::npos ? Reply{.status = 400, .body = "refused"}
                                                               : Reply{.body = "{}"};
          }));
  auto r = in_repo({"label", "clone", "src/r"});
  // A failed label is reported but does not change the exit code.
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(
      r.err.starts_with("从 src/r 拉取到 4 个标签，准备 clone 到 g/r\n✓ clone 完成：创建 1，更新 0，跳过 1，失败 1\n"
                        "⚠ 失败明细：\n  - bad: "))
      << r.err;
  fake.on("PATCH", "/g/r/-/labels/docs", Reply{.body = "{}"});
  r = in_repo({"label", "clone", "src/r", "-f", "--jq", ".updated"});
  EXPECT_EQ(r.out, "1\n");
  // Labels are sent in source order, so the POST for bad follows the PATCH for docs.
  EXPECT_EQ(fake.requests().back().method, "POST");
  EXPECT_EQ(in_repo({"label", "clone", "g/r"}).err, "错误: 源仓库与目标仓库相同（g/r），无需 clone\n\n");
  // An empty 2xx answer confirms a create or an update.
  fake.on("POST", "/g/r/-/labels", Reply{.status = 204});
  fake.on("PATCH", "/g/r/-/labels/docs", Reply{.status = 204});
  r = in_repo({"label", "clone", "src/r", "-f"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // Now bad is accepted as well, giving two creations beside the update of docs.
  EXPECT_TRUE(r.err.ends_with("✓ clone 完成：创建 2，更新 1，跳过 0，失败 0\n")) << r.err;
  fake.on("GET", "/empty/r/-/labels", Reply{.body = "[]"});
  // An empty source ends with a note on stderr and no JSON summary, even with --json.
  r = in_repo({"label", "clone", "empty/r", "--json"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "源仓库 empty/r 没有标签可 clone\n");
}

}  // namespace
}  // namespace quarn::test
