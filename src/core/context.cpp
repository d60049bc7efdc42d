#include "core/context.h"

#include <unistd.h>

#include <cctype>
#include <string_view>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/jq.h"
#include "core/token.h"
#include "util/error.h"
#include "util/log.h"
#include "util/process.h"

namespace quarn::core {

Context::Context(ContextOptions opts, util::Streams streams) : opts_(std::move(opts)), streams_(streams) {
  json_ = opts_.json || opts_.jq.has_value();
  // Judged before the command sends anything: a bad filter found only after
  // a POST would have the user send it twice.
  if (opts_.jq) (void)parse_jq(*opts_.jq);
}

Context::Context(ContextOptions opts, util::Streams streams, api::ApiClient client)
    : Context(std::move(opts), streams) {
  // One repository for both roads: --repo wins over the client's, and
  // without it repo() answers what the client was made for.
  if (opts_.repo) {
    client.repo = *opts_.repo;
    client.no_repo.clear();
  } else if (!client.repo.empty()) {
    client_repo_ = client.repo;
  }
  client_ = std::make_unique<api::ApiClient>(std::move(client));
}

const Config& Context::config() const {
  std::call_once(config_once_, [this] {
    try {
      config_ = config_load();
    } catch (const std::exception& e) {
      auto* err = dynamic_cast<const Error*>(&e);
      log::warn("quarn_core::context", "加载配置文件失败，使用默认配置：{}", err ? err->chain() : e.what());
      config_ = Config{};
    }
  });
  return config_;
}

const std::optional<RemoteInfo>& Context::git_remote() const {
  std::call_once(remote_once_, [this] {
    try {
      auto found = git_.detect_remote();
      remote_ = std::move(found.remote);
      // Kept for repo(), which then needs no git call of its own.
      std::lock_guard lk(prefetch_mu_);
      prefetched_default_repo_ = std::move(found.default_repo);
    } catch (const std::exception&) {
      remote_.reset();
    }
  });
  return remote_;
}

std::string Context::domain() const {
  if (opts_.domain) return *opts_.domain;
  if (const auto& r = git_remote()) return r->host;
  if (const auto& d = config().domain) return *d;
  return default_domain();
}

std::string Context::scheme() const {
  if (const auto& r = git_remote()) return r->scheme;
  return "https";
}

std::string Context::repo() const {
  if (opts_.repo) return *opts_.repo;
  if (client_repo_) return *client_repo_;
  std::call_once(default_repo_once_, [this] {
    {
      std::lock_guard lk(prefetch_mu_);
      if (prefetched_default_repo_) {
        default_repo_ = *prefetched_default_repo_;
        return;
      }
    }
    default_repo_ = git_.config_get("quarn.defaultRepo");
  });
  if (default_repo_) return *default_repo_;
  if (const auto& r = git_remote()) return r->path;
  if (git_.in_repo())
    throw Error(
        "无法从当前 Git 仓库解析 QUARN 仓库路径。请检查 `git remote -v`，或使用 `--repo <group>/<repo>` 指定仓库。");
  throw Error("当前目录不是 Git 仓库。请在 Git 仓库目录下运行，或使用 `--repo <group>/<repo>` 指定仓库。");
}

const api::ApiClient& Context::client() const {
  {
    std::lock_guard lk(client_mu_);
    if (client_) return *client_;
  }
  // Loading the HTTP library costs about as much as the git queries that
  // decide domain and repository: do both at once. Joined on every path.
  // Without a thread to spare the library loads at the first request.
  std::jthread preload;
  try {
    preload = std::jthread([] { api::transport_available(); });
  } catch (const std::system_error&) {}
  auto dom = domain();
  auto sch = scheme();
  auto api_base = fmt::format("{}://api.{}/", sch, dom);
  auto web_base = fmt::format("{}://{}/", sch, dom);
  auto token = client_token(dom, config()).value_or("");
  std::string repository, no_repo;
  try {
    repository = repo();
  } catch (const std::exception& e) {
    // Kept for the requests that need the repository: they say why there is none.
    no_repo = e.what();
  }
  auto built = std::make_unique<api::ApiClient>(api::create_api_client(api_base, web_base, token, repository));
  built->no_repo = std::move(no_repo);
  std::lock_guard lk(client_mu_);
  if (!client_) client_ = std::move(built);
  if (!client_) throw Error("API 客户端初始化失败");
  return *client_;
}

std::string Context::web_url(std::optional<std::string_view> sub_path) const {
  auto dom = domain();
  auto sch = scheme();
  auto r = repo();
  if (sub_path) return fmt::format("{}://{}/{}/{}", sch, dom, r, *sub_path);
  return fmt::format("{}://{}/{}", sch, dom, r);
}

void Context::open_in_browser(const std::string& url) const {
  if (opener_) opener_(url);
  else core::open_in_browser(url);
}

namespace {

// The addresses opened come from the server too: one that is not a web
// address could name a local file, another scheme's handler, or an option
// of the opener.
bool is_web_address(std::string_view url) {
  const auto starts = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  return starts("https://") || starts("http://");
}

}  // namespace

void open_in_browser(const std::string& url) {
  if (!is_web_address(url)) throw Error(fmt::format("无法打开浏览器：不是 http(s) 地址：{}", url));
  util::SpawnOptions o;
  o.argv = {"xdg-open", url};
  // The opener and the browser it starts have no use for the token.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name == "QUARN_TOKEN" || name.starts_with("QUARN_TOKEN_")) o.env_unset.emplace_back(name);
  }
  o.stdin_null = true;
  // Not captured but sent to /dev/null: a browser started by the opener may
  // keep inherited pipes open long after the opener has exited.
  o.capture_stdout = false;
  o.capture_stderr = false;
  o.stdout_null = true;
  o.stderr_null = true;
  util::ProcessResult r;
  try {
    r = util::run_process(o);
  } catch (const Error& e) {
    throw Error(fmt::format("无法打开浏览器：{}", e.chain()));
  }
  if (!r.ok()) {
    auto why = r.signaled ? fmt::format("signal: {}", r.status - 128) : fmt::format("exit status: {}", r.status);
    throw Error(fmt::format("无法打开浏览器：{}", why));
  }
}

}  // namespace quarn::core
