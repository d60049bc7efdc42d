// A refused run changes nothing: for the skill and extension commands, every
// file under the test's home and projects is byte for byte as before (paths,
// types, link targets, modes, contents), the lock file's own ".lock" file and
// the folder it would go in among them. A run that fails part-way leaves only
// what its output reported as done: the skills it marked ✓, and their entries.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/extension/state.h"
#include "skill_fixture.h"
#include "skills/lockfile.h"
#include "util/folder_swap.h"
#include "util/test_seams.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Fixture for runs that may touch the disk. It adds the extension settings to the skill fixture,
// can empty all three test folders between table cases, and takes the snapshots that the tests
// compare. `walk_tree` and the comparison helpers come from the skill fixture's side.
class RefusalProperty : public SkillRepoTest {
 protected:
  // Sends extension files and the registry address to the test's own home and fake server, and
  // removes two variables that the calling environment might have set. The starter is replaced by
  // a counter, so no background upgrade check is launched for real.
  RefusalProperty() {
    set("QUARN_EXTENSIONS_DIR", (home.path() / "ext").string());
    set("QUARN_REGISTRY_URL", fake.base_url() + "/registry/extensions.toml");
    unset("CI");
    unset("QUARN_NO_EXTENSION_NOTICE");
    util::seams::set_upgrade_check_starter([this](const std::string&) { ++checks_started; });
  }
  // Both hooks are global and must be taken back before the fixture ends: the starter captures
  // `this`, and a renamer could remain after a case that stopped early. The variables then get
  // their saved values, or are unset if they did not exist.
  ~RefusalProperty() override {
    util::seams::set_install_renamer(nullptr);
    util::seams::set_upgrade_check_starter(nullptr);
    for (auto& [k, v] : saved_)
      if (v) ::setenv(k.c_str(), v->c_str(), 1);
      else ::unsetenv(k.c_str());
  }
  // The old value is saved first; after `setenv` it could no longer be read for the restore.
  void set(const std::string& k, const std::string& v) {
    save(k);
    ::setenv(k.c_str(), v.c_str(), 1);
  }
  void unset(const std::string& k) {
    save(k);
    ::unsetenv(k.c_str());
  }

  // Empties the folders but keeps them, because their paths are already part of the environment
  // and of the prepared arguments.
  void clear_all() {
    for (const TempDir* d : std::vector<const TempDir*>{&home, &project_a, &project_b})
      for (const auto& e : fs::directory_iterator(d->path())) {
        // Gives the owner access again so that a folder left without it can be removed. `nofollow`
        // keeps the change off whatever a link points to.
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow);
        fs::remove_all(e.path());
      }
  }

  // Home and both projects, the lock file's ".lock" included: a refused run
  // does not make it either.
  Tree everything() const {
    Tree t;
    // The second argument becomes the first part of every key. `done_may_change` relies on these
    // names, as in "home/.agents" or "b/.claude/skills/pdf".
    walk_tree(home.path(), "home", t);
    walk_tree(project_a.path(), "a", t);
    walk_tree(project_b.path(), "b", t);
    return t;
  }

  // This program's entries in the lock file, by name, as raw values.
  std::map<std::string, json::Value> own_entries() const {
    std::map<std::string, json::Value> out;
    // Entries of other tools are passed over, so the comparisons concern this program's alone. The
    // file has to be readable as a lock file; callers with a broken one must not ask.
    for (const auto& [name, v] : skills::read_lockfile(lock_file()).skills)
      if (skills::is_own_skill_entry(v)) out.emplace(name, v);
    return out;
  }

  // The latest release of o/quarn-<n> with one asset for this platform.
  // `fetched`: the run downloads the asset (a dry run does not).
  void release(const std::string& n, const std::string& tag, const std::string& body, const std::string& digest,
               bool fetched = true) {
    // The size is taken from the body, but the digest is the caller's, so a test can announce a
    // wrong one. The tag is part of the download path, which keeps the assets of different
    // versions apart.
    fake.on("GET", "/o/quarn-" + n + "/-/releases/latest",
            Reply{.body = R"({"tag_name":")" + tag + R"(","assets":[{"name":"quarn-)" + n +
                          R"(-linux-amd64","browser_download_url":")" + fake.base_url() + "/dl/" + n + "/" + tag +
                          R"(","size":)" + std::to_string(body.size()) + R"(,"hash_algo":"sha256","hash_value":")" +
                          digest + R"("}]})"});
    if (fetched)
      fake.on("GET", "/dl/" + n + "/" + tag, Reply{.body = body, .content_type = "application/octet-stream"});
  }
  // Writes an installation directly, without running the install command: a manifest with tag v1
  // and a script at the absolute path the manifest names.
  void installed_extension(const std::string& n) {
    home.write("ext/quarn-" + n + "/manifest.toml",
               "[extension]\nname = \"quarn-" + n +
                   "\"\nkind = \"binary\"\nhost = \"h\"\nowner = \"o\"\nrepo = "
                   "\"quarn-" +
                   n + "\"\ntag = \"v1\"\n\n[install]\ninstalled_at = \"t\"\nbinary_path = \"" +
                   (home.path() / ("ext/quarn-" + n + "/quarn-" + n)).string() + "\"\n");
    home.write("ext/quarn-" + n + "/quarn-" + n, "#!/bin/sh\necho v1\n");
  }

  // Another skill of the repository, zed, listed after pdf.
  void serve_two_skills(bool zed_downloads) {
    // The same repository answers for both skills, and tag v1 is the ref in the download paths.
    // With `zed_downloads` false, only the file of zed fails, so pdf can be finished first and the
    // run breaks off in between.
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"},)"
                          R"({"name":"zed","path":"skills/zed","type":"tree"}]})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
            Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob"}]})"});
    fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md", Reply{.body = kPdfSkillMd, .content_type = "text/plain"});
    fake.on("GET", "/o/g/r/-/git/contents/skills/zed",
            Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/zed/SKILL.md","type":"blob"}]})"});
    if (zed_downloads)
      fake.on("GET", "/o/g/r/-/git/raw/v1/skills/zed/SKILL.md",
              Reply{.body = kPdfSkillMd, .content_type = "text/plain"});
    else fake.on("GET", "/o/g/r/-/git/raw/v1/skills/zed/SKILL.md", Reply{.status = 500, .body = "down"});
  }

  // Has to stay 0 over all refused runs, since starting the check would be an effect outside the
  // compared files.
  int checks_started = 0;

 private:
  // Copies the text at once, because the pointer from `getenv` may not survive a later `setenv`.
  // An unset variable is stored as nullopt, which differs from one set to an empty value.
  void save(const std::string& k) {
    const char* old = std::getenv(k.c_str());
    saved_.emplace_back(k, old ? std::optional<std::string>(old) : std::nullopt);
  }
  // Restored in the order saved; each name is saved once here, so the first value kept is the
  // original.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An entry of another tool under the same name. The unusual number 1E2 is there on purpose for a
// byte comparison: a rewrite that tidied it to another spelling would show up as a changed file.
const std::string kLockOf = R"({"version":3,"skills":{"pdf":{"sourceType":"github","n":1E2}}})";
// pdf installed by this program in project b, as a lock file no run of it
// has locked yet (another tool wrote it, or it was copied over).
const std::string kOwnLock =
    R"({"version":3,"skills":{"pdf":{"files":[{"path":"SKILL.md","sha":"s1","size":40}],"host":"h",)"
    R"("installMode":"symlink","installedAgents":["cursor"],"installedAt":"t","ref":"v1",)"
    R"("skillPath":"skills/pdf/SKILL.md","skillRoot":"skills/pdf","source":"o/g/r","sourceType":"quarn",)"
    R"("sourceUrl":"https://h/o/g/r.git","updatedAt":"t"}}})";

// A table of refusals, each run on freshly emptied folders. The runs that exit 0 belong here as
// well: they have nothing to do, or were declined, and must leave the disk equally untouched.
TEST_F(RefusalProperty, ARefusedSkillOrExtensionCommandChangesNoFile) {
  const std::string b = project_b.str();
  const std::vector<std::string> install{"skill", "install", "o/g/r",   "pdf",
                                         "--dir", b,         "--agent", "claude-code,cursor"};
  // An installation of pdf in project a, recorded in the lock file.
  auto installed_in_a = [&] {
    serve_install();
    auto r = install_into(project_a);
    // An ASSERT inside a lambda leaves only the lambda. The loop below therefore asks for fatal
    // failures after each setup.
    ASSERT_EQ(r.exit, 0) << r.err;
  };
  // Only the release and the list of skills. It is for runs that must be refused before the files
  // of pdf are asked for.
  auto serve_listing = [&] {
    fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
    fake.on("GET", "/o/g/r/-/git/contents/skills",
            Reply{.body = R"({"entries":[{"name":"pdf","path":"skills/pdf","type":"tree"}]})"});
  };
  const std::string v1 = "#!/bin/sh\necho v1\n";
  // Takes the arguments by value, so the shared `install` list stays without --force for the other
  // cases.
  auto with_force = [](std::vector<std::string> args) {
    args.push_back("--force");
    return args;
  };
  struct Case {
    const char* what;
    std::function<void()> setup;  // sets up exactly the routes the run asks for
    std::vector<std::string> args;
    // Compared as a part, since many messages go on with a path or a system reason.
    std::string err;  // a part of standard error
    int exit = 1;
    std::string stdin_text = {};
  };
  const std::vector<Case> cases = {
      // skill install
      {"install: --pin differs from the @ref, on a fresh lock file",
       [] {},
       {"skill", "install", "o/g/r@v2", "--pin", "v0", "--dir", b, "--agent", "cursor"},
       "错误: --pin v0 与 source 中的 @v2 不一致：锁定的 ref 必须就是安装的 ref\n\n"},
      {"install: the name is another tool's in the lock file",
       [&] {
         // The listing is enough: the name is found in the lock file before any file is
         // downloaded, though the entry is not this program's.
         serve_listing();
         home.write(".agents/.skill-lock.json", kLockOf);
       },
       install, "skill 'pdf' 已安装（lockfile 已有记录）"},
      {"install: a folder of the user's own where the agent's link would go",
       [&] {
         serve_install();
         project_b.write(".claude/skills/pdf/SKILL.md", "mine");
       },
       install, "agent 目录已存在且不是 quarnctl 创建的："},
      {"install: the user's own canonical folder, with no entry in the lock file",
       [&] {
         serve_install();
         project_b.write(".agents/skills/pdf/SKILL.md", "---\nname: pdf\n---\nmine\n");
         project_b.write(".agents/skills/pdf/notes.txt", "the user's notes");
       },
       install,
       "skill 目录已存在且不是 quarnctl 创建的：" + (project_b.path() / ".agents/skills/pdf").string() +
           "\n\n提示：确认可以覆盖后用 --force 重试\n"},
      {"install: a canonical folder stamped for another source",
       [&] {
         // The folder carries this program's stamp, but for x/y/z instead of o/g/r. A stamp alone
         // does not permit replacing it; the source has to match.
         serve_install();
         project_b.write(".agents/skills/pdf/SKILL.md",
                         "---\nmetadata:\n  quarn-repo: x/y/z\n  quarn-path: skills/pdf/SKILL.md\n---\n");
       },
       install, "skill 目录已存在且不是 quarnctl 创建的："},
      {"install: a file where the canonical folder would be",
       [&] {
         serve_install();
         project_b.write(".agents/skills/pdf", "a file");
       },
       install, "skill 目录已存在且不是 quarnctl 创建的："},
      {"install: a file where an agent's folder would be made",
       [&] {
         // A plain file blocks the path of the agent link, so its parent folder cannot be made.
         // The canonical folder must not be left behind as a half-finished install.
         serve_install();
         project_b.write(".claude", "a file");
       },
       install, "创建父目录失败："},
      {"install --force: the new folder cannot take the old one's place",
       [&] {
         serve_install();
         // A real installation first, so that there is an old folder which --force has to replace
         // and, when that fails, put back.
         ASSERT_EQ(install_into(project_b).exit, 0);
         serve_install();
         const fs::path canonical = project_b.path() / ".agents/skills/pdf";
         // Fails only the move of the new folder out of staging into the canonical place. Other
         // moves are real, including the one that brings the old folder back; failing them all
         // would test something else.
         util::seams::set_install_renamer([canonical](util::FolderMove how, const fs::path& from, const fs::path& to) {
           if (to == canonical && from.string().find("/new/") != std::string::npos)
             return std::make_error_code(std::errc::device_or_resource_busy);
           return util::system_move(how, from, to);
         });
       },
       with_force(install), "原子重命名失败（已重试 6 次）"},
      {"install: an unknown agent",
       serve_listing,
       {"skill", "install", "o/g/r", "pdf", "--dir", b, "--agent", "nope"},
       "未知 agent 'nope'"},
      {"install: a bad --scope",
       serve_listing,
       {"skill", "install", "o/g/r", "pdf", "--scope", "x", "--agent", "cursor"},
       "--scope 必须是 'project' 或 'user'"},
      {"install: a lock file that is not JSON",
       [&] {
         serve_listing();
         home.write(".agents/.skill-lock.json", "{nope");
       },
       install, "解析 lockfile JSON 失败："},
      {"install: a lock file no write can land on",
       [&] {
         serve_listing();
         fs::create_directories(lock_file().parent_path());
         // The link's target is its own file name, so following it never ends.
         fs::create_symlink(lock_file().filename(), lock_file());
       },
       install, "原子重命名 lockfile 失败："},
      {"install: a lock file of a later version",
       [&] {
         serve_listing();
         home.write(".agents/.skill-lock.json", R"({"version":4,"skills":{}})");
       },
       install, "lockfile version=4 不支持"},
      {"install: a write that would take the lock file past the bound a read accepts",
       [&] {
         serve_install();
         // Another tool's file just below the bound, laid out as this program
         // writes it: the new entry would take it past.
         const std::string head = "{\n  \"version\": 3,\n  \"skills\": {\n    \"theirs\": {\n      \"pad\": \"",
                           tail = "\",\n      \"sourceType\": \"github\"\n    }\n  }\n}";
         // 64 << 20 is 67108864 bytes. Taking away the lengths of head and tail and another 300
         // makes the file exactly 300 bytes shorter than the bound: still readable, but too full
         // for another entry.
         home.write(".agents/.skill-lock.json",
                    head + std::string((std::size_t{64} << 20) - 300 - head.size() - tail.size(), 'x') + tail);
       },
       install, "文件超过 67108864 字节"},
      {"install: the skills folder links out of the project",
       [&] {
         serve_install();
         project_a.write("skills/pdf/own.txt", "the user's");
         fs::create_directories(project_b.path() / ".agents");
         // `.agents/skills` leads into project a. Following it would write into a folder outside
         // the install root, so the snapshot of project a matters here too.
         fs::create_directory_symlink(project_a.path() / "skills", project_b.path() / ".agents/skills");
       },
       install, "其上级目录是指向安装根目录"},
      {"install: the staging folder is a link",
       [&] {
         serve_install();
         project_a.write("elsewhere/keep.txt", "x");
         fs::create_directories(project_b.path() / ".agents");
         // The staging folder would be filled and emptied during an install; through this link
         // that would happen to files in project a.
         fs::create_directory_symlink(project_a.path() / "elsewhere", project_b.path() / ".agents/.quarnctl-staging");
       },
       install, "拒绝使用暂存目录"},
      {"install: listed paths that name one file",
       [&] {
         serve_listing();
         fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
                 Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob"},)"
                               R"({"name":"a","path":"skills/pdf/a","type":"tree"}]})"});
         // The paths "a/x" and "a/x/" are different strings but lead to one place on disk. Their
         // contents, 1 and 2, differ, so one would silently replace the other.
         fake.on("GET", "/o/g/r/-/git/contents/skills/pdf/a",
                 Reply{.body = R"({"entries":[{"name":"x","path":"skills/pdf/a/x","type":"blob"},)"
                               R"({"name":"x","path":"skills/pdf/a/x/","type":"blob"}]})"});
         fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md",
                 Reply{.body = kPdfSkillMd, .content_type = "text/plain"});
         fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/a/x", Reply{.body = "1", .content_type = "text/plain"});
         fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/a/x/", Reply{.body = "2", .content_type = "text/plain"});
       },
       install, "指向同一个文件"},
      {"install: a server error before the first change",
       [&] {
         serve_listing();
         fake.on("GET", "/o/g/r/-/git/contents/skills/pdf", Reply{.status = 500, .body = "down"});
       },
       install, "列目录 'skills/pdf' 失败（ref=v1）"},
      // skill update
      {"update: a name not in the lock file",
       installed_in_a,
       {"skill", "update", "nope", "--dir", b, "--agent", "cursor"},
       "skill 'nope' 不在 quarn lockfile 中"},
      {"update: a folder of the user's own where the agent's link would go",
       [&] {
         serve_install();
         // Installed for cursor only, which leaves the place for claude-code free; the user's own
         // file is then put there before the update asks for that agent.
         ASSERT_EQ(install_into(project_b, "cursor").exit, 0);
         project_b.write(".claude/skills/pdf/SKILL.md", "mine");
         serve_update("s9");
       },
       {"skill", "update", "pdf", "--dir", b, "--agent", "claude-code"},
       "agent 目录已存在且不是 quarnctl 创建的："},
      {"update: the user's own canonical folder where the entry's skill is installed elsewhere",
       [&] {
         installed_in_a();
         // The lock entry comes from the installation in project a and says nothing about this
         // folder in b. The update must not take the shared name as proof that the folder is its
         // own.
         project_b.write(".agents/skills/pdf/SKILL.md", "---\nname: pdf\n---\nmine\n");
         serve_update("s9");
       },
       {"skill", "update", "pdf", "--dir", b, "--agent", "claude-code,cursor"},
       "skill 目录已存在且不是 quarnctl 创建的：" + (project_b.path() / ".agents/skills/pdf").string() + "\n"},
      {"update: a server error before the first change",
       [&] {
         installed_in_a();
         fake.on("GET", "/o/g/r/-/releases/latest", Reply{.status = 500, .body = "down"});
         // The default ref is looked up in two ways, latest release and head. Both have to fail
         // for the run to end before it changes anything.
         fake.on("GET", "/o/g/r/-/git/head", Reply{.status = 500, .body = "down"});
       },
       {"skill", "update", "pdf", "--dir", project_a.str(), "--agent", "claude-code,cursor"},
       "get_head 失败：无法解析 'o/g/r' 的默认分支"},
      // skill remove
      {"remove: a name not in the lock file",
       installed_in_a,
       {"skill", "remove", "nope", "--dir", b},
       "skill 'nope' 不在 lockfile 中"},
      {"remove: another tool's entry",
       [&] { home.write(".agents/.skill-lock.json", kLockOf); },
       {"skill", "remove", "pdf", "--dir", b},
       "的 sourceType 不是 \"quarn\""},
      // Decided on the lock file's content: before its lock is taken, so
      // neither the ".lock" nor the folder it would go in is made.
      {"remove: a name, with no lock file and no ~/.agents",
       [] {},
       {"skill", "remove", "nope", "--scope", "user"},
       "错误: skill 'nope' 不在 lockfile 中\n\n可选 (quarn): (无已装的 quarn skill)\n"},
      {"remove: a name not in a lock file no run has locked",
       [&] { home.write(".agents/.skill-lock.json", kOwnLock); },
       {"skill", "remove", "pdf", "nope", "--dir", b},
       "错误: skill 'nope' 不在 lockfile 中\n\n可选 (quarn): pdf\n"},
      {"remove: an own entry that does not decode",
       [&] { home.write(".agents/.skill-lock.json", R"({"version":3,"skills":{"pdf":{"sourceType":"quarn"}}})"); },
       {"skill", "remove", "pdf", "--dir", b},
       "lockfile 'pdf' entry 反序列化失败："},
      {"remove: a lock file of a later version",
       [&] { home.write(".agents/.skill-lock.json", R"({"version":4,"skills":{}})"); },
       {"skill", "remove", "pdf", "--scope", "user"},
       "lockfile version=4 不支持"},
      {"remove: a bad --scope",
       [&] { home.write(".agents/.skill-lock.json", kOwnLock); },
       {"skill", "remove", "pdf", "--scope", "x"},
       "--scope 必须是 'project' 或 'user'"},
      {"update: a name not in a lock file no run has locked",
       [&] { home.write(".agents/.skill-lock.json", kOwnLock); },
       {"skill", "update", "nope", "--dir", b, "--agent", "cursor"},
       "skill 'nope' 不在 quarn lockfile 中"},
      {"update: no lock file at all",
       [] {},
       {"skill", "update", "--all", "--scope", "user", "--agent", "cursor"},
       "",
       0},
      {"list: no lock file at all", [] {}, {"skill", "list"}, "", 0},
      {"init: SKILL.md there already",
       [&] { project_b.write("SKILL.md", "mine"); },
       {"skill", "init", "pdf", "--dir", b},
       "SKILL.md 已存在："},
      {"init: a name with a path separator",
       [] {},
       {"skill", "init", "a/b", "--dir", b + "/new"},
       "skill 名 'a/b' 不合法"},
      {"remove: a lock file that is not JSON",
       [&] { home.write(".agents/.skill-lock.json", "[1,"); },
       {"skill", "remove", "pdf", "--dir", b},
       "解析 lockfile JSON 失败："},
      {"remove: only the user's own folders in this project",
       [&] {
         installed_in_a();
         project_b.write(".agents/skills/pdf/SKILL.md", "---\nname: pdf\n---\nmine\n");
         fs::create_directories(project_b.path() / ".claude/skills");
         // A link in project b that leads to the real installation in a. Removing with --dir b
         // must neither delete this link nor reach through it.
         fs::create_directory_symlink(project_a.path() / ".agents/skills/pdf", project_b.path() / ".claude/skills/pdf");
       },
       {"skill", "remove", "pdf", "--dir", b},
       "",
       0},
      // extensions
      {"ext install: a name that leaves the folder",
       [] {},
       {"ext", "install", "o/quarn-..", "--force"},
       "无效的 extension 名称 '..'"},
      {"ext install: a name of a built-in command",
       [] {},
       {"ext", "install", "o/quarn-repo"},
       "与 quarnctl 内置子命令冲突"},
      {"ext install: installed already",
       [&] { installed_extension("foo"); },
       {"ext", "install", "o/quarn-foo"},
       "extension 'quarn-foo' 已安装"},
      {"ext install: a server error before the first change",
       [&] { fake.on("GET", "/o/quarn-foo/-/releases/latest", Reply{.status = 500, .body = "down"}); },
       {"ext", "install", "o/quarn-foo"},
       "获取 latest release 失败"},
      {"ext install --force: a digest that does not match",
       [&] {
         installed_extension("foo");
         // 64 characters is the length of a SHA-256 in hex, so the digest is well formed and fails
         // only in the comparison with the download. The installed v1 must survive this even with
         // --force.
         release("foo", "v2", "#!/bin/sh\necho v2\n", std::string(64, 'a'));
       },
       {"ext", "install", "o/quarn-foo", "--force"},
       "SHA256 校验失败"},
      {"ext upgrade: a manifest that is not TOML",
       [&] { home.write("ext/quarn-foo/manifest.toml", "[extension\n"); },
       {"ext", "upgrade", "foo"},
       "解析 manifest TOML 失败"},
      {"the daily check: a state file that is not TOML",
       [&] {
         installed_extension("foo");
         // The background check may not repair or replace a state file it cannot read.
         home.write("ext/state.toml", "[updates\n");
       },
       {"ext", "_check-upgrades"},
       "",
       0},  // the background check fails quietly
      {"the daily check: a manifest that is not TOML",
       [&] {
         installed_extension("foo");
         home.write("ext/quarn-foo/manifest.toml", "[extension\n");
       },
       {"ext", "_check-upgrades"},
       "",
       0},
      {"ext remove: a name that leaves the folder",
       [&] { home.write("victim/keep.txt", "x"); },
       {"ext", "remove", "../victim", "-y"},
       "无效的 extension 名称"},
      {"ext remove: not installed", [] {}, {"ext", "remove", "nope", "-y"}, "extension 'quarn-nope' 未安装"},
      {"ext upgrade: not installed", [] {}, {"ext", "upgrade", "nope"}, "extension 'quarn-nope' 未安装"},
      {"ext remove: declined", [&] { installed_extension("foo"); }, {"ext", "remove", "foo"}, "", 0, "no\n"},
      {"ext remove: a link named like an extension that leads to a file",
       [&] {
         home.write("outside.txt", "x");
         fs::create_directories(home.path() / "ext");
         // The link has the name of an installed extension, but its target is a file outside the
         // folder. It does not count as installed, and both the link and the file stay.
         fs::create_symlink(home.path() / "outside.txt", home.path() / "ext/quarn-lnk");
       },
       {"ext", "remove", "lnk", "-y"},
       "extension 'quarn-lnk' 未安装"},
      {"ext create: a name without the prefix", [] {}, {"ext", "create", "foo"}, "extension 名称必须以 'quarn-' 开头"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases share one fixture, so each starts from empty folders; leftovers of the previous case
    // could otherwise cause the refusal.
    clear_all();
    c.setup();
    if (::testing::Test::HasFatalFailure()) return;
    // Taken after the setup, so what a preparing install wrote, its ".lock" file included, belongs
    // to the state that must not change.
    const Tree before = everything();
    auto r = run(c.args, {.stdin_text = c.stdin_text});
    // Reset right after the run; the next setup may need an installation with working moves.
    util::seams::set_install_renamer(nullptr);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(change_lines(tree_changes(before, everything())), "<none>");
  }
  // Checked once after the loop and so covers the preparing installs as well.
  EXPECT_EQ(checks_started, 0);
}

// The skills a run marked done ("  ✓ installed" and the like below their
// "── name ──" line).
std::set<std::string> marked_done(const std::string& out) {
  // Reads the output line by line, remembering the name of the latest heading. A check mark before
  // any heading is ignored, and several marks below one heading count once because the result is a
  // set.
  std::set<std::string> done;
  std::string current;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    // Without this a last line that has no line break would be lost.
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    at = end + 1;
    // Sizes are in bytes, and each dash takes 3 in UTF-8, so both markers are 7 long. "── pdf ──"
    // has 17 bytes, and 17 - 7 - 7 leaves the 3 of "pdf". The size test below keeps a line whose
    // two markers overlap from giving a negative length.
    const std::string_view open = "── ", close = " ──";
    if (line.starts_with(open) && line.ends_with(close) && line.size() > open.size() + close.size())
      current = line.substr(open.size(), line.size() - open.size() - close.size());
    else if (line.starts_with("  ✓ ") && !current.empty()) done.insert(current);
  }
  return done;
}

// Whether a changed path is one the done skills may change in project b:
// their canonical and agent folders, the lock file, and new folders above them.
bool done_may_change(const std::string& change, const std::set<std::string>& done, const Tree& after) {
  // A change line starts with a sign and one more character before the key, as in "+
  // home/.agents".
  const std::string key = change.substr(2);
  // Allowed as a whole here; `expect_only_done_changed` compares its entries one by one.
  if (key == "home/.agents/.skill-lock.json") return true;
  // Made by the run that first writes the lock file, never removed.
  if (key == "home/.agents/.skill-lock.json.lock") return change[0] == '+' && !done.empty();
  for (const auto& name : done)
    for (const std::string dir : {"b/.agents/skills/", "b/.claude/skills/"}) {
      const std::string place = dir + name;
      // The added slash keeps a name that merely begins the same apart: "pdf2" is not inside
      // "pdf".
      if (key == place || key.starts_with(place + "/")) return true;
      // A folder made on the way there.
      auto it = after.find(key);
      // For the place "b/.agents/skills/pdf" this accepts a new "b/.agents" or "b/.agents/skills",
      // but only as a folder. A new file at such a path, or a changed folder that existed before,
      // is still reported.
      if (change[0] == '+' && it != after.end() && it->second.type == 'd' && place.starts_with(key + "/")) return true;
    }
  return change[0] == '+' && key == "home/.agents";
}

// Checks a finished run against the trees before and after it: only what its
// output marked done changed, and the lock file holds exactly the entries
// before plus (or, for remove, minus) the done ones, the others as they were.
void expect_only_done_changed(const Tree& before, const Tree& after, const HandlerResult& r,
                              const std::map<std::string, json::Value>& entries_before,
                              const std::map<std::string, json::Value>& entries_after, bool removes) {
  // The program's own output is the standard: whatever changed without a mark counts as stray.
  const auto done = marked_done(r.out);
  std::vector<std::string> stray;
  for (const auto& c : tree_changes(before, after))
    if (!done_may_change(c, done, after)) stray.push_back(c);
  EXPECT_EQ(change_lines(stray), "<none>") << "done: " << ::testing::PrintToString(done) << "\n" << r.out << r.err;
  std::set<std::string> expected, names;
  // For a removal the done names are taken out of the entries from before; otherwise they are
  // added below. With {pdf} before and zed done, an install expects {pdf, zed}.
  for (const auto& [n, v] : entries_before)
    if (!(removes && done.contains(n))) expected.insert(n);
  if (!removes) expected.insert(done.begin(), done.end());
  for (const auto& [n, v] : entries_after) names.insert(n);
  EXPECT_EQ(names, expected) << r.out;
  // Entries not marked done must also keep their values. One that disappeared has already failed
  // the comparison of names, so it is skipped here, where `at` would throw.
  for (const auto& [n, v] : entries_before)
    if (!done.contains(n) && entries_after.contains(n)) EXPECT_TRUE(entries_after.at(n) == v) << n;
}

// In each case pdf is completed and then zed fails, so the exit code is 1 while one skill is done.
// That skill has to stay, and nothing of zed may be left over.
TEST_F(RefusalProperty, ARunThatFailsPartWayLeavesOnlyWhatItReportedDone) {
  const std::string b = project_b.str();
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> args;
    // Stated separately from the output, because the later comparison trusts the marks; a run that
    // marked nothing or too much is caught by this set.
    std::set<std::string> done;
    bool removes = false;
  };
  const std::vector<Case> cases = {
      {"install: the second skill cannot be downloaded",
       [&] { serve_two_skills(false); },
       {"skill", "install", "o/g/r", "--dir", b, "--agent", "claude-code,cursor"},
       {"pdf"}},
      {"install: the second skill's agent folder is the user's own",
       [&] {
         serve_two_skills(true);
         // Both downloads succeed this time. The conflict is in project b, at the agent folder of
         // the second skill.
         project_b.write(".claude/skills/zed/SKILL.md", "mine");
       },
       {"skill", "install", "o/g/r", "--dir", b, "--agent", "claude-code,cursor"},
       {"pdf"}},
      {"update: the second skill's folder cannot be listed",
       [&] {
         serve_two_skills(true);
         // Both skills are installed for cursor first, so the update finds two entries of its own.
         // Asking for claude-code in addition gives pdf a new agent folder to make.
         ASSERT_EQ(run({"skill", "install", "o/g/r", "--dir", b, "--agent", "cursor"}).exit, 0);
         fake.on("GET", "/o/g/r/-/releases/latest", Reply{.body = R"({"tag_name":"v1"})"});
         // The new "sha" marks the file of pdf as changed, so there is something to update before
         // the listing of zed fails.
         fake.on("GET", "/o/g/r/-/git/contents/skills/pdf",
                 Reply{.body = R"({"entries":[{"name":"SKILL.md","path":"skills/pdf/SKILL.md","type":"blob",)"
                               R"("sha":"s9"}]})"});
         fake.on("GET", "/o/g/r/-/git/raw/v1/skills/pdf/SKILL.md",
                 Reply{.body = kPdfSkillMd, .content_type = "text/plain"});
         fake.on("GET", "/o/g/r/-/git/contents/skills/zed", Reply{.status = 500, .body = "down"});
       },
       {"skill", "update", "--all", "--dir", b, "--agent", "claude-code,cursor"},
       {"pdf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_all();
    c.setup();
    if (::testing::Test::HasFatalFailure()) return;
    const Tree before = everything();
    // Read after the setup and before the run: the update case already has entries, the install
    // cases have none.
    const auto entries_before = own_entries();
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(marked_done(r.out), c.done) << r.out;
    expect_only_done_changed(before, everything(), r, entries_before, own_entries(), c.removes);
  }
}

// Seeded layouts of project b around an install of pdf: whatever is there,
// a refused install changes nothing, and one that succeeds changes only the
// skill it reports installed and its entry.
TEST_F(RefusalProperty, OverGeneratedProjectsAnInstallChangesOnlyWhatItReports) {
  // Registered once for all iterations, since `clear_all` touches only files and leaves the fake's
  // routes alone.
  serve_install();
  const fs::path canonical = project_b.path() / ".agents/skills/pdf";
  const fs::path claude = project_b.path() / ".claude/skills/pdf";
  // Content as an installation of skills/pdf from `repo` would be stamped. The same text with
  // another repository gives the foreign folder of layout 7.
  auto stamped = [](const std::string& repo) {
    return "---\nname: pdf\nmetadata:\n  quarn-repo: " + repo + "\n  quarn-path: skills/pdf/SKILL.md\n---\nkept\n";
  };
  // Puts one numbered layout at a canonical or agent place. The parent folders are made even for
  // layout 0, so "nothing" means an empty parent rather than a missing one.
  auto place = [&](const fs::path& at, int what) {
    fs::create_directories(at.parent_path());
    switch (what) {
      case 0: break;  // nothing
      // `write` takes paths inside project b, hence the conversion from the absolute place.
      case 1: project_b.write(fs::relative(at / "SKILL.md", project_b.path()), "the user's own"); break;
      case 2: project_b.write(fs::relative(at, project_b.path()), "a file"); break;
      case 3: fs::create_directory_symlink(project_a.path() / "mine", at); break;
      // A link whose target does not exist. A check that follows links would take this place for
      // free.
      case 4: fs::create_directory_symlink(project_b.path() / "nowhere", at); break;
      // The form of a proper agent link. It makes sense only at the agent place; at the canonical
      // one it would point to itself, which is why 5 is absent from `canonical_layouts`.
      case 5: fs::create_directory_symlink(canonical, at); break;
      case 6: project_b.write(fs::relative(at / "SKILL.md", project_b.path()), stamped("o/g/r")); break;
      case 7: project_b.write(fs::relative(at / "SKILL.md", project_b.path()), stamped("x/y/z")); break;
    }
  };
  // What the canonical place may hold; 6 is this very skill's (as remove
  // --keep-files leaves it), the others are not this program's.
  const std::vector<int> canonical_layouts = {0, 1, 2, 3, 4, 6, 7};
  const std::vector<std::string> locks = {"", R"({"version":3,"skills":{"pdf":{"sourceType":"github"}}})", "{bad",
                                          R"({"version":9,"skills":{}})"};
  // A fixed seed, and remainders instead of a library distribution, give the same layouts on every
  // platform, so a reported iteration can be repeated.
  std::mt19937 gen(20240611);
  int refused = 0, installed = 0;
  for (int i = 0; i < 240; ++i) {
    // Agent layouts go from 0 to 5; the stamped ones, 6 and 7, are used at the canonical place
    // only. With 7 canonical layouts, 6 agent layouts, 4 lock files and the force flag there are
    // 336 combinations, of which 240 are drawn, possibly with repeats.
    const int c = canonical_layouts[gen() % canonical_layouts.size()], a = static_cast<int>(gen() % 6);
    const std::size_t lock = gen() % locks.size();
    const bool force = gen() % 2;
    SCOPED_TRACE(::testing::Message() << "iteration " << i << ": canonical " << c << ", claude " << a << ", lock "
                                      << lock << (force ? ", --force" : ""));
    clear_all();
    // The target of layout 3. It is in project a, so an install that wrote through the link would
    // show in the comparison.
    project_a.write("mine/SKILL.md", "linked from b");
    place(canonical, c);
    // With no canonical folder, link 5 would lead nowhere, which layout 4 already covers. The
    // agent place then stays empty.
    if (a != 5 || c != 0) place(claude, a);
    if (!locks[lock].empty()) home.write(".agents/.skill-lock.json", locks[lock]);
    const Tree before = everything();
    // Only the first two choices, no file and another tool's entry, can be read. The broken file
    // and the later version are not parsed here.
    const auto entries_before = lock < 2 ? own_entries() : std::map<std::string, json::Value>{};
    std::vector<std::string> args{"skill", "install",       "o/g/r",   "pdf",
                                  "--dir", project_b.str(), "--agent", "claude-code,cursor"};
    if (force) args.push_back("--force");
    auto r = run(args);
    const Tree after = everything();
    (r.exit != 0 ? refused : installed)++;
    // Layout 0 has nothing in the way, and 6 is this skill's own folder, so both may be installed
    // without --force. Whatever the agent place and the lock file hold, the other layouts must be
    // refused.
    if (c != 0 && c != 6 && !force)
      EXPECT_NE(r.exit, 0) << "a canonical folder not this program's is replaced only with --force\n" << r.out;
    if (r.exit != 0) {
      EXPECT_EQ(marked_done(r.out), std::set<std::string>{}) << r.out;
      // A refusal is held to the strict comparison, without the allowances of `done_may_change`,
      // so even the lock file may not differ.
      EXPECT_EQ(change_lines(tree_changes(before, after)), "<none>") << r.err;
    } else {
      EXPECT_EQ(marked_done(r.out), std::set<std::string>{"pdf"}) << r.out;
      expect_only_done_changed(before, after, r, entries_before, own_entries(), false);
    }
  }
  // The layouts reach both outcomes.
  EXPECT_GT(refused, 0);
  // Together with the check above this keeps the test from passing on one kind of outcome alone,
  // for example if every install were refused.
  EXPECT_GT(installed, 0);
}

}  // namespace
}  // namespace quarn::test
