// The group commands in-process against the fake platform; the month check
// of `group volume` happens in the parser.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "json/reader.h"

namespace quarn::test {
namespace {

// Runs the group commands through run() and compares exit code, stdout, stderr and the requests
// the fake recorded. A test registers a reply with fake.on, runs a command, then reads
// fake.requests().back(), so a request has to be checked before the next run that sends one.
// Replies stay registered within a test, which lets a text run and a --json run share one. Tables,
// JSON and prompts are expected on stdout; success lines, errors and empty-list notes on stderr.
// The logo tests use a second fixture that writes the image and answers the request for an upload
// address.
class Group : public HandlerTest {};

// Two raw strings joined into one JSON object. The empty description and the absence of a domain
// and of sub-group counts matter: ShowPrintsTheFieldTable relies on them for its missing rows and
// its zero counts.
constexpr const char* kGroup =
    R"({"access_role":"Owner","name":"G","path":"g","description":"","remark":"r","member_count":2,)"
    R"("all_member_count":5,"follow_count":1,"created_at":"2024-01-01","freeze":true})";

TEST_F(Group, ListShowsMyGroupsOrSubGroups) {
  // The second element is an empty object, so a row without a single field has to be listed
  // without failing.
  fake.on("GET", "/user/groups",
          Reply{.body = R"([{"path":"g","description":"d","all_sub_repo_count":3,"access_role":"Owner"},{}])"});
  auto r = run({"group", "list", "-s", "k", "-r", "Owner"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The query is compared as one string, so the order of the parameters counts as well as their
  // values. Page 1 with 100 entries is what goes out when no paging flag is given.
  EXPECT_EQ(fake.requests().back().query, "page=1&page_size=100&search=k&role=Owner");
  EXPECT_NE(r.out.find("路径"), std::string::npos);
  EXPECT_NE(r.out.find("子组织"), std::string::npos);
  EXPECT_NE(r.out.find("3"), std::string::npos);
  auto json = run({"--json", "group", "list"});
  EXPECT_NE(json.out.find("\"access_role\": \"Owner\""), std::string::npos) << json.out;

  // With --group the role filter is not sent.
  fake.on("GET", "/p/q/-/sub-groups", Reply{.body = "[]"});
  // The same -r and -s flags as above, but this route puts search before the paging parameters.
  auto sub = run({"group", "list", "-g", "p/q", "-r", "Owner", "-s", "x"});
  ASSERT_EQ(sub.exit, 0) << sub.err;
  EXPECT_EQ(fake.requests().back().query, "search=x&page=1&page_size=100");
}

TEST_F(Group, ShowPrintsTheFieldTable) {
  fake.on("GET", "/g", Reply{.body = kGroup});
  auto r = run({"group", "view", "g"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Member counts combine two fields: member_count 2 and all_member_count 5 give "2 (总计 5)".
  // Counts that kGroup lacks are shown as "0 (总计 0)" and not left out.
  for (const char* want : {"名称", "路径", "备注", "2 (总计 5)", "0 (总计 0)", "关注者", "创建时间", "已冻结"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  // Text fields behave differently from counts: the empty description and the absent domain lose
  // their whole row, label included.
  EXPECT_EQ(r.out.find("描述"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("域名"), std::string::npos) << r.out;
  // `show` here and `view` above have to reach the same command and the same GET.
  auto json = run({"--json", "group", "show", "g"});
  EXPECT_NE(json.out.find("\"access_role\": \"Owner\""), std::string::npos);
  EXPECT_NE(json.out.find("\"freeze\": true"), std::string::npos);
}

TEST_F(Group, CreateUpdateDeleteTransfer) {
  fake.on("POST", "/groups", Reply{.body = "{}"});
  auto c = run({"--json", "group", "create", "new", "--bind-domain", "d", "-r", "rm", "-d", "desc"});
  ASSERT_EQ(c.exit, 0) << c.err;
  // A create prints no object even under --json; the confirmation goes to stderr, so stdout stays
  // empty for a caller that parses it.
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.err, "✓ 组织 new 创建成功\n");
  // Keys are expected in alphabetical order, whatever the order of the flags: --bind-domain, -r
  // and -d were given, and description precedes path and remark.
  EXPECT_EQ(fake.requests().back().body, R"({"bind_domain":"d","description":"desc","path":"new","remark":"rm"})");

  // No change was asked for, so the command itself refuses with exit 1. Refusals by the parser
  // exit with 2, as in VolumeMonthIsRefusedByTheParser.
  auto none = run({"group", "update", "g"});
  EXPECT_EQ(none.exit, 1);
  EXPECT_EQ(none.err,
            "错误: 请至少指定一个修改项（--description、--remark、--email、--site、--domain、--social-mp、--readme-"
            "repo）\n\n");
  // Taken after the refused update, so that before + 1 below means exactly one PUT, with no GET of
  // the current values first.
  const auto before = fake.request_count();
  fake.on("PUT", "/p/g", Reply{.body = "{}"});
  // --domain after `group update` is the group's domain, not the platform's.
  auto u = run({"group", "update", "p/g", "--domain", "d.example", "--readme-repo", "p/r"});
  ASSERT_EQ(u.exit, 0) << u.err;
  EXPECT_EQ(u.err, "✓ 组织 p/g 信息已更新\n");
  EXPECT_EQ(fake.request_count(), before + 1);
  // Flags that were not given must be absent from the body, rather than sent as empty strings.
  EXPECT_EQ(fake.requests().back().body, R"({"domain":"d.example","readme_repo_path":"p/r"})");

  fake.on("DELETE", "/g", Reply{.status = 204});
  // The prompt wants the full word: "y" declines. Declining is not a failure, so the exit code is
  // 0, and this command leaves stderr empty, unlike the member removal below, which reports 已取消.
  auto declined = run({"group", "delete", "g"}, {.stdin_text = "y\n"});
  EXPECT_EQ(declined.exit, 0);
  EXPECT_EQ(declined.out, "确认删除组织 \"g\"？此操作不可逆！ (yes/no): ");
  EXPECT_EQ(declined.err, "");
  // --confirm replaces the answer on stdin, so this run is given no input.
  auto deleted = run({"group", "delete", "g", "--confirm"});
  EXPECT_EQ(deleted.err, "✓ 组织 g 已删除\n");
  EXPECT_EQ(fake.requests().back().method, "DELETE");

  fake.on("POST", "/a/b/-/transfer", Reply{.body = "{}"});
  auto t = run({"group", "transfer", "a/b", "-t", "c"}, {.stdin_text = "yes\n"});
  ASSERT_EQ(t.exit, 0) << t.err;
  EXPECT_EQ(t.out, "确认将组织 \"a/b\" 转移到 \"c\" 下？ (yes/no): ");
  EXPECT_EQ(t.err, "✓ 组织 a/b 已转移到 c 下\n");
  // The source group is sent twice, in the path and in the body.
  EXPECT_EQ(fake.requests().back().body, R"({"source":"a/b","target":"c"})");
  // A bare Enter counts as no. The empty stderr shows it, since a transfer that went through
  // prints its success line there.
  auto no = run({"group", "transfer", "a/b", "-t", "c"}, {.stdin_text = "\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.err, "");
}

TEST_F(Group, SettingsShowAndUpdate) {
  // The reply mixes two shapes of list: an array for email_verification and a comma-joined string
  // for values. Both are expected as comma and space in the text, so "x,y,z" becomes "x, y, z".
  fake.on("GET", "/g/-/settings",
          Reply{.body = R"({"hide_members":2,"group_protection":0,"npc_price_limit":500,"can_show_members":true,)"
                        R"("email_verification":["a.com","b.com"],"values":"x,y,z","root_values":"",)"
                        R"("root_npc_price_limit":9})"});
  auto r = run({"group", "settings", "show", "g"});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const char* want : {"隐藏成员", "是", "500 毫元/百万 token", "a.com, b.com", "x, y, z"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  // The section for the top-level group stays hidden although root_npc_price_limit is 9 in the
  // reply. The JSON run below still has to carry that value, so hiding concerns the text view
  // alone.
  EXPECT_EQ(r.out.find("顶层组织配置"), std::string::npos) << r.out;
  auto json = run({"--json", "group", "settings", "show", "g"});
  EXPECT_NE(json.out.find("\"root_npc_price_limit\": 9"), std::string::npos) << json.out;

  fake.on("GET", "/a/b/c/-/settings", Reply{.status = 500, .body = "settings 未实现"});
  // Three path segments together with a 500 bring up the hint. It follows the server's own message
  // after a blank line and does not replace it.
  auto hinted = run({"group", "settings", "show", "a/b/c"});
  EXPECT_EQ(hinted.exit, 1);
  EXPECT_EQ(hinted.err,
            "错误: API 请求失败 (HTTP 500): settings 未实现\n\n提示: 该 group 层级 QUARN 服务端未实现 settings "
            "查询。请尝试顶级组织或一级子组（不支持子子组）\n\n");

  auto none = run({"group", "settings", "update", "g"});
  EXPECT_EQ(none.exit, 1);
  EXPECT_NE(none.err.find("至少指定一个配置项"), std::string::npos);
  fake.on("PUT", "/g/-/settings", Reply{.body = "{}"});
  // Zero and a negative number are real values here. The 0 has to be sent and not taken for "not
  // given", and -3 has to be read as the value of --show-watermark and not as another flag.
  auto u = run({"group", "settings", "update", "g", "--npc-price-limit", "0", "--show-watermark", "-3"});
  ASSERT_EQ(u.exit, 0) << u.err;
  EXPECT_EQ(u.err, "✓ 组织 g 配置已更新\n");
  EXPECT_EQ(fake.requests().back().body, R"({"npc_price_limit":0,"show_private_repo_watermark":-3})");
}

TEST_F(Group, MembersListInheritedAddUpdateRemoveAccess) {
  // The first member has a level the table shows under another word, Unknown becoming Anonymous,
  // and a full timestamp. The second has no level and a join_time of four characters, shorter than
  // a date.
  fake.on("GET", "/p/c/-/members",
          Reply{.body = R"([{"username":"u1","access_level":"Unknown","join_time":"2024-05-01T08:00:00Z"},)"
                        R"({"username":"u2","join_time":"2024"}])"});
  auto r = run({"group", "member", "list", "p/c", "-r", "Owner", "-s", "li"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests().back().query, "page=1&page_size=100&role=Owner&search=li");
  EXPECT_NE(r.out.find("Anonymous"), std::string::npos);
  // Ten characters of the timestamp are kept: "2024-05-01T08:00:00Z" is cut before the T, and the
  // next check makes sure that the time is gone.
  EXPECT_NE(r.out.find("2024-05-01 "), std::string::npos);
  EXPECT_EQ(r.out.find("08:00"), std::string::npos);
  EXPECT_NE(r.out.find("-"), std::string::npos);
  // A cut inside a character shows no date at all.
  fake.on("GET", "/w/-/members", Reply{.body = R"([{"username":"w","join_time":"2024-05-0中T"}])"});
  // "2024-05-0" is nine bytes and 中 takes three in UTF-8, so a cut after ten bytes falls within
  // it. The date is then dropped as a whole instead of printing a broken character or a shortened
  // date.
  auto wide = run({"group", "member", "list", "w"});
  EXPECT_EQ(wide.out.find("2024-05-0"), std::string::npos) << wide.out;
  fake.on("GET", "/e/-/members", Reply{.body = "[]"});
  // An empty list is a note on stderr in text mode, but a valid "[]" on stdout under --json. The
  // inherited, access, collaborator and repository listings keep to the same split.
  EXPECT_EQ(run({"group", "member", "list", "e"}).err, "没有找到成员\n");
  EXPECT_EQ(run({"--json", "group", "member", "list", "e"}).out, "[]\n");

  // The second entry has a path but no users. The table has one row per user, so nothing from this
  // entry may appear.
  fake.on("GET", "/g/-/inherit-members",
          Reply{.body = R"([{"inherit_path":"p","users":[{"username":"a"},{"username":"b"}]},{"inherit_path":"q"}])"});
  auto inh = run({"group", "member", "inherited", "g", "-s", "li"});
  ASSERT_EQ(inh.exit, 0) << inh.err;
  EXPECT_EQ(fake.requests().back().query, "search=li&page=1&page_size=100");
  EXPECT_NE(inh.out.find("INHERIT FROM"), std::string::npos);
  // This looks for the single letter q in the whole output. A user name or heading containing a q,
  // added to this case, would make it fail.
  EXPECT_EQ(inh.out.find("q"), std::string::npos) << inh.out;

  fake.on("GET", "/e/-/inherit-members", Reply{.body = "[]"});
  EXPECT_EQ(run({"group", "member", "inherited", "e"}).err, "没有找到继承成员\n");
  EXPECT_EQ(run({"--json", "group", "member", "inherited", "e"}).out, "[]\n");
  fake.on("GET", "/e/-/members/u/access-level", Reply{.body = "[]"});
  EXPECT_EQ(run({"group", "member", "access", "e", "u"}).err, "没有找到权限信息\n");
  EXPECT_EQ(run({"--json", "group", "member", "access", "e", "u"}).out, "[]\n");

  fake.on("POST", "/g/-/members/u", Reply{.body = "{}"});
  // Without -r the role defaults to Developer, and the collaborator flag is sent as an explicit
  // false rather than left out.
  auto add = run({"group", "member", "add", "g", "u"});
  ASSERT_EQ(add.exit, 0) << add.err;
  EXPECT_EQ(fake.requests().back().body, R"({"access_level":"Developer","is_outside_collaborator":false})");
  EXPECT_EQ(add.err, "✓ 已将 u 添加为 g 的 Developer 成员\n");
  fake.on("PUT", "/g/-/members/u", Reply{.body = "{}"});
  // The role is passed on as typed: "owner" stays in lower case both in the body and in the
  // message.
  auto upd = run({"group", "member", "update", "g", "u", "-r", "owner"});
  EXPECT_EQ(upd.err, "✓ 已更新 u 在 g 的权限为 owner\n");
  EXPECT_EQ(fake.requests().back().body, R"({"access_level":"owner","is_outside_collaborator":false})");

  // No DELETE reply is registered yet, and the count has to stay the same: a declined removal must
  // not reach the platform.
  const auto before = fake.request_count();
  auto no = run({"group", "member", "rm", "g", "u"}, {.stdin_text = "no\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.out, "确认从组织 g 移除成员 u？ (yes/no): ");
  EXPECT_EQ(no.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), before);
  fake.on("DELETE", "/g/-/members/u", Reply{.status = 204});
  EXPECT_EQ(run({"group", "member", "remove", "g", "u", "-y"}).err, "✓ 已从组织 g 移除成员 u\n");

  // Without a user name the command asks for the caller's own level. That is a different path,
  // answered with one object instead of a list.
  fake.on("GET", "/g/-/members/access-level", Reply{.body = R"({"access_level":"Master","read_privilege":true})"});
  auto mine = run({"group", "member", "access", "g"});
  ASSERT_EQ(mine.exit, 0) << mine.err;
  EXPECT_EQ(fake.requests().back().query, "include_inherit=false");
  // Labels are padded by display width, with a Chinese character as two columns, so the values
  // line up. "权限等级:" takes 9 columns and 2 spaces, "继承:" takes 5 and 6, and both values start
  // after column 11. The write privilege is absent from the reply and shown as 否.
  EXPECT_EQ(mine.out, "权限等级:  Master\n继承:      否\n读权限:    是\n写权限:    否\n");
  fake.on("GET", "/g/-/members/u/access-level", Reply{.body = R"([{"path":"g","access_level":"Guest"}])"});
  auto theirs = run({"group", "member", "access", "g", "u", "--include-inherit"});
  ASSERT_EQ(theirs.exit, 0) << theirs.err;
  // When a user is named, --include-inherit is accepted but adds nothing to the query. The
  // own-level request above does send include_inherit.
  EXPECT_EQ(fake.requests().back().query, "");
  EXPECT_NE(theirs.out.find("ACCESS LEVEL"), std::string::npos);
  EXPECT_NE(theirs.out.find("Guest"), std::string::npos);
}

TEST_F(Group, OutsideCollaborators) {
  fake.on("GET", "/g/-/outside-collaborators",
          Reply{.body = R"([{"username":"c","email":"c@x","inviter":{"username":"i"},"type":1}])"});
  auto r = run({"group", "collaborator", "list", "g"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests().back().query, "page=1&page_size=100");
  EXPECT_NE(r.out.find("c@x"), std::string::npos);
  auto json = run({"--json", "group", "collaborator", "list", "g"});
  // Nested objects are indented two spaces per level, so the inner key of an object inside a list
  // entry stands at six.
  EXPECT_NE(json.out.find("\"inviter\": {\n      \"username\": \"i\"\n    }"), std::string::npos) << json.out;
  // A field that the server did not send must not be filled in with a default in the JSON output.
  EXPECT_EQ(json.out.find("access_level"), std::string::npos);

  fake.on("GET", "/e/-/outside-collaborators", Reply{.body = "[]"});
  EXPECT_EQ(run({"group", "collaborator", "list", "e"}).err, "没有找到外部贡献者\n");
  EXPECT_EQ(run({"--json", "group", "collaborator", "list", "e"}).out, "[]\n");
  fake.on("GET", "/x/-/outside-collaborators", Reply{.status = 400, .body = "组织不支持当前操作"});
  auto hinted = run({"group", "collaborator", "list", "x"});
  // The searched text runs from the end of the server's message into the hint, so it also fixes
  // the blank line between them.
  EXPECT_NE(hinted.err.find("组织不支持当前操作\n\n提示: 该组织未启用「外部贡献者」管理"), std::string::npos)
      << hinted.err;

  fake.on("PUT", "/g/-/outside-collaborators/c", Reply{.body = "{}"});
  auto upd = run({"group", "collaborator", "update", "g", "c", "-r", "Guest"});
  ASSERT_EQ(upd.exit, 0) << upd.err;
  // Here the role travels in the query and the body is an empty object, whereas `member update`
  // puts it in the body as access_level.
  EXPECT_EQ(fake.requests().back().query, "role=Guest");
  EXPECT_EQ(fake.requests().back().body, "{}");
  EXPECT_EQ(upd.err, "✓ 已更新 c 在 g 的外部贡献者权限为 Guest\n");

  auto no = run({"group", "collaborator", "rm", "g", "c"}, {.stdin_text = "\n"});
  // This prompt begins with a line break, which the prompt of `member rm` does not have.
  EXPECT_EQ(no.out, "\n确认从 g 移除外部贡献者 c？ (yes/no): ");
  EXPECT_EQ(no.err, "已取消\n");
  fake.on("DELETE", "/g/-/outside-collaborators/c", Reply{.status = 204});
  EXPECT_EQ(run({"group", "collaborator", "remove", "g", "c", "--yes"}).err, "✓ 已从 g 移除外部贡献者 c\n");
}

TEST_F(Group, QuotaTablesAndTheTopLevelHint) {
  // Amounts missing from the reply count as zero and are still listed, hence "0 GiB". The credit
  // is left out of the table, yet the JSON run below has to keep it.
  fake.on("GET", "/g/-/charge/special-amount", Reply{.body = R"({"compute_build_corehour":12,"credit":5})"});
  auto r = run({"group", "quota", "g"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("12 核时"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 GiB"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Credit"), std::string::npos) << r.out;
  EXPECT_NE(run({"--json", "group", "quota", "g"}).out.find("\"credit\": 5"), std::string::npos);

  // The field names give the units. 2500 thousandths are 2.50 Credit, and 5400 seconds divided by
  // 3600 are 1.50 核时. What is missing is printed as zero in the unit of its row.
  fake.on("GET", "/g/-/charge/quota", Reply{.body = R"({"credit_in_milli":{"total":2500},"ci_in_sec":{"free":5400}})"});
  auto m = run({"group", "quota", "g", "--monthly"});
  ASSERT_EQ(m.exit, 0) << m.err;
  for (const char* want : {"2.50 Credit", "0.00 Credit", "1.50 核时", "0 B"})
    EXPECT_NE(m.out.find(want), std::string::npos) << want << "\n" << m.out;

  fake.on("GET", "/org/team/-/charge/special-amount", Reply{.status = 400, .body = "资源非根组织"});
  auto hinted = run({"group", "quota", "org/team"});
  // The suggested command is built from the argument: org/team is cut to its first segment, org.
  EXPECT_EQ(hinted.err,
            "错误: API 请求失败 (HTTP 400): 资源非根组织\n\n提示: `group quota` 仅顶级组织可用。请改为 `quarnctl "
            "group quota org`\n\n");
}

TEST_F(Group, HintedErrorsAreTheDisplayTextAloneWithoutItsCause) {
  // An answer cut short: the reader's message is shown once, with no cause
  // repeating it.
  auto shown = [](const char* body) {
    // The expected wording comes from running the same reader over the same body, so a change in
    // the reader's messages does not break this test. If the body did parse, the text returned at
    // the end could not match the command's output.
    try {
      json::parse(body);
    } catch (const json::JsonError& e) {
      return "JSON 解析错误：" + e.message();
    }
    return std::string("(no reader error)");
  };
  // The image has to exist because the logo command checks the local file before it asks for an
  // upload address.
  const std::string logo = (home.path() / "logo.png").string();
  std::ofstream(logo, std::ios::binary) << "img";
  struct Case {
    std::vector<std::string> args;
    const char* method;
    const char* path;
    const char* body;  // an object or a list, as the answer should be, cut short
    // Text expected ahead of the reader's message; empty where the command adds none.
    std::string context;
  };
  const Case cases[] = {
      {{"group", "settings", "show", "g"}, "GET", "/g/-/settings", "{", ""},
      {{"group", "collaborator", "list", "g"}, "GET", "/g/-/outside-collaborators", "[", ""},
      {{"group", "quota", "g"}, "GET", "/g/-/charge/special-amount", "{", ""},
      {{"group", "quota", "g", "--monthly"}, "GET", "/g/-/charge/quota", "{", ""},
      {{"group", "volume", "g"}, "GET", "/g/-/charge/volume", "{", ""},
      {{"group", "volume", "g", "--repos"}, "GET", "/g/-/charge/repos-volume", "[", ""},
      {{"group", "logo", "g", logo}, "POST", "/g/-/upload/logos", "{", "申请 g 的 Logo 上传 URL 失败: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A new fake for each case keeps its replies and recorded requests apart. That is why
    // run_handler is called directly instead of run(), which is tied to the fixture's fake.
    FakePlatform f;
    f.on(c.method, c.path, Reply{.body = c.body});
    auto r = run_handler(c.args, f);
    EXPECT_EQ(r.exit, 1);
    // Comparing the whole of stderr is what proves the message appears just once; a search would
    // also accept a repeated cause.
    EXPECT_EQ(r.err, "错误: " + c.context + shown(c.body) + "\n\n");
  }
}

TEST_F(Group, VolumeUsageAndRepositories) {
  // Sizes go by 1024, so 2048 bytes are 2.0 KB. Seconds are divided by 3600, and a negative frozen
  // amount keeps its sign: -1800 becomes -0.50 核时.
  fake.on("GET", "/g/-/charge/volume",
          Reply{.body = R"({"git_in_byte":2048,"ci_in_sec":3600,"freeze_ci_in_sec":-1800})"});
  auto r = run({"group", "volume", "g", "--month", "2024-03"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The month may be typed with a dash, but is sent as six digits.
  EXPECT_EQ(fake.requests().back().query, "month=202403");
  for (const char* want : {"2.0 KB", "1.00 核时", "-0.50 核时"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  // Two values that depend on rounding: -5 thousandths are -0.005 and print as -0.00 with the sign
  // kept, and 12345 are 12.345 and print as 12.34, not 12.35.
  fake.on("GET", "/n/-/charge/volume", Reply{.body = R"({"credit_in_milli":-5,"freeze_credit_in_milli":12345})"});
  auto credit = run({"group", "volume", "n"});
  EXPECT_NE(credit.out.find("-0.00 Credit"), std::string::npos) << credit.out;
  EXPECT_NE(credit.out.find("12.34 Credit"), std::string::npos) << credit.out;
  run({"group", "volume", "g"});
  EXPECT_EQ(fake.requests().back().query, "");
  // Without a group: the top-level group of the repository in focus.
  fake.on("GET", "/org/-/charge/volume", Reply{.body = "{}"});
  // The path org/team/repo is cut to org, because no group argument was given.
  auto focus = run({"--repo", "org/team/repo", "group", "volume"});
  ASSERT_EQ(focus.exit, 0) << focus.err;
  EXPECT_EQ(fake.requests().back().path, "/org/-/charge/volume");

  std::string page1 = "[";
  // Exactly 100 entries, a full page, which makes the command ask for another. The second page has
  // three entries, so the paging ends there.
  for (int i = 0; i < 100; ++i)
    page1 += (i ? "," : "") + std::string(R"({"slug":"g/r)") + std::to_string(i) + R"(","volume":"1"})";
  page1 += "]";
  fake.on("GET", "/g/-/charge/repos-volume",
          std::vector<Reply>{Reply{.body = page1},
                             Reply{.body = R"([{"slug":"g/small","volume":"10"},{"slug":"g/none"},)"
                                           R"({"slug":"g/big","volume":"2048","is_deleted":true}])"}});
  auto repos = run({"group", "volume", "g", "--repos"});
  ASSERT_EQ(repos.exit, 0) << repos.err;
  auto reqs = fake.requests();
  EXPECT_EQ(reqs[reqs.size() - 2].query, "type=charge_type_git&page=1&page_size=100");
  EXPECT_EQ(reqs.back().query, "type=charge_type_git&page=2&page_size=100");
  const auto big = repos.out.find("g/big"), small = repos.out.find("g/small"), r0 = repos.out.find("g/r0 "),
             none = repos.out.find("g/none");
  ASSERT_NE(big, std::string::npos);
  // The order is by volume, largest first: 2048, 10, 1, then the repository without a volume.
  // g/big and g/small arrive on page 2 but come before page 1's entries, so sorting has to happen
  // after the pages are joined.
  EXPECT_LT(big, small);
  EXPECT_LT(small, r0);
  EXPECT_LT(r0, none);
  EXPECT_NE(repos.out.find("已删除"), std::string::npos);

  fake.on("GET", "/e/-/charge/repos-volume", Reply{.body = "[]"});
  EXPECT_EQ(run({"group", "volume", "e", "--repos"}).err, "没有找到仓库用量\n");
  auto json = run({"--json", "group", "volume", "e", "--repos"});
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.err, "");
  // 202401 is a valid month on its own; what is refused is its combination with --repos, and the
  // exit code is 2.
  EXPECT_EQ(run({"group", "volume", "g", "--repos", "--month", "202401"}).exit, 2);
}

// Adds the two things a logo upload needs: a file on disk and the platform's answer naming where
// to send it.
class GroupLogo : public HandlerTest {
 protected:
  // The name is fixed because the expected messages quote logo.png; a second call overwrites the
  // first file. Binary mode keeps the bytes, line breaks included, as they were given.
  std::string write_logo(const std::string& bytes) {
    auto p = (home.path() / "logo.png").string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // The address is pasted into the JSON without escaping, so it must not contain quotes or
  // backslashes. A later call takes over from the earlier answer, which the loops below rely on.
  void target(const std::string& url) {
    fake.on("POST", "/g/-/upload/logos", Reply{.body = R"({"upload_url":")" + url + R"(","token":"t","form":{}})"});
  }
};

TEST_F(GroupLogo, AsksForATargetThenStreamsTheFileWithoutTheToken) {
  // The length 8 is given explicitly for the leading bytes; with 70000 more the file has 70008,
  // the number expected in the message, the JSON size and Content-Length.
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(70000, 'x');
  const auto path = write_logo(bytes);
  target(fake.web_url() + "upload/l.png?sig=S3CR3TVALUE");
  fake.on("PUT", "/upload/l.png", Reply{.status = 200});
  auto r = run({"group", "update-logo", "g", path});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已上传 Logo `logo.png` 到组织 g（70008 bytes）\n");
  auto reqs = fake.requests();
  // Two requests, in this order, are what the indexes below rest on: the request for an address,
  // then the PUT.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].body, R"({"name":"logo.png","size":70008})");
  EXPECT_EQ(reqs[1].method, "PUT");
  EXPECT_EQ(reqs[1].query, "sig=S3CR3TVALUE");
  EXPECT_EQ(reqs[1].body, bytes);
  EXPECT_EQ(reqs[1].header("Content-Type").value_or(""), "application/octet-stream");
  EXPECT_EQ(reqs[1].header("Content-Length").value_or(""), "70008");
  // The upload goes to an address taken from a reply, so the account's token must not go along
  // with it.
  EXPECT_FALSE(reqs[1].header("Authorization"));
}

// An empty logo is uploaded, not refused, and its length is still stated as 0. The 201 answer
// shows that success is not tied to 200.
TEST_F(GroupLogo, AnEmptyFileIsSentWithLengthZero) {
  const auto path = write_logo("");
  target(fake.web_url() + "upload/e");
  fake.on("PUT", "/upload/e", Reply{.status = 201});
  auto r = run({"group", "logo", "g", path});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests().back().header("Content-Length").value_or(""), "0");
  EXPECT_NE(r.err.find("（0 bytes）"), std::string::npos);
}

TEST_F(GroupLogo, RefusalsNeverShowTheSignature) {
  const auto path = write_logo("img");
  // The storage server echoes the signature in a long body with a character across byte 200.
  std::string body = "SignatureProvided=S3CR3TVALUE " + std::string(169, 'a') + "中文";
  target(fake.web_url() + "upload/x?X-Sig=S3CR3TVALUE&exp=1");
  fake.on("PUT", "/upload/x", Reply{.status = 403, .body = body});
  auto r = run({"group", "logo", "g", path});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.find("S3CR3TVALUE"), std::string::npos) << r.err;
  EXPECT_EQ(r.err, "错误: Logo 上传失败 (HTTP 403 Forbidden): SignatureProvided=*** " + std::string(169, 'a') + "\n\n");

  // A transport failure names the address without its query.
  target("http://127.0.0.1:1/up?sig=S3CR3TVALUE");
  auto down = run({"group", "logo", "g", path});
  EXPECT_EQ(down.exit, 1);
  // rfind with position 0 tests for a prefix. The reason that follows comes from the transport and
  // is left open.
  EXPECT_EQ(down.err.rfind("错误: PUT 上传 Logo 到 http://127.0.0.1:1/up 失败: ", 0), 0u) << down.err;
  EXPECT_EQ(down.err.find("S3CR3TVALUE"), std::string::npos) << down.err;
}

TEST_F(GroupLogo, LocalAndTargetChecksComeBeforeTheUpload) {
  // A directory instead of a file is refused before the platform is asked for an address, hence
  // the count of zero.
  auto dir = run({"group", "logo", "g", home.str()});
  EXPECT_EQ(dir.err, "错误: " + home.str() + " 不是有效的文件\n\n");
  EXPECT_EQ(fake.request_count(), 0u);

  const auto path = write_logo("img");
  for (const std::string url : {"file:///etc/passwd?sig=S3CR3TVALUE", "ftp://h/x"}) {
    target(url);
    auto r = run({"group", "logo", "g", path});
    EXPECT_EQ(r.exit, 1);
    // The message does not quote the address, so the query of the first one cannot show up in it.
    EXPECT_EQ(r.err, "错误: QUARN 返回的 upload_url 不是 http/https 地址，无法继续上传\n\n");
  }
  fake.on("POST", "/g/-/upload/logos", Reply{.body = R"({"upload_url":""})"});
  EXPECT_EQ(run({"group", "logo", "g", path}).err, "错误: QUARN 未返回 upload_url，无法继续上传\n\n");
  // Looks back over the runs above: none of the unusable addresses led to a PUT.
  for (const auto& r : fake.requests()) EXPECT_EQ(r.method, "POST");

  fake.on("POST", "/me/repo/-/upload/logos", Reply{.status = 403, .body = "bill authorization scope denied"});
  auto scope = run({"group", "logo", "me/repo", path});
  // The server's message stays in the output and the hint comes after it; the comparison stops at
  // the hint's first sentence.
  EXPECT_EQ(scope.err.rfind("错误: 申请 me/repo 的 Logo 上传 URL 失败: API 请求失败 (HTTP 403): bill authorization "
                            "scope denied\n\n提示: Logo 上传仅支持「组织」级别。",
                            0),
            0u)
      << scope.err;
}

TEST_F(Group, VolumeMonthIsRefusedByTheParser) {
  struct Case {
    std::string month;
    std::string reason;
  };
  // Two kinds of refusal. The first two have the right shape but a month outside 01 to 12; the
  // other three fail on the shape, with one month digit, a slash, or five digits.
  const Case cases[] = {
      {"2024-13", "月份 `2024-13` 无效，月份应为 01 到 12"},
      {"202400", "月份 `202400` 无效，月份应为 01 到 12"},
      {"2024-1", "月份 `2024-1` 格式无效，应为 YYYY-MM 或 YYYYMM"},
      {"2024/05", "月份 `2024/05` 格式无效，应为 YYYY-MM 或 YYYYMM"},
      {"20245", "月份 `20245` 格式无效，应为 YYYY-MM 或 YYYYMM"},
  };
  for (const auto& c : cases) {
    // No group, --repo or reply is set up: the value is rejected while the arguments are parsed,
    // before any of these would be needed.
    auto r = run({"group", "volume", "--month", c.month});
    EXPECT_EQ(r.exit, 2) << c.month;
    EXPECT_EQ(r.err.rfind("error: invalid value '" + c.month + "' for '--month <YYYY-MM>': " + c.reason + "\n", 0), 0u)
        << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
