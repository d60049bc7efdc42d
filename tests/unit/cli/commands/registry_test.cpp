// registry list / delete / member add in-process against the fake platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

// Runs the registry commands in-process and checks four things: exit code, stdout, stderr and the
// requests the fake platform recorded. A test registers its replies with fake.on, calls run with
// an argument list and then reads the results. The fake keeps requests in order across runs within
// a test, so later indexes belong to later runs. Results go to stdout along with confirmation
// questions, while success lines, notes and errors go to stderr, which is why the two are compared
// separately. The fixture pins COLUMNS for the life of each test because the expected tables are
// compared as exact text.
class Registry : public HandlerTest {
 protected:
  // Wide enough that no column is cut.
  Registry() {
    // The value is copied into a string here because the pointer from getenv may stop being valid
    // once setenv changes the same variable.
    if (const char* c = std::getenv("COLUMNS")) old_columns_ = c;
    ::setenv("COLUMNS", "200", 1);
  }
  ~Registry() override {
    // The environment belongs to the whole process, so a variable that was absent must be unset
    // again; otherwise the value 200 would leak into later tests.
    if (old_columns_) ::setenv("COLUMNS", old_columns_->c_str(), 1);
    else ::unsetenv("COLUMNS");
  }

 private:
  // Empty means COLUMNS was not set at all, which is distinct from being set to an empty string.
  std::optional<std::string> old_columns_;
};

TEST_F(Registry, ListSendsPagingAndDescAndShowsTheTable) {
  // The second record has only a name, so the same table also covers absent fields: its size
  // prints as 0 B and its other cells stay blank. The first record's 1536 bytes print as 1.5 KB
  // (1536 / 1024), and its push time is reduced to the date.
  fake.on("GET", "/grp/-/registries",
          Reply{.body = R"([{"name":"npm-reg","kind":"npm","pkg_count":3,"used_size":1536,)"
                        R"("visibility_level":"Public","last_push_time":"2024-03-05T10:00:00Z",)"
                        R"("access":"Owner","last_push_user":{"username":"bob","type":1}},{"name":"bare"}])"});
  auto r = run({"registry", "list", "-g", "grp", "-t", "npm"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // This check is fatal because the next line indexes the first request, which must exist.
  ASSERT_EQ(fake.request_count(), 1u);
  // The desc parameter is sent even when the flag is absent, while order_by and search appear only
  // once they are given, as the second run shows.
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
  // The expected text has its keys in alphabetical order, not in the order of the reply, and gains
  // no entries for fields the reply left out.
  auto json = run({"--json", "registry", "list", "-g", "grp"});
  ASSERT_EQ(json.exit, 0) << json.err;
  EXPECT_EQ(
      json.out,
      "[\n  {\n    \"access\": \"Owner\",\n    \"last_push_user\": {\n      \"type\": 1,\n"
      "      \"username\": \"bob\"\n    },\n    \"name\": \"r\",\n    \"visibility_level\": \"Public\"\n  }\n]\n");
  EXPECT_EQ(json.err, "");
  // A filter that iterates prints its results as an array even when there is a single match. A
  // plain path to one value prints it bare, as the package detail test shows with 40.
  auto jq = run({"--jq", ".[].name", "registry", "list", "-g", "grp"});
  EXPECT_EQ(jq.out, "[\n  \"r\"\n]\n");
}

TEST_F(Registry, ServerTextCannotDriveTheTerminal) {
  fake.on("GET", "/grp/-/registries", Reply{.body = R"([{"name":"\u001b]0;x\u0007\u001b[2Jr","kind":"npm"}])"});
  auto tty = run({"registry", "list", "-g", "grp"}, {.terminal = true});
  ASSERT_EQ(tty.exit, 0) << tty.err;
  EXPECT_EQ(tty.out.find('\x1b'), std::string::npos) << tty.out;
  // Control characters are shown in caret notation: ESC (0x1b) becomes ^[ and BEL (0x07) becomes
  // ^G. The text between them survives, so the name stays recognisable.
  EXPECT_NE(tty.out.find("^[]0;x^G"), std::string::npos) << tty.out;
}

TEST_F(Registry, DeleteAsksUnlessYes) {
  fake.on("DELETE", "/grp/reg", Reply{.status = 204, .body = ""});
  // Declining is a normal outcome: the command exits with 0, says so on stderr and sends nothing.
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
  // The two requests come from the confirmed run and the -y run; the declined run added none.
  ASSERT_EQ(fake.request_count(), 2u);
  EXPECT_EQ(fake.requests()[0].method, "DELETE");
  EXPECT_EQ(fake.requests()[0].path, "/grp/reg");
}

// A path that names no registry is refused before the question is asked and
// before anything is sent: `delete -y /` once sent `DELETE //` to the API root.
TEST_F(Registry, DeleteRefusesPathsThatNameNoRegistryBeforeAsking) {
  // The err text is the complete stderr, including the blank line that follows the message.
  struct Case {
    std::string path;
    std::string err;
  };
  // A path made only of slashes gets the "empty" message. Otherwise a leading, trailing or doubled
  // slash counts as an empty segment: "/g/r" splits into "", "g" and "r". Dot segments have a
  // message of their own.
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
    // Both modes are tried because the path check must not depend on the confirmation step, which
    // --yes skips.
    for (bool yes : {false, true}) {
      std::vector<std::string> args{"registry", "delete", c.path};
      if (yes) args.push_back("--yes");
      // The answer waiting on stdin is yes, so a command that asked first would go on to send the
      // delete and fail the request count below as well as the stdout check.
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
  // With a start position of 0, rfind can match only at index 0, so this tests for a prefix
  // without fixing the rest of the message.
  EXPECT_EQ(r.err.rfind("错误: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("✓"), std::string::npos) << r.err;
}

TEST_F(Registry, MemberAddSendsTheRoleAsTyped) {
  fake.on("POST", "/grp/reg/-/members/alice", Reply{.body = "{}"});
  // Without --role the command uses Developer, both in the request body and in the success line.
  auto add = run({"registry", "member", "add", "grp/reg", "alice"});
  ASSERT_EQ(add.exit, 0) << add.err;
  EXPECT_EQ(add.out, "");
  EXPECT_EQ(add.err, "✓ 已将 alice 添加为 grp/reg 的 Developer 成员\n");
  EXPECT_EQ(fake.requests().back().body, R"({"access_level":"Developer","is_outside_collaborator":false})");

  // The lower-case role must arrive unchanged; it is neither capitalised nor mapped to another
  // spelling.
  auto guest = run({"registry", "member", "add", "grp/reg", "alice", "--role", "guest"});
  ASSERT_EQ(guest.exit, 0) << guest.err;
  EXPECT_EQ(guest.err, "✓ 已将 alice 添加为 grp/reg 的 guest 成员\n");
  EXPECT_EQ(fake.requests().back().body, R"({"access_level":"guest","is_outside_collaborator":false})");
}

// Names from the command line stay inside their segments.
TEST_F(Registry, MemberAddKeepsNamesInTheirSegments) {
  // The slash in the member name is encoded as %2F, so the name stays one segment, while the slash
  // in grp/reg still separates two.
  fake.on("POST", "/grp/reg/-/members/a%2Fb", Reply{.body = "{}"});
  auto slash = run({"registry", "member", "add", "grp/reg", "a/b"});
  ASSERT_EQ(slash.exit, 0) << slash.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].path, "/grp/reg/-/members/a%2Fb");

  // The first element spells out its type because nested braces alone give the compiler nothing
  // from which to deduce the list's element type.
  for (std::vector<std::string> args : {std::vector<std::string>{"registry", "member", "add", "g//r", "alice"},
                                        {"registry", "member", "add", "/", "alice"},
                                        {"registry", "member", "add", "g/r", ".."},
                                        {"registry", "list", "-g", "/"},
                                        {"registry", "list", "-g", "g/../h"}}) {
    auto r = run(args);
    // Index 3 is the registry path in the member commands and the group in the list commands.
    EXPECT_EQ(r.exit, 1) << args[3];
    EXPECT_EQ(r.err.rfind("错误: ", 0), 0u) << r.err;
  }
  // The one request is the a/b call above; the five refused commands added nothing.
  EXPECT_EQ(fake.request_count(), 1u) << "refused before any request";
}

// A non-JSON answer to the member grant is an error, not a success line.
TEST_F(Registry, MemberAddChecksTheAnswer) {
  // The status is left at the default that successful replies use, so the failure has to come from
  // checking the answer itself.
  fake.on("POST", "/grp/reg/-/members/alice", Reply{.body = "<html>", .content_type = "text/html"});
  auto r = run({"registry", "member", "add", "grp/reg", "alice"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.find("✓"), std::string::npos) << r.err;
}

// ---- packages --------------------------------------------------------------

TEST_F(Registry, PackageListSendsOnePageAndShowsTheTable) {
  fake.on("GET", "/g/r/-/packages",
          Reply{.body = R"([{"name":"app","count":3,"pull_count":10,"recent_pull_count":2,)"
                        R"("last_pusher":{"name":"bob"}},{"name":"bare"}])"});
  auto r = run({"registry", "package", "list", "docker", "-r", "g/r"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u) << "one page only";
  EXPECT_EQ(fake.requests()[0].query, "type=docker&page=1&page_size=100");
  // Missing counters print as 0 and a missing pusher as a dash.
  EXPECT_EQ(r.out,
            "NAME                       TAGS    PULLS     RECENT    LAST PUSH           \n"
            "app                        3       10        2         LastPusher { is_f...\n"
            "bare                       0       0         0         -                   \n");
  EXPECT_EQ(r.err, "");

  // Spaces in query values are encoded as plus signs, so "pull count" is sent as pull+count.
  run({"registry", "package", "list", "npm", "-r", "g/r", "--order", "pull count", "-n", "a b"});
  EXPECT_EQ(fake.requests().at(1).query, "type=npm&page=1&page_size=100&ordering=pull+count&name=a+b");
}

TEST_F(Registry, PackageDetailIsAlwaysJsonAndKeepsScopedNamesAsSegments) {
  // The slash in team/app remains a path separator here, unlike the slash in a member name, which
  // is encoded.
  fake.on("GET", "/g/r/-/packages/docker/team/app",
          Reply{.body = R"({"docker":{"tag_total":40,"tags":[{"name":"1.0","images":[]}]},"docker-model":{}})"});
  auto r = run({"registry", "package", "detail", "docker", "team/app", "-r", "g/r"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // JSON is printed without --json. The empty images array is kept, while the reply's docker-model
  // entry does not appear.
  EXPECT_EQ(r.out,
            "{\n  \"docker\": {\n    \"tag_total\": 40,\n    \"tags\": [\n      {\n        \"images\": [],\n"
            "        \"name\": \"1.0\"\n      }\n    ]\n  }\n}\n");
  auto jq = run({"--jq", ".docker.tag_total", "registry", "package", "detail", "docker", "team/app", "-r", "g/r"});
  EXPECT_EQ(jq.out, "40\n") << jq.err;
}

TEST_F(Registry, PackageEditSendsTheWholeDescription) {
  fake.on("PUT", "/g/r/-/packages/npm/app/-/description", Reply{.body = "{}"});
  // At 150 characters the text is long enough to expose any shortening on its way into the body.
  // It needs no JSON escaping, so the expected body can be built by plain concatenation.
  std::string text(150, 'x');
  auto r = run({"registry", "package", "edit", "npm", "app", "-r", "g/r", "-d", text});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests().at(0).body, R"({"description":")" + text + R"("})");
  EXPECT_EQ(r.err, "✓ 制品 npm/app 的描述已更新\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(Registry, PackageAndTagDeleteAskFirst) {
  fake.on("DELETE", "/g/r/-/packages/docker/app", Reply{.status = 204, .body = ""});
  fake.on("DELETE", "/g/r/-/packages/docker/app/-/tag/latest", Reply{.status = 204, .body = ""});
  // Only the full word is accepted: "y" cancels, and so does the empty line given to the tag
  // delete below.
  auto no = run({"registry", "package", "delete", "docker", "app", "-r", "g/r"}, {.stdin_text = "y\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.out, "确认删除制品 docker/app？ (yes/no): ");
  EXPECT_EQ(no.err, "已取消\n");
  auto tag_no = run({"registry", "tag", "delete", "docker", "app", "latest", "-r", "g/r"}, {.stdin_text = "\n"});
  EXPECT_EQ(tag_no.out, "确认删除标签 docker/app:latest？ (yes/no): ");
  EXPECT_EQ(fake.request_count(), 0u);

  auto pkg = run({"registry", "package", "delete", "docker", "app", "-r", "g/r", "--yes"});
  EXPECT_EQ(pkg.exit, 0) << pkg.err;
  EXPECT_EQ(pkg.out, "");
  EXPECT_EQ(pkg.err, "✓ 制品 docker/app 已删除\n");
  auto tag = run({"registry", "tag", "delete", "docker", "app", "latest", "-r", "g/r"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(tag.err, "✓ 标签 docker/app:latest 已删除\n");
  // Both declined commands sent nothing, so index 1 is the tag delete, which ran after the package
  // delete.
  ASSERT_EQ(fake.request_count(), 2u);
  EXPECT_EQ(fake.requests()[1].path, "/g/r/-/packages/docker/app/-/tag/latest");
}

// Paths that name nothing are refused before the question and before any request.
TEST_F(Registry, DeletesRefuseEmptyPathPartsBeforeAsking) {
  // Each row spoils a different part: package name, package type, registry path, tag, and a
  // package name with a dot segment. The remaining arguments are valid, so the refusal can be
  // traced to that part.
  const std::vector<std::vector<std::string>> cases = {
      {"registry", "package", "delete", "docker", "", "-r", "g/r"},
      {"registry", "package", "delete", "", "app", "-r", "g/r"},
      {"registry", "package", "delete", "docker", "app", "-r", "g//r"},
      {"registry", "tag", "delete", "docker", "app", "", "-r", "g/r"},
      {"registry", "tag", "delete", "docker", "../x", "1", "-r", "g/r"},
  };
  for (const auto& args : cases) {
    auto r = run(args, {.stdin_text = "yes\n"});
    // Index 4 is the package name in every row, including the rows where another part is the bad
    // one.
    EXPECT_EQ(r.exit, 1) << args[4];
    EXPECT_EQ(r.out, "") << "asked before refusing";
    EXPECT_EQ(r.err.rfind("错误: ", 0), 0u) << r.err;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

// ---- tags ------------------------------------------------------------------

TEST_F(Registry, TagListIsJsonInEveryModeAndAlwaysTheSameText) {
  // The gguf object lists z before a, so the expected output shows that keys are sorted at nested
  // levels too.
  fake.on("GET", "/g/r/-/packages/docker/app/-/tags",
          Reply{.body = R"({"package":"app","docker":[{"name":"1","images":[{"os":"linux","layers":[]}]}],)"
                        R"("dockermodel":[{"config":{"gguf":{"z":1,"a":2}}}]})"});
  auto plain = run({"registry", "tag", "list", "docker", "app", "-r", "g/r"});
  ASSERT_EQ(plain.exit, 0) << plain.err;
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=100");
  EXPECT_EQ(plain.out,
            "{\n  \"docker\": [\n    {\n      \"images\": [\n        {\n          \"layers\": [],\n"
            "          \"os\": \"linux\"\n        }\n      ],\n      \"name\": \"1\"\n    }\n  ],\n"
            "  \"dockermodel\": [\n    {\n      \"config\": {\n        \"gguf\": {\n          \"a\": 2,\n"
            "          \"z\": 1\n        }\n      }\n    }\n  ],\n  \"package\": \"app\"\n}\n");
  auto json = run({"--json", "registry", "tag", "list", "docker", "app", "-r", "g/r"});
  // The output is already JSON, so --json must not change a single character.
  EXPECT_EQ(json.out, plain.out);
  run({"registry", "tag", "list", "docker", "app", "-r", "g/r", "--tag-name", "v1", "--order", "name"});
  // Index 2 is the third run; the plain and --json runs each sent one request before it.
  EXPECT_EQ(fake.requests().at(2).query, "page=1&page_size=100&ordering=name&tag_name=v1");
}

TEST_F(Registry, TagDetailSendsTheArchAndPrintsJson) {
  fake.on("GET", "/g/r/-/packages/docker/app/-/tag/1.0",
          Reply{.body = R"({"docker":{"tag":"1.0","matches_requested_arch":false}})"});
  auto r = run({"registry", "tag", "detail", "docker", "app", "1.0", "-r", "g/r", "--arch", "linux/arm64"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The slash in the platform name is encoded inside the query. Without --arch the parameter is
  // left out altogether, so the second run has an empty query.
  EXPECT_EQ(fake.requests()[0].query, "arch=linux%2Farm64");
  EXPECT_EQ(r.out, "{\n  \"docker\": {\n    \"matches_requested_arch\": false,\n    \"tag\": \"1.0\"\n  }\n}\n");
  run({"registry", "tag", "detail", "docker", "app", "1.0", "-r", "g/r"});
  EXPECT_EQ(fake.requests()[1].query, "");
}

TEST_F(Registry, TagProvenanceTakesNameAndTagAsOptions) {
  // The scoped name goes into the path as it is: the @ is not encoded and the slash separates two
  // segments.
  fake.on("GET", "/g/r/-/packages/npm/@s/p/-/tag/2/provenance",
          Reply{.body = R"({"npm":{"git_commit":"abc","sn":"b-1"}})"});
  auto r =
      run({"--jq", ".npm.git_commit", "registry", "tag", "provenance", "npm", "-r", "g/r", "-n", "@s/p", "-t", "2"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "abc\n");
  auto plain = run({"registry", "tag", "provenance", "npm", "-r", "g/r", "-n", "@s/p", "-t", "2"});
  EXPECT_EQ(plain.out, "{\n  \"npm\": {\n    \"git_commit\": \"abc\",\n    \"sn\": \"b-1\"\n  }\n}\n");
  auto positional = run({"registry", "tag", "provenance", "npm", "@s/p", "2", "-r", "g/r"});
  // Passing the name and tag as positional arguments is a usage error with exit code 2, distinct
  // from the 1 used for refused paths and failed requests.
  EXPECT_EQ(positional.exit, 2);
}

TEST_F(Registry, ARecordThatDoesNotDecodeFailsTheCommand) {
  // The guarded field holds the string "true" rather than a boolean. It is not coerced: the
  // command fails with a message that mentions JSON and leaves stdout empty.
  fake.on("GET", "/g/r/-/packages/docker/app/-/tag/1", Reply{.body = R"({"docker":{"guarded":"true"}})"});
  auto r = run({"registry", "tag", "detail", "docker", "app", "1", "-r", "g/r"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("JSON"), std::string::npos) << r.err;
}

TEST_F(Registry, TagSecurityTablesPerSection) {
  fake.on("GET", "/g/r/-/sca-artifact-scan/docker/app/-/tag/1/security/overview",
          Reply{.body = R"({"artifact_vulnerability":{"enable":true,"open":0,"high_vul_open_cnt":2},)"
                        R"("artifact_sbom":{}})"});
  auto r = run({"registry", "tag", "security", "docker", "app", "1", "-r", "g/r"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The SBOM section comes first although the reply lists it second, and an empty section still
  // gets a table. An explicit zero prints as 0 and an absent count as a dash, so "none found" and
  // "not reported" stay distinguishable.
  EXPECT_EQ(r.out,
            "SBOM:\nSTATUS      COMPONENTS  \n-           -           \n\n"
            "漏洞:\nSTATUS      TOTAL     CRITICAL    HIGH      MEDIUM    LOW     \n"
            "已启用      0         -           2         -         -       \n");
  auto json = run({"--json", "registry", "tag", "security", "docker", "app", "1", "-r", "g/r"});
  EXPECT_EQ(json.out,
            "{\n  \"artifact_sbom\": {},\n  \"artifact_vulnerability\": {\n    \"enable\": true,\n"
            "    \"high_vul_open_cnt\": 2,\n    \"open\": 0\n  }\n}\n");
}

TEST_F(Registry, TagSecurityEmptyMissingAndUpstreamFailures) {
  const std::string path = "/g/r/-/sca-artifact-scan/docker/app/-/tag/1/security/overview";
  std::vector<std::string> args{"registry", "tag", "security", "docker", "app", "1", "-r", "g/r"};
  // Registering the same method and path again replaces the earlier reply, which lets this test
  // step through three server states with the same arguments.
  fake.on("GET", path, Reply{.body = "{}"});
  auto empty = run(args);
  EXPECT_EQ(empty.exit, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "该制品暂无安全扫描数据\n");
  // The global option goes before the command words, so it starts the list and the shared
  // arguments are appended.
  std::vector<std::string> json_args{"--json"};
  json_args.insert(json_args.end(), args.begin(), args.end());
  // In JSON mode the empty object itself is printed, where the plain run leaves stdout empty and
  // puts a note on stderr.
  EXPECT_EQ(run(json_args).out, "{}\n");

  fake.on("GET", path, Reply{.status = 404, .body = "no"});
  auto missing = run(args);
  // A 404 here means there is no scan yet, so it counts as a normal outcome with a note, unlike
  // the 502 below, which fails the command.
  EXPECT_EQ(missing.exit, 0);
  EXPECT_EQ(missing.err, "未找到制品安全概览，该制品可能尚未完成安全扫描\n");

  fake.on("GET", path, Reply{.status = 502, .body = "bad gateway"});
  auto upstream = run(args);
  EXPECT_EQ(upstream.exit, 1);
  EXPECT_EQ(upstream.err.rfind("错误: 上游制品安全扫描服务暂不可用（HTTP 5xx），稍后重试；`--json` 可查看原始响应", 0),
            0u)
      << upstream.err;
  // The 502 reply is still registered. With --json the command fails just the same, but the
  // friendly upstream hint is left out.
  auto raw = run(json_args);
  EXPECT_EQ(raw.exit, 1);
  EXPECT_EQ(raw.err.find("上游"), std::string::npos) << raw.err;
}

}  // namespace
}  // namespace quarn::test
