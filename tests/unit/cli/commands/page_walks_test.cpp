// Every command that walks pages stops at a page it has seen before, not only
// at a repeat of the last one: a platform that answers two full pages in turn
// (A on odd pages, B on even) is asked three times, and A and B are each kept
// once. Past the eighth page the platform answers an empty page, so that a
// walk that would not stop ends anyway and the test fails instead of hanging.
// And every one of them ends at the walk's bound when no page ever repeats.
// Which commands walk pages is read from the sources, so a new one without
// its row here fails, named.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "../handler_harness.h"
#include "api/client/pagination.h"
#include "cli/commands/root_command.h"
#include "walk_bound.h"

namespace {
// The bound of this program's walks; 0: the shipped one.
std::atomic<std::size_t> g_walk_bound{0};
}  // namespace

// In place of the library's weak definition (see walk_bound.h).
std::size_t quarn::api::walk_hold_bytes() {
  const std::size_t b = g_walk_bound.load();
  return b ? b : kWalkHoldBytes;
}

void quarn::test::set_walk_bound(std::size_t bytes) { g_walk_bound = bytes; }

namespace quarn::test {
namespace {

class PageWalks : public HandlerTest {};

// A full page: 100 items, each made by `item(kind * 100 + i)`. The turn test
// asks for kinds 0 and 1 (pages A and B); the bound test asks for every page
// number in turn, so each number gives items no other page has.
std::string items(int kind, const std::function<std::string(int)>& item) {
  std::string out;
  for (int i = 0; i < 100; ++i) out += (i ? "," : "") + item(kind * 100 + i);
  return out;
}

std::string repo(int n) { return fmt::format(R"({{"path":"g/r{}","name":"r{}"}})", n, n); }

struct Walk {
  const char* name;
  std::vector<std::string> args;
  std::string path;
  // The page body for `kind`: -1 the empty page; 0 and 1 pages A and B (the
  // turn test); 1, 2, … every page number (the bound test). Each must be a
  // full page (`items`) of its own.
  std::function<std::string(int kind)> page;
  // In the output: the first item of A, the first of B; both empty in
  // bound_walks(), whose commands show no item.
  std::string kept_first, kept_last;
};

const std::vector<Walk>& walks() {
  static const std::vector<Walk> all = {
      {"api --paginate",
       {"api", "/items", "--paginate"},
       "/items",
       [](int k) { return k < 0 ? "[]" : "[" + items(k, [](int n) { return std::to_string(n + 1000); }) + "]"; },
       "1000",
       "1100"},
      {"repo list",
       {"--json", "repo", "list", "-L", "1000"},
       "/user/repos",
       [](int k) { return k < 0 ? "[]" : "[" + items(k, repo) + "]"; },
       "g/r0\"",
       "g/r100\""},
      {"repo list GROUP",
       {"--json", "repo", "list", "o", "-L", "1000"},
       "/o/-/repos",
       [](int k) { return k < 0 ? "[]" : "[" + items(k, repo) + "]"; },
       "g/r0\"",
       "g/r100\""},
      {"user starred-repos",
       {"--json", "user", "starred-repos"},
       "/user/stared-repos",
       [](int k) { return k < 0 ? "[]" : "[" + items(k, repo) + "]"; },
       "g/r0\"",
       "g/r100\""},
      {"repo stars",
       {"--json", "repo", "stars", "g/r"},
       "/g/r/-/stars",
       [](int k) {
         return fmt::format(R"({{"users":[{}]}})",
                            k < 0 ? "" : items(k, [](int n) { return fmt::format(R"({{"username":"u{}"}})", n); }));
       },
       "\"u0\"",
       "\"u100\""},
      {"issue list",
       {"--json", "issue", "list", "--repo", "g/r", "-L", "4294967295"},
       "/g/r/-/issues",
       [](int k) {
         return k < 0 ? "[]" : "[" + items(k, [](int n) {
                                 return fmt::format(R"({{"number":"{}","title":"t{}x"}})", n, n);
                               }) + "]";
       },
       "\"t0x\"",
       "\"t100x\""},
      {"workspace list",
       {"--json", "workspace", "list"},
       "/workspace/list",
       [](int k) {
         return fmt::format(R"({{"list":[{}],"total":100000}})",
                            k < 0 ? "" : items(k, [](int n) { return fmt::format(R"({{"slug":"g/w{}"}})", n); }));
       },
       "\"g/w0\"",
       "\"g/w100\""},
  };
  return all;
}

int page_of(const RecordedRequest& r) {
  const auto at = r.query.find("page=");
  return at == std::string::npos ? 1 : std::stoi(r.query.substr(at + 5));
}

TEST_F(PageWalks, EveryWalkStopsAtAPageSeenBefore) {
  for (const auto& w : walks()) {
    SCOPED_TRACE(w.name);
    FakePlatform turns;
    turns.on("GET", w.path, [&w](const RecordedRequest& r) {
      const int page = page_of(r);
      return Reply{.body = w.page(page > 8 ? -1 : (page + 1) % 2)};
    });
    auto r = run_handler(w.args, turns);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(turns.request_count(), 3u);
    // A and B once each, in page order.
    const auto a = r.out.find(w.kept_first), b = r.out.find(w.kept_last);
    ASSERT_NE(a, std::string::npos) << r.out.substr(0, 300);
    ASSERT_NE(b, std::string::npos) << r.out.substr(0, 300);
    EXPECT_LT(a, b);
    EXPECT_EQ(r.out.find(w.kept_first, a + 1), std::string::npos) << "page A kept twice";
  }
}

// The rows of walks(), and the commands whose output shows no item (a count,
// a clean-up, a summary), which only the bound tells apart.
std::vector<Walk> bound_walks() {
  std::vector<Walk> all = walks();
  const auto pages_of = [&all](std::string_view name) {
    return std::find_if(all.begin(), all.end(), [&](const Walk& w) { return w.name == name; })->page;
  };
  const auto repos = pages_of("repo list"), workspaces = pages_of("workspace list");
  const auto commits = [](int k) {
    return k < 0 ? "[]" : "[" + items(k, [](int n) { return fmt::format(R"({{"sha":"c{}"}})", n); }) + "]";
  };
  // The api command's elements: texts of some 1 KB, so that its bound is met
  // within a few dozen pages too.
  all.front().page = [](int k) {
    return k < 0 ? "[]"
                 : "[" + items(k, [](int n) { return fmt::format(R"("{}{}")", n, std::string(1000, 'x')); }) + "]";
  };
  all.push_back(
      {"user starred-repos USER", {"--json", "user", "starred-repos", "u"}, "/users/u/stared-repos", repos, "", ""});
  all.push_back({"workspace clean", {"workspace", "clean"}, "/workspace/list", workspaces, "", ""});
  all.push_back({"group volume --repos",
                 {"--json", "group", "volume", "e", "--repos"},
                 "/e/-/charge/repos-volume",
                 [](int k) {
                   return k < 0 ? "[]" : "[" + items(k, [](int n) {
                                           return fmt::format(R"({{"slug":"e/r{}","volume":"{}"}})", n, n);
                                         }) + "]";
                 },
                 "",
                 ""});
  all.push_back({"asset stats", {"asset", "stats"}, "/g/r/-/git/commits", commits, "", ""});
  all.push_back({"asset clean", {"asset", "clean", "--keep-num", "0", "-y"}, "/g/r/-/git/commits", commits, "", ""});
  return all;
}

// Every command that walks pages, against a platform whose pages never repeat
// (as one that ignores `page` and changes a counter in every item): each
// ends at the walk's bound with the clear error, asks for no page after the
// one that met it, prints nothing and changes nothing (the cleaning commands
// send no delete). Without the bound each would walk to the 400th page, where
// the platform answers an empty one, and succeed.
TEST_F(PageWalks, EveryWalkEndsAtTheBoundWhenPagesNeverRepeat) {
  constexpr std::size_t kBound = std::size_t{1} << 20;
  ScopedWalkBound bound(kBound);
  for (const auto& w : bound_walks()) {
    SCOPED_TRACE(w.name);
    FakePlatform endless;
    endless.on("GET", w.path, [&w](const RecordedRequest& r) {
      const int page = page_of(r);
      return Reply{.body = w.page(page > 400 ? -1 : page)};
    });
    auto r = run_handler(w.args, endless);
    EXPECT_EQ(r.exit, 1) << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "");
    const bool api = w.args[0] == "api";
    const std::string head =
        api ? "错误: --paginate 合并的响应超过上限 1 MiB（page=" : "错误: 分页结果超过上限 1 MiB（page=";
    const std::string tail = api ? "）；请缩小查询范围，或用 page 参数分段获取\n\n" : "）；请缩小查询范围\n\n";
    if (!r.err.starts_with(head) || !r.err.ends_with(tail)) {
      ADD_FAILURE() << r.err.substr(0, 300);
      continue;
    }
    const int met = std::stoi(r.err.substr(head.size()));
    EXPECT_EQ(endless.request_count(), static_cast<std::size_t>(met)) << "pages asked after the bound was met";
    EXPECT_GE(met, 2) << "the bound is met over pages, not by one";
    EXPECT_LT(met, 400);
    for (const auto& q : endless.requests()) EXPECT_EQ(q.method, "GET") << q.path;
  }
}

namespace fs = std::filesystem;

// A function of the sources as the scan reads them: the layout puts every
// definition at the first column (inside namespaces too), so one runs from
// such a line to the next.
struct Unit {
  std::string file;  // below src/
  std::string name;  // the name before its first "(": empty for a class or a variable
  // Called from its own file only: in an anonymous namespace, or a command's
  // builder (the group's list calls those).
  bool local = false;
  std::set<std::string> calls;  // every name followed by "("
};

// A line without its comment and the texts of its literals.
std::string code_of(const std::string& line) {
  static const std::regex literal(R"re("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)')re");
  std::string code = std::regex_replace(line, literal, "\"\"");
  return code.substr(0, code.find("//"));
}

// Whether a line at the first column starts a definition, and its name.
bool starts_unit(const std::string& code, std::string& name) {
  static const std::regex not_a_definition(R"(^(namespace|using|template|typedef|extern|static_assert|#|\}|\{))");
  if (code.empty() || code[0] == ' ' || std::regex_search(code, not_a_definition)) return false;
  static const std::regex type(R"(^(struct|class|enum|union)\b)");
  const auto paren = code.find('(');
  name.clear();
  if (std::regex_search(code, type) || paren == std::string::npos ||
      code.substr(0, paren).find('=') != std::string::npos)
    return true;
  std::size_t end = paren;
  while (end > 0 && code[end - 1] == ' ') --end;
  std::size_t begin = end;
  while (begin > 0 && (std::isalnum(static_cast<unsigned char>(code[begin - 1])) || code[begin - 1] == '_')) --begin;
  name = code.substr(begin, end - begin);
  return true;
}

std::vector<Unit> units_of(const fs::path& path, const std::string& rel) {
  static const std::regex call(R"(\b([A-Za-z_]\w*)\s*\()");
  std::vector<Unit> units{{rel, "", false, {}}};
  int anonymous = 0;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line == "namespace {") ++anonymous;
    if (line == "}  // namespace" && anonymous > 0) --anonymous;
    const std::string code = code_of(line);
    std::string name;
    if (starts_unit(code, name)) units.push_back({rel, name, anonymous > 0 || code.starts_with("Command "), {}});
    for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it)
      units.back().calls.insert((*it)[1]);
    units.back().calls.erase(units.back().name);
  }
  return units;
}

// The command a file under cli/commands/ declares, by its path: GROUP/WORD.cpp
// is `GROUP WORD` (a dash of the word is an underscore in the file's name),
// GROUP/GROUP.cpp the group's own; none for a file of shared code.
std::optional<std::string> command_of_file(const cli::Command& root, const std::string& rel) {
  constexpr std::string_view kCommands = "cli/commands/";
  if (!rel.starts_with(kCommands) || !rel.ends_with(".cpp")) return std::nullopt;
  std::vector<std::string> words;
  const fs::path below = fs::path(rel.substr(kCommands.size())).replace_extension();
  for (const auto& part : below) {
    std::string w = part.string();
    std::replace(w.begin(), w.end(), '_', '-');
    words.push_back(w);
  }
  const auto find = [&root](const std::vector<std::string>& ws) -> std::optional<std::string> {
    const cli::Command* at = &root;
    std::string path;
    for (const auto& w : ws) {
      if (!(at = at->find_sub(w))) return std::nullopt;
      path += (path.empty() ? "" : " ") + at->name;
    }
    return path;
  };
  if (auto path = find(words)) return path;
  if (words.size() >= 2 && words[words.size() - 1] == words[words.size() - 2]) {
    words.pop_back();
    return find(words);
  }
  return std::nullopt;
}

struct WalkScan {
  std::map<std::string, std::string> commands;  // a command that walks pages, and its file
  std::vector<std::string> faults;              // a file that walks for no command known
};

// Every command whose file walks pages: it calls api::walk_pages,
// api::paginate or api::paginate_all, or a function of any file that does,
// however many calls down.
WalkScan scan_walks(const fs::path& src, const cli::Command& root) {
  std::vector<Unit> units;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string rel = fs::relative(e.path(), src).string();
    if (rel.starts_with("api/client/pagination.")) continue;  // the walk itself
    for (auto& u : units_of(e.path(), rel)) units.push_back(std::move(u));
  }
  std::vector<bool> walks(units.size(), false);
  std::multimap<std::string, std::size_t> by_name;
  for (std::size_t i = 0; i < units.size(); ++i)
    if (!units[i].name.empty()) by_name.emplace(units[i].name, i);
  const std::set<std::string> walk_calls{"walk_pages", "paginate", "paginate_all"};
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (walks[i]) continue;
      for (const auto& name : units[i].calls) {
        bool hit = walk_calls.contains(name);
        for (auto [it, end] = by_name.equal_range(name); !hit && it != end; ++it) {
          const Unit& callee = units[it->second];
          hit = walks[it->second] && (!callee.local || callee.file == units[i].file);
        }
        if (hit) {
          walks[i] = grew = true;
          break;
        }
      }
    }
  }
  // A file of shared code walks for the commands that call it.
  std::set<std::string> called_elsewhere, walking_files;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (!walks[i]) continue;
    walking_files.insert(units[i].file);
    if (units[i].local || units[i].name.empty()) continue;
    for (const auto& u : units)
      if (u.file != units[i].file && u.calls.contains(units[i].name)) called_elsewhere.insert(units[i].file);
  }
  WalkScan scan;
  for (const auto& file : walking_files) {
    if (auto command = command_of_file(root, file)) scan.commands.emplace(*command, file);
    else if (!called_elsewhere.contains(file))
      scan.faults.push_back(file + ": walks pages, but declares no command (GROUP/WORD.cpp) and none calls it");
  }
  return scan;
}

// The command a row runs: the words of its command line that name one.
std::string command_of_row(const cli::Command& root, const std::vector<std::string>& args) {
  const cli::Command* at = &root;
  std::string path;
  for (const auto& a : args) {
    if (a.starts_with("-")) continue;
    const cli::Command* sub = at->find_sub(a);
    if (!sub) break;
    at = sub;
    path += (path.empty() ? "" : " ") + sub->name;
  }
  return path;
}

// Every command that walks pages has its row, in walks() when its output
// shows the first item of each page, else in bound_walks(); and each row's
// command is one the scan finds, so that the scan is known to see them all.
TEST_F(PageWalks, EveryCommandThatWalksPagesHasARow) {
  const cli::Command root = cli::build_root_command();
  const WalkScan scan = scan_walks(fs::path(QUARN_SOURCE_DIR) / "src", root);
  EXPECT_EQ(scan.faults, std::vector<std::string>{});
  std::set<std::string> rows;
  for (const auto& w : bound_walks()) rows.insert(command_of_row(root, w.args));
  std::vector<std::string> missing, unseen;
  for (const auto& [command, file] : scan.commands)
    if (!rows.contains(command))
      missing.push_back("quarnctl " + command + " walks pages (src/" + file +
                        ") and has no row in page_walks_test.cpp");
  for (const auto& command : rows)
    if (!scan.commands.contains(command))
      unseen.push_back("quarnctl " + command + ": a row, but the scan finds no walk");
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(unseen, std::vector<std::string>{});
}

// The scan itself, over a small tree: a walk in the command's own file, one
// through a function of shared code (two calls down), a file of shared code
// that walks for no command, and the mentions that are no walk (a comment,
// a text, another function of the same shared file, a builder's name).
TEST_F(PageWalks, TheScanFindsEachWalkDirectOrThroughSharedCode) {
  test::TempDir tmp;
  tmp.write("src/api/client/special.cpp",
            "namespace quarn::api {\n"
            "std::vector<Release> list_all_releases(const ApiClient& c) {\n"
            "  return paginate_all(ListReleasesQuery{}, [&](const ListReleasesQuery& q) { return list(c, q); });\n"
            "}\n"
            "Release get_release(const ApiClient& c) { return get_json<Release>(c, \"/r\"); }\n"
            "}  // namespace quarn::api\n");
  tmp.write("src/cli/commands/release/count.cpp",
            "namespace quarn::cli::release {\n"
            "namespace {\n"
            "void run(Context& ctx, const CountArgs&) {\n"
            "  const auto all = api::paginate_all(\n"
            "      api::ListReleasesQuery{}, [&](const auto& q) { return api::list_releases(c, q); });\n"
            "}\n"
            "}  // namespace\n"
            "Command count_command() { return Cmd<CountArgs>(\"count\", run); }\n"
            "}  // namespace quarn::cli::release\n");
  tmp.write("src/cli/commands/release/list.cpp",
            "namespace {\n"
            "void run(Context& ctx, const ListArgs&) { print(api::list_all_releases(ctx.client())); }\n"
            "}  // namespace\n");
  tmp.write("src/cli/commands/release/view.cpp",
            "namespace {\n"
            "// Not api::paginate(...): one release.\n"
            "void run(Context& ctx, const ViewArgs&) {\n"
            "  ctx.out().print(\"paginate({})\", api::get_release(ctx.client()).name);\n"
            "}\n"
            "}  // namespace\n");
  tmp.write("src/cli/commands/release/common.cpp",
            "namespace quarn::cli::release {\n"
            "namespace {\n"
            "std::vector<Asset> every_asset(const api::ApiClient& c) {\n"
            "  return api::walk_pages({}, [&](std::int64_t page, std::int64_t size) { return fetch(c, page); });\n"
            "}\n"
            "}  // namespace\n"
            "std::vector<Asset> release_assets(const api::ApiClient& c) { return every_asset(c); }\n"
            "}  // namespace quarn::cli::release\n");
  tmp.write("src/cli/commands/release/assets.cpp",
            "void run(Context& ctx, const AssetsArgs&) { show(release_assets(ctx.client())); }\n");
  tmp.write("src/cli/commands/release/group.cpp",
            "Command release_group() { return Cmd<NoArgs>(\"release\").sub(count_command()).sub(view_command()); }\n");
  tmp.write("src/cli/commands/release/tally.cpp",
            "namespace {\n"
            "std::size_t every_page(const api::ApiClient& c) { return api::paginate([&](auto p, auto s) { return f(p); "
            "}).size(); }\n"
            "}  // namespace\n");
  tmp.write("src/cli/commands/api/api.cpp",
            "std::vector<std::string> paginate(const api::ApiClient& client, const std::string& url) {\n"
            "  return api::walk_pages({}, [&](std::int64_t page, std::int64_t size) { return get(url, page); });\n"
            "}\n");
  cli::Command root("quarnctl");
  cli::Command release("release");
  for (const char* word : {"count", "list", "view", "assets"}) release.add_sub(cli::Command(word));
  root.add_sub(std::move(release));
  root.add_sub(cli::Command("api"));
  const WalkScan scan = scan_walks(tmp.path() / "src", root);
  EXPECT_EQ(scan.commands, (std::map<std::string, std::string>{
                               {"api", "cli/commands/api/api.cpp"},
                               {"release assets", "cli/commands/release/assets.cpp"},
                               {"release count", "cli/commands/release/count.cpp"},
                               {"release list", "cli/commands/release/list.cpp"},
                           }));
  EXPECT_EQ(scan.faults,
            std::vector<std::string>{"cli/commands/release/tally.cpp: walks pages, but declares no command "
                                     "(GROUP/WORD.cpp) and none calls it"});
}

}  // namespace
}  // namespace quarn::test
