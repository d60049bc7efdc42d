// The gpg-key and registry groups run by the main body, against the fake platform.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::Reply;

// Runs the gpg-key and registry commands through the whole program and checks three things for
// each run: the exit code, the exact text on each stream, and the requests the fake platform
// recorded. A test registers its replies first, then calls cli(), then reads the recorded requests
// by index, so the order of the runs decides which index belongs to which command. Refusals are
// proved by a request count that does not grow. The expiry dates are computed from the current UTC
// day, so the expected day counts hold whenever the tests run.
std::string date_in(int days) {
  auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  // The sum is made in whole days before it is split into year, month and day, so month ends carry
  // over: 31 January plus 1 gives 1 February.
  std::chrono::year_month_day ymd{today + std::chrono::days(days)};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

// Ends without a newline, so a test can surround it with blank lines and expect exactly this text
// to be sent.
constexpr const char* kKey = "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmQENBF\n-----END PGP PUBLIC KEY BLOCK-----";

class CmdGpgKey : public CmdFixture {};

TEST_F(CmdGpgKey, ListShowsExpiryEmailsAndSubkeys) {
  // Doubled braces are literal braces to fmt. The four single pairs take the dates in order: k1
  // tomorrow, k2 yesterday, k3 today, k4 in 31 days. k5 and k6 carry fixed texts.
  std::string body = fmt::format(
      "[{{\"id\":\"k1\",\"key_id\":\"AAAA\",\"name\":\"work\",\"emails\":[{{\"email\":\"a@x\",\"verified\":true}},"
      "{{\"email\":\"b@x\",\"verified\":false}}],\"expired_at\":\"{}T00:00:00Z\",\"subkeys\":[{{}},{{}}]}},"
      "{{\"id\":\"k2\",\"expired_at\":\"{}T00:00:00Z\"}},"
      "{{\"id\":\"k3\",\"expired_at\":\"{}T10:00:00Z\"}},"
      "{{\"id\":\"k4\",\"expired_at\":\"{}T00:00:00Z\"}},"
      "{{\"id\":\"k5\",\"expired_at\":\"0001-01-01T00:00:00Z\"}},"
      "{{\"id\":\"k6\",\"expired_at\":\"abcd\"}}]",
      date_in(1), date_in(-1), date_in(0), date_in(31));
  fake.on("GET", "/user/gpg-keys", Reply{.body = body});
  auto r = cli({"gpg-key", "list", "-k", "wo rk"}, {{"COLUMNS", "200"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The space in "wo rk" must reach the server as a plus sign, after the paging parameters.
  EXPECT_EQ(fake.requests().at(0).query, "page=1&page_size=100&keyword=wo+rk");
  // Colours 11 and 9 of the 256-colour palette; code 39 restores the default foreground.
  const std::string yellow = "\x1b[38;5;11m", red = "\x1b[38;5;9m", reset = "\x1b[39m";
  EXPECT_NE(r.out.find("a@x (✓), b@x (✗)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(yellow + date_in(1) + " (剩 1 天)" + reset), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(red + date_in(-1) + " (过期 1 天)" + reset), std::string::npos) << r.out;
  // k3 expires at 10:00 today, yet the text is the same before and after that hour, because whole
  // calendar days are compared.
  EXPECT_NE(r.out.find(red + date_in(0) + " (今天过期)" + reset), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(date_in(31) + " (剩 31 天)"), std::string::npos);
  // The search above would also match inside a coloured cell, so this one rules out the yellow
  // prefix.
  EXPECT_EQ(r.out.find(yellow + date_in(31)), std::string::npos) << "31 days ahead is plain";
  // The year-one date of k5 means no expiry, and the text of k6, which is no date, is printed as
  // it came.
  EXPECT_NE(r.out.find("Never"), std::string::npos);
  EXPECT_NE(r.out.find("abcd "), std::string::npos);
  EXPECT_EQ(r.err, "共 6 个 GPG key。提示：删除时用第一列 ID（QUARN 内部主键），不是 KEY ID（GPG 公钥指纹）\n");

  auto json = cli({"gpg-key", "list", "--jq", ".[].id"});
  // The filter yields six separate strings, but they are printed as one indented array.
  EXPECT_EQ(json.out, "[\n  \"k1\",\n  \"k2\",\n  \"k3\",\n  \"k4\",\n  \"k5\",\n  \"k6\"\n]\n");
}

TEST_F(CmdGpgKey, EmptyListHintAndEmptyJsonArray) {
  fake.on("GET", "/user/gpg-keys", Reply{.body = "[]"});
  auto r = cli({"gpg-key", "list"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "当前账号未配置 GPG key。运行 `quarnctl gpg-key add <KEY_FILE>` 添加。\n");
  // In JSON mode an empty list is still a valid document, so a script can parse it without a
  // special case.
  EXPECT_EQ(cli({"--json", "gpg-key", "list"}).out, "[]\n");
}

TEST_F(CmdGpgKey, AddSendsTheTrimmedKeyAndTitle) {
  fake.on("POST", "/user/gpg-keys", Reply{.body = "{\"id\":\"77\",\"key_id\":\"ABCD\",\"name\":\"laptop\"}"});
  auto file = home.write("key.asc", std::string("\n\n") + kKey + "\n\n");
  auto r = cli({"gpg-key", "add", file.string(), "-t", "laptop"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已添加 GPG key ABCD（laptop）\nid=77（删除时使用：quarnctl gpg-key delete 77）\n");
  auto sent = fake.requests().at(0).body;
  // The blank lines around the key are gone, while its inner blank line survives as two escaped
  // newlines.
  EXPECT_EQ(sent, std::string("{\"armoredPublicKey\":\"") +
                      "-----BEGIN PGP PUBLIC KEY BLOCK-----\\n\\nmQENBF\\n-----END PGP PUBLIC KEY BLOCK-----" +
                      "\",\"name\":\"laptop\"}");
  // From standard input, without a title: the name is sent empty.
  auto in = cli({"gpg-key", "add"}, {}, kKey);
  EXPECT_EQ(in.exit_code, 0) << in.err;
  EXPECT_NE(fake.requests().at(1).body.find("\"name\":\"\""), std::string::npos);
}

TEST_F(CmdGpgKey, AddRefusesEmptyAndUnarmoredKeys) {
  EXPECT_EQ(cli({"gpg-key", "add"}, {}, " \n").err, "错误: 公钥内容为空（请提供 GPG ASCII-armored 公钥）\n\n");
  // The header has to open the text: here it is present, but "junk" stands before it.
  EXPECT_EQ(cli({"gpg-key", "add"}, {}, std::string("junk\n") + kKey).err,
            "错误: 公钥格式无效：缺少 `-----BEGIN PGP PUBLIC KEY BLOCK-----` 头\n\n");
  auto missing = cli({"gpg-key", "add", "/no/such/key.asc"});
  // rfind with position 0 matches at the start alone, which leaves the system's wording of the
  // cause open.
  EXPECT_EQ(missing.err.rfind("错误: 读取 /no/such/key.asc 失败：", 0), 0u) << missing.err;
  // The cause is the system's text alone, and a key file must be UTF-8 text.
  EXPECT_EQ(cli({"gpg-key", "add", home.str()}).err, "错误: 读取 " + home.str() + " 失败：Is a directory\n\n");
  // 0xE9 starts a three-byte UTF-8 sequence, but a newline follows, so the file cannot be decoded.
  auto latin1 = home.write("latin1.asc", std::string(kKey) + "\n\xe9\n");
  EXPECT_EQ(cli({"gpg-key", "add", latin1.string()}).err,
            "错误: 读取 " + latin1.string() + " 失败：stream did not contain valid UTF-8\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(CmdGpgKey, DeleteAsksUnlessYes) {
  fake.on("DELETE", "/user/gpg-keys/42", Reply{.status = 204, .body = ""});
  // A bare "y" does not confirm; it cancels with exit code 0 and sends nothing.
  auto no = cli({"gpg-key", "delete", "42"}, {}, "y\n");
  EXPECT_EQ(no.exit_code, 0);
  EXPECT_EQ(no.out, "确认删除 GPG key id=42？ (yes/no): ");
  EXPECT_EQ(no.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), 0u);
  auto yes = cli({"gpg-key", "delete", "42"}, {}, "yes\n");
  EXPECT_EQ(yes.err, "✓ 已删除 GPG key id=42\n");
  EXPECT_EQ(cli({"gpg-key", "delete", "42", "--yes"}).exit_code, 0);
  // One request from the typed "yes" and one from --yes, which needs no input.
  EXPECT_EQ(fake.request_count(), 2u);
}

// The registry commands' own tests run in-process
// (tests/unit/cli/commands/registry_test.cpp); this one keeps the whole
// program's refusal of path parameters that would leave their segment.
class CmdRegistry : public CmdFixture {};

// Path parameters come from the command line: a slash in a user name or a
// "." segment cannot move the request to another endpoint.
TEST_F(CmdRegistry, PathParametersCannotEscapeTheirSegment) {
  // The slash is percent-encoded, so "a/b" stays a single segment.
  fake.on("POST", "/grp/reg/-/members/a%2Fb", Reply{.body = "{}"});
  auto slash = cli({"registry", "member", "add", "grp/reg", "a/b"});
  EXPECT_EQ(slash.exit_code, 0) << slash.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].path, "/grp/reg/-/members/a%2Fb");
  // With --yes there is no prompt that could stop the command, so the failure comes from the ".."
  // segment itself.
  auto dots = cli({"registry", "delete", "grp/../other", "--yes"});
  EXPECT_EQ(dots.exit_code, 1);
  auto key = cli({"gpg-key", "delete", "..", "--yes"});
  EXPECT_EQ(key.exit_code, 1);
  EXPECT_EQ(fake.request_count(), 1u) << "refused before any request";
}

}  // namespace
