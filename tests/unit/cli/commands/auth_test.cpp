// auth in-process: the commands that read standard input or print a secret,
// on logins kept in the configuration file (no credential store involved).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

// Runs the auth commands against logins seeded in the configuration file of a temporary home, then
// checks the messages and what the file holds afterwards. The constructor takes QUARN_TOKEN out of
// the environment and the destructor puts it back, so a token set in the surrounding shell cannot
// stand in for the seeded ones. Commands within one test share the file, so each run starts from
// what the run before left.
class Auth : public HandlerTest {
 protected:
  // The value is copied into a string before the variable is removed, since the pointer from
  // getenv need not stay valid after the environment changes.
  Auth() {
    if (const char* t = std::getenv("QUARN_TOKEN")) old_token_ = t;
    ::unsetenv("QUARN_TOKEN");
  }
  // The environment belongs to the whole process, so later tests would miss the variable if it
  // were not restored. If it was not set at the start, it stays unset.
  ~Auth() override {
    if (old_token_) ::setenv("QUARN_TOKEN", old_token_->c_str(), 1);
  }
  // A file that does not exist reads as an empty string, so comparing with "" also covers a
  // command that never created one.
  std::string config() const { return home.read(".quarn/config.toml").value_or(""); }
  // Three logins on one domain with alice active. The domain is quoted in the table names because
  // TOML would otherwise split it at the dot into nested tables.
  void three_accounts() const {
    home.config(
        "[auth.\"d.example\"]\nuser = \"alice\"\n\n[auth.\"d.example\".users.alice]\nstorage = \"config\"\n"
        "token = \"ta\"\n\n[auth.\"d.example\".users.bob]\nstorage = \"config\"\ntoken = \"tb\"\n\n"
        "[auth.\"d.example\".users.carol]\nstorage = \"config\"\ntoken = \"tc\"\n");
  }

 private:
  // Empty when the variable was not set, which differs from a variable set to an empty string.
  std::optional<std::string> old_token_;
};

// The choice may be a number from the menu or a user name, with surrounding blanks ignored. The
// runs build on each other: alice to bob, bob to carol, then a failed choice.
TEST_F(Auth, SwitchReadsTheChoiceFromStandardInput) {
  three_accounts();
  const std::string menu =
      "请选择要切换的账号：\n  1. alice [config] (当前)\n  2. bob [config]\n  3. carol [config]\n请输入编号或用户名: ";
  auto r = run({"--domain", "d.example", "auth", "switch"}, {.stdin_text = "2\n"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, menu + "✓ 已切换到 bob (d.example)\n");
  EXPECT_NE(config().find("user = \"bob\""), std::string::npos) << config();
  // Only the end is compared, as the active account is now bob and no longer alice.
  auto by_name = run({"--domain", "d.example", "auth", "switch"}, {.stdin_text = " carol \n"});
  EXPECT_TRUE(by_name.err.ends_with("✓ 已切换到 carol (d.example)\n")) << by_name.err;
  auto none = run({"--domain", "d.example", "auth", "switch"});
  EXPECT_EQ(none.exit, 1);
  EXPECT_TRUE(none.err.ends_with("错误: 未选择任何账号\n\n")) << none.err;
  // The token is still carol's, so the run without a choice changed nothing.
  EXPECT_EQ(run({"--domain", "d.example", "auth", "token"}).out, "tc\n");
}

// Switching rewrites the file, and sections it has no part in, as well as the tokens of the other
// accounts, must survive that.
TEST_F(Auth, SwitchKeepsTheRestOfTheFile) {
  three_accounts();
  home.write(".quarn/config.toml", config() + "\n[aliases]\nco = \"pr checkout\"\n");
  ASSERT_EQ(run({"--domain", "d.example", "auth", "switch", "bob"}).exit, 0);
  EXPECT_NE(config().find("co = \"pr checkout\""), std::string::npos) << config();
  EXPECT_NE(config().find("token = \"tc\""), std::string::npos) << config();
}

// Blanks are trimmed before the test for an empty token, and the byte 0xff cannot occur in UTF-8.
// Neither attempt may leave anything in the configuration.
TEST_F(Auth, LoginWithTokenFromStandardInputRefusesBlankAndInvalidText) {
  auto blank = run({"--domain", "d.example", "auth", "login", "--with-token"}, {.stdin_text = " \n"});
  EXPECT_EQ(blank.exit, 1);
  EXPECT_EQ(blank.err, "错误: Token 不能为空\n\n");
  auto invalid = run({"--domain", "d.example", "auth", "login", "--with-token"}, {.stdin_text = "tok\xff"});
  EXPECT_EQ(invalid.exit, 1);
  EXPECT_EQ(invalid.err, "错误: stream did not contain valid UTF-8\n\n");
  EXPECT_EQ(config(), "");
}

TEST_F(Auth, GitCredentialAnswersFromTheStoredLogin) {
  three_accounts();
  // Input ends at the first blank line, so `ignored=1` is not read. Lines may end in CRLF, and the
  // carriage return must not reach the host name or the answer.
  auto r = run({"auth", "gitcredential", "get"}, {.stdin_text = "protocol=https\r\nhost=d.example\r\n\r\nignored=1\n"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "protocol=https\nhost=d.example\nusername=alice\npassword=ta\n");
  // Only `get` for https is answered. Other requests print nothing, so the token is not handed out
  // for plain http.
  EXPECT_EQ(run({"auth", "gitcredential", "get"}, {.stdin_text = "protocol=http\nhost=d.example\n"}).out, "");
  EXPECT_EQ(run({"auth", "gitcredential", "erase"}, {.stdin_text = "protocol=https\nhost=d.example\n"}).out, "");
}

// auth status shows a token of up to 12 characters as "****" alone, and of a
// longer one its first and last four characters. Nothing answers on
// localhost:1, so the check fails, and the token line still comes.
TEST_F(Auth, StatusShowsNoPartOfATokenOfTwelveCharactersOrFewer) {
  // The limit counts characters, not bytes: the Chinese token of 12 characters takes 36 bytes and
  // is still hidden whole, while 13 characters show four at each end.
  struct Case {
    std::string token, shown;
  } cases[] = {
      {"t", "****"},
      {"abcdefghi", "****"},
      {"abcdefghijkl", "****"},
      {"abcdefghijklm", "abcd****jklm"},
      {"令牌令牌令牌令牌令牌令牌", "****"},
      {"令牌令牌令牌令牌令牌令牌令", "令牌令牌****牌令牌令"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    home.config(
        "[auth.\"localhost:1\"]\nuser = \"alice\"\n\n[auth.\"localhost:1\".users.alice]\nstorage = "
        "\"config\"\ntoken = \"" +
        c.token + "\"\n");
    auto r = run({"--domain", "localhost:1", "auth", "status"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("  - Token: " + c.shown + "\n"), std::string::npos) << r.err;
    // A one-letter token is left out of this check, as the letter also turns up in ordinary output
    // such as the host name.
    if (c.token.size() > 1) EXPECT_EQ(r.err.find(c.token), std::string::npos) << r.err;
  }
}

// The switch is told only when the active account is the one that left.
TEST_F(Auth, LogoutTellsOfASwitchOnlyWhenTheActiveAccountLeaves) {
  struct Case {
    std::vector<std::string> user;  // -u and its name, or none
    const char* gone;
    const char* err;
  };
  // The first two rows mean the same, since without --user the active account is the one logged
  // out. In the third, bob leaves and alice stays active.
  const Case cases[] = {
      {{}, "alice", "✓ 已退出 alice (d.example)，当前账号已切换为 bob\n"},
      {{"--user", "alice"}, "alice", "✓ 已退出 alice (d.example)，当前账号已切换为 bob\n"},
      {{"--user", "bob"}, "bob", "✓ 已退出 bob (d.example)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gone);
    // Seeded again for each row, because the previous logout removed an account.
    three_accounts();
    std::vector<std::string> line{"--domain", "d.example", "auth", "logout"};
    line.insert(line.end(), c.user.begin(), c.user.end());
    auto r = run(line);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    // The search is for the table name, which starts with `users.`; the `user = ` line that names
    // the active account does not match it.
    EXPECT_EQ(config().find(std::string("users.") + c.gone), std::string::npos) << config();
    if (std::string(c.gone) == "bob") EXPECT_NE(config().find("user = \"alice\""), std::string::npos) << config();
  }
}

}  // namespace
}  // namespace quarn::test
