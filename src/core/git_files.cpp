// The reader's entry: the environment, discovery of the repository, and the
// facts gathered from its parts (configuration syntax, value doubts, the git
// directory's files, refs, remotes).
#include "core/git_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iterator>

#include "core/git_files_doubts.h"
#include "core/git_files_gitdir.h"
#include "core/git_files_refs.h"
#include "core/git_files_remotes.h"
#include "core/git_files_syntax.h"

extern char** environ;

namespace quarn::core {

using namespace git_files_detail;

namespace {

constexpr std::size_t kConfigLimit = 4u << 20;

class Env {
 public:
  explicit Env(const std::vector<std::string>& entries) : entries_(entries) {}
  std::optional<std::string> get(std::string_view name) const {
    for (const auto& e : entries_)
      if (e.size() > name.size() && e.starts_with(name) && e[name.size()] == '=') return e.substr(name.size() + 1);
    return std::nullopt;
  }
  // The first GIT_ variable that may change what git sees.
  std::optional<std::string> unhandled_git_variable() const {
    static constexpr std::string_view harmless[] = {"GIT_CONFIG_NOSYSTEM",
                                                    "GIT_TERMINAL_PROMPT",
                                                    "GIT_ASKPASS",
                                                    "GIT_EDITOR",
                                                    "GIT_SEQUENCE_EDITOR",
                                                    "GIT_PAGER",
                                                    "GIT_SSH",
                                                    "GIT_SSH_COMMAND",
                                                    "GIT_SSH_VARIANT",
                                                    "GIT_AUTHOR_NAME",
                                                    "GIT_AUTHOR_EMAIL",
                                                    "GIT_AUTHOR_DATE",
                                                    "GIT_COMMITTER_NAME",
                                                    "GIT_COMMITTER_EMAIL",
                                                    "GIT_COMMITTER_DATE",
                                                    "GIT_MERGE_AUTOEDIT",
                                                    "GIT_MERGE_VERBOSITY",
                                                    "GIT_HTTP_USER_AGENT",
                                                    "GIT_SSL_NO_VERIFY",
                                                    "GIT_SSL_CAINFO",
                                                    "GIT_SSL_CAPATH",
                                                    "GIT_ALLOW_PROTOCOL",
                                                    "GIT_PROTOCOL_FROM_USER"};
    for (const auto& e : entries_) {
      if (!e.starts_with("GIT_")) continue;
      std::string_view name = std::string_view(e).substr(0, e.find('='));
      if (std::find(std::begin(harmless), std::end(harmless), name) != std::end(harmless)) continue;
      if (name.starts_with("GIT_PS1_") || name.starts_with("GIT_LFS_")) continue;
      return std::string(name);
    }
    return std::nullopt;
  }

 private:
  const std::vector<std::string>& entries_;
};

// Reads one configuration file into `into`; absent files add nothing.
std::expected<void, std::string> read_config_file(const std::string& path, bool denied_is_absent,
                                                  std::vector<GitConfigEntry>& into) {
  std::string text;
  switch (read_file(path, kConfigLimit, text)) {
    case Read::Absent: return {};
    case Read::Denied:
      if (denied_is_absent) return {};
      return Doubt("unreadable " + path);
    case Read::Failed: return Doubt("unreadable " + path);
    case Read::Ok: break;
  }
  if (text.find('\0') != std::string::npos) return Doubt("NUL byte in " + path);
  auto entries = parse_git_config(text);
  if (!entries) return Doubt(entries.error() + " in " + path);
  into.insert(into.end(), std::make_move_iterator(entries->begin()), std::make_move_iterator(entries->end()));
  return {};
}

// The ownership rule git applies before it trusts a discovered repository.
bool owned(const std::string& path, unsigned euid) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_uid == euid;
}

// git's safe.directory check, in its order: the `.git` file, the work tree,
// the git directory (an empty path is not there to check).
std::optional<std::string> foreign(const std::string& gitfile, const std::string& worktree, const std::string& gitdir,
                                   unsigned euid) {
  if (!gitfile.empty() && !owned(gitfile, euid)) return "gitfile owned by another user";
  if (!worktree.empty() && !owned(worktree, euid)) return "work tree owned by another user";
  if (!owned(gitdir, euid)) return "git directory owned by another user";
  return std::nullopt;
}

struct Found {
  std::string gitdir;
};

// Discovery upward from the directory, as setup_git_directory_gently walks:
// "<dir>/.git" (file or folder), then "<dir>" itself as a git directory,
// then the parent, never past a change of file system. None: no repository.
std::expected<std::optional<Found>, std::string> discover(const std::string& cwd, unsigned euid) {
  if (cwd.empty() || cwd.front() != '/') return Doubt("relative directory");
  struct stat st0 {};
  if (::stat(cwd.c_str(), &st0) != 0) return Doubt("cannot stat " + cwd);
  std::string dir = cwd;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  for (;;) {
    auto dotgit = join(dir, ".git");
    switch (kind_of(dotgit)) {
      case Kind::Missing:
      case Kind::NotDir: break;
      case Kind::File: {
        std::string text;
        if (read_file(dotgit, kSmallLimit, text) != Read::Ok) return Doubt("unreadable " + dotgit);
        if (!text.starts_with("gitdir: ")) return Doubt("invalid gitfile " + dotgit);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.size() < 9) return Doubt("invalid gitfile " + dotgit);
        std::string target = text.substr(8);
        if (target.front() != '/') target = join(dir, target);
        auto ok = is_git_directory(target);
        if (!ok) return Doubt(ok.error());
        if (!*ok) return Doubt("gitfile names no repository: " + dotgit);
        auto real = real_path(target);
        if (!real) return Doubt("gitfile target " + target);
        if (auto d = foreign(dotgit, dir, *real, euid)) return Doubt(*d);
        return Found{*real};
      }
      case Kind::Dir: {
        auto ok = is_git_directory(dotgit);
        if (!ok) return Doubt(ok.error());
        // git would look further up past a broken .git folder.
        if (!*ok) return Doubt("not a git directory: " + dotgit);
        if (auto d = foreign("", dir, dotgit, euid)) return Doubt(*d);
        return Found{dotgit};
      }
      default: return Doubt("unusual " + dotgit);
    }
    auto bare = is_git_directory(dir);
    if (!bare) return Doubt(bare.error());
    if (*bare) {
      if (auto d = foreign("", "", dir, euid)) return Doubt(*d);
      return Found{dir};
    }
    if (dir == "/") return std::optional<Found>();
    auto slash = dir.rfind('/');
    dir = slash == 0 ? "/" : dir.substr(0, slash);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return Doubt("cannot stat " + dir);
    if (st.st_dev != st0.st_dev) return std::optional<Found>();  // git stops at a mount point
  }
}

bool folder_has_entries(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  bool any = false;
  while (auto* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") {
      any = true;
      break;
    }
  }
  ::closedir(d);
  return any;
}

}  // namespace

GitFilesInput GitFilesInput::from_process() {
  GitFilesInput in;
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) in.cwd = buf;
  for (char** e = environ; e && *e; ++e) in.env.emplace_back(*e);
  in.euid = ::geteuid();
  return in;
}

std::expected<GitFileFacts, std::string> read_git_files(const GitFilesInput& in) {
  Env env(in.env);
  if (auto v = env.unhandled_git_variable()) return Doubt("environment " + *v);

  bool read_system = true;
  if (auto v = env.get("GIT_CONFIG_NOSYSTEM")) {
    auto b = parse_bool(*v);
    if (!b) return Doubt("GIT_CONFIG_NOSYSTEM");
    read_system = !*b;
  }
  auto home = env.get("HOME");
  auto xdg = env.get("XDG_CONFIG_HOME");
  // git reads a relative one from the top of the work tree, where it has moved by then.
  for (const auto* dir : {&home, &xdg})
    if (*dir && !(*dir)->empty() && (*dir)->front() != '/') return Doubt("relative HOME or XDG_CONFIG_HOME");

  GitFileFacts facts;
  if (read_system)
    if (auto r = read_config_file(in.system_config, false, facts.config); !r) return Doubt(r.error());
  std::optional<std::string> xdg_file;
  if (xdg && !xdg->empty()) xdg_file = *xdg + "/git/config";
  else if (home) xdg_file = *home + "/.config/git/config";
  if (xdg_file)
    if (auto r = read_config_file(*xdg_file, true, facts.config); !r) return Doubt(r.error());
  if (home)
    if (auto r = read_config_file(*home + "/.gitconfig", true, facts.config); !r) return Doubt(r.error());

  auto found = discover(in.cwd, in.euid);
  if (!found) return Doubt(found.error());
  std::optional<std::string> common;
  if (*found) {
    auto c = common_dir((*found)->gitdir);
    if (!c) return Doubt(c.error());
    common = *c;
    std::vector<GitConfigEntry> local;
    if (auto r = read_config_file(join(*common, "config"), false, local); !r) return Doubt(r.error());
    // The repository format and the work tree are the repository file's own.
    std::optional<std::int64_t> version;
    bool object_format = false;
    std::optional<std::string> worktree;
    for (const auto& e : local) {
      if (e.key == "core.repositoryformatversion") version = parse_int(e.value);
      else if (e.key == "extensions.objectformat") object_format = true;
      else if (e.key == "core.worktree" && e.value) worktree = e.value;
    }
    // git takes any version up to 1, a negative one as well.
    if (version && *version > 1) return Doubt("repository format version");
    // An extension only version 1 knows makes git refuse a version 0 repository.
    if (object_format && version.value_or(0) != 1) return Doubt("object format below repository format version 1");
    if (worktree) {
      // git moves into it (a relative one from the git directory) and stops where it cannot.
      if ((*found)->gitdir != *common) return Doubt("core.worktree of a linked worktree");
      auto dir = worktree->starts_with('/') ? *worktree : join((*found)->gitdir, *worktree);
      struct stat st {};
      if (worktree->empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
          ::access(dir.c_str(), X_OK) != 0)
        return Doubt("core.worktree " + dir);
    }
    facts.config.insert(facts.config.end(), local.begin(), local.end());
    // Remotes and branches kept in files of their own are git's to read.
    if (folder_has_entries(join(*common, "remotes")) || folder_has_entries(join(*common, "branches")))
      return Doubt("remotes kept outside the configuration");
  }
  for (const auto& e : facts.config)
    if (auto d = doubt_about(e, home.has_value())) return Doubt(*d);

  if (!*found) return facts;
  facts.in_repo = true;
  auto head = abbreviated_head((*found)->gitdir, *common);
  if (!head) return Doubt(head.error());
  facts.head = std::move(*head);
  facts.remotes = remotes_of(facts.config);
  return facts;
}

}  // namespace quarn::core
