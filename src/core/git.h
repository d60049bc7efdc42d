#pragma once
// Read-only questions about the local working copy. The free functions run
// the `git` program (never linked) with argument vectors and block until it
// exits; `LocalGit` answers the same questions for one run, from the
// repository's own files where they are certain (core/git_files.h), else
// through git as the free functions do.
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/process.h"

namespace quarn::core {

// The platform repository a remote URL points to.
struct RemoteInfo {
  std::string scheme;  // "http"/"https" as written; "https" for SSH remotes
  std::string host;    // without user information
  std::string path;    // without one trailing ".git"
  bool operator==(const RemoteInfo&) const = default;
};

struct CommitMessage {
  std::string title;
  std::string body;  // lines after the title joined by "\n", untrimmed
  bool operator==(const CommitMessage&) const = default;
};

// A run of git whose standard output is read as an answer (not shown to the
// user): git's trace output, which the user's environment or configuration
// may send to standard output, is turned off for it, and git never prompts.
// Standard input is /dev/null.
util::SpawnOptions git_query(std::vector<std::string> args);

// The two kinds of git run. git_query alone asks about the user's repository
// (where they stand, or what their environment names), so their GIT_DIR and
// its kin count. A run on a folder this program made or owns (a clone it
// makes, the folder a new repository is assembled in) runs in that folder
// with every variable that would point git at another repository cleared:
// what the caller's shell or hook exported is neither read nor written there.
util::SpawnOptions git_in_own_folder(const std::filesystem::path& dir, std::vector<std::string> args);
// Makes a run of git set up otherwise (its output the user's to watch) one on
// the program's own folder `dir`, as git_in_own_folder does.
void run_in_own_folder(util::SpawnOptions& o, const std::filesystem::path& dir);
// Those variables: what `git rev-parse --local-env-vars` lists (git 2.39), the
// ones git itself clears before it works in another repository.
std::span<const std::string_view> git_repository_variables();

// Whether the current directory lies inside a repository.
bool git_in_repo();
// `git config --get <key>`, trimmed; none when unset, empty or git fails.
std::optional<std::string> git_config_get(const std::string& key);
// `git rev-parse --abbrev-ref HEAD` ("HEAD" when detached). Throws quarn::Error
// only when git cannot be started.
std::string git_current_branch();
// Title and body of the latest non-merge commit. Throws quarn::Error.
CommitMessage git_last_commit_message();
// The remote of the current branch, else upstream / quarn / origin / the first
// fetch remote, parsed. Throws quarn::Error.
RemoteInfo git_detect_remote();

// The same detection, which also reads `quarn.defaultRepo` in the git call
// that reads the branch's remote: `default_repo` is what git_config_get would
// answer for it, or unset when detection did not ask (detached or unborn
// head, or git failing to start).
struct RemoteDetection {
  RemoteInfo remote;
  std::optional<std::optional<std::string>> default_repo;
};
RemoteDetection git_detect_remote_with_default_repo();

// The questions a run asks about the working copy, answered once each and
// kept: the files are read (or git asked) on the first question. Safe to
// share between threads. Each answer is what the free function of the same
// name would give.
class LocalGit {
 public:
  LocalGit();
  ~LocalGit();
  LocalGit(const LocalGit&) = delete;
  LocalGit& operator=(const LocalGit&) = delete;

  bool in_repo() const;
  std::optional<std::string> config_get(const std::string& key) const;
  std::string current_branch() const;
  RemoteDetection detect_remote() const;
  // Always runs git log (only the repository check is kept).
  CommitMessage last_commit_message() const;
  // Whether the answers came from the files rather than git (for logs and tests).
  bool answered_from_files() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The HTTPS and short SSH forms of a remote URL; none for any other shape.
std::optional<RemoteInfo> parse_remote_url(std::string_view url);
// Splits at "\n", dropping one "\r" per line and the empty tail after a final "\n".
std::vector<std::string> split_git_lines(std::string_view text);

}  // namespace quarn::core
