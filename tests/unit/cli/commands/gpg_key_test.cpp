// gpg-key list / add / delete in-process against the fake platform.
#include <gtest/gtest.h>

#include <string>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class GpgKey : public HandlerTest {};

// Serves both as an entry of the list and as the answer to an add. The expiry in year 1 stands for
// no expiry and is printed as "Never".
constexpr const char* kKey = R"({"id":"11","key_id":"ABCDEF","name":"me","emails":[{"email":"a@b.c","verified":true}],)"
                             R"("expired_at":"0001-01-01T00:00:00Z","subkeys":[{"id":"1"}]})";

TEST_F(GpgKey, ListPrintsATableAndTheSummary) {
  fake.on("GET", "/user/gpg-keys", Reply{.body = std::string("[").append(kKey).append("]")});
  auto r = run({"gpg-key", "list", "-k", "me"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("ABCDEF"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("a@b.c (✓)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Never"), std::string::npos) << r.out;
  // The summary goes to standard error, so standard output holds the table alone.
  EXPECT_EQ(r.err.rfind("共 1 个 GPG key。", 0), 0u) << r.err;
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=100&keyword=me");
}

TEST_F(GpgKey, ServerTextCannotDriveTheTerminal) {
  fake.on("GET", "/user/gpg-keys",
          Reply{.body = R"([{"id":"1","key_id":"K","name":"\u001b]0;pwned\u0007\u001b[2J"}])"});
  auto tty = run({"gpg-key", "list"}, {.terminal = true});
  EXPECT_EQ(tty.out.find("\x1b]"), std::string::npos) << tty.out;
  EXPECT_EQ(tty.out.find("\x1b[2J"), std::string::npos) << tty.out;
  EXPECT_NE(tty.out.find("^[]0;pwned^G"), std::string::npos) << tty.out;
  // JSON stays exact.
  auto json = run({"--json", "gpg-key", "list"}, {.terminal = true});
  EXPECT_NE(json.out.find(R"(\u001b]0;pwned\u0007)"), std::string::npos) << json.out;
}

TEST_F(GpgKey, AddReadsStandardInputAndPostsTheTrimmedKey) {
  fake.on("POST", "/user/gpg-keys", Reply{.body = kKey});
  auto r = run({"gpg-key", "add", "-t", "laptop"},
               {.stdin_text = "\n-----BEGIN PGP PUBLIC KEY BLOCK-----\nabc\n-----END PGP PUBLIC KEY BLOCK-----\n\n"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.requests().size(), 1u);
  // Blank lines around the key are trimmed, those line breaks within it are kept; `\n` here is the
  // JSON escape.
  EXPECT_EQ(fake.requests()[0].body,
            R"({"armoredPublicKey":"-----BEGIN PGP PUBLIC KEY BLOCK-----\nabc\n-----END PGP PUBLIC KEY BLOCK-----",)"
            R"("name":"laptop"})");
  EXPECT_EQ(r.err, "✓ 已添加 GPG key ABCDEF（me）\nid=11（删除时使用：quarnctl gpg-key delete 11）\n");
}

TEST_F(GpgKey, AddRefusesBadInputBeforeSending) {
  struct Case {
    std::vector<std::string> args;
    std::string in;
    std::string err;
  };
  const auto missing = (home.path() / "nope.asc").string();
  // The bytes of the third case lack the header as well, yet the encoding is what gets reported,
  // so it is checked first.
  const Case cases[] = {
      {{"gpg-key", "add"}, " \n", "错误: 公钥内容为空（请提供 GPG ASCII-armored 公钥）\n\n"},
      {{"gpg-key", "add"},
       "ssh-ed25519 AAAA",
       "错误: 公钥格式无效：缺少 `-----BEGIN PGP PUBLIC KEY BLOCK-----` 头\n\n"},
      {{"gpg-key", "add"}, "\xff\xfe", "错误: stream did not contain valid UTF-8\n\n"},
      {{"gpg-key", "add", missing}, "", "错误: 读取 " + missing + " 失败：No such file or directory (os error 2)\n\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args, {.stdin_text = c.in});
    EXPECT_EQ(r.exit, 1) << c.in;
    EXPECT_EQ(r.err, c.err) << c.in;
  }
  // Counted over the whole loop: none of the refusals reached the server.
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(GpgKey, DeleteAsksFirstAndSendsTheDelete) {
  fake.on("DELETE", "/user/gpg-keys/7", Reply{.status = 204});
  auto r = run({"gpg-key", "delete", "7"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The question goes to standard output and the result to standard error.
  EXPECT_EQ(r.out, "确认删除 GPG key id=7？ (yes/no): ");
  EXPECT_EQ(r.err, "✓ 已删除 GPG key id=7\n");
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(GpgKey, DeleteRefusedOrClosedInputSendsNothing) {
  // Closed input counts as a no, and the answer must be the whole word, so "yes please" does not
  // pass. Cancelling is not a failure: the exit code stays 0.
  for (const char* answer : {"no\n", "", "yes please\n"}) {
    auto r = run({"gpg-key", "delete", "7"}, {.stdin_text = answer});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.err, "已取消\n") << answer;
  }
  auto skipped = run({"gpg-key", "delete", "x#y", "-y"});
  // With `-y` there is no question. This is the first request of the test, so a count of 1 also
  // proves that the three cancelled runs sent nothing.
  EXPECT_EQ(fake.request_count(), 1u);
  // Sent as it is, the `#` would begin a URL fragment and the path would end at `x`, naming
  // another key.
  EXPECT_EQ(fake.requests()[0].path, "/user/gpg-keys/x%23y");
  EXPECT_EQ(skipped.out, "");
}

}  // namespace
}  // namespace quarn::test
