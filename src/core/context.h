#pragma once
// The per-run state every command handler receives: the global options and,
// computed on first use and kept for the run, the configuration, the git
// remote, the default repository and the API client. Safe to share between the
// tasks of one command: concurrent first callers wait for one initialiser.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/client/client.h"
#include "core/config.h"
#include "core/git.h"
#include "util/io.h"

namespace quarn::core {

struct ContextOptions {
  std::optional<std::string> domain;  // --domain
  std::optional<std::string> repo;    // --repo
  std::optional<std::string> jq;      // --jq
  bool json = false;                  // --json
};

class Context {
 public:
  // The process's own streams unless others are given.
  explicit Context(ContextOptions opts, util::Streams streams = util::Streams::process());
  // Around a client made beforehand (tests against a fake platform): its
  // repository is repo()'s answer when --repo is not given, and --repo, when
  // given, is the client's too.
  Context(ContextOptions opts, util::Streams streams, api::ApiClient client);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // True with --json or --jq.
  bool json() const { return json_; }
  const std::optional<std::string>& jq() const { return opts_.jq; }
  const std::optional<std::string>& domain_option() const { return opts_.domain; }
  const std::optional<std::string>& repo_option() const { return opts_.repo; }

  // The configuration file, loaded once; a broken file gives a warning and the defaults.
  const Config& config() const;
  // The working copy's git answers for this run.
  const LocalGit& git() const { return git_; }
  // The detected git remote, once; none when detection fails.
  const std::optional<RemoteInfo>& git_remote() const;
  // --domain, else the remote's host, else the configuration, else the default host.
  std::string domain() const;
  // The remote's scheme, else "https".
  std::string scheme() const;
  // --repo, else git config quarn.defaultRepo, else the remote's path. Throws quarn::Error.
  std::string repo() const;
  // Built on first success; throws api::ApiError (or quarn::Error) and retries next call.
  const api::ApiClient& client() const;
  // "{scheme}://{domain}/{repo}[/{sub_path}]"; throws repo()'s error.
  std::string web_url(std::optional<std::string_view> sub_path = std::nullopt) const;
  // Opens the URL with the system's opener and waits; throws "无法打开浏览器：{}".
  void open_in_browser(const std::string& url) const;
  // Replaces the system's opener (tests).
  void set_url_opener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }

  // Data for standard output, notes and status lines for standard error, and
  // answers from standard input.
  util::Output& out() const { return *streams_.out; }
  util::Output& err() const { return *streams_.err; }
  util::Input& in() const { return *streams_.in; }

 private:
  ContextOptions opts_;
  bool json_ = false;
  util::Streams streams_;
  std::function<void(const std::string&)> opener_;

  LocalGit git_;
  mutable std::once_flag config_once_;
  mutable Config config_;
  mutable std::once_flag remote_once_;
  mutable std::optional<RemoteInfo> remote_;
  // quarn.defaultRepo as remote detection read it, when it did.
  mutable std::mutex prefetch_mu_;
  mutable std::optional<std::optional<std::string>> prefetched_default_repo_;
  mutable std::once_flag default_repo_once_;
  mutable std::optional<std::string> default_repo_;
  std::optional<std::string> client_repo_;  // the given client's, without --repo
  mutable std::mutex client_mu_;
  mutable std::unique_ptr<api::ApiClient> client_;
};

// Opens a URL with xdg-open (argument vector, no shell) and waits for it.
// Throws quarn::Error "无法打开浏览器：{}".
void open_in_browser(const std::string& url);

}  // namespace quarn::core
