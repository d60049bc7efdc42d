// repo member list / inherited / all / add / update / remove / access
// in-process against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "repo_parts_support.h"

namespace quarn::test {
namespace {

// Covers reading and changing repository members, with the stress on what reaches the platform:
// query order, request bodies and whether a write happens at all. The read commands print padded
// tables, and the write commands report on stderr and leave stdout free. Updating is the one
// command that reads before it writes, since it must work out the collaborator flag from the
// member lists first. Its main test therefore uses its own platform for each case, while the
// others share the fixture's `fake`.
class RepoMember : public HandlerTest {};

// Joins the cells with two spaces and pads the last one too, so expected lines end in blanks.
// `widths` needs an entry for each cell, and a cell longer than its width would make the unsigned
// difference wrap.
std::string row(std::vector<std::string> cells, std::vector<std::size_t> widths) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i)
    line += (i ? "  " : "") + cells[i] + std::string(widths[i] - cells[i].size(), ' ');
  return line + "\n";
}

TEST_F(RepoMember, ListQueriesAreSentInTheirOrder) {
  struct Case {
    std::vector<std::string> words;
    const char* path;
    const char* query;
  };
  // The endpoints do not share one parameter order: `list` sends paging first and role before
  // search, `inherited` sends search, role and then paging. `all` sends desc even when it is
  // false. Page -2 and size 0 go through as typed, a space is encoded as + and a comma as %2C.
  const Case cases[] = {
      {{"list"}, "/g/r/-/members", "page=1&page_size=100"},
      {{"list", "-r", "Master", "-s", "an n", "-L", "0", "--page", "-2"},
       "/g/r/-/members",
       "page=-2&page_size=0&role=Master&search=an+n"},
      {{"inherited", "-r", "Guest", "-s", "x"}, "/g/r/-/inherit-members", "search=x&role=Guest&page=1&page_size=100"},
      {{"all"}, "/g/r/-/list-members", "page=1&page_size=100&desc=false"},
      {{"all", "--names", "a,b", "--order-by", "join_time", "--desc", "-r", "Owner"},
       "/g/r/-/list-members",
       "page=1&page_size=100&role=Owner&names=a%2Cb&order_by=join_time&desc=true"},
  };
  fake.on("GET", "/g/r/-/members", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/inherit-members", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/list-members", Reply{.body = "[]"});
  for (const auto& c : cases) {
    // The global --repo has to come before the command words, so the words of the case are
    // appended after the prefix is built.
    std::vector<std::string> line = in_repo({"repo", "member"});
    line.insert(line.end(), c.words.begin(), c.words.end());
    auto r = run(line);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(fake.requests().back().path, c.path);
    EXPECT_EQ(fake.requests().back().query, c.query);
  }
}

TEST_F(RepoMember, ListAndAllPrintTheMemberTable) {
  // The level "Unknown" is shown as Anonymous, while a missing level is shown as a dash. JOINED
  // takes the first ten bytes of the time. "2024-05" is too short for that, and in "2024-05-0é"
  // the cut would fall inside the two-byte é, so both give an empty cell.
  const char* body =
      R"([{"username":"ann","nickname":"Ann","access_level":"Unknown","email":"a@x","join_time":"2024-05-06T07:08:09Z"},)"
      R"({"username":"bob","join_time":"2024-05"},{"username":"cy","access_level":"Owner","join_time":"2024-05-0é"}])";
  fake.on("GET", "/g/r/-/members", Reply{.body = body});
  fake.on("GET", "/g/r/-/list-members", Reply{.body = body});
  const std::vector<std::size_t> w{18, 16, 12, 26, 12};
  const std::string want = row({"USERNAME", "NICKNAME", "ROLE", "EMAIL", "JOINED"}, w) +
                           row({"ann", "Ann", "Anonymous", "a@x", "2024-05-06"}, w) + row({"bob", "", "-", "", ""}, w) +
                           row({"cy", "", "Owner", "", ""}, w);
  // One expected text serves both commands, so a change to the table of one of them must be made
  // to the other.
  for (const char* cmd : {"list", "all"}) {
    auto r = run(in_repo({"repo", "member", cmd}));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, want) << cmd;
  }
}

TEST_F(RepoMember, InheritedRowsRepeatThePathAndSkipEntriesWithoutUsers) {
  fake.on("GET", "/g/r/-/inherit-members",
          Reply{.body = R"([{"inherit_path":"g","users":[{"username":"a","access_level":"Master"},{"username":"b"}]},)"
                        R"({"inherit_path":"skip"},{"inherit_path":"none","users":[]},{"users":[{"username":"c"}]}])"});
  auto r = run(in_repo({"repo", "member", "inherited"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::vector<std::size_t> w{24, 18, 16, 12};
  // Group g gives two rows with its path on both. The group without a users key and the one with
  // an empty list give none, and a group without a path still lists its user under a blank cell.
  EXPECT_EQ(r.out, row({"INHERIT FROM", "USERNAME", "NICKNAME", "ROLE"}, w) + row({"g", "a", "", "Master"}, w) +
                       row({"g", "b", "", "-"}, w) + row({"", "c", "", "-"}, w));
}

TEST_F(RepoMember, AddSendsTheRoleAsTypedAndTheFlag) {
  struct Case {
    std::vector<std::string> opts;
    const char* body;
    const char* err;
  };
  // Developer is the role when none is given. The lower-case "guest" is neither corrected nor
  // rejected, and appears unchanged in the body and in the message.
  const Case cases[] = {
      {{},
       R"({"access_level":"Developer","is_outside_collaborator":false})",
       "✓ 已将 bob 添加为 g/r 的 Developer 成员\n"},
      {{"-r", "guest"},
       R"({"access_level":"guest","is_outside_collaborator":false})",
       "✓ 已将 bob 添加为 g/r 的 guest 成员\n"},
      {{"--outside-collaborator", "-r", "Reporter"},
       R"({"access_level":"Reporter","is_outside_collaborator":true})",
       "✓ 已将 bob 添加为 g/r 的外部贡献者（Reporter）\n"},
  };
  // An empty body is enough for success. Even with --json there is no record to print, so stdout
  // stays empty.
  fake.on("POST", "/g/r/-/members/bob", Reply{.body = ""});
  for (const auto& c : cases) {
    std::vector<std::string> line = in_repo({"--json", "repo", "member", "add", "bob"});
    line.insert(line.end(), c.opts.begin(), c.opts.end());
    auto r = run(line);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(fake.requests().back().body, c.body);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// The mend: a role change keeps an outside collaborator one.
TEST_F(RepoMember, UpdateKeepsTheOutsideCollaboratorFlagAsRead) {
  struct Case {
    const char* name;
    const char* direct;
    const char* inherited;
    const char* all;
    const char* flag;
  };
  // The flag is true just when bob is in the full list but in neither the direct nor the inherited
  // one. If no list names him it is false. "bobby" in the direct list guards against matching by
  // prefix, and bob then has to be found through the inherited group.
  const Case cases[] = {
      {"direct member", R"([{"username":"bob"}])", "[]", R"([{"username":"bob"}])", "false"},
      {"inherited member", R"([{"username":"bobby"}])", R"([{"inherit_path":"g","users":[{"username":"bob"}]}])",
       R"([{"username":"bob"}])", "false"},
      {"outside collaborator", "[]", "[]", R"([{"username":"bob"}])", "true"},
      {"unknown", "[]", "[]", "[]", "false"},
  };
  for (const auto& c : cases) {
    // A new platform for each case keeps the request list to that case, so the last request and
    // the PUT count below are not mixed with earlier ones.
    FakePlatform platform;
    platform.on("GET", "/g/r/-/members", Reply{.body = c.direct});
    // The lists are read until one names bob.
    platform.on("GET", "/g/r/-/inherit-members", Reply{.body = c.inherited}).optional();
    platform.on("GET", "/g/r/-/list-members", Reply{.body = c.all}).optional();
    platform.on("PUT", "/g/r/-/members/bob", Reply{.body = "{}"});
    auto r = run_handler(in_repo({"repo", "member", "update", "bob", "-r", "Master"}), platform);
    ASSERT_EQ(r.exit, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, "✓ 已更新 bob 在 g/r 的权限为 Master\n");
    auto reqs = platform.requests();
    ASSERT_FALSE(reqs.empty());
    // The write must come last, because its body depends on the lists fetched before it.
    EXPECT_EQ(reqs.back().method, "PUT") << c.name;
    EXPECT_EQ(reqs.back().body, std::string(R"({"access_level":"Master","is_outside_collaborator":)") + c.flag + "}")
        << c.name;
    // Adding the comparison counts 1 for each PUT, so a second write would be caught even if its
    // body were right.
    std::size_t puts = 0;
    for (const auto& q : reqs) puts += q.method == "PUT";
    EXPECT_EQ(puts, 1u);
  }
}

TEST_F(RepoMember, UpdateSendsNothingWhenTheMembersCannotBeRead) {
  // A refused list must not pass for a list without bob, as that could turn the flag wrong. The
  // command gives up and no request other than a GET is made.
  fake.on("GET", "/g/r/-/members", Reply{.status = 403, .body = "forbidden"});
  auto r = run(in_repo({"repo", "member", "update", "bob", "-r", "Master"}));
  EXPECT_EQ(r.exit, 1);
  for (const auto& q : fake.requests()) EXPECT_EQ(q.method, "GET");
}

TEST_F(RepoMember, RemoveAsksAfterResolvingTheRepository) {
  fake.on("DELETE", "/g/r/-/members/bob", Reply{.status = 204});
  // Neither "y" nor upper-case "YES" confirms, and an empty line cancels as well. Cancelling is a
  // normal outcome with exit code 0.
  for (const char* answer : {"y\n", "YES\n", "\n"}) {
    auto r = run(in_repo({"repo", "member", "rm", "bob"}), {.stdin_text = answer});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "确认从 g/r 移除成员 bob？ (yes/no): ");
    EXPECT_EQ(r.err, "已取消\n");
  }
  // Checked before the -y run, so that the one DELETE counted afterwards can be put down to that
  // run.
  EXPECT_EQ(fake.request_count(), 0u);
  auto yes = run(in_repo({"repo", "member", "remove", "bob", "-y"}));
  ASSERT_EQ(yes.exit, 0) << yes.err;
  EXPECT_EQ(yes.err, "✓ 已从 g/r 移除成员 bob\n");
  EXPECT_EQ(fake.request_count(), 1u);
  OutsideAnyRepo outside;
  // The answer is waiting on stdin, yet no prompt appears: the missing repository is reported
  // before the question is asked.
  auto none = run({"repo", "member", "rm", "bob"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, kNoRepoError);
}

TEST_F(RepoMember, AccessOfAMemberIgnoresIncludeInherit) {
  fake.on("GET", "/g/r/-/members/bob/access-level",
          Reply{.body = R"([{"path":"g","access_level":"Owner"},{"path":"g/r"}])"});
  auto r = run(in_repo({"repo", "member", "access", "bob", "--include-inherit"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  // The option is accepted but not sent once a member is named; asking about one's own access does
  // send it, even when false.
  EXPECT_EQ(fake.requests()[0].query, "");
  const std::vector<std::size_t> w{30, 15};
  EXPECT_EQ(r.out, row({"PATH", "ACCESS LEVEL"}, w) + row({"g", "Owner"}, w) + row({"g/r", "-"}, w));
}

TEST_F(RepoMember, OwnAccessShowsFourLines) {
  fake.on("GET", "/g/r/-/members/access-level",
          Reply{.body = R"({"access_level":"Developer","read_privilege":true,"write_privilege":false})"});
  auto r = run(in_repo({"repo", "member", "access"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "include_inherit=false");
  // The reply says nothing about inheritance, and its line still appears with 否. The JSON output
  // further down prints just the three keys received.
  EXPECT_EQ(r.out, "权限等级:  Developer\n继承:      否\n读权限:    是\n写权限:    否\n");
  auto with = run(in_repo({"--json", "repo", "member", "access", "--include-inherit"}));
  EXPECT_EQ(fake.requests().back().query, "include_inherit=true");
  EXPECT_EQ(with.out,
            "{\n  \"access_level\": \"Developer\",\n  \"read_privilege\": true,\n  \"write_privilege\": false\n}\n");
}

TEST_F(RepoMember, AnUnknownRoleTextFailsTheDecode) {
  // One unreadable role fails the whole list, so not even a header is printed. This differs from
  // "Unknown", which has a label of its own.
  fake.on("GET", "/g/r/-/members", Reply{.body = R"([{"username":"a","access_level":"Boss"}])"});
  auto r = run(in_repo({"repo", "member", "list"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(RepoMember, WithoutARepositoryNothingIsSent) {
  OutsideAnyRepo outside;
  const std::vector<std::vector<std::string>> lines = {
      {"repo", "member", "list"},
      {"repo", "member", "inherited"},
      {"repo", "member", "all"},
      {"repo", "member", "add", "bob"},
      {"repo", "member", "update", "bob", "-r", "Guest"},
      {"repo", "member", "access"},
  };
  // `l[2]` is the subcommand, used to tell a failing line apart, so a line added here needs at
  // least three words.
  for (const auto& l : lines) EXPECT_EQ(run(l).err, kNoRepoError) << l[2];
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
}  // namespace quarn::test
