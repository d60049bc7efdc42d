#include "core/git.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>

#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::core {
namespace {

// Runs git with stdout and stderr captured; throws (from run_process) only
// when git cannot be started.
util::ProcessResult run_git(std::vector<std::string> args) {
  util::SpawnOptions o;
  o.argv.reserve(args.size() + 1);
  o.argv.push_back("git");
  for (auto& a : args) o.argv.push_back(std::move(a));
  o.stdin_null = true;
  return util::run_process(o);
}

// The operating-system text beneath a start failure.
Error start_failure(std::string message, const Error& e) {
  return Error(std::move(message), {e.causes().empty() ? e.message() : e.causes().back()});
}

std::string decoded_trimmed(const std::string& out) {
  return std::string(util::trim_unicode_space(util::repair_utf8(out)));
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

// The repository check also prints the current branch, in the same git call:
// remote detection takes it when the check ran inside that detection.
std::once_flag in_repo_once;
std::atomic<bool> in_repo_answered{false};
bool inside_repo = false;
std::mutex probe_mu;
std::optional<std::string> probe_branch;

std::optional<std::string> take_probe_branch() {
  std::lock_guard lk(probe_mu);
  auto b = std::move(probe_branch);
  probe_branch.reset();
  return b;
}

// A branch name as an extended regular expression matching it literally.
std::string ere_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

bool git_in_repo() {
  std::call_once(in_repo_once, [] {
    try {
      // "--git-dir" prints first and only inside a repository; "--abbrev-ref
      // HEAD" prints "HEAD" (and fails) on an unborn branch, as it does alone.
      auto r = run_git({"rev-parse", "-q", "--git-dir", "--abbrev-ref", "HEAD"});
      auto lines = split_git_lines(r.out);
      inside_repo = !lines.empty() && !lines[0].empty();
      if (inside_repo) {
        std::lock_guard lk(probe_mu);
        // No second line (a HEAD git could not read): detection asks on its own.
        if (lines.size() >= 2) probe_branch = decoded_trimmed(lines[1]);
      }
    } catch (const std::exception&) {
      inside_repo = false;
    }
    in_repo_answered = true;
  });
  return inside_repo;
}

std::optional<std::string> git_config_get(const std::string& key) {
  util::ProcessResult r;
  try {
    r = run_git({"config", "--get", key});
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!r.ok()) return std::nullopt;
  auto v = decoded_trimmed(r.out);
  if (v.empty()) return std::nullopt;
  return v;
}

std::string git_current_branch() {
  try {
    return decoded_trimmed(run_git({"rev-parse", "--abbrev-ref", "HEAD"}).out);
  } catch (const Error& e) {
    throw start_failure("获取当前分支失败", e);
  }
}

CommitMessage git_last_commit_message() {
  if (!git_in_repo()) throw Error("当前目录不是 Git 仓库");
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

RemoteInfo git_detect_remote() { return git_detect_remote_with_default_repo().remote; }

RemoteDetection git_detect_remote_with_default_repo() {
  const bool checked_here = !in_repo_answered.load();
  if (!git_in_repo()) throw Error("当前目录不是 Git 仓库");
  util::ProcessResult r;
  try {
    r = run_git({"remote", "-v"});
  } catch (const Error& e) {
    throw start_failure("执行 git remote -v 失败", e);
  }
  auto lines = split_git_lines(util::repair_utf8(r.out));
  if (lines.empty()) throw Error("没有找到 Git remote");

  struct Fetch {
    std::string name, url;
  };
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

  RemoteDetection found;
  const Fetch* chosen = nullptr;
  std::string branch;
  // The check's own answer is as fresh as asking again.
  if (auto b = checked_here ? take_probe_branch() : std::nullopt) {
    branch = std::move(*b);
  } else {
    try {
      branch = git_current_branch();
    } catch (const std::exception&) {}
  }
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
      std::optional<std::string> default_repo;
      if (default_value) {
        auto v = decoded_trimmed(*default_value);
        if (!v.empty()) default_repo = std::move(v);
      }
      found.default_repo = std::move(default_repo);
      auto name = remote_value ? decoded_trimmed(*remote_value) : std::string();
      if (!name.empty())
        for (const auto& f : fetches)
          if (f.name == name) {
            chosen = &f;
            break;
          }
    } catch (const std::exception&) {}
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
  found.remote = *info;
  return found;
}

}  // namespace quarn::core
