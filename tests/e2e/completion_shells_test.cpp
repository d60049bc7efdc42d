// The scripts printed by `quarnctl completion -s <shell>` loaded into the real
// shells: they complete a sub-command, an option at depth, the values of
// `--shell`, and offer the global `--domain` only where it is accepted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/shell_drive.h"
#include "util/process.h"

namespace {

namespace fs = std::filesystem;
using quarn::test::CliResult;
using quarn::test::run_cli;
using quarn::test::run_program;
using quarn::test::TempDir;

using Words = std::set<std::string>;

// One answer per completed line, each a set of words (order and
// descriptions vary between shells and are not what is checked here).
std::vector<Words> split_answers(const std::string& out, const std::string& separator) {
  std::vector<Words> answers;
  std::size_t start = 0;
  for (auto p = out.find(separator); p != std::string::npos; p = out.find(separator, start)) {
    std::istringstream in(out.substr(start, p - start));
    Words words;
    for (std::string w; in >> w;) words.insert(w);
    answers.push_back(std::move(words));
    start = p + separator.size();
  }
  return answers;
}

std::string join(const Words& words) {
  std::string s;
  for (const auto& w : words) s += w + " ";
  return s;
}

const Words kShells = {"bash", "elvish", "fish", "powershell", "zsh"};

class RealScriptCompletion : public ::testing::Test {
 protected:
  // The script exactly as a user gets it from the binary.
  std::string script_file(const std::string& shell, const std::string& name) {
    CliResult r = run_cli({"completion", "-s", shell});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    fs::create_directories((dir_.path() / name).parent_path());
    return dir_.write(name, r.out).string();
  }
  std::string write(const std::string& name, const std::string& text) { return dir_.write(name, text).string(); }
  CliResult run(std::vector<std::string> argv, std::string stdin_data = {}) {
    return run_program(std::move(argv),
                       {{"HOME", dir_.str()},
                        {"XDG_CONFIG_HOME", (dir_.path() / "cfg").string()},
                        {"XDG_DATA_HOME", (dir_.path() / "data").string()},
                        {"TERM", "dumb"}},
                       std::move(stdin_data));
  }
  std::string read(const std::string& name) {
    std::ifstream f(dir_.path() / name);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  TempDir dir_;
};

TEST_F(RealScriptCompletion, Bash) {
  if (!quarn::util::find_on_path("bash")) GTEST_SKIP() << "bash not installed";
  auto script = script_file("bash", "quarnctl.bash");
  std::string driver;
  if (fs::exists("/usr/share/bash-completion/bash_completion"))
    driver += "source /usr/share/bash-completion/bash_completion\n";
  driver += "source " + script + "\n";
  driver +=
      "t() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); COMPREPLY=();"
      " _quarnctl quarnctl \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\";"
      " echo \"${COMPREPLY[*]}\"; echo @@; }\n"
      "t quarnctl iss\n"
      "t quarnctl issue list --st\n"
      "t quarnctl completion -s ''\n"
      "t quarnctl completion --\n"
      "t quarnctl issue --\n";
  auto r = run({"bash", "--norc", "--noprofile", write("driver.bash", driver)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto a = split_answers(r.out, "@@");
  ASSERT_EQ(a.size(), 5u) << r.out;
  EXPECT_TRUE(a[0].contains("issue")) << join(a[0]);
  EXPECT_TRUE(a[1].contains("--state")) << join(a[1]);
  EXPECT_EQ(a[2], kShells) << join(a[2]);
  EXPECT_TRUE(a[3].contains("--shell")) << join(a[3]);
  EXPECT_FALSE(a[3].contains("--domain")) << join(a[3]);
  EXPECT_TRUE(a[4].contains("--domain")) << join(a[4]);
}

TEST_F(RealScriptCompletion, Fish) {
  if (!quarn::util::find_on_path("fish")) GTEST_SKIP() << "fish not installed";
  auto script = script_file("fish", "quarnctl.fish");
  auto r = run({"fish", "--no-config", "-c",
                "source " + script +
                    "; for l in 'quarnctl iss' 'quarnctl issue list --st' 'quarnctl completion -s ' "
                    "'quarnctl completion --' 'quarnctl issue --'; "
                    "complete -C $l | string replace -r '\\t.*' ''; echo @@; end"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto a = split_answers(r.out, "@@");
  ASSERT_EQ(a.size(), 5u) << r.out;
  EXPECT_TRUE(a[0].contains("issue")) << join(a[0]);
  EXPECT_TRUE(a[1].contains("--state")) << join(a[1]);
  EXPECT_EQ(a[2], kShells) << join(a[2]);
  EXPECT_TRUE(a[3].contains("--shell")) << join(a[3]);
  EXPECT_FALSE(a[3].contains("--domain")) << join(a[3]);
  EXPECT_TRUE(a[4].contains("--domain")) << join(a[4]);
}

TEST_F(RealScriptCompletion, Zsh) {
  if (!quarn::util::find_on_path("zsh")) GTEST_SKIP() << "zsh not installed";
  script_file("zsh", "fpath/_quarnctl");
  // "issue list --st" is ambiguous (--state, --stale-days): the first Tab
  // inserts the common part, the second lists the candidates.
  std::string driver = quarn::test::zsh_completion_driver(
      dir_.path() / "fpath", {{"quarnctl iss"}, {"quarnctl issue list --st", "\\t\\t"}, {"quarnctl completion -s "}});
  auto r = run({"zsh", "-f", write("driver.zsh", driver)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto answers = quarn::test::split_at_marker(r.out);
  ASSERT_EQ(answers.size(), 3u) << r.out;
  EXPECT_NE(answers[0].find("quarnctl issue"), std::string::npos) << answers[0];
  EXPECT_NE(answers[1].find("--state"), std::string::npos) << answers[1];
  EXPECT_NE(answers[1].find("--stale-days"), std::string::npos) << answers[1];
  // Several candidates: the editor lists them under the line.
  for (const auto& shell : kShells) EXPECT_NE(answers[2].find(shell), std::string::npos) << shell << answers[2];
}

TEST_F(RealScriptCompletion, Elvish) {
  if (!quarn::util::find_on_path("elvish") || !quarn::util::find_on_path("script"))
    GTEST_SKIP() << "elvish or script missing";
  auto script = script_file("elvish", "quarnctl.elv");
  const std::vector<std::string> lines = {"quarnctl iss", "quarnctl issue list --st", "quarnctl completion -s ''"};
  // The editor (and so the completer table) exists only in an interactive
  // shell, which wants a terminal: script(1) provides one. The questions come
  // from a file, so that the typed input stays short: script(1) waits up to
  // two seconds for a long one to be read before it passes the end on.
  std::string asks;
  for (std::size_t i = 0; i < lines.size(); ++i)
    asks += "$edit:completion:arg-completer[quarnctl] " + lines[i] + " | each {|c| echo $c[stem] } > " +
            (dir_.path() / ("out" + std::to_string(i))).string() + "\n";
  std::string input = "eval (slurp < " + write("asks.elv", asks) + ")\rexit\r";
  auto r = run({"script", "-qec", "elvish -rc " + script, "/dev/null"}, input);
  std::vector<Words> a;
  for (std::size_t i = 0; i < lines.size(); ++i)
    a.push_back(split_answers(read("out" + std::to_string(i)) + "@@", "@@")[0]);
  if (a[0].empty() && a[1].empty() && a[2].empty())
    GTEST_SKIP() << "elvish did not load interactively: " << r.out << r.err;
  EXPECT_TRUE(a[0].contains("issue")) << join(a[0]);
  EXPECT_TRUE(a[1].contains("--state")) << join(a[1]);
  EXPECT_EQ(a[2], kShells) << join(a[2]);
}

}  // namespace
