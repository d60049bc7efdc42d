// The program is layered, one static library per folder: the link graph in
// CMake is the one declaration of the layers, and every include follows it.
// A file includes a header of its own library or of one its library reaches
// through its links (the shell, src/cli itself, sits on top: nothing below
// it includes a shell file), and every link is used by some include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_cli.h"

namespace quarn::cli {
namespace {

namespace fs = std::filesystem;

// A library of the link graph: its folder below src/ and the libraries it links directly.
struct Library {
  std::string name, folder;
  std::vector<std::string> links;
};
using LinkGraph = std::vector<Library>;

// The graph as CMake writes it: "name folder linked..." on each line.
LinkGraph read_link_graph(const fs::path& file) {
  LinkGraph graph;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Library lib;
    if (!(words >> lib.name >> lib.folder)) continue;
    for (std::string w; words >> w;) lib.links.push_back(w);
    graph.push_back(std::move(lib));
  }
  return graph;
}

// The library a path below src/ belongs to: the one of the longest folder
// holding it (api/records is a library of its own inside api's folder).
// None for a path no library holds (a generated header).
const Library* owner(const LinkGraph& graph, std::string_view path) {
  const Library* best = nullptr;
  for (const auto& lib : graph)
    if (path.starts_with(lib.folder + "/") && (!best || lib.folder.size() > best->folder.size())) best = &lib;
  return best;
}

// Every library `from` reaches through its links, itself included.
std::set<std::string> reach(const LinkGraph& graph, const std::string& from) {
  std::set<std::string> seen{from};
  std::vector<std::string> todo{from};
  while (!todo.empty()) {
    const std::string at = todo.back();
    todo.pop_back();
    for (const auto& lib : graph)
      if (lib.name == at)
        for (const auto& l : lib.links)
          if (seen.insert(l).second) todo.push_back(l);
  }
  return seen;
}

bool is_source(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

struct Include {
  std::string file;    // below src/
  std::string target;  // as written
};

// Every quoted include of every source file below `src`; a line that only
// mentions one in a comment is none.
std::vector<Include> includes_below(const fs::path& src) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> out;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file() || !is_source(e.path())) continue;
    const std::string file = fs::relative(e.path(), src).string();
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (line.find("include") != std::string::npos && std::regex_search(line, m, include_line))
        out.push_back({file, m[1]});
    }
  }
  return out;
}

// "file: #include "x"" for each include of a library the file's own does not
// reach through its links, sorted.
std::vector<std::string> layering_faults(const fs::path& src, const LinkGraph& graph) {
  std::map<std::string, std::set<std::string>> reaches;
  for (const auto& lib : graph) reaches[lib.name] = reach(graph, lib.name);
  std::vector<std::string> faults;
  for (const auto& inc : includes_below(src)) {
    const Library* from = owner(graph, inc.file);
    const Library* to = owner(graph, inc.target);
    if (from && to && !reaches[from->name].contains(to->name))
      faults.push_back(inc.file + ": #include \"" + inc.target + "\"");
  }
  std::sort(faults.begin(), faults.end());
  return faults;
}

// Each link no file of the linking library includes a header of, sorted.
std::vector<std::string> unused_links(const fs::path& src, const LinkGraph& graph) {
  std::map<std::string, std::set<std::string>> used;
  for (const auto& inc : includes_below(src)) {
    const Library* from = owner(graph, inc.file);
    const Library* to = owner(graph, inc.target);
    if (from && to) used[from->name].insert(to->name);
  }
  std::vector<std::string> faults;
  for (const auto& lib : graph)
    for (const auto& l : lib.links)
      if (!used[lib.name].contains(l))
        faults.push_back(lib.name + " links " + l + ", which no file of " + lib.folder + " includes");
  std::sort(faults.begin(), faults.end());
  return faults;
}

// The graph of this build, every library's folder in the tree.
LinkGraph this_builds_graph(const fs::path& src) {
  LinkGraph graph = read_link_graph(QUARN_LINK_GRAPH);
  for (const auto& lib : graph) EXPECT_TRUE(fs::is_directory(src / lib.folder)) << lib.name << ": " << lib.folder;
  return graph;
}

TEST(Layering, NoFileIncludesALibraryItsOwnDoesNotLink) {
  const fs::path src = fs::path(QUARN_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src / "cli" / "kit"));
  const LinkGraph graph = this_builds_graph(src);
  ASSERT_TRUE(owner(graph, "cli/kit/kit.h")) << "no link graph at " << QUARN_LINK_GRAPH;
  EXPECT_EQ(owner(graph, "cli/kit/kit.h")->name, "quarn_kit");
  EXPECT_EQ(layering_faults(src, graph), std::vector<std::string>{});
}

TEST(Layering, EveryLinkIsUsedByAnInclude) {
  const fs::path src = fs::path(QUARN_SOURCE_DIR) / "src";
  const LinkGraph graph = this_builds_graph(src);
  ASSERT_FALSE(graph.empty()) << "no link graph at " << QUARN_LINK_GRAPH;
  EXPECT_EQ(unused_links(src, graph), std::vector<std::string>{});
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
      // The descriptor layer retries each call once for all (util/fd.h): a
      // lock, a file made where nothing stands, a read that goes on.
      {{"flock"}, std::regex(R"(\bflock\s*\()"), {"util/fd.cpp"}},
      {{"O_CREAT", "creat("}, std::regex(R"(\bO_CREAT\b|\bcreat\s*\()"), {"util/fd.cpp"}},
      {{"read("}, std::regex(R"((^|[^\w>.:])(::)?read\s*\()"), {"util/fd.cpp"}},
      {{"fsync"}, std::regex(R"(\bfsync\s*\()"), {"util/staged_file.cpp"}},
      {{"spawn", "fork", "exec"},
       std::regex(R"(\bposix_spawnp?\s*\(|\bfork\s*\(|\bexecv[pe]*\s*\()"),
       {"util/process.cpp"}},
      // What must happen whatever ends the process (the browse screen's
      // terminal) is a callback of the registry, not a handler of its own.
      {{"signal", "sigaction"},
       std::regex(R"(\bsigaction\s*\(|\bsignal\s*\()"),
       {"util/signals.cpp", "util/process.cpp"}},
      // A bounded set of worker threads is util::run_bounded's.
      {{"thread>"}, std::regex(R"(<\s*std::j?thread\s*>)"), {"util/concurrent.cpp"}},
      {{"run_folder_name"}, std::regex(R"(\brun_folder_name\s*\()"), {"util/run_folder.cpp"}},
      // A folder takes another's place through the one swap (util/folder_swap.h);
      // a rename that never replaces is util::rename_noreplace.
      {{"RENAME_EXCHANGE"}, std::regex(R"(\bRENAME_EXCHANGE\b)"), {"util/folder_swap.cpp"}},
      {{"renameat2"}, std::regex(R"(\brenameat2\s*\()"), {"util/folder_swap.cpp", "util/paths.cpp"}},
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

// The layers of the fixtures below, as CMake would write them.
constexpr std::string_view kFixtureGraph =
    "quarn_util util\n"
    "quarn_json json quarn_util\n"
    "quarn_records api/records quarn_json\n"
    "quarn_api api quarn_records quarn_json quarn_util\n"
    "quarn_core core quarn_api quarn_util\n"
    "quarn_skills skills quarn_api\n"
    "quarn_clitree cli/tree quarn_util\n"
    "quarn_kit cli/kit quarn_clitree quarn_core quarn_skills\n"
    "quarn_extension cli/extension quarn_kit\n"
    "quarn_commands cli/commands quarn_extension quarn_kit\n"
    "quarn_cli cli quarn_commands quarn_extension quarn_kit\n";

LinkGraph fixture_graph(const test::TempDir& tmp) {
  tmp.write("link_graph.txt", std::string(kFixtureGraph));
  return read_link_graph(tmp.path() / "link_graph.txt");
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
  EXPECT_EQ(layering_faults(tmp.path() / "src", fixture_graph(tmp)),
            (std::vector<std::string>{
                "cli/commands/version/version.cpp: #include \"cli/root.h\"",
                "cli/extension/run.cpp: #include \"cli/commands/definitions.h\"",
                "cli/kit/batch.cpp: #include \"cli/extension/run.h\"",
                "cli/kit/kit.cpp: #include \"cli/main.h\"",
                "cli/tree/model.h: #include \"json/value.h\"",
            }));
}

// A library inside another's folder is its own: the records reach no client
// header, though both are under api/, and the client reaches the records.
TEST(Layering, ALibraryInsideAnothersFolderIsALayerOfItsOwn) {
  test::TempDir tmp;
  tmp.write("src/api/records/issue.h", "#pragma once\n#include \"json/value.h\"\n#include \"api/client/client.h\"\n");
  tmp.write("src/api/client/client.h", "#pragma once\n#include \"api/records/issue.h\"\n#include \"util/text.h\"\n");
  tmp.write("src/api/ops/issues.cpp", "#include \"api/client/client.h\"\n#include \"core/config.h\"\n");
  EXPECT_EQ(layering_faults(tmp.path() / "src", fixture_graph(tmp)),
            (std::vector<std::string>{
                "api/ops/issues.cpp: #include \"core/config.h\"",
                "api/records/issue.h: #include \"api/client/client.h\"",
            }));
}

// A link is used when a file of the library, a header or a source, includes
// a header of the linked one; reaching it through another link, or naming it
// in a comment, is no use.
TEST(Layering, NamesEachLinkNoFileUses) {
  test::TempDir tmp;
  tmp.write("src/util/text.h", "#pragma once\n");
  tmp.write("src/json/value.h", "#pragma once\n#include \"util/text.h\"\n");
  tmp.write("src/api/records/issue.h", "#pragma once\n#include \"json/value.h\"\n");
  tmp.write("src/api/client/client.cpp",
            "#include \"api/records/issue.h\"\n#include \"json/value.h\"\n#include \"util/text.h\"\n");
  tmp.write("src/core/context.h", "#pragma once\n#include \"api/client/client.h\"\n");
  tmp.write("src/core/context.cpp", "#include \"core/context.h\"\n");
  tmp.write("src/skills/source.cpp", "#include \"api/client/client.h\"\n");
  tmp.write("src/cli/tree/model.h", "#pragma once\n#include \"util/text.h\"\n");
  tmp.write("src/cli/kit/kit.h", "#pragma once\n#include \"core/context.h\"\n#include \"cli/tree/model.h\"\n");
  tmp.write("src/cli/kit/kit.cpp", "#include \"cli/kit/kit.h\"\n// #include \"skills/source.h\"\n");
  tmp.write("src/cli/extension/run.cpp", "#include \"cli/kit/kit.h\"\n");
  tmp.write("src/cli/commands/version.cpp", "#include \"cli/kit/kit.h\"\n#include \"cli/extension/run.h\"\n");
  tmp.write("src/cli/main.cpp", "#include \"cli/commands/root_command.h\"\n#include \"cli/kit/kit.h\"\n");
  EXPECT_EQ(unused_links(tmp.path() / "src", fixture_graph(tmp)),
            (std::vector<std::string>{
                "quarn_cli links quarn_extension, which no file of cli includes",
                "quarn_core links quarn_util, which no file of core includes",
                "quarn_kit links quarn_skills, which no file of cli/kit includes",
            }));
}

}  // namespace
}  // namespace quarn::cli
