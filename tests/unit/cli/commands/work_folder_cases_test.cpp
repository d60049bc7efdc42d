// One table of what other runs leave in work folders, run against every
// command that replaces or removes a folder through one: each row is a kind
// of leftover (an ended run's folder whatever the number in its name, a live
// run's, a folder taken before its lock, the staging folder going meanwhile,
// hostile contents), each column a command, and every cell states its
// outcome, or why that command has no such thing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "cli/extension/staging.h"
#include "cli/extension/state.h"
#include "skill_fixture.h"
#include "skills/installer.h"
#include "support/run_folders.h"
#include "support/scoped_env.h"
#include "util/run_folder.h"
#include "util/sha256.h"
#include "util/test_seams.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// The commands, the columns of the table.
enum class User { ExtChange, ExtRemove, ExtCreate, SkillInstall, SkillUpdate, SkillRemove };
constexpr std::array kUsers = {User::ExtChange,    User::ExtRemove,   User::ExtCreate,
                               User::SkillInstall, User::SkillUpdate, User::SkillRemove};

bool is_extension(User u) { return u == User::ExtChange || u == User::ExtRemove; }
bool is_skill(User u) { return u == User::SkillInstall || u == User::SkillUpdate || u == User::SkillRemove; }

const char* name_of(User u) {
  switch (u) {
    case User::ExtChange: return "ext upgrade";
    case User::ExtRemove: return "ext remove";
    case User::ExtCreate: return "ext create";
    case User::SkillInstall: return "skill install --force";
    case User::SkillUpdate: return "skill update";
    case User::SkillRemove: return "skill remove";
  }
  return "?";
}

// What a cell does: leaves something before the command, checks after it
// (besides the command's own outcome, checked in every cell).
struct Case {
  std::function<void()> leave;
  std::function<void()> check;
};
// Why a command has nothing of a row's kind.
struct NoSuchThing {
  std::string why;
};
using Cell = std::variant<Case, NoSuchThing>;

class WorkFolderCases : public SkillRepoTest {
 protected:
  WorkFolderCases()
      : ext_dir_("QUARN_EXTENSIONS_DIR", (home.path() / "ext").string().c_str()),
        ci_("CI", "1"),
        notice_("QUARN_NO_EXTENSION_NOTICE", "1") {
    util::seams::set_upgrade_check_starter([](const std::string&) {});
  }
  ~WorkFolderCases() override {
    util::seams::set_upgrade_check_starter(nullptr);
    util::seams::set_run_folder_made_hook(nullptr);
  }

  // The extension's folder, its root and the create's target.
  fs::path ext_root() const { return home.path() / "ext"; }
  fs::path ext_live() const { return ext_root() / "quarn-foo"; }
  fs::path create_parent() const { return home.path() / "work"; }
  fs::path create_target() const { return create_parent() / "quarn-made"; }
  fs::path canonical(const std::string& name = "pdf") const { return project_a.path() / ".agents/skills" / name; }
  // What no run may reach.
  fs::path victim() const { return home.path() / "victim"; }

  util::WorkArea area(User u) const {
    if (is_extension(u)) return {ext_root() / ".quarnctl-staging", "", true};
    if (u == User::ExtCreate) return {create_parent(), ".quarn-made.quarn-", false};
    return {skills::staging_root(project_a.path()), "", true};
  }
  // A folder named as `u`'s runs name theirs, carrying `pid`.
  fs::path run_named(User u, pid_t pid, const char* hex = "0000abcd") const {
    const util::WorkArea a = area(u);
    return a.dir / fmt::format("{}{}-{}", a.prefix, pid, hex);
  }

  std::string program(const std::string& tag) const { return "#!/bin/sh\necho " + tag + " >/dev/null\n"; }
  void release(const std::string& tag, const std::string& body) {
    fake.on("GET", "/o/quarn-foo/-/releases/latest",
            Reply{.body = fmt::format(R"({{"tag_name":"{}","assets":[{{"name":"quarn-foo-linux-amd64",)"
                                      R"("browser_download_url":"{}/dl/{}","size":{},"hash_algo":"sha256",)"
                                      R"("hash_value":"{}"}}]}})",
                                      tag, fake.base_url(), tag, body.size(), util::sha256_hex(body))});
    fake.on("GET", "/dl/" + tag, Reply{.body = body, .content_type = "application/octet-stream"});
  }

  // Nothing of an earlier cell: no extension, skill, project or lock file.
  void start_afresh() {
    for (const fs::path& dir : {ext_root(), create_parent(), victim()}) fs::remove_all(dir);
    for (const TempDir* d : {&project_a, &project_b})
      for (const auto& e : fs::directory_iterator(d->path())) fs::remove_all(e.path());
    fs::remove(lock_file());
    home.write("victim/f", "victim's");
    project_b.write("zed/SKILL.md", "b's");
    project_b.write("old/yak/SKILL.md", "b's");
    outside_ = outside();
  }
  // What lies outside every folder a command may change.
  Tree outside() const {
    Tree t;
    walk_tree(victim(), "victim", t);
    walk_tree(project_b.path(), "b", t);
    return t;
  }

  // The state each command starts from; false (the failure added) when it
  // cannot be made.
  bool setup(User u) {
    if (is_extension(u)) {
      release("v1.0.0", program("v1"));
      auto r = run({"ext", "install", "o/quarn-foo"});
      EXPECT_EQ(r.exit, 0) << r.err;
      if (r.exit != 0) return false;
      home.write("ext/quarn-foo/settings.json", "kept");
      if (u == User::ExtChange) release("v2.0.0", program("v2"));
    } else if (u == User::ExtCreate) {
      fs::create_directories(create_parent());
    } else {
      serve_install();
      auto r = install_into(project_a);
      EXPECT_EQ(r.exit, 0) << r.err;
      if (r.exit != 0) return false;
      if (u == User::SkillUpdate) serve_update("s9");
    }
    return true;
  }

  HandlerResult command(User u) {
    const std::string a = project_a.str();
    switch (u) {
      case User::ExtChange: return run({"ext", "upgrade", "foo"});
      case User::ExtRemove: return run({"ext", "remove", "foo", "-y"});
      case User::ExtCreate: return run({"ext", "create", "quarn-made", "--path", create_target().string()});
      case User::SkillInstall:
        return run({"skill", "install", "o/g/r", "pdf", "--dir", a, "--agent", "claude-code,cursor", "--force"});
      case User::SkillUpdate: return run({"skill", "update", "pdf", "--dir", a, "--agent", "claude-code,cursor"});
      case User::SkillRemove: return run({"skill", "remove", "pdf", "--dir", a});
    }
    return {};
  }

  // What the command does when nothing of another run is in its way.
  void outcome(User u, const HandlerResult& r) {
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    switch (u) {
      case User::ExtChange:
        EXPECT_EQ(home.read("ext/quarn-foo/quarn-foo"), program("v2"));
        EXPECT_EQ(home.read("ext/quarn-foo/settings.json"), "kept") << "carried into the new version";
        break;
      case User::ExtRemove:
        EXPECT_EQ(r.err, "✓ 已删除 extension：quarn-foo\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(ext_live())));
        break;
      case User::ExtCreate:
        EXPECT_NE(home.read("work/quarn-made/LICENSE").value_or("").find("Apache License"), std::string::npos);
        break;
      case User::SkillInstall:
      case User::SkillUpdate:
        EXPECT_NE(r.out.find(u == User::SkillInstall ? "  ✓ installed\n" : "  ✓ updated\n"), std::string::npos)
            << r.out;
        EXPECT_NE(project_a.read(".agents/skills/pdf/SKILL.md").value_or("").find("quarn-repo: o/g/r"),
                  std::string::npos);
        EXPECT_TRUE(fs::is_symlink(project_a.path() / ".claude/skills/pdf"));
        break;
      case User::SkillRemove:
        EXPECT_NE(r.out.find("  [del] canonical: " + canonical().string() + "\n"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(fs::symlink_status(canonical())));
        EXPECT_EQ(lock_text().find("\"pdf\""), std::string::npos) << lock_text();
        break;
    }
    EXPECT_EQ(change_lines(tree_changes(outside_, outside())), "<none>") << "nothing outside is touched";
  }

  // What a run of `u` killed half-way leaves in its folder `run`, which the
  // next run must settle: the extension moved aside with nothing in its
  // place, a half-made project, the skill moved into a step's old copies.
  void killed_leftover(User u, const fs::path& run) {
    fs::create_directories(run);
    if (is_extension(u)) {
      home.write(fs::relative(run / "target", home.path()), "quarn-foo");
      fs::rename(ext_live(), run / "old");
    } else if (u == User::ExtCreate) {
      home.write(fs::relative(run / "Cargo.toml", home.path()), "half");
    } else {
      fs::create_directories(run / "0/old");
      fs::rename(canonical(), run / "0/old/pdf");
    }
  }
  // What a live run of `u` holds in its folder: settled by mistake, it would
  // be removed or moved out.
  void live_content(User u, const fs::path& run) {
    if (is_extension(u)) {
      home.write(fs::relative(run / "target", home.path()), "quarn-foo");
      home.write(fs::relative(run / "old/quarn-foo", home.path()), program("v0"));
      home.write(fs::relative(run / "new/quarn-foo", home.path()), program("v3"));
    } else if (u == User::ExtCreate) {
      home.write(fs::relative(run / "Cargo.toml", home.path()), "half");
    } else {
      project_a.write(fs::relative(run / "0/old/zed/SKILL.md", project_a.path()), "z");
      project_a.write(fs::relative(run / "0/new/zed/SKILL.md", project_a.path()), "n");
    }
  }
  // What another run settling the area does (each command's own settling).
  void settle_as_another_run(User u) {
    if (is_extension(u)) cli::extension::recover_dead_runs(ext_root());
    else if (u == User::ExtCreate)
      util::settle_ended_runs(area(u), [](const fs::path&) { return util::Settled::Clear; });
    else skills::recover_staging(project_a.path());
  }

  // Nothing is left of the area's work folders but `kept`.
  void only_left(User u, const std::vector<fs::path>& kept) {
    const util::WorkArea a = area(u);
    std::vector<fs::path> left;
    std::error_code ec;
    for (fs::directory_iterator it(a.dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().starts_with(a.prefix) && it->path() != create_target())
        left.push_back(it->path());
    std::sort(left.begin(), left.end());
    std::vector<fs::path> want = kept;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
    if (kept.empty() && a.own_dir) EXPECT_FALSE(fs::exists(a.dir)) << "the empty staging folder goes";
  }

  Tree outside_;

 private:
  ScopedEnv ext_dir_, ci_, notice_;
};

TEST_F(WorkFolderCases, EveryCommandMeetsWhatOtherRunsLeft) {
  std::optional<util::RunFolder> held;
  std::optional<ChildRun> child;
  Tree live_before, dev_before;
  fs::path live_path;
  int hook_calls = 0;
  std::atomic<bool> stop_removing{false};
  std::thread remover;

  // A live run's folder, held by `hold`, holding what such a run holds; it
  // is left exactly as it was, and nothing of it reaches an installed place.
  const auto live_row = [&](User u, std::function<fs::path()> hold) {
    return Case{[&, u, hold] {
                  live_path = hold();
                  EXPECT_FALSE(live_path.empty()) << "the live run made its folder";
                  if (!live_path.empty()) live_content(u, live_path);
                  live_before.clear();
                  walk_tree(live_path, "", live_before);
                },
                [&, u] {
                  Tree now;
                  walk_tree(live_path, "", now);
                  EXPECT_EQ(change_lines(tree_changes(live_before, now)), "<none>");
                  EXPECT_FALSE(fs::exists(canonical("zed")));
                  only_left(u, {live_path});
                  held.reset();
                  child.reset();
                }};
  };
  // An ended run's folder, named for `pid`: settled (what it moved away comes
  // back, which the command's own outcome shows) and gone.
  const auto ended_row = [&](User u, std::function<pid_t()> pid) {
    return Case{[&, u, pid] { killed_leftover(u, run_named(u, pid())); }, [&, u] { only_left(u, {}); }};
  };

  struct Row {
    std::string what;
    std::function<Cell(User)> cell;
  };
  const std::vector<Row> rows = {
      {"an ended run's folder, its pid gone", [&](User u) -> Cell { return ended_row(u, ended_pid); }},
      {"an ended run's folder named for pid 1", [&](User u) -> Cell { return ended_row(u, [] { return pid_t{1}; }); }},
      {"an ended run's folder named for this process",
       [&](User u) -> Cell { return ended_row(u, [] { return ::getpid(); }); }},
      {"a live run's folder, held in this process",
       [&](User u) -> Cell {
         return live_row(u, [&, u] {
           if (is_skill(u)) fs::create_directories(project_a.path() / ".agents");
           held.emplace(area(u));
           return held->path();
         });
       }},
      {"a live run's folder, held by a child process",
       [&](User u) -> Cell {
         return live_row(u, [&, u] {
           child.emplace(area(u));
           return child->path();
         });
       }},
      // Another run settles the area between the making of this run's folder
      // and its lock, taking it for an ended run's: the run makes another.
      {"this run's folder taken for an ended run's before its lock",
       [&](User u) -> Cell {
         return Case{[&, u] {
                       hook_calls = 0;
                       util::seams::set_run_folder_made_hook([&, u](const fs::path& run) {
                         if (hook_calls++ == 0) settle_as_another_run(u);
                         EXPECT_TRUE(hook_calls > 1 || !fs::exists(run)) << "the folder was taken";
                       });
                     },
                     [&, u] {
                       util::seams::set_run_folder_made_hook(nullptr);
                       EXPECT_GE(hook_calls, 2) << "made again after it was taken";
                       only_left(u, {});
                     }};
       }},
      {"the shared staging folder removed meanwhile",
       [&](User u) -> Cell {
         if (u == User::ExtCreate)
           return NoSuchThing{"its work folder lies in the user's folder beside the project, which no run removes"};
         // As other runs that end remove it once empty: once between this
         // run's making of its folder and its lock (the folder taken with
         // it), and on and on in a loop for the whole run.
         return Case{[&, u] {
                       hook_calls = 0;
                       util::seams::set_run_folder_made_hook([&, u](const fs::path& run) {
                         if (hook_calls++ > 0) return;
                         fs::remove(run);
                         fs::remove(area(u).dir);
                       });
                       stop_removing = false;
                       remover = std::thread([&, dir = area(u).dir] {
                         while (!stop_removing) ::rmdir(dir.c_str());
                       });
                     },
                     [&, u] {
                       stop_removing = true;
                       remover.join();
                       util::seams::set_run_folder_made_hook(nullptr);
                       EXPECT_GE(hook_calls, 2) << "made again, the staging folder with it";
                       only_left(u, {});
                     }};
       }},
      {"a link named as a work folder, leading outside",
       [&](User u) -> Cell {
         return Case{[&, u] {
                       fs::create_directories(area(u).dir);
                       fs::create_directory_symlink(u == User::ExtCreate ? victim() : project_b.path() / "old",
                                                    run_named(u, 1, "0badc0df"));
                     },
                     [&, u] { EXPECT_TRUE(fs::is_symlink(run_named(u, 1, "0badc0df"))) << "left as it is"; }};
       }},
      {"a hostile target",
       [&](User u) -> Cell {
         if (u == User::ExtCreate) return NoSuchThing{"a project's work folder names no target: it is the project"};
         if (is_skill(u)) return NoSuchThing{"a skill's work folder names no target: each old copy bears its name"};
         return Case{[&, u] {
                       // One leading out of the root, one a link to the extension's own file.
                       const fs::path out = run_named(u, 1), linked = run_named(u, ::getpid());
                       home.write(fs::relative(out / "target", home.path()), "quarn-../../victim");
                       home.write(fs::relative(out / "old/f", home.path()), "theirs");
                       fs::create_directories(linked);
                       fs::create_symlink(ext_live() / "manifest.toml", linked / "target");
                       home.write(fs::relative(linked / "old/quarn-foo", home.path()), program("v0"));
                     },
                     [&, u] { only_left(u, {}); }};
       }},
      // What a development build left in a work folder of the current name:
      // no record of it is read, and it stays as it is.
      {"a development build's work folder",
       [&](User u) -> Cell {
         if (u == User::ExtCreate)
           return NoSuchThing{"a project's work folder holds the project alone: it has no other form"};
         return Case{[&, u] {
                       const fs::path run = run_named(u, 1);
                       if (is_extension(u)) {
                         home.write(fs::relative(run / "target", home.path()), "quarn-foo");
                         home.write(fs::relative(run / "carry", home.path()), std::string("notes.txt\0", 10));
                         home.write(fs::relative(run / "new/notes.txt", home.path()), "dev");
                       } else {
                         project_a.write(fs::relative(run / "old/zed/SKILL.md", project_a.path()), "z");
                       }
                       dev_before.clear();
                       walk_tree(run, "", dev_before);
                     },
                     [&, u] {
                       Tree now;
                       walk_tree(run_named(u, 1), "", now);
                       EXPECT_EQ(change_lines(tree_changes(dev_before, now)), "<none>");
                       if (is_extension(u)) EXPECT_FALSE(fs::exists(fs::symlink_status(ext_live() / "notes.txt")));
                       else EXPECT_FALSE(fs::exists(fs::symlink_status(canonical("zed"))));
                       only_left(u, {run_named(u, 1)});
                     }};
       }},
      {"a hostile journal",
       [&](User u) -> Cell {
         if (u == User::ExtCreate) return NoSuchThing{"a project's work folder keeps no journal"};
         if (is_skill(u)) return NoSuchThing{"a skill's work folder keeps no journal: its steps are folders"};
         return Case{[&, u] {
                       // Carried paths leading out of the folders: none is followed.
                       const fs::path run = run_named(u, 1);
                       home.write(fs::relative(run / "target", home.path()), "quarn-foo");
                       home.write(fs::relative(run / "new/quarn-foo", home.path()), program("v3"));
                       // Each record names the victim's file by its identity, as a move of it would.
                       struct stat st {};
                       ASSERT_EQ(::lstat((victim() / "f").c_str(), &st), 0);
                       const std::string id = fmt::format("{} {}", static_cast<unsigned long long>(st.st_dev),
                                                          static_cast<unsigned long long>(st.st_ino));
                       std::string journal;
                       for (const std::string& p : {std::string("../../../../victim/f"), victim().string() + "/f",
                                                    std::string("a/../../../../../victim/f")})
                         journal += "moved " + id + " " + p + '\0';
                       home.write(fs::relative(run / "journal", home.path()), journal);
                     },
                     [&, u] { only_left(u, {}); }};
       }},
      {"hostile names in old/",
       [&](User u) -> Cell {
         if (u == User::ExtCreate)
           return NoSuchThing{"a project's work folder has no old/: it holds the project alone"};
         if (is_extension(u))
           return Case{[&, u] {
                         // The old folder a link out of the root, the extension in place.
                         const fs::path run = run_named(u, 1);
                         home.write(fs::relative(run / "target", home.path()), "quarn-foo");
                         fs::create_directory_symlink(victim(), run / "old");
                       },
                       [&, u] { only_left(u, {}); }};
         return Case{[&, u] {
                       const fs::path run = run_named(u, 1);
                       project_a.write(fs::relative(run / "0/old/a\\b/SKILL.md", project_a.path()), "x");
                       fs::create_directory_symlink(project_b.path() / "zed", run / "0/old/zed");
                     },
                     [&, u] {
                       EXPECT_FALSE(fs::exists(fs::symlink_status(canonical("zed"))));
                       EXPECT_FALSE(fs::exists(fs::symlink_status(canonical("yak"))));
                       only_left(u, {});
                     }};
       }},
  };

  for (const Row& row : rows)
    for (const User u : kUsers) {
      SCOPED_TRACE(fmt::format("{} meets {}", name_of(u), row.what));
      Cell cell = row.cell(u);
      if (const auto* none = std::get_if<NoSuchThing>(&cell)) {
        EXPECT_FALSE(none->why.empty()) << "a command without such a thing says why";
        continue;
      }
      const Case& c = std::get<Case>(cell);
      util::seams::set_run_folder_made_hook(nullptr);
      held.reset();
      child.reset();
      start_afresh();
      if (!setup(u)) continue;
      c.leave();
      outcome(u, command(u));
      c.check();
      util::seams::set_run_folder_made_hook(nullptr);
      held.reset();
      child.reset();
    }
}

}  // namespace
}  // namespace quarn::test
