#pragma once
// What git would answer about the working copy, read from the repository's
// own files instead of starting git: whether the directory lies inside a
// repository (as `git rev-parse --git-dir` decides it), the current branch
// (as `git rev-parse --abbrev-ref HEAD` prints it), configuration values (as
// `git config --get` reads them) and the remotes with their fetch URLs (as
// `git remote -v` lists them).
//
// The reader answers only when it is certain to agree with git; anything
// outside what it handles gives the reason instead, and the caller asks git.
// Handled: discovery upward from the directory (a `.git` folder, a `gitdir:`
// file of a worktree or submodule with its `commondir`, a bare repository or
// the inside of `.git`, stopping at a file-system boundary), the loose and
// packed refs that decide how HEAD's branch is abbreviated (a loose path
// through a file ends the look-up there, before packed-refs, as in git), and
// the configuration files in git's order with git's syntax. Asked of git instead:
// environment variables that change git's view (GIT_DIR, GIT_CONFIG*,
// GIT_CEILING_DIRECTORIES, …), a relative HOME or XDG_CONFIG_HOME, includes,
// repository format versions above 1 and extensions, a repository owned by
// another user (the safe.directory rule), symbolic links in place of `.git`,
// HEAD or refs, symbolic refs other than HEAD, short names git reads from
// another worktree's folder (`main-worktree/…`, `worktrees/<name>/…`),
// remotes in files of their own, packed-refs of shapes git does not write,
// unparsable files, remote names, URLs and partial clone filters that would
// split or fake a line of `git remote -v`, an empty branch subsection (which
// stops that list), and values that git itself would reject or crash on
// (numbers are read as git reads them).
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::core {

struct GitFilesInput {
  std::string cwd;               // absolute and physical, as getcwd gives it
  std::vector<std::string> env;  // "NAME=value"
  std::string system_config = "/etc/gitconfig";
  unsigned euid = 0;
  // The process's current directory, environment and user.
  static GitFilesInput from_process();
};

struct GitConfigEntry {
  std::string key;                   // section and name in lower case, a subsection as written
  std::optional<std::string> value;  // none for a key written without "="
  bool operator==(const GitConfigEntry&) const = default;
};

struct GitRemoteEntry {
  std::string name;
  std::optional<std::string> fetch_url;  // the first URL, rewritten by url.<base>.insteadOf
  bool operator==(const GitRemoteEntry&) const = default;
};

struct GitFileFacts {
  bool in_repo = false;
  // As `git rev-parse --abbrev-ref HEAD` prints it, without the line feed:
  // the branch ("heads/<name>" when a tag or other ref shares the name),
  // "HEAD" when detached or unborn; empty outside a repository.
  std::string head;
  std::vector<GitRemoteEntry> remotes;  // in `git remote -v` order; empty outside
  std::vector<GitConfigEntry> config;   // system, global, repository, in reading order
  // `git config --get KEY`: the last value ("" for a key without "="); none
  // when unset or when git would refuse the key.
  std::optional<std::string> config_get(std::string_view key) const;
};

// The entries of one configuration file, or why git would not read it.
std::expected<std::vector<GitConfigEntry>, std::string> parse_git_config(std::string_view text);

// The facts, or why git must be asked instead.
std::expected<GitFileFacts, std::string> read_git_files(const GitFilesInput& in);

}  // namespace quarn::core
