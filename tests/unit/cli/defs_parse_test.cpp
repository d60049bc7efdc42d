// Whole command lines through the real parser and extraction: what a handler
// receives for a line, and which lines the parser must refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/root.h"
#include "cli/tree/parser.h"

namespace quarn::cli {
namespace {

const Command& tree() {
  static const Command root = build_root_command();
  return root;
}

std::vector<std::string> argv_of(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"quarnctl"};
  argv.insert(argv.end(), words.begin(), words.end());
  return argv;
}

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

Cli run(const std::vector<std::string>& words) {
  ParseOutcome out = parse(tree(), argv_of(words));
  if (!out.ok()) throw std::runtime_error("rejected: " + joined(words) + "\n" + out.text);
  return extract_cli(out.matches);
}

template <class T>
T leaf(const std::vector<std::string>& words) {
  return std::get<T>(run(words).command);
}

TEST(DefsParse, TopLevelWordsAndExternalCommands) {
  EXPECT_TRUE(std::holds_alternative<pull::PullCommand>(run({"pr", "list"}).command));
  auto ext = std::get<External>(run({"foo", "a", "--b", "c"}).command);
  EXPECT_EQ(ext.words, (std::vector<std::string>{"foo", "a", "--b", "c"}));
  EXPECT_EQ(std::get<External>(run({"foo"}).command).words, std::vector<std::string>{"foo"});
  auto al = leaf<alias::AliasCommand>({"alias", "ls"});
  EXPECT_TRUE(std::holds_alternative<alias::ListArgs>(al.cmd));
}

TEST(DefsParse, GlobalOptionsBeforeOrAfterTheCommand) {
  for (auto words : {std::vector<std::string>{"--repo", "g/r", "label", "list"},
                     std::vector<std::string>{"label", "list", "--repo", "g/r"}}) {
    Cli cli = run(words);
    EXPECT_EQ(cli.repo, "g/r") << joined(words);
    EXPECT_FALSE(cli.json);
    auto l = std::get<label::ListArgs>(std::get<label::LabelCommand>(cli.command).cmd);
    EXPECT_EQ(l.limit, 30u);
    EXPECT_FALSE(l.web);
  }
  Cli jq = run({"--jq", ".name", "version"});
  EXPECT_EQ(jq.jq, ".name");
}

TEST(DefsParse, CommandsOwningAGlobalId) {
  EXPECT_TRUE(leaf<doctor::DoctorArgs>({"doctor", "--json"}).json);
  EXPECT_FALSE(leaf<doctor::DoctorArgs>({"doctor"}).json);
  auto api = leaf<api::ApiArgs>({"api", "/user", "--jq", ".a", "-H", "A: 1", "-f", "x=1", "-H", "B: 2", "-F", "y=2",
                                 "-f", "z=3", "-X", "PUT"});
  EXPECT_EQ(api.jq, ".a");
  EXPECT_EQ(api.header, (std::vector<std::string>{"A: 1", "B: 2"}));
  EXPECT_EQ(api.raw_field, (std::vector<std::string>{"x=1", "z=3"}));
  EXPECT_EQ(api.field, std::vector<std::string>{"y=2"});
  EXPECT_EQ(api.method, "PUT");
  auto ws = std::get<workspace::ListArgs>(leaf<workspace::WorkspaceCommand>({"workspace", "list", "-r", "group/repo"}).cmd);
  EXPECT_EQ(ws.repo, "group/repo");
  auto ad = std::get<user::ActivityDetailArgs>(
      leaf<user::UserCommand>({"user", "activity-detail", "alice", "-t", "commit", "-d", "202601", "-r", "org/repo"}).cmd);
  EXPECT_EQ(ad.username, "alice");
  EXPECT_EQ(ad.repo, "org/repo");
  EXPECT_EQ(ad.date, "202601");
  auto gu = std::get<group::UpdateArgs>(leaf<group::GroupCommand>({"group", "update", "g", "--domain", "x.dev"}).cmd);
  EXPECT_EQ(gu.domain, "x.dev");
}

TEST(DefsParse, BrowseTakesRawSubPathsWithoutEscaping) {
  struct Case {
    std::vector<std::string> line;
    std::optional<std::string> target;
    bool no_browser;
    std::optional<std::string> branch;
  };
  const Case cases[] = {
      {{"browse", "-/wiki"}, "-/wiki", false, {}},
      {{"browse", "-n", "-/wiki"}, "-/wiki", true, {}},
      {{"browse", "-/wiki", "-n"}, "-/wiki", true, {}},
      {{"browse", "-n", "12"}, "12", true, {}},
      {{"browse", "-n"}, {}, true, {}},
      {{"browse", "--", "-/wiki"}, "-/wiki", false, {}},
      {{"browse", "-b", "dev", "-/tree/x"}, "-/tree/x", false, "dev"},
      {{"browse", "-/issues", "--repo", "g/r"}, "-/issues", false, {}},
      // An attached value still belongs to its option.
      {{"browse", "-bdev"}, {}, false, "dev"},
      {{"browse", "-nbdev", "-/x"}, "-/x", true, "dev"},
  };
  for (auto& c : cases) {
    auto b = leaf<browse::BrowseArgs>(c.line);
    EXPECT_EQ(b.target, c.target) << joined(c.line);
    EXPECT_EQ(b.no_browser, c.no_browser) << joined(c.line);
    EXPECT_EQ(b.branch, c.branch) << joined(c.line);
    EXPECT_FALSE(b.settings || b.releases || b.wiki || b.builds || b.blame) << joined(c.line);
  }
  // The global option after a raw sub-path still reaches the root record.
  EXPECT_EQ(run({"browse", "-/issues", "--repo", "g/r"}).repo, "g/r");
  // Known flags keep their meaning, so their conflicts still apply.
  EXPECT_EQ(parse(tree(), argv_of({"browse", "-/wiki", "-w"})).error, ParseErrorKind::Conflict);
  // A mistyped long option is reported, not opened as a path.
  EXPECT_EQ(parse(tree(), argv_of({"browse", "--bogus"})).error, ParseErrorKind::UnknownArgument);
}

TEST(DefsParse, InfoViewsAndDownloadSubcommand) {
  EXPECT_FALSE(leaf<info::InfoArgs>({"info"}).view);
  EXPECT_EQ(leaf<info::InfoArgs>({"info", "user"}).view, info::InfoView::User);
  EXPECT_EQ(leaf<info::InfoArgs>({"info", "overview"}).view, info::InfoView::Overview);

  auto plain = leaf<download::DownloadArgs>({"download"});
  EXPECT_FALSE(plain.command);
  EXPECT_TRUE(plain.files.empty());
  EXPECT_EQ(plain.git_ref, "");
  EXPECT_EQ(plain.local_dir, ".");
  EXPECT_EQ(plain.concurrency, 4u);

  auto files = leaf<download::DownloadArgs>({"download", "--files", "a,b", "--files", "c"});
  EXPECT_EQ(files.files, (std::vector<std::string>{"a", "b", "c"}));

  auto arch = leaf<download::DownloadArgs>({"download", "archive"});
  ASSERT_TRUE(arch.command);
  EXPECT_EQ(std::get<download::ArchiveArgs>(arch.command->cmd).git_ref, "HEAD");

  auto sub = leaf<download::DownloadArgs>({"download", "archive", "main", "-p", "src/"});
  auto& a = std::get<download::ArchiveArgs>(sub.command->cmd);
  EXPECT_EQ(a.git_ref, "main");
  EXPECT_EQ(a.subpath, "src/");

  auto both = leaf<download::DownloadArgs>({"download", "--files", "a", "archive"});
  EXPECT_EQ(both.files, std::vector<std::string>{"a"});
  EXPECT_TRUE(both.command);
}

TEST(DefsParse, DefaultsListsAndNumbers) {
  auto rc = std::get<release::CreateArgs>(leaf<release::ReleaseCommand>(
      {"release", "create", "--tag", "1.0.0", "--name", "N", "a.zip", "b.zip", "-f", "c.zip"}).cmd);
  EXPECT_EQ(rc.files, (std::vector<std::string>{"a.zip", "b.zip"}));
  EXPECT_EQ(rc.file_paths, std::vector<std::string>{"c.zip"});
  EXPECT_EQ(rc.concurrency, 5);
  EXPECT_TRUE(rc.make_latest);
  EXPECT_EQ(rc.body, "");

  auto env = std::get<build::StartArgs>(leaf<build::BuildCommand>({"build", "start", "--env", "A=1,B=2", "--env", "C=3"}).cmd);
  EXPECT_EQ(env.env, (std::vector<std::string>{"A=1", "B=2", "C=3"}));

  auto w = std::get<build::WatchArgs>(leaf<build::BuildCommand>({"run", "watch", "123"}).cmd);
  EXPECT_EQ(w.sn, "123");
  EXPECT_EQ(w.interval, 5u);
  EXPECT_EQ(w.max_wait, 7200u);
  EXPECT_FALSE(w.exit_status);

  auto up = std::get<badge::UploadArgs>(
      leaf<badge::BadgeCommand>({"badge", "upload", "--key", "k", "--sha", "s", "--message", "m", "--value", "-3"}).cmd);
  EXPECT_EQ(up.value, -3);

  auto bg = std::get<badge::GetArgs>(leaf<badge::BadgeCommand>({"badge", "get", "latest", "ci/x", "-f", "json"}).cmd);
  EXPECT_EQ(bg.format, BadgeFormat::Json);
  EXPECT_FALSE(std::get<badge::GetArgs>(leaf<badge::BadgeCommand>({"badge", "get", "latest", "ci/x"}).cmd).format);

  auto close = std::get<issue::CloseArgs>(leaf<issue::IssueCommand>({"issue", "close", "3,4", "7"}).cmd);
  EXPECT_EQ(close.numbers, (std::vector<int64_t>{3, 4, 7}));
  EXPECT_EQ(close.reason, CloseReason::Completed);
  auto np = std::get<issue::CloseArgs>(leaf<issue::IssueCommand>({"issue", "close", "3", "-r", "not-planned"}).cmd);
  EXPECT_EQ(issue::close_reason_name(np.reason), "not_planned");

  auto pl = std::get<pull::ListArgs>(leaf<pull::PullCommand>({"pr", "list"}).cmd);
  EXPECT_EQ(pl.state, StateFilter::Open);
  EXPECT_EQ(pl.limit, 30u);
  auto ms = std::get<pull::MergeArgs>(leaf<pull::PullCommand>({"pr", "merge", "4", "-t", "T", "-M", "squash"}).cmd);
  EXPECT_EQ(pull::merge_style_name(ms.merge_style), "squash");
  EXPECT_EQ(ms.commit_message, "");

  auto gm = std::get<group::member::InheritedArgs>(
      std::get<group::MemberCommand>(leaf<group::GroupCommand>({"group", "member", "inherited", "g"}).cmd).cmd);
  EXPECT_EQ(gm.limit, 100);
  EXPECT_EQ(gm.page, 1);

  auto cl = std::get<commit::ListArgs>(leaf<commit::CommitCommand>({"commit", "list"}).cmd);
  EXPECT_EQ(cl.page, 1);
  EXPECT_EQ(cl.limit, 30);

  auto fol = std::get<user::FollowersArgs>(leaf<user::UserCommand>({"user", "followers"}).cmd);
  EXPECT_EQ(fol.limit, 100u);
  EXPECT_FALSE(fol.username);

  auto res = std::get<mission::ResourcesArgs>(leaf<mission::MissionCommand>({"mission", "resources", "m"}).cmd);
  EXPECT_EQ(res.resource_type, "issues");
  auto madd = std::get<mission::AddArgs>(
      std::get<mission::MemberCommand>(leaf<mission::MissionCommand>({"mission", "member", "add", "m", "u"}).cmd).cmd);
  EXPECT_EQ(madd.role, "Developer");

  auto pv = std::get<extension::PreviewArgs>(leaf<extension::ExtensionCommand>({"extension", "preview", "owner/repo"}).cmd);
  EXPECT_EQ(pv.file, "README.md");

  auto ex = std::get<extension::ExecArgs>(leaf<extension::ExtensionCommand>({"ext", "exec", "stats", "--all", "-x", "a"}).cmd);
  EXPECT_EQ(ex.name, "stats");
  EXPECT_EQ(ex.args, (std::vector<std::string>{"--all", "-x", "a"}));

  auto pairs = std::get<commit::AnnSetArgs>(std::get<commit::AnnotationCommand>(
      leaf<commit::CommitCommand>({"commit", "annotation", "set", "X", "a=1", "b=2=3"}).cmd).cmd);
  EXPECT_EQ(pairs.pairs, (std::vector<std::string>{"a=1", "b=2=3"}));

  auto su = std::get<group::settings::UpdateArgs>(std::get<group::SettingsCommand>(
      leaf<group::GroupCommand>({"group", "settings", "update", "g", "--hide-members", "1"}).cmd).cmd);
  EXPECT_EQ(su.hide_members, 1);
  EXPECT_FALSE(su.hide_sub_groups);
  EXPECT_FALSE(su.npc_price_limit);

  auto vol = std::get<group::VolumeArgs>(leaf<group::GroupCommand>({"group", "volume", "--month", "2024-05"}).cmd);
  EXPECT_EQ(vol.month, "202405");

  auto sk = std::get<skill::InstallArgs>(leaf<skill::SkillCommand>({"skill", "install", "o/g/r", "a", "b", "c"}).cmd);
  EXPECT_EQ(sk.skills, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(sk.scope, "project");

  auto kq = std::get<knowledge::QueryArgs>(
      leaf<knowledge::KnowledgeCommand>({"knowledge", "query", "-q", "x", "--score-threshold", "0.5"}).cmd);
  EXPECT_DOUBLE_EQ(*kq.score_threshold, 0.5);
  EXPECT_FALSE(kq.top_k);

  auto nq = std::get<npc::ActionsArgs>(leaf<npc::NpcCommand>({"npc", "actions", "--npc", "bot", "--limit", "100"}).cmd);
  EXPECT_EQ(nq.query.npc, "bot");
  EXPECT_EQ(nq.query.page, 1);
  EXPECT_EQ(nq.query.limit, 100);

  auto bp = std::get<repo::settings::BpUpdateArgs>(
      std::get<repo::settings::BranchProtectionCommand>(
          std::get<repo::SettingsCommand>(leaf<repo::RepoCommand>({"repo", "settings", "branch-protection", "update", "7",
                                                                   "--allow-pushes", "false", "--review-count", "3"})
                                               .cmd)
              .cmd)
          .cmd);
  EXPECT_EQ(bp.allow_pushes, false);
  EXPECT_EQ(bp.review_count, 3);
  EXPECT_FALSE(bp.require_pr);

  auto edit = std::get<issue::EditArgs>(
      leaf<issue::IssueCommand>({"issue", "edit", "5", "--add-assignee", "a,b", "--add-assignee", "c"}).cmd);
  EXPECT_EQ(edit.add_assignee, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(edit.set_labels);
  auto setl = std::get<issue::EditArgs>(leaf<issue::IssueCommand>({"issue", "edit", "5", "--set-labels", "x,y"}).cmd);
  ASSERT_TRUE(setl.set_labels);
  EXPECT_EQ(*setl.set_labels, (std::vector<std::string>{"x", "y"}));
}

TEST(DefsParse, OAuthClientIdFromOptionEnvironmentOrDefault) {
  ::unsetenv("OAUTH2_CLIENT_ID");
  auto login = [](std::vector<std::string> w) { return std::get<auth::LoginArgs>(leaf<auth::AuthCommand>(w).cmd); };
  auto plain = login({"auth", "login"});
  EXPECT_EQ(plain.client_id, "aphep_zro");
  EXPECT_FALSE(plain.token);
  EXPECT_FALSE(plain.with_token);
  EXPECT_EQ(login({"auth", "login", "--client-id", "X"}).client_id, "X");
  ::setenv("OAUTH2_CLIENT_ID", "from-env", 1);
  EXPECT_EQ(login({"auth", "login"}).client_id, "from-env");
  EXPECT_EQ(login({"auth", "login", "--client-id", "X"}).client_id, "X");
  ::unsetenv("OAUTH2_CLIENT_ID");
}

TEST(DefsParse, AliasesReachTheirCommands) {
  struct Case {
    std::vector<std::string> line;
    std::vector<std::string> path;  // canonical names below the root
  };
  const Case cases[] = {
      {{"label", "update", "old", "--new-name", "new"}, {"label", "edit"}},
      {{"label", "pr-list", "12"}, {"label", "pull-list"}},
      {{"asset", "rm", "SHA", "ID"}, {"asset", "delete"}},
      {{"skills", "install", "o/g/r"}, {"skill", "install"}},
      {{"skill", "rm", "x"}, {"skill", "remove"}},
      {{"extensions", "list"}, {"extension", "list"}},
      {{"ext", "uninstall", "foo"}, {"extension", "remove"}},
      {{"group", "view", "G"}, {"group", "show"}},
      {{"group", "update-logo", "G", "f.png"}, {"group", "logo"}},
      {{"group", "member", "rm", "G", "U"}, {"group", "member", "remove"}},
      {{"pr", "update", "5"}, {"pr", "edit"}},
      {{"pr", "labels", "rm", "5", "x"}, {"pr", "labels", "remove"}},
      {{"issue", "assignees", "rm", "5", "alice"}, {"issue", "assignees", "remove"}},
      {{"repo", "gitignore", "ls"}, {"repo", "gitignore", "list"}},
      {{"repo", "branch", "ls"}, {"repo", "branch", "list"}},
      {{"repo", "tag", "rm", "v1"}, {"repo", "tag", "delete"}},
      {{"run", "ls"}, {"build", "list"}},
      {{"build", "cancel", "7"}, {"build", "stop"}},
      {{"release", "upload", "-t", "v1", "a"}, {"release", "asset-upload"}},
      {{"commit", "annotation", "rm", "X", "k", "-y"}, {"commit", "annotation", "delete"}},
      {{"extension", "_check-upgrades"}, {"extension", "_check-upgrades"}},
  };
  for (auto& c : cases) {
    ParseOutcome out = parse(tree(), argv_of(c.line));
    ASSERT_TRUE(out.ok()) << joined(c.line) << "\n" << out.text;
    std::vector<std::string> path;
    for (const Matches* m = &out.matches; m && !m->sub_name.empty(); m = m->sub.get()) path.push_back(m->sub_name);
    EXPECT_EQ(path, c.path) << joined(c.line);
    EXPECT_NO_THROW(extract_cli(out.matches)) << joined(c.line);
  }
  auto rm = std::get<extension::RemoveArgs>(leaf<extension::ExtensionCommand>({"ext", "remove", "foo", "--confirm"}).cmd);
  EXPECT_TRUE(rm.confirm);
  auto ln = std::get<label::ListArgs>(leaf<label::LabelCommand>({"label", "list", "--keyword", "urgent"}).cmd);
  EXPECT_EQ(ln.search, "urgent");
}

TEST(DefsParse, LinesTheParserRefuses) {
  struct Case {
    std::vector<std::string> line;
    ParseErrorKind kind;  // None: any error
  };
  const Case cases[] = {
      // ranges of the field widths
      {{"asset", "clean", "--keep-days", "-1"}, ParseErrorKind::None},
      {{"asset", "clean", "--keep-days", "4294967296"}, ParseErrorKind::InvalidValue},
      {{"npc", "search", "bot", "-L", "0"}, ParseErrorKind::InvalidValue},
      {{"npc", "search", "bot", "-L", "21"}, ParseErrorKind::InvalidValue},
      {{"npc", "commits", "--page", "0"}, ParseErrorKind::InvalidValue},
      {{"npc", "prs", "--limit", "101"}, ParseErrorKind::InvalidValue},
      {{"release", "create", "--tag", "t", "--name", "n", "--concurrency", "300"}, ParseErrorKind::InvalidValue},
      {{"knowledge", "query", "-q", "x", "--top-k", "2147483648"}, ParseErrorKind::InvalidValue},
      {{"knowledge", "query", "-q", "x", "--score-threshold", "half"}, ParseErrorKind::InvalidValue},
      {{"label", "issue-list", "abc"}, ParseErrorKind::InvalidValue},
      {{"issue", "close", "abc"}, ParseErrorKind::InvalidValue},
      {{"user", "followers", "-L", "4294967296"}, ParseErrorKind::InvalidValue},
      {{"group", "volume", "--month", "2024-13"}, ParseErrorKind::InvalidValue},
      // words outside their lists
      {{"badge", "get", "latest", "ci/x", "-f", "xml"}, ParseErrorKind::InvalidValue},
      {{"asset", "delete", "p", "--type", "image"}, ParseErrorKind::InvalidValue},
      {{"pr", "merge", "1", "-t", "T", "-M", "Squash"}, ParseErrorKind::InvalidValue},
      {{"issue", "close", "5", "--reason", "not_planned"}, ParseErrorKind::InvalidValue},
      {{"npc", "actions", "--event", "push"}, ParseErrorKind::InvalidValue},
      {{"completion", "-s", "tcsh"}, ParseErrorKind::InvalidValue},
      {{"build", "start", "--npc", "Other"}, ParseErrorKind::InvalidValue},
      {{"user", "starred-repos", "--order-by", "name"}, ParseErrorKind::InvalidValue},
      // conflicts and requirements
      {{"alias", "delete", "x", "--all"}, ParseErrorKind::Conflict},
      {{"auth", "login", "--token", "t", "--with-token"}, ParseErrorKind::Conflict},
      {{"auth", "login", "--skip-verify"}, ParseErrorKind::MissingRequired},
      {{"browse", "--settings", "--wiki"}, ParseErrorKind::Conflict},
      {{"browse", "12", "--releases"}, ParseErrorKind::Conflict},
      {{"browse", "--branch", "dev", "--commit", "abc"}, ParseErrorKind::Conflict},
      {{"label", "list", "-w", "-L", "5"}, ParseErrorKind::Conflict},
      {{"asset", "delete", "SHA", "ID", "--type", "file"}, ParseErrorKind::Conflict},
      {{"skill", "install", "o/g/r", "--agent", "a", "--all-agents"}, ParseErrorKind::Conflict},
      {{"group", "volume", "--month", "2024-05", "--repos"}, ParseErrorKind::Conflict},
      {{"commit", "annotation", "list", "X", "--batch", "a"}, ParseErrorKind::Conflict},
      {{"issue", "edit", "5", "--set-labels", "a,b", "--add-label", "c"}, ParseErrorKind::Conflict},
      {{"pr", "review", "1", "--approve", "--comment"}, ParseErrorKind::Conflict},
      {{"build", "start", "--work-mode"}, ParseErrorKind::MissingRequired},
      {{"commit", "annotation", "list"}, ParseErrorKind::MissingRequired},
      {{"commit", "annotation", "set", "abc"}, ParseErrorKind::MissingRequired},
      {{"config", "get"}, ParseErrorKind::MissingRequired},
      {{"auth", "gitcredential"}, ParseErrorKind::MissingRequired},
      {{"gpg-key", "delete"}, ParseErrorKind::MissingRequired},
      {{"skill", "remove"}, ParseErrorKind::MissingRequired},
      {{"workspace", "view"}, ParseErrorKind::MissingRequired},
      {{"knowledge", "query"}, ParseErrorKind::MissingRequired},
      {{"badge", "upload", "--key", "k", "--sha", "s"}, ParseErrorKind::MissingRequired},
      {{"registry", "package", "list", "docker"}, ParseErrorKind::MissingRequired},
      {{"repo", "delete"}, ParseErrorKind::MissingRequired},
      {{"pr", "review-comments", "5"}, ParseErrorKind::MissingRequired},
      // words the tree does not have there
      {{"download", "archive", "--files", "a"}, ParseErrorKind::UnknownArgument},
      {{"registry", "tag", "provenance", "docker", "app", "1.0.0", "-r", "g/r"}, ParseErrorKind::None},
      {{"repo", "ls"}, ParseErrorKind::None},
      {{"badge", "bogus"}, ParseErrorKind::None},
  };
  for (auto& c : cases) {
    ParseOutcome out = parse(tree(), argv_of(c.line));
    EXPECT_EQ(out.status, ParseStatus::Error) << joined(c.line);
    if (c.kind != ParseErrorKind::None) EXPECT_EQ(out.error, c.kind) << joined(c.line) << "\n" << out.text;
  }
}

TEST(DefsParse, LinesAtTheEdgesThatPass) {
  const std::vector<std::vector<std::string>> lines = {
      {"asset", "clean", "--keep-days", "0"},
      {"asset", "delete", "PATH", "--type", "img"},
      {"npc", "search", "bot", "-L", "1"},
      {"npc", "search", "bot", "-L", "20"},
      {"npc", "prs", "--state", "merged"},
      {"label", "list", "-L", "500"},
      {"label", "list", "-w"},
      {"browse", "docs/guide.md", "--blame"},
      {"licenses", "NAME", "--license", "MIT"},
      {"skill", "install", "o/g/r", "--scope", "global"},
      {"skill", "update"},
      {"workspace", "stop", "-p", "1", "--sn", "2"},
      {"issue", "download"},
      {"issue", "list", "--limit", "4294967295"},
      {"issue", "assignees", "set", "5"},
      {"pr", "labels", "set", "5"},
      {"pr", "list", "--sort=-created_at"},
      {"group", "member", "list", "G", "-L", "0"},
      {"group", "settings", "update", "G", "--hide-members", "7"},
      {"registry", "tag", "provenance", "docker", "-r", "g/r", "-n", "app", "-t", "1.0.0"},
      {"registry", "member", "add", "g/r", "alice", "--role", "owner"},
      {"knowledge", "query", "-q", "x", "--score-threshold", "1e-3"},
      {"repo", "settings", "push-limit", "set", "--max-push-number", "4294967295"},
      {"download", "-c", "+8"},
      {"issue", "list", "-a", "-"},
      {"issue", "edit", "5", "-p", "-1P"},
      {"group", "settings", "update", "G", "--npc-price-limit", "-5"},
  };
  for (auto& l : lines) {
    ParseOutcome out = parse(tree(), argv_of(l));
    EXPECT_TRUE(out.ok()) << joined(l) << "\n" << out.text;
    if (out.ok()) EXPECT_NO_THROW(extract_cli(out.matches)) << joined(l);
  }
}

TEST(DefsParse, BareLinesAnswerWithHelp) {
  for (auto words : {std::vector<std::string>{}, std::vector<std::string>{"registry", "tag"},
                     std::vector<std::string>{"ext", "registry"}, std::vector<std::string>{"commit", "annotation"}}) {
    ParseOutcome out = parse(tree(), argv_of(words));
    EXPECT_EQ(out.status, ParseStatus::Error) << joined(words);
    EXPECT_EQ(out.exit_code(), 2) << joined(words);
  }
}

}  // namespace
}  // namespace quarn::cli
