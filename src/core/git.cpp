#include "core/git.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>

#include "core/git_files.h"
#include "util/error.h"
#include "util/log.h"
#include "util/process.h"
#include "util/text.h"

extern char** environ;

namespace quarn::core {
namespace {

// Runs git with stdout and stderr captured; throws (from run_process) only
// when git cannot be started.
util::ProcessResult run_git(std::vector<std::string> args) { return util::run_process(git_query(std::move(args))); }

// The operating-system text beneath a start failure.
Error start_failure(std::string message, const Error& e) {
  return Error(std::move(message), {e.causes().empty() ? e.message() : e.causes().back()});
}

std::string decoded_trimmed(const std::string& out) {
  return std::string(util::trim_unicode_space(util::repair_utf8(out)));
}

// A name as git printed it, its bytes kept (a branch name need not be
// UTF-8, and a key built from it must name that branch), less the line end
// and the blanks around it.
std::string raw_trimmed(std::string_view out) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = out.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return std::string(out.substr(first, out.find_last_not_of(blanks) - first + 1));
}

// Strips one trailing ".git" from a non-empty path as the lazy pattern
// "(.+?)(?:\.git)?$" does; none when the rest cannot be a path.
std::optional<std::string> repo_path(std::string_view rest) {
  if (rest.empty()) return std::nullopt;
  // "." in the pattern does not match line breaks.
  if (rest.find('\n') != std::string_view::npos || rest.find('\r') != std::string_view::npos) return std::nullopt;
  if (rest.size() > 4 && rest.ends_with(".git")) rest.remove_suffix(4);
  return std::string(rest);
}

}  // namespace

std::vector<std::string> split_git_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::optional<RemoteInfo> parse_remote_url(std::string_view url) {
  for (std::string_view scheme : {"https", "http"}) {
    std::string prefix = std::string(scheme) + "://";
    if (!url.starts_with(prefix)) continue;
    auto rest = url.substr(prefix.size());
    auto slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    auto host = rest.substr(0, slash);
    if (host.find('\n') != std::string_view::npos || host.find('\r') != std::string_view::npos) return std::nullopt;
    if (auto at = host.find('@'); at != std::string_view::npos) host = host.substr(at + 1);
    auto path = repo_path(rest.substr(slash + 1));
    if (!path) return std::nullopt;
    return RemoteInfo{std::string(scheme), std::string(host), *path};
  }
  if (url.starts_with("git@")) {
    auto rest = url.substr(4);
    auto colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    auto host = rest.substr(0, colon);
    if (host.find('\n') != std::string_view::npos || host.find('\r') != std::string_view::npos) return std::nullopt;
    auto path = repo_path(rest.substr(colon + 1));
    if (!path) return std::nullopt;
    return RemoteInfo{"https", std::string(host), *path};
  }
  return std::nullopt;
}

namespace {

// A branch name as an extended regular expression matching it literally.
std::string ere_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

struct Fetch {
  std::string name, url;
};

// The fetch remotes of `git remote -v` output; throws when there is none.
std::vector<Fetch> fetch_remotes(const std::string& remote_v_out) {
  auto lines = split_git_lines(util::repair_utf8(remote_v_out));
  if (lines.empty()) throw Error("没有找到 Git remote");
  std::vector<Fetch> fetches;
  for (const auto& line : lines) {
    std::vector<std::string> pieces;
    size_t i = 0;
    std::string cur;
    while (i < line.size()) {
      size_t at = i;
      char32_t cp = util::next_code_point(line, i);
      if (util::is_unicode_space(cp)) {
        if (!cur.empty()) pieces.push_back(std::move(cur));
        cur.clear();
      } else {
        cur.append(line, at, i - at);
      }
    }
    if (!cur.empty()) pieces.push_back(std::move(cur));
    if (pieces.size() >= 3 && pieces[2] == "(fetch)") fetches.push_back({pieces[0], pieces[1]});
  }
  if (fetches.empty()) throw Error("没有找到可用的 fetch remote");
  return fetches;
}

// The branch's remote when it names a fetch remote, else upstream / quarn /
// origin / the first; then the URL parsed.
RemoteInfo choose_remote(const std::vector<Fetch>& fetches, const std::string& branch_remote) {
  const Fetch* chosen = nullptr;
  if (!branch_remote.empty())
    for (const auto& f : fetches)
      if (f.name == branch_remote) {
        chosen = &f;
        break;
      }
  for (std::string_view preferred : {"upstream", "quarn", "origin"}) {
    if (chosen) break;
    for (const auto& f : fetches)
      if (f.name == preferred) {
        chosen = &f;
        break;
      }
  }
  if (!chosen) chosen = &fetches.front();
  auto info = parse_remote_url(chosen->url);
  if (!info) throw Error(fmt::format("URL 格式不匹配 QUARN HTTPS 或 SSH 格式：{}", chosen->url));
  return *info;
}

std::optional<std::string> nonempty_trimmed(const std::optional<std::string>& raw) {
  if (!raw) return std::nullopt;
  auto v = decoded_trimmed(*raw);
  if (v.empty()) return std::nullopt;
  return v;
}

CommitMessage log_message(bool in_repo) {
  if (!in_repo) throw Error("当前目录不是 Git 仓库");
  util::ProcessResult r;
  try {
    r = run_git({"--no-pager", "log", "--no-merges", "-1", "--pretty=%B"});
  } catch (const Error& e) {
    throw start_failure("获取最新提交信息失败", e);
  }
  auto lines = split_git_lines(util::repair_utf8(r.out));
  CommitMessage m;
  if (!lines.empty()) m.title = lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    if (i > 1) m.body += '\n';
    m.body += lines[i];
  }
  return m;
}

// The questions asked of git itself, with the repository check made once:
// that check also prints the current branch, which detection takes when the
// check ran inside it.
class GitRoad {
 public:
  bool in_repo() {
    std::call_once(once_, [this] {
      try {
        // "--is-inside-git-dir" prints first and only inside a repository, a
        // word on one line (a git folder's path may hold line feeds, and the
        // branch would not be the second line); "--abbrev-ref HEAD" prints
        // "HEAD" (and fails) on an unborn branch, as it does alone.
        auto r = run_git({"rev-parse", "-q", "--is-inside-git-dir", "--abbrev-ref", "HEAD"});
        auto lines = split_git_lines(r.out);
        inside_ = !lines.empty() && !lines[0].empty();
        if (inside_) {
          std::lock_guard lk(mu_);
          // No second line (a HEAD git could not read): detection asks on its own.
          if (lines.size() >= 2) probe_branch_ = raw_trimmed(lines[1]);
        }
      } catch (const std::exception&) {
        inside_ = false;
      }
      answered_ = true;
    });
    return inside_;
  }

  RemoteDetection detect_remote() {
    const bool checked_here = !answered_.load();
    if (!in_repo()) throw Error("当前目录不是 Git 仓库");
    util::ProcessResult r;
    try {
      r = run_git({"remote", "-v"});
    } catch (const Error& e) {
      throw start_failure("执行 git remote -v 失败", e);
    }
    auto fetches = fetch_remotes(r.out);

    RemoteDetection found;
    std::string branch;
    // The check's own answer is as fresh as asking again.
    if (auto b = checked_here ? take_probe_branch() : std::nullopt) {
      branch = std::move(*b);
    } else {
      try {
        branch = raw_trimmed(run_git({"rev-parse", "--abbrev-ref", "HEAD"}).out);
      } catch (const std::exception&) {}
    }
    std::string branch_remote;
    if (!branch.empty() && branch != "HEAD") {
      try {
        // Both keys in one call; like `git config --get`, the last value of a key counts.
        const std::string remote_key = fmt::format("branch.{}.remote", branch);
        auto c = run_git({"config", "-z", "--get-regexp",
                          fmt::format("^(branch\\.{}\\.remote|quarn\\.defaultrepo)$", ere_escape(branch))});
        std::optional<std::string> remote_value, default_value;
        if (c.ok()) {
          std::string_view rest = c.out;
          while (!rest.empty()) {
            auto end = rest.find('\0');
            std::string_view rec = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            auto nl = rec.find('\n');
            std::string_view key = rec.substr(0, nl);
            std::string_view value = nl == std::string_view::npos ? std::string_view() : rec.substr(nl + 1);
            if (key == remote_key) remote_value = std::string(value);
            else if (key == "quarn.defaultrepo") default_value = std::string(value);
          }
        }
        found.default_repo = nonempty_trimmed(default_value);
        branch_remote = remote_value ? decoded_trimmed(*remote_value) : std::string();
      } catch (const std::exception&) {}
    }
    found.remote = choose_remote(fetches, branch_remote);
    return found;
  }

 private:
  std::optional<std::string> take_probe_branch() {
    std::lock_guard lk(mu_);
    auto b = std::move(probe_branch_);
    probe_branch_.reset();
    return b;
  }

  std::once_flag once_;
  std::atomic<bool> answered_{false};
  bool inside_ = false;
  std::mutex mu_;
  std::optional<std::string> probe_branch_;
};

// Detection on the facts the files gave: the same steps on what git would
// have printed. Every remote gives at least one line of `git remote -v`;
// only its fetch line can name a fetch remote (the reader leaves URLs that
// could fake one to git).
RemoteDetection detect_from_files(const GitFileFacts& f) {
  if (!f.in_repo) throw Error("当前目录不是 Git 仓库");
  std::string listing;
  for (const auto& r : f.remotes) {
    listing += r.name + "\t";
    if (r.fetch_url) listing += *r.fetch_url + " (fetch)";
    listing += "\n";
  }
  auto fetches = fetch_remotes(listing);
  RemoteDetection found;
  std::string branch = raw_trimmed(f.head);
  std::string branch_remote;
  if (!branch.empty() && branch != "HEAD") {
    found.default_repo = nonempty_trimmed(f.config_get("quarn.defaultrepo"));
    auto v = f.config_get(fmt::format("branch.{}.remote", branch));
    branch_remote = v ? decoded_trimmed(*v) : std::string();
  }
  found.remote = choose_remote(fetches, branch_remote);
  return found;
}

}  // namespace

util::SpawnOptions git_query(std::vector<std::string> args) {
  util::SpawnOptions o;
  o.argv.reserve(args.size() + 1);
  o.argv.push_back("git");
  for (auto& a : args) o.argv.push_back(std::move(a));
  o.stdin_null = true;
  // The user's trace settings would print into the answer: GIT_TRACE and its
  // kin may name standard output, and trace2 targets set in any
  // configuration file yield only to these variables.
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    if (kv.starts_with("GIT_TRACE")) o.env_unset.emplace_back(kv.substr(0, kv.find('=')));
  }
  o.env_set = {{"GIT_TRACE2", "0"}, {"GIT_TRACE2_EVENT", "0"}, {"GIT_TRACE2_PERF", "0"}, {"GIT_TERMINAL_PROMPT", "0"}};
  return o;
}

namespace {
constexpr std::string_view kRepositoryVariables[] = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_OBJECT_DIRECTORY",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX",
    "GIT_SHALLOW_FILE",
    "GIT_COMMON_DIR",
};
}  // namespace

std::span<const std::string_view> git_repository_variables() { return kRepositoryVariables; }

void run_in_own_folder(util::SpawnOptions& o, const std::filesystem::path& dir) {
  o.cwd = dir.string();
  for (std::string_view v : kRepositoryVariables) o.env_unset.emplace_back(v);
}

util::SpawnOptions git_in_own_folder(const std::filesystem::path& dir, std::vector<std::string> args) {
  util::SpawnOptions o = git_query(std::move(args));
  run_in_own_folder(o, dir);
  return o;
}

bool git_in_repo() { return GitRoad().in_repo(); }

std::optional<std::string> git_config_get(const std::string& key) {
  util::ProcessResult r;
  try {
    r = run_git({"config", "--get", key});
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!r.ok()) return std::nullopt;
  return nonempty_trimmed(r.out);
}

std::string git_current_branch() {
  try {
    return decoded_trimmed(run_git({"rev-parse", "--abbrev-ref", "HEAD"}).out);
  } catch (const Error& e) {
    throw start_failure("获取当前分支失败", e);
  }
}

CommitMessage git_last_commit_message() { return log_message(git_in_repo()); }

RemoteInfo git_detect_remote() { return git_detect_remote_with_default_repo().remote; }

RemoteDetection git_detect_remote_with_default_repo() { return GitRoad().detect_remote(); }

// The files are read on the first question. git is the road when the reader
// is not sure, and also when no git program is found: the answers then stay
// those of a git that cannot start.
struct LocalGit::State {
  std::once_flag once;
  std::optional<GitFileFacts> facts;
  GitRoad road;

  const GitFileFacts* files() {
    std::call_once(once, [this] {
      if (!util::find_on_path("git")) return;
      auto r = read_git_files(GitFilesInput::from_process());
      if (r) facts = std::move(*r);
      else log::debug("quarn_core::git", "asking git: {}", r.error());
    });
    return facts ? &*facts : nullptr;
  }
};

LocalGit::LocalGit() : state_(std::make_unique<State>()) {}
LocalGit::~LocalGit() = default;

bool LocalGit::in_repo() const {
  if (auto* f = state_->files()) return f->in_repo;
  return state_->road.in_repo();
}

std::optional<std::string> LocalGit::config_get(const std::string& key) const {
  if (auto* f = state_->files()) return nonempty_trimmed(f->config_get(key));
  return git_config_get(key);
}

std::string LocalGit::current_branch() const {
  if (auto* f = state_->files()) return decoded_trimmed(f->head);
  return git_current_branch();
}

RemoteDetection LocalGit::detect_remote() const {
  if (auto* f = state_->files()) return detect_from_files(*f);
  return state_->road.detect_remote();
}

CommitMessage LocalGit::last_commit_message() const { return log_message(in_repo()); }

bool LocalGit::answered_from_files() const { return state_->files() != nullptr; }

}  // namespace quarn::core
