// The command line is layered: the shell (main, aliases, dispatch, the help
// pages; the headers directly in src/cli) sits above the commands, the
// extension system and the kit, and nothing below it includes a shell file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/run_cli.h"

namespace quarn::cli {
namespace {

namespace fs = std::filesystem;

// Folders below the shell, and what each of them may not include besides the
// shell: a layer reaches only down.
struct Layer {
  const char* folder;
  std::vector<std::string> forbidden;  // include prefixes
};
const std::vector<Layer> kLayers{
    {"util", {"json/", "api/", "core/", "tui/", "skills/", "cli/"}},
    {"json", {"api/", "core/", "tui/", "skills/", "cli/"}},
    {"api", {"core/", "tui/", "skills/", "cli/"}},
    {"tui", {"json/", "api/", "core/", "skills/", "cli/"}},
    {"core", {"skills/", "cli/"}},
    {"skills", {"cli/"}},
    {"cli/tree", {"json/", "api/", "core/", "tui/", "skills/", "cli/kit/", "cli/extension/", "cli/commands/"}},
    {"cli/kit", {"cli/extension/", "cli/commands/"}},
    {"cli/extension", {"cli/commands/"}},
    {"cli/commands", {}},
};

std::set<std::string> shell_headers(const fs::path& src) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(src / "cli")) {
    const auto name = e.path().filename().string();
    if (e.is_regular_file() && e.path().extension() == ".h") out.insert("cli/" + name);
  }
  return out;
}

bool is_source(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

// "file: #include "x"" for each include of `file` that the layer may not have.
void check_file(const fs::path& src, const fs::path& file, const std::set<std::string>& shell,
                const std::vector<std::string>& forbidden, std::vector<std::string>& faults) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (line.find("include") == std::string::npos || !std::regex_search(line, m, include_line)) continue;
    const std::string target = m[1];
    bool bad = shell.contains(target);
    for (const auto& prefix : forbidden) bad = bad || target.starts_with(prefix);
    if (bad) faults.push_back(fs::relative(file, src).string() + ": #include \"" + target + "\"");
  }
}

// Every include below the shell that breaks the layering, sorted.
std::vector<std::string> layering_faults(const fs::path& src) {
  const auto shell = shell_headers(src);
  std::vector<std::string> faults;
  for (const auto& layer : kLayers) {
    const fs::path dir = src / layer.folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file() && is_source(e.path())) check_file(src, e.path(), shell, layer.forbidden, faults);
  }
  std::sort(faults.begin(), faults.end());
  return faults;
}

TEST(Layering, NothingBelowTheShellIncludesAShellFile) {
  const fs::path src = fs::path(QUARN_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src / "cli" / "kit"));
  EXPECT_EQ(layering_faults(src), std::vector<std::string>{});
}

// The system calls behind each environment mechanism appear only in the files
// of that mechanism: a command or service that wants a temporary file, a work
// folder, a lock, a child or a signal handler uses the mechanism instead of
// writing a second copy of it. A line that only mentions a call in a comment
// does not count.
TEST(Layering, EachMechanismsSystemCallsStayInItsOwnFiles) {
  struct Rule {
    std::vector<std::string> hints;  // a line without any of these is not read by the pattern
    std::regex call;
    std::set<std::string> homes;  // paths below src/
  };
  const std::vector<Rule> rules = {
      {{"mkstemp", "O_TMPFILE"}, std::regex(R"(\bmkstemp\b|\bO_TMPFILE\b)"), {}},
      // A folder of a run's own is a util::RunFolder: locked, and settled by a later run.
      {{"mkdtemp"}, std::regex(R"(\bmkdtemp\b)"), {}},
      {{"flock"}, std::regex(R"(\bflock\s*\()"), {"util/fs.cpp", "util/run_folder.cpp", "util/staged_file.cpp"}},
      {{"fsync"}, std::regex(R"(\bfsync\s*\()"), {"util/staged_file.cpp"}},
      {{"spawn", "fork", "exec"},
       std::regex(R"(\bposix_spawnp?\s*\(|\bfork\s*\(|\bexecv[pe]*\s*\()"),
       {"util/process.cpp"}},
      // The browse screen chains its own handlers to the registry's while it
      // owns the terminal; main ignores SIGPIPE at start.
      {{"signal", "sigaction"},
       std::regex(R"(\bsigaction\s*\(|\bsignal\s*\()"),
       {"util/signals.cpp", "util/process.cpp", "cli/extension/screen.cpp", "cli/main.cpp"}},
      {{"run_folder_name"}, std::regex(R"(\brun_folder_name\s*\()"), {"util/run_folder.cpp"}},
      // A run is told ended by its lock, never by whether its pid lives.
      {{"kill(pid, 0)"}, std::regex(R"(\bkill\s*\([^,]*,\s*0\s*\))"), {}},
  };
  const fs::path src = fs::path(QUARN_SOURCE_DIR) / "src";
  std::vector<std::string> faults;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
    const std::string rel = fs::relative(e.path(), src).string();
    std::ifstream in(e.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      const auto code = line.substr(0, line.find("//"));
      for (const auto& r : rules) {
        if (r.homes.contains(rel)) continue;
        bool hinted = false;
        for (const auto& h : r.hints) hinted = hinted || code.find(h) != std::string::npos;
        if (hinted && std::regex_search(code, r.call)) faults.push_back(rel + ":" + std::to_string(n) + ": " + line);
      }
    }
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// The check itself: a small tree with one fault of each kind, named by file.
TEST(Layering, NamesEachFileThatReachesUp) {
  test::TempDir tmp;
  tmp.write("src/cli/main.h", "#pragma once\n");
  tmp.write("src/cli/root.h", "#pragma once\n");
  tmp.write("src/cli/main.cpp", "#include \"cli/root.h\"\n#include \"cli/commands/root_command.h\"\n");
  tmp.write("src/cli/kit/kit.h", "#pragma once\n#include \"core/context.h\"\n");
  tmp.write("src/cli/kit/kit.cpp", "#include \"cli/kit/kit.h\"\n  #  include \"cli/main.h\"\n");
  tmp.write("src/cli/kit/batch.cpp", "#include \"cli/extension/run.h\"\n");
  tmp.write("src/cli/extension/run.cpp", "#include \"cli/kit/kit.h\"\n#include \"cli/commands/definitions.h\"\n");
  tmp.write("src/cli/commands/version/version.cpp", "#include \"cli/kit/kit.h\"\n#include \"cli/root.h\"\n");
  tmp.write("src/cli/tree/model.h", "#pragma once\n#include \"util/text.h\"\n#include \"json/value.h\"\n");
  tmp.write("src/util/text.h",
            "#pragma once\n#include <string>\n// #include \"cli/main.h\" in a comment is no include\n");
  EXPECT_EQ(layering_faults(tmp.path() / "src"), (std::vector<std::string>{
                                                     "cli/commands/version/version.cpp: #include \"cli/root.h\"",
                                                     "cli/extension/run.cpp: #include \"cli/commands/definitions.h\"",
                                                     "cli/kit/batch.cpp: #include \"cli/extension/run.h\"",
                                                     "cli/kit/kit.cpp: #include \"cli/main.h\"",
                                                     "cli/tree/model.h: #include \"json/value.h\"",
                                                 }));
}

}  // namespace
}  // namespace quarn::cli
