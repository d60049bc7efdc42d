// Extraction of typed commands from parse results built by hand, so the
// records are checked independently of the parser.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/root.h"

namespace quarn::cli {
namespace {

struct MB {
  Matches m;
  MB&& v(std::string id, std::vector<std::string> vals) && {
    auto& e = m.args[id];
    e.values = std::move(vals);
    e.source = ValueSource::CommandLine;
    e.occurrences = 1;
    return std::move(*this);
  }
  MB&& d(std::string id, std::string val) && {  // a default value
    m.args[id].values = {std::move(val)};
    return std::move(*this);
  }
  MB&& f(std::string id, bool on = true) && {
    m.args[id].values = {on ? "true" : "false"};
    return std::move(*this);
  }
  MB&& s(std::string name, MB sub) && {
    m.sub_name = std::move(name);
    m.sub = std::make_unique<Matches>(std::move(sub.m));
    return std::move(*this);
  }
  MB&& ext(std::vector<std::string> words) && {
    m.external = std::move(words);
    return std::move(*this);
  }
};

Matches top(std::string word, MB sub) { return std::move(MB{}.s(std::move(word), std::move(sub)).m); }

TEST(DefsExtract, ExternalKeepsEveryWordInOrder) {
  Matches m = top("foo", MB{}.ext({"a", "--b", "c"}));
  auto cmd = extract_command(m);
  ASSERT_TRUE(std::holds_alternative<External>(cmd));
  EXPECT_EQ(std::get<External>(cmd).words, (std::vector<std::string>{"foo", "a", "--b", "c"}));

  Matches alone = top("foo", MB{});
  auto one = extract_command(alone);
  EXPECT_EQ(std::get<External>(one).words, std::vector<std::string>{"foo"});
}

TEST(DefsExtract, ExternalWordsOnTheParentLevel) {
  Matches m = std::move(MB{}.ext({"x"}).m);
  m.sub_name = "chat";
  auto cmd = extract_command(m);
  EXPECT_EQ(std::get<External>(cmd).words, (std::vector<std::string>{"chat", "x"}));
}

TEST(DefsExtract, NoCommandIsAMissingSubcommand) {
  Matches m;
  try {
    extract_command(m);
    FAIL();
  } catch (const ExtractError& e) {
    EXPECT_EQ(e.kind, ExtractErrorKind::MissingSubcommand);
    EXPECT_STREQ(e.what(), "a subcommand is required but one was not provided");
  }
}

TEST(DefsExtract, UnknownWordInsideAGroup) {
  Matches m = top("alias", MB{}.s("bogus", MB{}));
  try {
    extract_command(m);
    FAIL();
  } catch (const ExtractError& e) {
    EXPECT_EQ(e.kind, ExtractErrorKind::InvalidSubcommand);
    EXPECT_STREQ(e.what(), "the subcommand 'bogus' wasn't recognized");
  }
}

TEST(DefsExtract, MissingRequiredTextNamesTheId) {
  Matches m = top("alias", MB{}.s("set", MB{}.v("expansion", {"x"})));
  try {
    extract_command(m);
    FAIL();
  } catch (const ExtractError& e) {
    EXPECT_EQ(e.kind, ExtractErrorKind::MissingRequiredArgument);
    EXPECT_STREQ(e.what(), "the following required argument was not provided: name");
  }
}

TEST(DefsExtract, GlobalOptionsAndCommandTogether) {
  Matches m = std::move(MB{}.v("repo", {"g/r"}).f("json").v("jq", {".name"}).s("version", MB{}).m);
  Cli cli = extract_cli(m);
  EXPECT_EQ(cli.repo, "g/r");
  EXPECT_FALSE(cli.domain);
  EXPECT_TRUE(cli.json);
  EXPECT_EQ(cli.jq, ".name");
  EXPECT_TRUE(std::holds_alternative<version::VersionArgs>(cli.command));
}

TEST(DefsExtract, InfoViewOptional) {
  Matches none = top("info", MB{});
  EXPECT_FALSE(std::get<info::InfoArgs>(extract_command(none)).view);
  Matches user = top("info", MB{}.s("user", MB{}));
  EXPECT_EQ(std::get<info::InfoArgs>(extract_command(user)).view, info::InfoView::User);
  Matches cfg = top("info", MB{}.s("config", MB{}));
  EXPECT_EQ(std::get<info::InfoArgs>(extract_command(cfg)).view, info::InfoView::Config);
}

TEST(DefsExtract, DownloadWithAndWithoutSubcommand) {
  Matches plain = top("download", MB{}
                                      .v("files", {"a", "b", "c"})
                                      .d("git_ref", "")
                                      .d("local_dir", ".")
                                      .d("concurrency", "4"));
  auto d = std::get<download::DownloadArgs>(extract_command(plain));
  EXPECT_FALSE(d.command);
  EXPECT_EQ(d.files, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(d.git_ref, "");
  EXPECT_EQ(d.local_dir, ".");
  EXPECT_EQ(d.concurrency, 4u);
  EXPECT_TRUE(d.include.empty());

  Matches arch = top("download", MB{}.v("files", {"a"}).d("git_ref", "").d("local_dir", ".").d("concurrency", "4").s(
                                     "archive", MB{}.v("git_ref", {"main"}).v("subpath", {"src/"})));
  auto a = std::get<download::DownloadArgs>(extract_command(arch));
  ASSERT_TRUE(a.command);
  auto& ar = std::get<download::ArchiveArgs>(a.command->cmd);
  EXPECT_EQ(ar.git_ref, "main");
  EXPECT_EQ(ar.subpath, "src/");
  EXPECT_FALSE(ar.output);
  EXPECT_EQ(a.files, std::vector<std::string>{"a"});
}

TEST(DefsExtract, NestedGroupsAndUnitVariants) {
  Matches tag = top("registry", MB{}.s("tag", MB{}.s("provenance", MB{}
                                                                       .v("pkg_type", {"docker"})
                                                                       .v("registry", {"g/r"})
                                                                       .v("name", {"app"})
                                                                       .v("tag", {"1.0.0"}))));
  auto r = std::get<registry::RegistryCommand>(extract_command(tag));
  auto& p = std::get<registry::TagProvenanceArgs>(std::get<registry::TagCommand>(r.cmd).cmd);
  EXPECT_EQ(p.pkg_type, "docker");
  EXPECT_EQ(p.tag, "1.0.0");

  Matches chk = top("extension", MB{}.s("_check-upgrades", MB{}));
  auto e = std::get<extension::ExtensionCommand>(extract_command(chk));
  EXPECT_EQ(e.cmd.index(), 10u);

  Matches latest = top("release", MB{}.s("latest", MB{}));
  EXPECT_TRUE(std::holds_alternative<release::Latest>(std::get<release::ReleaseCommand>(extract_command(latest)).cmd));
  Matches models = top("knowledge", MB{}.s("models", MB{}));
  EXPECT_TRUE(
      std::holds_alternative<knowledge::Models>(std::get<knowledge::KnowledgeCommand>(extract_command(models)).cmd));
}

TEST(DefsExtract, NpcQueryRecordInsideEachCommand) {
  Matches m = top("npc", MB{}.s("prs", MB{}.v("npc", {"bot"}).d("page", "1").d("limit", "20").v("state", {"merged"})));
  auto n = std::get<npc::NpcCommand>(extract_command(m));
  auto& prs = std::get<npc::PrsArgs>(n.cmd);
  EXPECT_EQ(prs.query.npc, "bot");
  EXPECT_FALSE(prs.query.since);
  EXPECT_EQ(prs.query.page, 1);
  EXPECT_EQ(prs.query.limit, 20);
  EXPECT_EQ(prs.state, "merged");
}

TEST(DefsExtract, NumbersEnumsAndDoubles) {
  Matches b = top("badge", MB{}.s("upload", MB{}.v("key", {"k"}).v("sha", {"s"}).v("message", {"m"}).v("value", {"-3"})));
  auto up = std::get<badge::UploadArgs>(std::get<badge::BadgeCommand>(extract_command(b)).cmd);
  EXPECT_EQ(up.value, -3);
  EXPECT_FALSE(up.latest);

  Matches g = top("badge", MB{}.s("get", MB{}.v("sha", {"latest"}).v("badge", {"ci/x"}).v("format", {"json"})));
  auto get = std::get<badge::GetArgs>(std::get<badge::BadgeCommand>(extract_command(g)).cmd);
  EXPECT_EQ(get.format, BadgeFormat::Json);

  Matches q = top("knowledge", MB{}.s("query", MB{}.v("query", {"x"}).v("score_threshold", {"0.5"}).v("top_k", {"-2"})));
  auto qa = std::get<knowledge::QueryArgs>(std::get<knowledge::KnowledgeCommand>(extract_command(q)).cmd);
  EXPECT_DOUBLE_EQ(*qa.score_threshold, 0.5);
  EXPECT_EQ(qa.top_k, -2);

  Matches c = top("completion", MB{}.v("shell", {"powershell"}));
  EXPECT_EQ(std::get<completion::CompletionArgs>(extract_command(c)).shell, completion::Shell::PowerShell);
}

TEST(DefsExtract, RepoSettingsTwoLevelsDown) {
  Matches m = top("repo", MB{}.s("settings", MB{}.s("branch-protection",
                                                     MB{}.s("update", MB{}.v("id", {"7"}).v("allow_pushes", {"false"}).v(
                                                                          "review_count", {"3"})))));
  auto r = std::get<repo::RepoCommand>(extract_command(m));
  auto& s = std::get<repo::SettingsCommand>(r.cmd);
  auto& bp = std::get<repo::settings::BranchProtectionCommand>(s.cmd);
  auto& u = std::get<repo::settings::BpUpdateArgs>(bp.cmd);
  EXPECT_EQ(u.id, "7");
  EXPECT_EQ(u.allow_pushes, false);
  EXPECT_FALSE(u.require_pr);
  EXPECT_EQ(u.review_count, 3);
  EXPECT_FALSE(u.repo);
}

TEST(DefsExtract, OptionalListsTellAbsentFromEmpty) {
  Matches absent = top("issue", MB{}.s("edit", MB{}.v("number", {"5"})));
  auto a = std::get<issue::EditArgs>(std::get<issue::IssueCommand>(extract_command(absent)).cmd);
  EXPECT_FALSE(a.set_labels);
  EXPECT_FALSE(a.set_assignees);

  Matches given = top("issue", MB{}.s("edit", MB{}.v("number", {"5"}).v("set_labels", {"a", "b"})));
  auto g = std::get<issue::EditArgs>(std::get<issue::IssueCommand>(extract_command(given)).cmd);
  ASSERT_TRUE(g.set_labels);
  EXPECT_EQ(*g.set_labels, (std::vector<std::string>{"a", "b"}));
}

TEST(DefsExtract, MonthIsNormalised) {
  Matches m = top("group", MB{}.s("volume", MB{}.v("month", {"2024-05"})));
  auto v = std::get<group::VolumeArgs>(std::get<group::GroupCommand>(extract_command(m)).cmd);
  EXPECT_EQ(v.month, "202405");
  EXPECT_FALSE(v.group);
}

TEST(DefsGroup, MonthForms) {
  EXPECT_EQ(group::parse_month_arg("202405").value(), "202405");
  EXPECT_EQ(group::parse_month_arg("2024-12").value(), "202412");
  EXPECT_EQ(group::parse_month_arg("2024-13").error(), "月份 `2024-13` 无效，月份应为 01 到 12");
  EXPECT_EQ(group::parse_month_arg("202400").error(), "月份 `202400` 无效，月份应为 01 到 12");
  EXPECT_EQ(group::parse_month_arg("2024/05").error(), "月份 `2024/05` 格式无效，应为 YYYY-MM 或 YYYYMM");
  EXPECT_FALSE(group::parse_month_arg("24-05"));
  EXPECT_FALSE(group::parse_month_arg("2024-5"));
}

TEST(DefsKnowledge, ScoreNotation) {
  EXPECT_EQ(knowledge::parse_score("1e-3"), 1e-3);
  EXPECT_EQ(knowledge::parse_score("-0.25"), -0.25);
  EXPECT_FALSE(knowledge::parse_score(""));
  EXPECT_FALSE(knowledge::parse_score("0.5x"));
  EXPECT_FALSE(knowledge::parse_score("0x10"));
  EXPECT_FALSE(knowledge::parse_score(" 1"));
}

}  // namespace
}  // namespace quarn::cli
