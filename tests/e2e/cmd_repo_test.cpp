// repo clone, create and set-default through the binary, with a real git and
// local bare repositories standing in for the platform's git service (the
// test's own git configuration points the platform URLs at them).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CliResult;
using quarn::test::CmdFixture;
using quarn::test::git_bin;
using quarn::test::RecordedRequest;
using quarn::test::Reply;
using quarn::test::run_cli;
using quarn::test::run_program;
using quarn::test::TempDir;

namespace fs = std::filesystem;

// Runs the repo commands through the built binary and checks exit codes, both output streams and
// what ends up on disk or in a remote. CmdRepo writes a git configuration that leads the fake
// host's URLs to bare repositories under `bares`. A test that needs a remote calls make_bare
// before the command, and bare_file reads back what was pushed. CmdRepoCreate adds the API replies
// that create needs and a private temporary folder. The set-default and default-repository tests
// rest on the working copy's git config, its remote, or the lack of either.
class CmdRepo : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    // The URLs the commands build for the platform lead to the bare
    // repositories: https for clone, the remote's http for pushes and for
    // create's clone of g/app. (A fetch rewrite of the whole http origin
    // would also rewrite the working copy's own remote.)
    const std::string base = "file://" + bares.str() + "/";
    home.write(".gitconfig",
               "[user]\n\tname = t\n\temail = t@e\n"
               "[url \"" +
                   base +
                   "\"]\n"
                   "\tinsteadOf = https://" +
                   host() +
                   "/\n"
                   "\tpushInsteadOf = http://" +
                   host() +
                   "/\n"
                   "[url \"" +
                   base +
                   "g/app\"]\n"
                   "\tinsteadOf = http://" +
                   host() + "/g/app\n");
  }

  // A bare repository at bares/<path>.git, with one commit holding `file`
  // when `file` is given.
  void make_bare(const std::string& path, const std::string& file = {}) {
    // `path` may hold several segments: g/sub/app becomes bares/g/sub/app.git, so the parent
    // folders have to be made first.
    const fs::path dir = bares.path() / (path + ".git");
    fs::create_directories(dir);
    // Naming the branch keeps HEAD on main whatever init.defaultBranch says, and HEAD decides what
    // a clone checks out.
    tool({"init", "-q", "--bare", "-b", "main", dir.string()});
    // Without a file the repository stays free of commits. The tests that push initial files need
    // that, since git rejects a push of unrelated history onto an existing branch.
    if (file.empty()) return;
    TempDir work;
    tool({"init", "-q", "-b", "main", work.str()});
    work.write(file, "hello\n");
    tool({"-C", work.str(), "add", "."});
    tool({"-C", work.str(), "commit", "-q", "-m", "first"});
    // The second commit makes a shallow clone visible: with --depth 1 the clone counts 1 commit, a
    // full one would count 2.
    work.write("second.txt", "2\n");
    tool({"-C", work.str(), "add", "."});
    tool({"-C", work.str(), "commit", "-q", "-m", "second"});
    tool({"-C", work.str(), "push", "-q", dir.string(), "main"});
  }

  // git outside the working copy, with the test's configuration.
  CliResult tool(std::vector<std::string> args) {
    args.insert(args.begin(), git_bin());
    auto r = run_program(std::move(args), base_env());
    // A failed git command marks the test as failed but does not stop it; the caller still gets
    // the result, perhaps with empty output.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r;
  }

  std::string bare_file(const std::string& path, const std::string& rev_path) {
    return tool({"--git-dir", (bares.path() / (path + ".git")).string(), "show", rev_path}).out;
  }

  TempDir bares;
};

// ---- clone ---------------------------------------------------------------------------------

TEST_F(CmdRepo, CloneHandsGitTheUrlAndADirThatLooksLikeAnOption) {
  make_bare("g/src", "README.md");
  // The equals sign ties -weird to --dir. The command must then hand the name to git in a way that
  // git does not take for an option of its own.
  auto r = cli({"repo", "clone", "g/src", "--dir=-weird", "--depth", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The message is searched for, not compared with the whole stream, which leaves room for git's
  // own output.
  EXPECT_NE(r.err.find("✓ 仓库已克隆到 ./-weird\n"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(repo.path() / "-weird" / "README.md"));
  auto count =
      run_program({git_bin(), "-C", (repo.path() / "-weird").string(), "rev-list", "--count", "HEAD"}, base_env());
  EXPECT_EQ(count.out, "1\n");
}

TEST_F(CmdRepo, CloneWithoutDirNamesTheFolderAfterTheRepository) {
  // Only the last segment of g/sub/app names the folder; the groups before it leave no trace in
  // the local path.
  make_bare("g/sub/app", "a.txt");
  auto r = cli({"repo", "clone", "g/sub/app"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("✓ 仓库已克隆到 ./app\n"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(repo.path() / "app" / "a.txt"));
}

TEST_F(CmdRepo, CloneFailureIsGitsExitCode) {
  // The rewritten URL leads to a folder that does not exist, so git ends with 128. That number
  // shows up only in the message; the command itself exits with 1.
  auto r = cli({"repo", "clone", "g/missing"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("错误: git clone 退出码：128\n"), std::string::npos) << r.err;
}

// ---- create --------------------------------------------------------------------------------

class CmdRepoCreate : public CmdRepo {
 protected:
  void SetUp() override {
    CmdRepo::SetUp();
    fake.on("POST", "/g/-/repos", Reply{.body = "{}"});
    // "MIT text\n" and "target/\n", wrapped as the platform wraps long contents;
    // asked for only by the runs that name a template.
    fake.on("GET", "/halm/quarnctl/license-templates/-/git/contents/templates/MIT.txt",
            Reply{.body = R"({"type":"blob","content":"TUlU\nIHRleHQK"})"})
        .optional();
    // The word after -g picks the file: Rust asks for templates/Rust.gitignore, just as -l MIT
    // asks for templates/MIT.txt.
    fake.on("GET", "/halm/quarnctl/gitignore-templates/-/git/contents/templates/Rust.gitignore",
            Reply{.body = R"({"type":"blob","content":"dGFyZ2V0Lwo="})"})
        .optional();
  }
  // With TMPDIR set to a folder of the test's own, whatever is found there after a run was left by
  // that run.
  std::map<std::string, std::string> tmp_env() const { return {{"TMPDIR", tmp.str()}}; }
  TempDir tmp;
};

TEST_F(CmdRepoCreate, PushesTheInitialFilesOnTheConfiguredBranch) {
  make_bare("g/app");
  // The bare repository's HEAD stays on main, so finding the files on trunk shows that the branch
  // name came from this setting.
  tool({"config", "--global", "init.defaultBranch", "trunk"});
  auto r = cli({"repo", "create", "app", "--group", "g", "-d", "A tool", "--add-readme", "-l", "MIT", "-g", "Rust"},
               tmp_env());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已创建仓库 g/app\n✓ 已推送初始文件：README.md + LICENSE + .gitignore\n");
  // Only the URL goes to stdout, so a script can capture it; the progress lines go to stderr.
  EXPECT_EQ(r.out, "http://" + host() + "/g/app\n");
  EXPECT_EQ(bare_file("g/app", "trunk:README.md"), "# app\n\nA tool\n");
  EXPECT_EQ(bare_file("g/app", "trunk:LICENSE"), "MIT text\n");
  EXPECT_EQ(bare_file("g/app", "trunk:.gitignore"), "target/\n");
  // The temporary work folder is gone.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(CmdRepoCreate, CloneKeepsTheWorkFolder) {
  make_bare("g/app");
  // With both a template and --clone, the initial files are committed in ./app itself, which stays
  // as the user's working copy. No default branch is configured here, and the push is expected on
  // main.
  auto r = cli({"repo", "create", "app", "--group", "g", "-g", "Rust", "--clone"}, tmp_env());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已创建仓库 g/app\n✓ 已推送初始文件：.gitignore\n✓ 仓库已克隆到 ./app\n");
  EXPECT_TRUE(fs::exists(repo.path() / "app" / ".git"));
  EXPECT_EQ(bare_file("g/app", "main:.gitignore"), "target/\n");
}

TEST_F(CmdRepoCreate, PlainCloneWithoutTemplates) {
  // The POST is only faked, so the remote has to hold its content beforehand. Finding x.txt in
  // ./app then proves a real clone from it.
  make_bare("g/app", "x.txt");
  auto r = cli({"repo", "create", "app", "--group", "g", "-c"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已创建仓库 g/app\n✓ 仓库已克隆到 ./app\n");
  EXPECT_TRUE(fs::exists(repo.path() / "app" / "x.txt"));
}

TEST_F(CmdRepoCreate, RefusesAnExistingNonEmptyFolderBeforeCreatingAnything) {
  make_bare("g/app");
  // If create took over this folder for its initial commit, the private file could be pushed along
  // with the README.
  repo.write("app/private.txt", "do not push\n");
  auto r = cli({"repo", "create", "app", "--group", "g", "--add-readme", "--clone"}, tmp_env());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "错误: 目录 ./app 已存在且不为空，请换一个目录或先移走它\n\n");
  // No request at all means the folder was checked before the POST, so a refusal leaves no
  // half-made repository on the platform.
  EXPECT_EQ(fake.request_count(), 0u);
  // An empty folder is fine; a name that leaves the current folder is not.
  fs::remove_all(repo.path() / "app");
  fs::create_directories(repo.path() / "app");
  EXPECT_EQ(cli({"repo", "create", "app", "--group", "g", "--add-readme", "--clone"}, tmp_env()).exit_code, 0);
  // As a folder name, .. would mean the parent of the current folder, so the name is refused when
  // --clone asks for a local copy.
  auto up = cli({"repo", "create", "..", "--group", "g", "--clone"});
  EXPECT_EQ(up.exit_code, 1);
  EXPECT_EQ(up.err, "错误: 仓库名称 .. 不能用作本地目录名\n\n");
}

TEST_F(CmdRepoCreate, AFailedPushIsAnErrorAndNeverPrompts) {
  // No bare repository and no URL rewrite: the push goes to the fake, which
  // asks for credentials. git must give up instead of asking the terminal.
  home.write(".gitconfig", "[user]\n\tname = t\n\temail = t@e\n");
  fake.on("GET", "/g/app.git/info/refs",
          Reply{.status = 401, .body = "auth", .headers = {{"WWW-Authenticate", "Basic realm=\"q\""}}});
  auto env = base_env();
  // With the variable gone from the environment, only the command itself can turn git's prompting
  // off.
  env.erase("GIT_TERMINAL_PROMPT");
  env["QUARN_TOKEN"] = token;
  env["TMPDIR"] = tmp.str();
  auto r = run_cli({"repo", "create", "app", "--group", "g", "--add-readme"}, env, {}, repo.str());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // rfind with position 0 is a starts-with test: the command's own lines are fixed, while the rest
  // is git's wording.
  EXPECT_EQ(r.err.rfind("✓ 已创建仓库 g/app\n⚠ 仓库已创建但未包含初始文件，请手动添加\n"
                        "错误: 初始文件推送失败: git push -u origin main 退出码 128：",
                        0),
            0u)
      << r.err;
  // git gave up because prompting was off, not because it found no terminal.
  EXPECT_NE(r.err.find("terminal prompts disabled"), std::string::npos) << r.err;
  // The work folder has to go after a failed push too, not just after a successful one.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// ---- set-default ---------------------------------------------------------------------------

TEST_F(CmdRepo, SetDefaultViewsSetsAndClears) {
  auto inferred = cli({"repo", "set-default"});
  ASSERT_EQ(inferred.exit_code, 0) << inferred.err;
  EXPECT_EQ(inferred.out, "g/r\n");
  EXPECT_EQ(inferred.err, "默认仓库：g/r\n来源：git remote 推断（未设置 quarn.defaultRepo）\n");

  // The surrounding spaces are trimmed and the leading dash is kept, so the stored value is
  // -odd/app. Passing it on to git config must not turn it into an option.
  auto set = cli({"repo", "set-default", "  -odd/app "});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(set.out, "-odd/app\n");
  EXPECT_EQ(
      set.err,
      "✓ 已设置默认仓库：-odd/app\n（写入 git config quarn.defaultRepo；之后所有 quarnctl 命令默认使用此仓库）\n");
  EXPECT_EQ(git({"config", "--get", "quarn.defaultRepo"}).out, "-odd/app\n");

  auto over = cli({"repo", "set-default", "--view"});
  EXPECT_EQ(over.out, "-odd/app\n");
  EXPECT_EQ(over.err,
            "默认仓库：-odd/app\n来源：git config quarn.defaultRepo\n"
            "（git remote 推断为 g/r，已被 quarn.defaultRepo 覆盖）\n");

  // Setting the same path that the remote gives brings out the third wording of the source line:
  // configured, and in agreement with the remote.
  ASSERT_EQ(cli({"repo", "set-default", "g/r"}).exit_code, 0);
  EXPECT_EQ(cli({"repo", "set-default"}).err,
            "默认仓库：g/r\n来源：git config quarn.defaultRepo（与 git remote 推断一致）\n");

  // --unset ignores a path given with it.
  auto unset = cli({"repo", "set-default", "x/y", "--unset"});
  ASSERT_EQ(unset.exit_code, 0) << unset.err;
  EXPECT_EQ(unset.err, "✓ 已清除默认仓库设置\n（之后 quarnctl 将回退到 git remote 自动推断）\n");
  // Clearing twice is harmless: the second run only warns and still exits with 0.
  auto again = cli({"repo", "set-default", "-u"});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.err, "⚠ git config quarn.defaultRepo 未设置，无需清除\n");
}

TEST_F(CmdRepo, SetDefaultOutsideAGitRepository) {
  TempDir outside;
  auto env = base_env();
  auto run_in = [&](std::vector<std::string> args) { return run_cli(std::move(args), env, {}, outside.str()); };
  // Viewing outside a repository is just a warning with exit 0. Setting and clearing need a
  // repository's config to write to, so below they fail with 1.
  auto view = run_in({"repo", "set-default"});
  EXPECT_EQ(view.exit_code, 0);
  EXPECT_EQ(view.out, "");
  EXPECT_EQ(
      view.err,
      "⚠ 当前目录未设置 quarn.defaultRepo，且不是 QUARN Git 仓库\n用法：quarnctl repo set-default <group>/<repo>\n");
  for (auto args : {std::vector<std::string>{"repo", "set-default", "g/app"},
                    std::vector<std::string>{"repo", "set-default", "--unset"}}) {
    auto r = run_in(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "错误: 当前目录不是 Git 仓库\n\n");
  }
}

TEST_F(CmdRepo, SetDefaultIsWhatLaterCommandsUse) {
  ASSERT_EQ(cli({"repo", "set-default", "other/app"}).exit_code, 0);
  // The remote still says g/r, so a request for /other/app can only come from the stored setting.
  fake.on("GET", "/other/app", Reply{.body = R"({"path":"other/app"})"});
  auto r = cli({"--json", "repo", "view"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"path\": \"other/app\"\n}\n");
}

// ---- the repository argument ------------------------------------------------------------------

TEST_F(CmdRepo, ViewOutsideAnyRepositoryFailsBeforeAnyRequest) {
  TempDir outside;
  auto env = base_env();
  env["QUARN_TOKEN"] = token;
  // git does not search in or above a ceiling directory, so a repository that happens to enclose
  // the temporary folder cannot be found.
  env["GIT_CEILING_DIRECTORIES"] = outside.path().parent_path().string();
  auto r = run_cli({"--domain", host(), "repo", "view"}, env, {}, outside.str());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "错误: 当前目录不是 Git 仓库。请在 Git 仓库目录下运行，或使用 `--repo <group>/<repo>` 指定仓库。\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
  // A required repository is never taken from the context.
  EXPECT_EQ(run_cli({"repo", "delete", "-y"}, env, {}, outside.str()).exit_code, 2);
}

// Commands that work on the client's default repository give the context's
// own reason when there is none, chosen by whether the folder is a git
// working copy, and send nothing.
TEST_F(CmdRepo, CommandsOnTheDefaultRepositoryGiveTheContextsReasonForHavingNone) {
  TempDir top;
  const fs::path plain = top.path() / "plain";
  const fs::path no_remote = top.path() / "no-remote";
  fs::create_directories(plain);
  fs::create_directories(no_remote);
  auto env = base_env();
  env["QUARN_TOKEN"] = token;
  // The ceiling stops the search at `top`, but git still looks in the starting folder itself, so
  // no-remote is recognised as a repository and plain is not.
  env["GIT_CEILING_DIRECTORIES"] = top.str();
  ASSERT_EQ(run_program({git_bin(), "init", "-q"}, env, {}, no_remote.string()).exit_code, 0);
  const std::string not_a_repo =
      "错误: 当前目录不是 Git 仓库。请在 Git 仓库目录下运行，或使用 `--repo <group>/<repo>` 指定仓库。\n\n";
  const std::string unresolved =
      "错误: 无法从当前 Git 仓库解析 QUARN 仓库路径。请检查 `git remote -v`，或使用 `--repo <group>/<repo>` "
      "指定仓库。\n\n";
  // Each command has its other arguments in place, so the missing repository is the only thing
  // left to fail on.
  const std::vector<std::vector<std::string>> commands = {
      {"build", "stop", "7"},         {"pr", "view", "1"},
      {"pr", "edit", "1", "-t", "x"}, {"commit", "annotation", "list", "0123456789abcdef0123456789abcdef01234567"},
      {"knowledge", "delete", "-y"},
  };
  for (const auto& words : commands) {
    for (const auto& [dir, err] : {std::pair{plain, not_a_repo}, std::pair{no_remote, unresolved}}) {
      SCOPED_TRACE(words[0] + " " + words[1] + " in " + dir.filename().string());
      std::vector<std::string> args{"--domain", host()};
      args.insert(args.end(), words.begin(), words.end());
      auto r = run_cli(args, env, {}, dir.string());
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, err);
    }
  }
  // Checked once after all ten runs, five commands in two folders each.
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
