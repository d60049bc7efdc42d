// An empty answer, in every list command that has a note for it: the note on
// standard error and nothing on standard output, and with --json (and --jq)
// what JSON mode prints for it: `[]`, the record the platform sent when the
// list is a member of one, or (the group lists) the note again and no JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

struct Case {
  std::vector<std::string> args;
  std::string path;  // the GET that answers
  std::string body;
  std::string note;           // standard error in table mode
  std::string json;           // standard output with --json
  bool note_in_json = false;  // the note comes before the JSON check
};

void PrintTo(const Case& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class EmptyLists : public ::testing::TestWithParam<Case> {
 protected:
  TempHome home;
};

TEST_P(EmptyLists, PrintTheNoteOrWhatJsonModeShows) {
  const Case& c = GetParam();
  FakePlatform fake;
  fake.on("GET", c.path, Reply{.body = c.body});
  auto table = run_handler(c.args, fake);
  EXPECT_EQ(table.exit, 0) << table.err;
  EXPECT_EQ(table.out, "");
  EXPECT_EQ(table.err, c.note);
  for (const std::vector<std::string> mode : {std::vector<std::string>{"--json"}, {"--jq", "."}}) {
    auto args = c.args;
    args.insert(args.begin(), mode.begin(), mode.end());
    auto json = run_handler(args, fake);
    EXPECT_EQ(json.exit, 0) << json.err;
    EXPECT_EQ(json.out, c.json) << mode[0];
    EXPECT_EQ(json.err, c.note_in_json ? c.note : "") << mode[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EmptyLists,
    ::testing::Values(
        Case{{"gpg-key", "list"},
             "/user/gpg-keys",
             "[]",
             "当前账号未配置 GPG key。运行 `quarnctl gpg-key add <KEY_FILE>` 添加。\n",
             "[]\n"},
        Case{{"registry", "list", "-g", "grp"}, "/grp/-/registries", "[]", "没有找到制品库\n", "[]\n"},
        Case{{"registry", "package", "list", "docker", "-r", "g/r"}, "/g/r/-/packages", "[]", "没有找到制品\n", "[]\n"},
        Case{{"--repo", "g/r", "repo", "contributors", "top"},
             "/g/r/-/top-activity-users",
             "[]",
             "没有活跃用户数据\n",
             "[]\n"},
        Case{{"--repo", "g/r", "repo", "contributors", "trend"},
             "/g/r/-/contributor/trend",
             R"({"user_total":3,"repo_data":[{"a":1}],"users_data":[],"meta":{"gen_branch":"main"}})",
             "没有贡献者数据\n",
             "{\n  \"meta\": {\n    \"gen_branch\": \"main\"\n  },\n  \"repo_data\": [\n    {\n      \"a\": 1\n    }\n"
             "  ],\n  \"user_total\": 3,\n  \"users_data\": []\n}\n"},
        Case{{"repo", "rank", "weekly"},
             "/ranks/repo/weekly",
             R"({"updated_at":"t","rank_list":[]})",
             "榜单为空\n",
             "{\n  \"rank_list\": [],\n  \"updated_at\": \"t\"\n}\n"},
        Case{{"repo", "list"}, "/user/repos", "[]", "没有找到仓库\n", "[]\n"},
        Case{{"repo", "search", "x"}, "/search/public-repos", "[]", "没有匹配的公仓\n", "[]\n"},
        Case{{"repo", "stars", "g/r"},
             "/g/r/-/stars",
             R"({"users":[]})",
             "没有找到 Star 用户\n",
             "{\n  \"total\": 0,\n  \"users\": []\n}\n"},
        Case{{"commit", "list"}, "/g/r/-/git/commits", "[]", "没有匹配的 commit\n", "[]\n"},
        Case{{"--repo", "g/r", "repo", "branch", "list"}, "/g/r/-/git/branches", "[]", "没有找到分支\n", "[]\n"},
        Case{{"--repo", "g/r", "repo", "member", "list"}, "/g/r/-/members", "[]", "没有找到成员\n", "[]\n"},
        Case{{"--repo", "g/r", "repo", "member", "all"}, "/g/r/-/list-members", "null", "没有找到成员\n", "[]\n"},
        Case{{"--repo", "g/r", "repo", "member", "inherited"},
             "/g/r/-/inherit-members",
             "[]",
             "没有找到继承成员\n",
             "[]\n"},
        Case{{"--repo", "g/r", "repo", "member", "access", "bob"},
             "/g/r/-/members/bob/access-level",
             "[]",
             "没有找到权限信息\n",
             "[]\n"},
        Case{{"--repo", "g/r", "repo", "tag", "list"}, "/g/r/-/git/tags", "[]", "没有找到 tag\n", "[]\n"},
        Case{{"--repo", "g/r", "repo", "tag", "annotation", "list", "v1"},
             "/g/r/-/git/tag-annotations/v1",
             "null",
             "Tag v1 下没有 annotations\n",
             "[]\n"},
        Case{{"--repo", "g/r", "repo", "asset", "list"}, "/g/r/-/list-assets", "[]", "没有资产记录\n", "[]\n"},
        Case{{"repo", "settings", "branch-protection", "list", "o/p"},
             "/o/p/-/settings/branch-protections",
             "[]",
             "没有分支保护规则\n",
             "[]\n"},
        Case{{"--repo", "g/r", "repo", "file", "ls"},
             "/g/r/-/git/contents",
             R"({"entries":[],"type":"tree"})",
             "目录为空\n",
             "{\n  \"entries\": [],\n  \"type\": \"tree\"\n}\n"},
        Case{{"--repo", "g/r", "repo", "code-issue", "list"},
             "/g/r/-/code/issues",
             R"({"list":[]})",
             "没有找到扫描问题\n",
             "{\n  \"list\": []\n}\n"},
        Case{{"repo", "pin", "list", "org"}, "/org/-/pinned-repos", "[]", "没有置顶仓库\n", "[]\n"},
        Case{{"mission", "list", "-g", "grp"}, "/grp/-/missions", "null", "没有找到任务集\n", "[]\n"},
        Case{{"mission", "fields", "grp/m"}, "/grp/m/-/mission-resource/fields", "[]", "没有找到任务集属性\n", "[]\n"},
        Case{{"mission", "view", "list", "grp/m"}, "/grp/m/-/mission/view-list", "[]", "没有找到视图\n", "[]\n"},
        Case{{"group", "list"}, "/user/groups", "[]", "没有找到组织\n", "", true},
        Case{{"group", "list", "--group", "p/q"}, "/p/q/-/sub-groups", "[]", "没有找到组织\n", "", true},
        Case{{"group", "sub-groups", "p"}, "/p/-/sub-groups", "[]", "没有找到子组织\n", "", true}));

}  // namespace
}  // namespace quarn::test
