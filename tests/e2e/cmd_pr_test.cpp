// pr checkout and pr status with a real git: the working copy's `origin` is
// a local bare repository, the platform is the fake (remote `quarn`).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::Reply;
using quarn::test::TempDir;

// Tests the pr commands with a real git working copy whose branches live in a bare repository,
// while pull request data comes from the fake platform. SetUp builds that layout, pull() registers
// the reply for PR 7, and out_of() asks git afterwards what really changed. Checkout needs both
// sources: the platform names the head branch and git fetches it from origin. Tests that expect a
// refusal also check that no fetch or request was made.
class CmdPr : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    // The rename must come first: it frees the name origin for the bare repository, while the
    // remote that points at the platform stays under quarn.
    git({"remote", "rename", "origin", "quarn"});
    run_git(bare.str(), {"init", "-q", "--bare", "-b", "main"});
    git({"remote", "add", "origin", bare.str()});
    // A branch needs a commit before it can be pushed. Both pushes below send this one commit, so
    // main and feat start out equal on origin.
    commit("init");
    git({"push", "-q", "origin", "main"});
    git({"push", "-q", "origin", "main:feat"});
  }
  // The identity is passed on the command line because the commit must not depend on a git
  // configuration, and --allow-empty spares the tests from changing files.
  void commit(const std::string& msg) {
    git({"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-q", "--allow-empty", "-m", msg});
  }
  // Returns nothing because ASSERT_EQ needs a void function. A failure here is recorded and ends
  // this helper, but not the test body that called it.
  void run_git(const std::string& cwd, std::vector<std::string> args) {
    args.insert(args.begin(), quarn::test::git_bin());
    auto r = quarn::test::run_program(std::move(args), base_env(), {}, cwd);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  // Gives git's standard output with its final newline, which is why the expected values end in
  // \n. The exit code is not looked at, so a failed command shows up as unexpected output.
  std::string out_of(std::vector<std::string> args) {
    args.insert(args.begin(), quarn::test::git_bin());
    return quarn::test::run_program(std::move(args), base_env(), {}, repo.str()).out;
  }
  // Both arguments are pasted into the JSON as they are: head_ref must need no escaping, and extra
  // has to start with a comma to continue the object after "base".
  void pull(const std::string& head_ref, const std::string& extra = "") {
    fake.on("GET", "/g/r/-/pulls/7",
            Reply{.body = R"({"number":"7","head":{"ref":")" + head_ref + R"("},"base":{"ref":"main"})" + extra + "}"});
  }
  TempDir bare;
};

TEST_F(CmdPr, CheckoutFetchesAndTracksTheHeadBranch) {
  pull("refs/heads/feat");
  auto r = cli({"pr", "checkout", "7", "-b", "local-feat"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "⚙ git fetch origin +refs/heads/feat:refs/remotes/origin/feat --no-tags\n"
            "⚙ git checkout -b local-feat --track origin/feat\n"
            "✓ 已切换到 PR #7 的源分支：local-feat\n");
  // Asking git confirms that the branch is checked out and tracks origin/feat, beyond what the
  // messages claim.
  EXPECT_EQ(out_of({"rev-parse", "--abbrev-ref", "HEAD"}), "local-feat\n");
  EXPECT_EQ(out_of({"rev-parse", "--abbrev-ref", "local-feat@{upstream}"}), "origin/feat\n");
}

TEST_F(CmdPr, AnExistingBranchIsRefusedWithoutForceAndResetWithIt) {
  pull("feat");
  // Creates feat at the first commit, moves the current branch one commit on, then forces feat
  // there. Local feat is now one commit ahead of origin/feat, so a reset can be seen.
  git({"branch", "feat"});
  commit("moved on");
  git({"branch", "-f", "feat", "HEAD"});  // local feat now differs from the platform's
  auto r = cli({"pr", "checkout", "7"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("错误: git checkout feat 失败: git [\"checkout\", \"-b\", \"feat\""), std::string::npos)
      << r.err;
  auto f = cli({"pr", "checkout", "7", "-f"});
  ASSERT_EQ(f.exit_code, 0) << f.err;
  // Equal hashes show that -f dropped the extra local commit and put feat back to origin's state.
  EXPECT_EQ(out_of({"rev-parse", "feat"}), out_of({"rev-parse", "origin/feat"}));
}

TEST_F(CmdPr, BranchNamesGitWouldMisreadAreRefusedBeforeAnyGitStep) {
  // head is what the platform reports, extra holds further arguments, and name is the branch the
  // error must quote: the --branch value where given, otherwise head without refs/heads/.
  struct Case {
    std::string head;
    std::vector<std::string> extra;
    std::string name;
  };
  // Git would take these as something other than a branch: a leading dash as an option, @{-1} as
  // the previously checked-out branch, a..b as a commit range. A space is not allowed in a ref
  // name.
  const Case cases[] = {
      {"refs/heads/--upload-pack=touch pwned", {}, "--upload-pack=touch pwned"},
      {"@{-1}", {}, "@{-1}"},
      {"a..b", {}, "a..b"},
      {"feat", {"--branch=-f"}, "-f"},
      {"feat", {"--branch", "x y"}, "x y"},
  };
  // The pushes in SetUp left these tracking refs behind. They are deleted so that the listing at
  // the end is empty unless a checkout fetched something.
  git({"update-ref", "-d", "refs/remotes/origin/feat"});
  git({"update-ref", "-d", "refs/remotes/origin/main"});
  for (const auto& c : cases) {
    pull(c.head);
    std::vector<std::string> args = {"pr", "checkout", "7"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = cli(args);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.err, "错误: 无效的分支名：" + c.name + "\n\n") << c.name << r.err;
  }
  // Nothing was fetched.
  EXPECT_EQ(out_of({"for-each-ref", "refs/remotes/origin"}), "");
}

TEST_F(CmdPr, CheckoutRefusals) {
  // Removing the refs/heads/ prefix leaves an empty name, which must be refused before it gets to
  // git.
  pull("refs/heads/");
  auto e = cli({"pr", "checkout", "7"});
  EXPECT_EQ(e.err, "错误: PR #7 head 分支名为空\n\n");
  // The head's repository path, fork/r, differs from g/r and marks the PR as coming from another
  // repository. The base carries no repository, hence "base=?" in the message.
  fake.on("GET", "/g/r/-/pulls/8",
          Reply{.body = R"({"head":{"ref":"feat","repo":{"path":"fork/r"}},"base":{"ref":"main"}})"});
  auto x = cli({"pr", "checkout", "8"});
  EXPECT_EQ(x.exit_code, 1);
  EXPECT_EQ(x.err,
            "错误: 跨仓 PR 暂不支持自动 checkout（PR #8, head=fork/r, base=?）；\n请先 `git remote add <name> "
            "<fork_url>` 然后 `git fetch <name> feat && git checkout feat`\n\n");

  TempDir outside;
  const auto before = fake.request_count();
  auto env = base_env();
  env["QUARN_TOKEN"] = token;
  // Calls run_cli directly to choose a directory outside the working copy. With no remote there,
  // the repository, domain and token must be given, so that the missing git repository is the one
  // thing left to fail on.
  auto o = quarn::test::run_cli({"--repo", "g/r", "--domain", host(), "pr", "checkout", "7"}, env, {}, outside.str());
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.err, "错误: 当前目录不是 git 仓库，无法 checkout\n\n");
  // The count is compared with its earlier value because the checkouts above already made
  // requests.
  EXPECT_EQ(fake.request_count(), before);
}

TEST_F(CmdPr, StatusFindsThePullRequestOfTheCurrentBranch) {
  git({"checkout", "-q", "-b", "topic"});
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"Me","email":"m@x"})"});
  // The list is served according to its query: the author's own pull requests get two entries,
  // other lists are empty. Of the two, #4 matches the current branch once refs/heads/ is removed
  // from its head, while #3 has head x.
  fake.on("GET", "/g/r/-/pulls", [](const quarn::test::RecordedRequest& req) {
    if (req.query.find("authors=me") != std::string::npos)
      return Reply{.body = R"([{"number":"3","title":"other","head":{"ref":"x"}},)"
                           R"({"number":"4","title":"mine","head":{"ref":"refs/heads/topic"},"base":{"ref":"main"}}])"};
    return Reply{.body = "[]"};
  });
  auto r = cli({"pr", "status"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string out = quarn::test::strip_ansi(r.out);
  const auto current = out.find("Current branch\n  #4");
  EXPECT_NE(current, std::string::npos) << out;
  EXPECT_NE(out.find("[topic → main]"), std::string::npos) << out;
  EXPECT_NE(out.find("Requesting a code review from you\n  You have no pull requests to review\n"), std::string::npos)
      << out;
  auto j = cli({"--json", "--jq", ".currentBranch.number", "pr", "status"});
  EXPECT_EQ(j.out, "4\n");
}

TEST_F(CmdPr, ViewWebOpensThePageAndFetchesNothing) {
  auto bin = home.path() / "bin";
  std::filesystem::create_directories(bin);
  auto log = home.path() / "opened.txt";
  home.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + log.string() + "'\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  auto r = cli({"--json", "pr", "view", "7", "--web", "--comments"}, {{"PATH", path}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string url = "http://" + host() + "/g/r/-/pulls/7";
  EXPECT_EQ(r.err, "正在打开 " + url + "\n");
  // --web takes precedence over --json and --comments: nothing is printed to standard output and
  // the platform is not asked.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(home.read("opened.txt"), url + "\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(CmdPr, CreateTakesTitleAndBodyFromTheLastCommit) {
  git({"checkout", "-q", "-b", "topic"});
  // The first line becomes the title and the text after the blank line the body, giving "subj" and
  // "b1\nb2\n" in the request below.
  git({"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-q", "--allow-empty", "-m", "subj\n\nb1\nb2\n"});
  // No base is given on the command line, so the default branch name from this reply fills it in.
  fake.on("GET", "/g/r/-/git/head", Reply{.body = R"({"name":"main"})"});
  fake.on("POST", "/g/r/-/pulls", Reply{.body = R"({"number":"5"})"});
  auto r = cli({"pr", "create"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fake.requests().back().body,
            R"({"base":"main","body":"b1\nb2\n","head":"topic","head_repo":"g/r","title":"subj"})");
  EXPECT_EQ(r.err, "✓ 已创建 PR #5: subj\n");
  EXPECT_EQ(r.out, "http://" + host() + "/g/r/-/pulls/5\n");
}

TEST_F(CmdPr, AssigneeCheckExitsWithOneAndNoSecondLine) {
  fake.on("GET", "/g/r/-/pulls/5/assignees/bob", Reply{.status = 403, .body = "nope"});
  auto r = cli({"pr", "assignees", "check", "5", "bob"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("✗ ✗ 用户 bob 无法被 assign 到 PR #5：", 0), 0u) << r.err;
  // The refusal line is the whole report; a general error line after it would say the same thing
  // twice.
  EXPECT_EQ(r.err.find("错误"), std::string::npos) << r.err;
}

}  // namespace
