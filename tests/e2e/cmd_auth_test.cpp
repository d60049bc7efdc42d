// The auth group: login by token, logout, switch, token, status, and the git
// credential helper driven by a real git.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "e2e/cmd_fixture.h"
#include "support/run_cli.h"

namespace {

using quarn::test::run_cli;
using quarn::test::run_program;
using quarn::test::TempDir;
using quarn::test::TempHome;

// A home with the file-backed credential store and a working folder outside
// any git repository.
class CmdAuth : public ::testing::Test {
 protected:
  // Entries from extra are written after the base ones, so a test can replace HOME or the store
  // setting as well as add variables. An empty value is kept and means set but empty, which
  // StatusWithNothingStored needs for its empty QUARN_TOKEN.
  std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) const {
    std::map<std::string, std::string> e{{"HOME", home.str()},
                                         {"QUARN_TEST_CREDENTIAL_BACKEND", "fake:" + store_file().string()}};
    for (auto& [k, v] : extra) e[k] = v;
    return e;
  }
  // The same file name is spelled out in store(), store_mode() and several tests. All of them must
  // name one file under home, or the checks would read something the program never writes.
  std::filesystem::path store_file() const { return home.path() / "fake-store.txt"; }
  // A store that was never written reads as empty text, so a test can compare with "" whether or
  // not the file exists. A credential is one line: "quarnctl:" plus the domain, a tab, the
  // account, a tab, the secret.
  std::string store() const { return home.read("fake-store.txt").value_or(""); }
  // The mode line goes into the same file that holds the credentials. With "mode fail" the next
  // login finds the store unusable and has to fall back to the config file.
  void store_mode(const std::string& mode) const { home.write("fake-store.txt", "mode " + mode + "\n"); }
  std::string config() const { return home.read(".quarn/config.toml").value_or(""); }
  // Standard input is empty unless a test passes some, so a command that asks a question meets the
  // end of input. The unanswered prompt in the switch test depends on that.
  quarn::test::CliResult cli(std::vector<std::string> args, std::map<std::string, std::string> extra = {},
                             std::string in = {}) const {
    return run_cli(std::move(args), env(std::move(extra)), std::move(in), work.str());
  }

  TempHome home;
  TempDir work;
};

// Skipping verification means no server is asked who owns the token, so the account gets the fixed
// name scoped-token and d.example need not exist.
TEST_F(CmdAuth, LoginWithSkippedVerificationStoresInTheCredentialStore) {
  auto r = cli({"--domain", "d.example", "auth", "login", "--token", "  tok-123  ", "--skip-verify"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "⚠ 已跳过 Token 验证（--skip-verify）\n✓ 已登录为 scoped-token (d.example)\n");
  // The tab right before tok-123 shows that the leading blanks were trimmed. Trailing blanks would
  // still match here; the exact output of auth token below rules those out.
  EXPECT_NE(store().find("quarnctl:d.example\tscoped-token\ttok-123"), std::string::npos) << store();
  EXPECT_NE(config().find("storage = \"keyring\""), std::string::npos) << config();
  EXPECT_EQ(config().find("tok-123"), std::string::npos) << "the secret stays out of the file";

  // A second process reads the token back, which takes both halves of the login: the config entry
  // that says where the secret is and the store line that holds it.
  auto t = cli({"--domain", "d.example", "auth", "token"});
  EXPECT_EQ(t.exit_code, 0) << t.err;
  EXPECT_EQ(t.out, "tok-123\n");
  EXPECT_EQ(t.err, "");
}

TEST_F(CmdAuth, LoginStorageNoticesForFileAndFallback) {
  auto insecure =
      cli({"--domain", "d.example", "auth", "login", "--token", "t1", "--skip-verify", "--insecure-storage"});
  EXPECT_EQ(insecure.exit_code, 0) << insecure.err;
  EXPECT_NE(insecure.err.find("⚠ 认证信息已明文保存到 ~/.quarn/config.toml\n"), std::string::npos) << insecure.err;
  EXPECT_NE(config().find("token = \"t1\""), std::string::npos);

  // Only logins after this point see the failing store. The fallback is a warning and not an
  // error, so the exit code stays 0 although the secret ends up in the file.
  store_mode("fail");
  auto fallback = cli({"--domain", "e.example", "auth", "login", "--token", "t2", "--skip-verify"});
  EXPECT_EQ(fallback.exit_code, 0) << fallback.err;
  EXPECT_NE(fallback.err.find("⚠ keyring 不可用，认证信息已回退为明文保存到 ~/.quarn/config.toml\n"), std::string::npos)
      << fallback.err;
}

TEST_F(CmdAuth, LoginRejectsABlankTokenAndNamesTheEnvironmentOverride) {
  // Three blanks and a newline trim down to nothing. The exact comparison also shows that the
  // token is rejected before the line announcing verification is printed.
  auto blank = cli({"--domain", "d.example", "auth", "login", "--with-token"}, {}, "   \n");
  EXPECT_EQ(blank.exit_code, 1);
  EXPECT_EQ(blank.err, "错误: Token 不能为空\n\n");

  // The login succeeds and is saved even though the variable overrides it; the notice comes last,
  // after the usual messages. This local hides the fixture's env() for the rest of the test.
  auto env = cli({"--domain", "d.example", "auth", "login", "--token", "t", "--skip-verify"}, {{"QUARN_TOKEN", "x"}});
  EXPECT_EQ(env.exit_code, 0);
  EXPECT_TRUE(env.err.ends_with(
      "⚠ 环境变量 QUARN_TOKEN 仍生效，优先级高于本地 keyring；本次保存的账号在 unset 该环境变量后才会生效。\n"
      "  请手动执行：unset QUARN_TOKEN\n"))
      << env.err;
}

TEST_F(CmdAuth, FailedVerificationStoresNothing) {
  // Nothing listens on port 1: the current-user request cannot succeed.
  auto r = cli({"--domain", "localhost:1", "auth", "login", "--token", "t"}, {{"QUARN_LOG", "error"}});
  EXPECT_EQ(r.exit_code, 1);
  // rfind with position 0 can match only at the start, so this is a prefix check. The text after
  // it comes from the network error and is left open.
  EXPECT_EQ(r.err.rfind("正在验证 Token...\n错误: Token 验证失败：", 0), 0u) << r.err;
  // Verification comes before storing, so a failed one must leave neither an account in the config
  // nor a secret in the store.
  EXPECT_EQ(config(), "");
  EXPECT_EQ(store(), "");
}

TEST_F(CmdAuth, LogoutCases) {
  // Without --domain the command works on the default host, which is why the message names
  // quarn.dev.
  auto none = cli({"auth", "logout"});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_EQ(none.err, "未登录 (quarn.dev)\n");

  // The variable is reported ahead of the plain "not logged in" answer, though no account is
  // stored here either.
  auto env = cli({"auth", "logout"}, {{"QUARN_TOKEN", "x"}});
  EXPECT_EQ(env.err, "Token 来自环境变量 QUARN_TOKEN，无法通过 CLI 移除\n请手动执行：unset QUARN_TOKEN\n");

  cli({"--domain", "d.example", "auth", "login", "--token", "ta", "--skip-verify"});
  // alice is active with her secret in the store, bob has his in the file. The logouts below
  // therefore cover removal from both places, and they depend on this order.
  home.config(
      "[auth.\"d.example\"]\nuser = \"alice\"\n\n[auth.\"d.example\".users.alice]\nstorage = \"keyring\"\n\n"
      "[auth.\"d.example\".users.bob]\nstorage = \"config\"\ntoken = \"tb\"\n");
  home.write("fake-store.txt", "quarnctl:d.example\talice\tta\n");
  // An unknown name must change nothing: the next logout still finds alice as the active account.
  auto missing = cli({"--domain", "d.example", "auth", "logout", "-u", "carol"});
  EXPECT_EQ(missing.err, "未找到账号 carol (d.example)\n");
  // Without -u the active account is removed. Another account is left, so it becomes the active
  // one and the message names it.
  auto out = cli({"--domain", "d.example", "auth", "logout"});
  EXPECT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(out.err, "✓ 已退出 alice (d.example)，当前账号已切换为 bob\n");
  EXPECT_EQ(store().find("alice"), std::string::npos) << store();
  // bob is the last account, so no successor is named and the whole section of the domain
  // disappears from the config.
  auto last = cli({"--domain", "d.example", "auth", "logout", "-u", "bob"});
  EXPECT_EQ(last.err, "✓ 已退出 bob (d.example)\n");
  EXPECT_EQ(config().find("d.example"), std::string::npos) << config();
}

TEST_F(CmdAuth, SwitchPicksByNumberOrNameAndRejectsOthers) {
  home.config(
      "[auth.\"quarn.dev\"]\nuser = \"alice\"\n\n[auth.\"quarn.dev\".users.alice]\nstorage = \"config\"\n"
      "token = \"ta\"\n\n[auth.\"quarn.dev\".users.bob]\nstorage = \"config\"\ntoken = \"tb\"\n\n"
      "[auth.\"quarn.dev\".users.carol]\nstorage = \"config\"\ntoken = \"tc\"\n");
  // The list has entries 1 to 3, so 7 is out of range. The prompt ends without a line break, which
  // puts the error on the same line in the expected text.
  auto seven = cli({"auth", "switch"}, {}, "7\n");
  EXPECT_EQ(seven.exit_code, 1);
  EXPECT_EQ(seven.err,
            "请选择要切换的账号：\n  1. alice [config] (当前)\n  2. bob [config]\n  3. carol [config]\n"
            "请输入编号或用户名: 错误: 无效的账号选择：7\n\n");
  auto empty = cli({"auth", "switch"});
  EXPECT_TRUE(empty.err.ends_with("错误: 未选择任何账号\n\n")) << empty.err;
  // Both 0 and the zero-padded 1 end at alice. She is already active, so the answer is that she is
  // in use, not that a switch took place.
  auto zero = cli({"auth", "switch"}, {}, "0\n");
  EXPECT_TRUE(zero.err.ends_with("当前已使用账号 alice (quarn.dev)\n")) << zero.err;
  auto padded = cli({"auth", "switch"}, {}, "00000000000000000001\n");
  EXPECT_TRUE(padded.err.ends_with("当前已使用账号 alice (quarn.dev)\n")) << padded.err;
  // A leading plus sign is accepted: "+2" picks the second entry, bob. The choice is saved, so the
  // steps from here on start from the account the step before them left active.
  auto bob = cli({"auth", "switch"}, {}, "+2\n");
  EXPECT_TRUE(bob.err.ends_with("✓ 已切换到 bob (quarn.dev)\n")) << bob.err;
  EXPECT_NE(config().find("user = \"bob\""), std::string::npos);
  // The last entry's number is valid, the one after it is not.
  auto last = cli({"auth", "switch"}, {}, "3\n");
  EXPECT_TRUE(last.err.ends_with("✓ 已切换到 carol (quarn.dev)\n")) << last.err;
  EXPECT_NE(config().find("user = \"carol\""), std::string::npos);
  auto past = cli({"auth", "switch"}, {}, "4\n");
  EXPECT_EQ(past.exit_code, 1);
  EXPECT_TRUE(past.err.ends_with("错误: 无效的账号选择：4\n\n")) << past.err;
  // A name given as an argument skips the list and the prompt, so the output is the result line
  // alone. carol is active at this point, which makes this a real switch.
  auto named = cli({"auth", "switch", "alice"});
  EXPECT_EQ(named.err, "✓ 已切换到 alice (quarn.dev)\n");
  auto unknown = cli({"auth", "switch", "dave"});
  EXPECT_EQ(unknown.err, "错误: 未找到账号 dave。可用账号：alice, bob, carol\n\n");
  // bob exists, yet the switch is refused: while the variable is set it decides the login, and
  // changing the stored account would have no effect.
  auto env = cli({"auth", "switch", "bob"}, {{"QUARN_TOKEN", "x"}});
  EXPECT_EQ(env.err,
            "错误: 当前正在使用环境变量 QUARN_TOKEN 进行认证。\n若要切换本地保存的账号，请先清除该环境变量。\n"
            "请手动执行：unset QUARN_TOKEN\n\n");
}

TEST_F(CmdAuth, SwitchChecksTheTargetsSecretFirst) {
  // kr claims a secret in the store that is not there, and empty has a blank token in the file.
  // Each gets its own message, because the place to look differs.
  home.config(
      "[auth.\"quarn.dev\"]\nuser = \"alice\"\n\n[auth.\"quarn.dev\".users.alice]\nstorage = \"config\"\n"
      "token = \"ta\"\n\n[auth.\"quarn.dev\".users.kr]\nstorage = \"keyring\"\n\n"
      "[auth.\"quarn.dev\".users.empty]\nstorage = \"config\"\ntoken = \"\"\n");
  EXPECT_EQ(cli({"auth", "switch", "kr"}).err, "错误: 无法切换到 kr：keyring 中未找到对应 token\n\n");
  EXPECT_EQ(cli({"auth", "switch", "empty"}).err, "错误: 无法切换到 empty：配置文件中未找到可用 token\n\n");
  EXPECT_NE(config().find("user = \"alice\""), std::string::npos) << "nothing changed";
  // Adding the store line is the only change, so the success that follows shows that the missing
  // secret alone had blocked the switch.
  home.write("fake-store.txt", "quarnctl:quarn.dev\tkr\tsecret\n");
  EXPECT_EQ(cli({"auth", "switch", "kr"}).err, "✓ 已切换到 kr (quarn.dev)\n");
}

TEST_F(CmdAuth, TokenWithoutLoginAndForANamedAccount) {
  auto r = cli({"--domain", "d.example", "auth", "token"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "错误: 未登录 d.example，运行 `quarnctl auth login` 登录\n\n");
  auto named = cli({"--domain", "d.example", "auth", "token", "-u", "zed"});
  EXPECT_EQ(named.err, "错误: 未找到账号 zed (d.example)\n\n");
  // The variable is enough by itself: the token is printed although d.example has no stored login.
  EXPECT_EQ(cli({"--domain", "d.example", "auth", "token"}, {{"QUARN_TOKEN", "env-tok"}}).out, "env-tok\n");
}

TEST_F(CmdAuth, RefreshNeedsAnOAuthLoginWithARefreshToken) {
  // One account for each outcome: pat holds a plain token, noref an OAuth login without a refresh
  // token, full a complete one. The single quotes are TOML literal strings, so the JSON inside
  // needs no escaping. An expires_at of 5 lies seconds after the epoch, long past.
  home.config(
      "[auth.\"localhost:1\"]\nuser = \"pat\"\n\n[auth.\"localhost:1\".users.pat]\nstorage = \"config\"\n"
      "token = \"plain\"\n\n[auth.\"localhost:1\".users.noref]\nstorage = \"config\"\n"
      "token = '{\"access_token\":\"a\",\"expires_at\":5}'\n\n"
      "[auth.\"localhost:1\".users.full]\nstorage = \"config\"\n"
      "token = '{\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_at\":5}'\n");
  // Without -u the active account is used, here pat.
  auto pat = cli({"--domain", "localhost:1", "auth", "refresh"});
  EXPECT_EQ(pat.exit_code, 1);
  EXPECT_EQ(pat.err,
            "错误: 账号 pat 是 PAT 登录，没有 refresh_token；如需轮换请用 `quarnctl auth login` 重新走 OAuth 流\n\n");
  EXPECT_EQ(cli({"--domain", "localhost:1", "auth", "refresh", "-u", "noref"}).err,
            "错误: 账号 noref 没有 refresh_token，无法刷新\n\n");
  // full passes the local checks and gets as far as the network, where nothing answers. The log
  // level is kept at error so that no other log line breaks the prefix check.
  auto full = cli({"--domain", "localhost:1", "auth", "refresh", "-u", "full"}, {{"QUARN_LOG", "error"}});
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(full.err.rfind("正在刷新 full 的 token...\n错误: 刷新失败：", 0), 0u) << full.err;
  EXPECT_EQ(cli({"--domain", "localhost:1", "auth", "refresh", "-u", "ghost"}).err,
            "错误: 未找到账号 ghost (localhost:1)\n\n");
  // auth token prints the access token of an OAuth login.
  EXPECT_EQ(cli({"--domain", "localhost:1", "auth", "token", "-u", "full"}).out, "a\n");
}

TEST_F(CmdAuth, StatusWithNothingStored) {
  auto r = cli({"auth", "status"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "未登录到任何 QUARN 域名。\n运行 `quarnctl auth login` 登录，或设置环境变量 QUARN_TOKEN。\n");
  // An empty QUARN_TOKEN lists the default host but it has nothing to show.
  auto empty = cli({"auth", "status"}, {{"QUARN_TOKEN", ""}});
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.err, "");
  // A QUARN_TOKEN that is not valid text adds no default host: the one stored
  // host (without accounts) is skipped and not preceded by a separating line.
  home.config("[auth.\"localhost:1\"]\n");
  // The byte 0xff cannot occur in UTF-8, which makes the variable invalid text and not just an
  // unknown token.
  auto invalid = cli({"auth", "status"}, {{"QUARN_TOKEN", "\xff"}});
  EXPECT_EQ(invalid.exit_code, 0);
  EXPECT_EQ(invalid.err, "");
}

TEST_F(CmdAuth, StatusReportsEveryFailedTokenMaskedAndFails) {
  // Nothing answers on localhost:1, so every check fails; the report goes on.
  home.config(
      "[auth.\"localhost:1\"]\nuser = \"alice\"\n\n[auth.\"localhost:1\".users.alice]\nstorage = \"config\"\n"
      "token = \"abcdefghijklm\"\n\n[auth.\"localhost:1\".users.bob]\nstorage = \"keyring\"\n");
  auto r = cli({"auth", "status"}, {{"QUARN_LOG", "error"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.err.rfind("localhost:1\n  ✗ 无法登录到 localhost:1 账号 alice (config file)\n  - Active account: true\n", 0),
      0u)
      << r.err;
  // The mask keeps the first and last four characters: abcdefghijklm becomes abcd, four stars,
  // jklm.
  EXPECT_NE(r.err.find("  - Token: abcd****jklm\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("abcdefghijklm"), std::string::npos) << "the token is masked";
  // bob's secret cannot be read at all, so his block gives that reason and has no token line. The
  // leading blank line separates the two accounts.
  EXPECT_NE(r.err.find("\n\n  ✗ 无法读取 localhost:1 账号 bob (keyring)\n  - Active account: false\n"
                       "  - 错误: keyring 中未找到对应 token\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("  - 删除该账号: quarnctl auth logout -u bob\n"), std::string::npos);
  // The overall error comes once, at the very end, after both accounts have been reported.
  EXPECT_TRUE(r.err.ends_with("错误: 一个或多个账号认证失败\n\n")) << r.err;
  auto shown = cli({"auth", "status", "--show-token", "--active"}, {{"QUARN_LOG", "error"}});
  EXPECT_NE(shown.err.find("  - Token: abcdefghijklm\n"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.find("bob"), std::string::npos) << "--active shows only the active account";
}

// ---- git credential helper -------------------------------------------------

TEST_F(CmdAuth, GitcredentialAnswersOnlyHttpsWithAToken) {
  auto env_tok =
      cli({"auth", "gitcredential", "get"}, {{"QUARN_TOKEN", "sekret"}}, "protocol=https\r\nhost=code.example\r\n\r\n");
  EXPECT_EQ(env_tok.exit_code, 0) << env_tok.err;
  // The input above has CRLF line ends, but the answer has plain line feeds; a carriage return
  // left on the host would show up here. A token from the variable has no account name, so oauth2
  // stands in as the user name.
  EXPECT_EQ(env_tok.out, "protocol=https\nhost=code.example\nusername=oauth2\npassword=sekret\n");
  // Input ending without an empty line is the same.
  EXPECT_EQ(cli({"auth", "gitcredential", "get"}, {{"QUARN_TOKEN", "sekret"}}, "protocol=https\nhost=code.example").out,
            env_tok.out);
  // For plain http, and below for a missing token, the helper prints nothing, which lets git go on
  // to its other ways of getting a password.
  EXPECT_EQ(cli({"auth", "gitcredential", "get"}, {{"QUARN_TOKEN", "sekret"}}, "protocol=http\nhost=h\n\n").out, "");
  EXPECT_EQ(cli({"auth", "gitcredential", "get"}, {}, "protocol=https\nhost=h\n\n").out, "");
  // git also calls its helpers to store and erase. store has to succeed even though the password
  // is not needed, while an unknown word like wipe is an error.
  EXPECT_EQ(cli({"auth", "gitcredential", "store"}, {}, "protocol=https\nhost=h\npassword=x\n\n").exit_code, 0);
  auto bad = cli({"auth", "gitcredential", "wipe"});
  EXPECT_EQ(bad.err, "错误: 未知 git credential 操作：wipe（应为 get / store / erase 之一）\n\n");
}

TEST_F(CmdAuth, GitcredentialUsesTheStoredAccountName) {
  home.config(
      "[auth.\"code.example\"]\nuser = \"alice\"\n\n[auth.\"code.example\".users.alice]\nstorage = \"config\"\n"
      "token = \"file-tok\"\n");
  auto r = cli({"auth", "gitcredential", "get"}, {}, "protocol=https\nhost=code.example\n\n");
  EXPECT_EQ(r.out, "protocol=https\nhost=code.example\nusername=alice\npassword=file-tok\n");
}

TEST_F(CmdAuth, GitcredentialRefusesATokenWithALineBreak) {
  // A token with a line break would inject extra keys into git's reading.
  auto r = cli({"auth", "gitcredential", "get"}, {{"QUARN_TOKEN", "tok\nusername=evil"}},
               "protocol=https\nhost=code.example\n\n");
  EXPECT_EQ(r.exit_code, 1);
  // The output must be empty, not merely cut short, since git would read each line printed before
  // the failure as part of the answer.
  EXPECT_EQ(r.out, "");
}

// Runs a real git against the helper that setup-git registered.
TEST_F(CmdAuth, SetupGitRegistersAHelperThatGitUses) {
  auto setup = cli({"auth", "setup-git", "--hostname", "code.example"});
  ASSERT_EQ(setup.exit_code, 0) << setup.err;
  EXPECT_EQ(setup.err,
            "✓ 已配置 git credential helper：credential.https://code.example.helper\n"
            "现在 git clone / push code.example 上的仓库时会自动使用 quarnctl 的 token\n"
            "如需撤销：git config --global --unset-all credential.https://code.example.helper\n");
  // git_bin runs with the same HOME as the program, so --global reads the file that setup-git
  // wrote.
  auto entries =
      run_program({quarn::test::git_bin(), "config", "--global", "--get-all", "credential.https://code.example.helper"},
                  env(), {}, work.str());
  // Two values are registered. The empty first one makes git forget helpers configured earlier,
  // and the "!" makes it run the second as a shell command.
  EXPECT_EQ(entries.out, "\n!" + quarn::test::quarn_test_bin() + " auth gitcredential\n");

  // With terminal prompts off, git fails instead of waiting for a password when the helper gives
  // no answer.
  auto fill = run_program({quarn::test::git_bin(), "credential", "fill"},
                          env({{"QUARN_TOKEN", "git-tok"}, {"GIT_TERMINAL_PROMPT", "0"}}),
                          "protocol=https\nhost=code.example\n\n", work.str());
  EXPECT_EQ(fill.exit_code, 0) << fill.err;
  EXPECT_EQ(fill.out, "protocol=https\nhost=code.example\nusername=oauth2\npassword=git-tok\n");

  // A second run refuses to touch the existing entries without --force.
  auto again = cli({"auth", "setup-git", "--hostname", "code.example"});
  EXPECT_EQ(again.exit_code, 1);
  // git lists two values, but the message counts 1: the empty entry is left out.
  EXPECT_EQ(again.err.rfind("⚠ credential.https://code.example.helper 已存在 1 个配置：\n", 0), 0u) << again.err;
  EXPECT_TRUE(again.err.ends_with(
      "错误: 加 -f/--force 覆盖，或先手动 git config --global --unset credential.https://code.example.helper\n\n"));
  EXPECT_EQ(cli({"auth", "setup-git", "--hostname", "code.example", "--force"}).exit_code, 0);
  auto after =
      run_program({quarn::test::git_bin(), "config", "--global", "--get-all", "credential.https://code.example.helper"},
                  env(), {}, work.str());
  // The forced run replaces the entries. Had it appended them, the list would be twice as long.
  EXPECT_EQ(after.out, entries.out);
}

// An install path with blanks and shell characters is quoted for git's shell.
TEST_F(CmdAuth, SetupGitQuotesAnUnusualInstallPath) {
  TempDir dir;
  // The path holds blanks, a semicolon and a single quote. The quote matters most, since it would
  // end a single-quoted string unless it is escaped.
  auto odd = dir.path() / "my tools; touch pwned" / "it's quarnctl";
  std::filesystem::create_directories(odd.parent_path());
  std::filesystem::copy_file(quarn::test::quarn_test_bin(), odd);
  std::filesystem::permissions(odd, std::filesystem::perms::owner_all);
  // cli() runs the usual binary, so the copy is started directly. The registered command has to
  // carry the path of this copy.
  auto setup = run_program({odd.string(), "auth", "setup-git", "--hostname", "code.example"}, env(), {}, work.str());
  ASSERT_EQ(setup.exit_code, 0) << setup.err;
  auto fill = run_program({quarn::test::git_bin(), "credential", "fill"},
                          env({{"QUARN_TOKEN", "odd-tok"}, {"GIT_TERMINAL_PROMPT", "0"}}),
                          "protocol=https\nhost=code.example\n\n", work.str());
  EXPECT_EQ(fill.exit_code, 0) << fill.err;
  EXPECT_EQ(fill.out, "protocol=https\nhost=code.example\nusername=oauth2\npassword=odd-tok\n");
  // Without quoting, the shell would split the path at the semicolon and run the touch. Both the
  // folder git runs in and the folder of the copy are checked for its result.
  EXPECT_FALSE(std::filesystem::exists(work.path() / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

}  // namespace
