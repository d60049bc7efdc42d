// Completion scripts loaded into the real shells: each completes a
// sub-command, an alias, an option and a possible value at depth.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/tree/complete.h"
#include "sample_tree.h"
#include "support/shell_drive.h"
#include "util/process.h"

namespace quarn::cli {
namespace {

namespace fs = std::filesystem;

// Each test writes the generated script into a private folder with script_file, lets the real
// shell answer questions through run, and compares the candidates. A test is skipped when its
// shell is not on the path.
class ShellCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. Tests of one process share
    // the path, so TearDown has to empty it for the next one.
    dir_ = fs::temp_directory_path() / ("quarn-clitree-shells-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The tree is prepared before generation and the text postprocessed after it, in that order. A
  // name with a folder in it needs that folder made first, since ofstream creates none.
  std::string script_file(ShellKind shell, const std::string& name) {
    Command root = testing::sample_tree();
    prepare_completion_tree(root);
    auto text = postprocess_completion(shell, generate_completion(shell, root, "quarnctl"));
    auto p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // shell opens the path.
    std::ofstream(p) << text;
    return p.string();
  }
  std::string write(const std::string& name, const std::string& text) {
    auto p = dir_ / name;
    std::ofstream(p) << text;
    return p.string();
  }
  util::ProcessResult run(std::vector<std::string> argv, std::optional<std::string> stdin_data = std::nullopt) {
    util::SpawnOptions o;
    o.argv = std::move(argv);
    o.stdin_data = std::move(stdin_data);
    // HOME and the XDG folders point into the test's folder, so that personal shell settings do
    // not change the answers.
    o.env_set = {{"HOME", dir_.string()},
                 {"XDG_CONFIG_HOME", (dir_ / "cfg").string()},
                 {"XDG_DATA_HOME", (dir_ / "data").string()},
                 {"TERM", "dumb"}};
    return util::run_process(o);
  }
  fs::path dir_;
};

TEST_F(ShellCompletion, Bash) {
  if (!util::find_on_path("bash")) GTEST_SKIP() << "bash not installed";
  auto script = script_file(ShellKind::Bash, "quarnctl.bash");
  std::string driver;
  // Loaded first when present; the expected answers are the same with and without it.
  if (fs::exists("/usr/share/bash-completion/bash_completion"))
    driver += "source /usr/share/bash-completion/bash_completion\n";
  driver += "source " + script + "\n";
  // t stands in for the interactive shell: it fills the COMP_ variables and calls the completer
  // with the command, the current word and the previous one. For "t quarnctl issue l" COMP_CWORD
  // is 2, the current word "l" and the previous "issue". The '' in a later call is an empty
  // current word, which asks for the values of --state.
  driver +=
      "t() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); COMPREPLY=();"
      " _quarnctl quarnctl \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; echo \"${COMPREPLY[*]}\"; }\n"
      "t quarnctl is\n"
      "t quarnctl issue l\n"
      "t quarnctl --repo x issue list --st\n"
      "t quarnctl issue list --state ''\n"
      "t quarnctl extension e\n"
      "t quarnctl completion -\n"
      "t quarnctl completion --shell z\n";
  auto r = run({"bash", "--norc", "--noprofile", write("driver.bash", driver)});
  ASSERT_EQ(r.status, 0) << r.err;
  // One line per call, in the order the script offers them; "l" matches both the sub-command and
  // its alias.
  EXPECT_EQ(r.out,
            "issue\n"
            "list ls\n"
            "--state\n"
            "open closed\n"
            "exec\n"
            "-s --shell -h --help\n"
            "zsh\n")
      << r.err;
}

TEST_F(ShellCompletion, Fish) {
  if (!util::find_on_path("fish")) GTEST_SKIP() << "fish not installed";
  auto script = script_file(ShellKind::Fish, "quarnctl.fish");
  // complete -C answers for a given command line without a terminal. Each candidate may carry a
  // tab and a description, which the replace cuts off. The space after --state starts an empty
  // word, so its values are offered.
  auto r = run({"fish", "--no-config", "-c",
                "source " + script +
                    "; for l in 'quarnctl is' 'quarnctl issue l' 'quarnctl --repo x issue list --st' "
                    "'quarnctl issue ls --state ' 'quarnctl extension e' 'quarnctl completion --'; "
                    "complete -C $l | string replace -r '\\t.*' '' | string join ' '; end"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "issue\n"
            "list ls\n"
            "--state\n"
            "closed open\n"
            "exec\n"
            "--help --shell\n")
      << r.err;
}

TEST_F(ShellCompletion, Zsh) {
  if (!util::find_on_path("zsh")) GTEST_SKIP() << "zsh not installed";
  // zsh finds completion functions by file name in its fpath folders, so the script must be called
  // _quarnctl and sit in one.
  fs::create_directories(dir_ / "fpath");
  std::string script = script_file(ShellKind::Zsh, "fpath/_quarnctl");
  std::string driver = quarn::test::zsh_completion_driver(
      dir_ / "fpath",
      {{"quarnctl iss"}, {"quarnctl extension ex"}, {"quarnctl issue list --sta"}, {"quarnctl completion --sh"}});
  auto r = run({"zsh", "-f", write("driver.zsh", driver)});
  ASSERT_EQ(r.status, 0) << r.err;
  auto answers = quarn::test::split_at_marker(r.out);
  // One answer per question, checked before the indexing below.
  ASSERT_EQ(answers.size(), 4u) << r.out;
  EXPECT_NE(answers[0].find("quarnctl issue"), std::string::npos) << answers[0];
  EXPECT_NE(answers[1].find("quarnctl extension exec"), std::string::npos) << answers[1];
  EXPECT_NE(answers[2].find("--state"), std::string::npos) << answers[2];
  EXPECT_NE(answers[3].find("--shell"), std::string::npos) << answers[3];
}

TEST_F(ShellCompletion, Elvish) {
  if (!util::find_on_path("elvish") || !util::find_on_path("script")) GTEST_SKIP() << "elvish or script missing";
  auto script = script_file(ShellKind::Elvish, "quarnctl.elv");
  auto out1 = (dir_ / "out1").string();
  auto out2 = (dir_ / "out2").string();
  auto out3 = (dir_ / "out3").string();
  // The editor (and so the completer table) exists only in an interactive
  // shell, which wants a terminal: script(1) provides one. The questions come
  // from a file, so that the typed input stays short: script(1) waits up to
  // two seconds for a long one to be read before it passes the end on.
  auto asks = write(
      "asks.elv",
      "$edit:completion:arg-completer[quarnctl] quarnctl extension e | each {|c| echo $c[stem] } > " + out1 +
          "\n$edit:completion:arg-completer[quarnctl] quarnctl completion - | each {|c| echo $c[stem] } > " + out2 +
          "\n$edit:completion:arg-completer[quarnctl] quarnctl issue ls --state '' | each {|c| echo $c[stem] } > " +
          out3 + "\n");
  // The input is typed into a terminal, so each command ends in a carriage return, as the Enter
  // key sends; exit lets script(1) finish.
  std::string input = "eval (slurp < " + asks + ")\rexit\r";
  auto r = run({"script", "-qec", "elvish -rc " + script, "/dev/null"}, input);
  // Answers come from files because the terminal output mixes in prompts and echoed input. A file
  // that was not written reads as empty.
  std::ifstream f1(out1), f2(out2), f3(out3);
  std::string a((std::istreambuf_iterator<char>(f1)), {}), b((std::istreambuf_iterator<char>(f2)), {});
  std::string c((std::istreambuf_iterator<char>(f3)), {});
  // Only when both are empty is the shell taken as not loaded; one empty answer still fails below.
  if (a.empty() && b.empty()) GTEST_SKIP() << "elvish did not load interactively: " << r.out << r.err;
  EXPECT_NE(a.find("exec\n"), std::string::npos) << a;
  EXPECT_EQ(b, "-s\n--shell\n-h\n--help\n");
  EXPECT_EQ(c, "open\nclosed\n");
}

}  // namespace
}  // namespace quarn::cli
