#pragma once
// A skills repository on the fake platform whose routes a test sets up for
// the requests its commands send (each route used), two project folders to
// install into, and a run held half-way at a download.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../handler_harness.h"
#include "skills/installer.h"
#include "util/test_seams.h"

namespace quarn::test {

inline const std::string kPdfSkillMd = "---\nname: pdf\ndescription: d\n---\n# PDF\n";

// One thing in a tree as it stands, links not followed.
struct TreeNode {
  char type = '?';    // f file, d folder, l link, o other
  unsigned mode = 0;  // permission bits
  std::string data;   // a file's bytes, a link's target
  bool operator==(const TreeNode&) const = default;
};
using Tree = std::map<std::string, TreeNode>;

inline void walk_tree(const std::filesystem::path& dir, const std::string& key, Tree& out) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path p = it->path();
    const std::string k = key + "/" + p.filename().string();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    TreeNode n;
    n.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
      n.type = 'l';
      n.data = std::filesystem::read_symlink(p).string();
    } else if (S_ISDIR(st.st_mode)) {
      n.type = 'd';
      walk_tree(p, k, out);
    } else if (S_ISREG(st.st_mode)) {
      n.type = 'f';
      std::ifstream in(p, std::ios::binary);
      n.data.assign(std::istreambuf_iterator<char>(in), {});
    } else {
      n.type = 'o';
    }
    out[k] = std::move(n);
  }
}

// What differs, one line per path: "+" new, "-" gone, "~" changed.
inline std::vector<std::string> tree_changes(const Tree& before, const Tree& after) {
  std::vector<std::string> out;
  for (const auto& [k, n] : before) {
    auto it = after.find(k);
    if (it == after.end()) out.push_back("- " + k);
    else if (!(it->second == n)) out.push_back("~ " + k);
  }
  for (const auto& [k, n] : after)
    if (!before.contains(k)) out.push_back("+ " + k);
  return out;
}

inline std::string change_lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "\n";
  return s.empty() ? "<none>" : s;
}

// The repository o/g/r at v1: the skill pdf (SKILL.md and notes.txt).
class SkillRepoTest : public HandlerTest {
 protected:
  SkillRepoTest() { util::seams::set_wait(util::Wait::InstallRetry, util::seams::no_wait); }

  // What an install of pdf asks, and what an update asks (no skill list).
  void serve_install() {
    serve_update();
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"});
  }
  // `held`: the SKILL.md download is left to a HeldRun.
  void serve_update(const std::string& skill_md_sha = "s1", bool held = false) {
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
            Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob","sha":")" +
                          skill_md_sha + R"("},{"name":"notes.txt","path":"skills/pdf/notes.txt","type":"blob"}]})"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/notes.txt", Reply{.body = "notes", .content_type = "text/plain"});
    if (!held)
      fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md",
              Reply{.body = kPdfSkillMd, .content_type = "text/plain"});
  }
  HandlerResult install_into(const TempDir& base, const std::string& agents = "claude-code,cursor") {
    return run({"skill", "install", "o/g/r", "pdf", "--dir", base.str(), "--agent", agents});
  }
  std::filesystem::path lock_file() const { return home.path() / ".agents/.skill-lock.json"; }
  std::string lock_text() const { return home.read(".agents/.skill-lock.json").value_or("<none>"); }

  // Home and both projects, keyed "home/…", "a/…", "b/…"; the lock file's
  // own lock file is left out (it is never removed, by design).
  Tree snapshot() const {
    Tree t;
    walk_tree(home.path(), "home", t);
    walk_tree(project_a.path(), "a", t);
    walk_tree(project_b.path(), "b", t);
    t.erase("home/.agents/.skill-lock.json.lock");
    return t;
  }

  TempDir project_a, project_b;
};

// Runs a command on a thread of its own; the handler of `held_path` answers
// only once release() is called, so the run can be stopped half-way.
class HeldRun {
 public:
  HeldRun(FakePlatform& fake, const std::string& held_path, std::string body,
          std::function<HandlerResult(std::vector<std::string>)> run, std::vector<std::string> args)
      : go_(release_.get_future().share()) {
    auto reached = std::make_shared<std::promise<void>>();
    reached_ = reached->get_future();
    auto go = go_;
    fake.on("GET", held_path, [reached, go, body](const RecordedRequest&) {
      try {
        reached->set_value();
      } catch (const std::future_error&) {}
      go.wait_for(std::chrono::seconds(600));
      return Reply{.body = body, .content_type = "text/plain"};
    });
    thread_ = std::thread([this, run, args] { result_ = run(args); });
  }
  ~HeldRun() {
    release();
    if (thread_.joinable()) thread_.join();
  }
  // Whether the run reached the held request within a generous deadline.
  bool reached() { return reached_.wait_for(std::chrono::seconds(600)) == std::future_status::ready; }
  void release() {
    if (!released_) release_.set_value();
    released_ = true;
  }
  HandlerResult finish() {
    release();
    thread_.join();
    return result_;
  }

 private:
  std::promise<void> release_;
  std::shared_future<void> go_;
  std::future<void> reached_;
  bool released_ = false;
  HandlerResult result_;
  std::thread thread_;
};

}  // namespace quarn::test
