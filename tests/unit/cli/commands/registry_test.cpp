// registry list / delete / member add in-process against the fake platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Registry : public HandlerTest {
 protected:
  // Wide enough that no column is cut.
  Registry() {
    if (const char* c = std::getenv("COLUMNS")) old_columns_ = c;
    ::setenv("COLUMNS", "200", 1);
  }
  ~Registry() override {
    if (old_columns_) ::setenv("COLUMNS", old_columns_->c_str(), 1);
    else ::unsetenv("COLUMNS");
  }

 private:
  std::optional<std::string> old_columns_;
};

TEST_F(Registry, ListSendsPagingAndDescAndShowsTheTable) {
  fake.on("GET", "/grp/-/registries",
          Reply{.body = R"([{"name":"npm-reg","kind":"npm","pkg_count":3,"used_size":1536,)"
                        R"("visibility_level":"Public","last_push_time":"2024-03-05T10:00:00Z",)"
                        R"("access":"Owner","last_push_user":{"username":"bob","type":1}},{"name":"bare"}])"});
  auto r = run({"registry", "list", "-g", "grp", "-t", "npm"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=100&registry_type=npm&desc=false");
  EXPECT_EQ(r.out,
            "NAME                  TYPE        PACKAGES  SIZE        VISIBILITY  LAST PUSH   \n"
            "npm-reg               npm         3         1.5 KB      Visibil...  2024-03-05  \n"
            "bare                                        0 B                                 \n");
  EXPECT_EQ(r.err, "") << "no count line after the table";

  run({"registry", "list", "-g", "grp", "--desc", "-s", "x", "--order-by", "name"});
  EXPECT_EQ(fake.requests().at(1).query, "page=1&page_size=100&order_by=name&desc=true&search=x");
}

TEST_F(Registry, ListJsonKeepsTheRecordAndItsNestedUser) {
  fake.on("GET", "/grp/-/registries",
          Reply{.body = R"([{"name":"r","access":"Owner","visibility_level":"Public",)"
                        R"("last_push_user":{"username":"bob","type":1}}])"});
  auto json = run({"--json", "registry", "list", "-g", "grp"});
  ASSERT_EQ(json.exit, 0) << json.err;
  EXPECT_EQ(
      json.out,
      "[\n  {\n    \"access\": \"Owner\",\n    \"last_push_user\": {\n      \"type\": 1,\n"
      "      \"username\": \"bob\"\n    },\n    \"name\": \"r\",\n    \"visibility_level\": \"Public\"\n  }\n]\n");
  EXPECT_EQ(json.err, "");
  auto jq = run({"--jq", ".[].name", "registry", "list", "-g", "grp"});
  EXPECT_EQ(jq.out, "[\n  \"r\"\n]\n");
}

TEST_F(Registry, EmptyListIsANoteOrAnEmptyJsonArray) {
  fake.on("GET", "/grp/-/registries", Reply{.body = "[]"});
  auto table = run({"registry", "list", "-g", "grp"});
  EXPECT_EQ(table.exit, 0);
  EXPECT_EQ(table.out, "");
  EXPECT_EQ(table.err, "没有找到制品库\n");
  auto json = run({"--json", "registry", "list", "-g", "grp"});
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.err, "");
}

TEST_F(Registry, ServerTextCannotDriveTheTerminal) {
  fake.on("GET", "/grp/-/registries", Reply{.body = R"([{"name":"\u001b]0;x\u0007\u001b[2Jr","kind":"npm"}])"});
  auto tty = run({"registry", "list", "-g", "grp"}, {.terminal = true});
  ASSERT_EQ(tty.exit, 0) << tty.err;
  EXPECT_EQ(tty.out.find('\x1b'), std::string::npos) << tty.out;
  EXPECT_NE(tty.out.find("^[]0;x^G"), std::string::npos) << tty.out;
}

TEST_F(Registry, DeleteAsksUnlessYes) {
  fake.on("DELETE", "/grp/reg", Reply{.status = 204, .body = ""});
  auto refused = run({"registry", "delete", "grp/reg"}, {.stdin_text = "no\n"});
  EXPECT_EQ(refused.exit, 0);
  EXPECT_EQ(refused.out, "确认删除制品库 grp/reg？此操作不可恢复！ (yes/no): ");
  EXPECT_EQ(refused.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), 0u);

  auto done = run({"registry", "delete", "grp/reg"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(done.exit, 0) << done.err;
  EXPECT_EQ(done.err, "✓ 制品库 grp/reg 已删除\n");
  auto skipped = run({"registry", "delete", "grp/reg", "-y"});
  EXPECT_EQ(skipped.out, "") << "no question with --yes";
  ASSERT_EQ(fake.request_count(), 2u);
  EXPECT_EQ(fake.requests()[0].method, "DELETE");
  EXPECT_EQ(fake.requests()[0].path, "/grp/reg");
}

// A path that names no registry is refused before the question is asked and
// before anything is sent: `delete -y /` once sent `DELETE //` to the API root.
TEST_F(Registry, DeleteRefusesPathsThatNameNoRegistryBeforeAsking) {
  struct Case {
    std::string path;
    std::string err;
  };
  const Case cases[] = {
      {"/", "错误: 制品库路径不能为空\n\n"},
      {"///", "错误: 制品库路径不能为空\n\n"},
      {"g//r", "错误: 制品库路径 \"g//r\" 含有空路径段，不能用于请求地址\n\n"},
      {"/g/r", "错误: 制品库路径 \"/g/r\" 含有空路径段，不能用于请求地址\n\n"},
      {"g/r/", "错误: 制品库路径 \"g/r/\" 含有空路径段，不能用于请求地址\n\n"},
      {"g/../x", "错误: 制品库路径 \"g/../x\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址\n\n"},
      {"g/./r", "错误: 制品库路径 \"g/./r\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址\n\n"},
      {"..", "错误: 制品库路径 \"..\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址\n\n"},
  };
  for (const auto& c : cases) {
    for (bool yes : {false, true}) {
      std::vector<std::string> args{"registry", "delete", c.path};
      if (yes) args.push_back("--yes");
      auto r = run(args, {.stdin_text = "yes\n"});
      EXPECT_EQ(r.exit, 1) << c.path;
      EXPECT_EQ(r.out, "") << c.path << ": asked before refusing";
      EXPECT_EQ(r.err, c.err) << c.path;
    }
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Registry, DeleteApiErrorReachesMain) {
  fake.on("DELETE", "/grp/reg", Reply{.status = 403, .body = R"({"errmsg":"denied"})"});
  auto r = run({"registry", "delete", "grp/reg", "-y"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.rfind("错误: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("✓"), std::string::npos) << r.err;
}

TEST_F(Registry, MemberAddSendsTheRoleAsTyped) {
  fake.on("POST", "/grp/reg/-/members/alice", Reply{.body = "{}"});
  auto add = run({"registry", "member", "add", "grp/reg", "alice"});
  ASSERT_EQ(add.exit, 0) << add.err;
  EXPECT_EQ(add.out, "");
  EXPECT_EQ(add.err, "✓ 已将 alice 添加为 grp/reg 的 Developer 成员\n");
  EXPECT_EQ(fake.requests().back().body, R"({"access_level":"Developer","is_outside_collaborator":false})");

  auto guest = run({"registry", "member", "add", "grp/reg", "alice", "--role", "guest"});
  ASSERT_EQ(guest.exit, 0) << guest.err;
  EXPECT_EQ(guest.err, "✓ 已将 alice 添加为 grp/reg 的 guest 成员\n");
  EXPECT_EQ(fake.requests().back().body, R"({"access_level":"guest","is_outside_collaborator":false})");
}

// Names from the command line stay inside their segments.
TEST_F(Registry, MemberAddKeepsNamesInTheirSegments) {
  fake.on("POST", "/grp/reg/-/members/a%2Fb", Reply{.body = "{}"});
  auto slash = run({"registry", "member", "add", "grp/reg", "a/b"});
  ASSERT_EQ(slash.exit, 0) << slash.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].path, "/grp/reg/-/members/a%2Fb");

  for (std::vector<std::string> args : {std::vector<std::string>{"registry", "member", "add", "g//r", "alice"},
                                        {"registry", "member", "add", "/", "alice"},
                                        {"registry", "member", "add", "g/r", ".."},
                                        {"registry", "list", "-g", "/"},
                                        {"registry", "list", "-g", "g/../h"}}) {
    auto r = run(args);
    EXPECT_EQ(r.exit, 1) << args[3];
    EXPECT_EQ(r.err.rfind("错误: ", 0), 0u) << r.err;
  }
  EXPECT_EQ(fake.request_count(), 1u) << "refused before any request";
}

// A non-JSON answer to the member grant is an error, not a success line.
TEST_F(Registry, MemberAddChecksTheAnswer) {
  fake.on("POST", "/grp/reg/-/members/alice", Reply{.body = "<html>", .content_type = "text/html"});
  auto r = run({"registry", "member", "add", "grp/reg", "alice"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.find("✓"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quarn::test
