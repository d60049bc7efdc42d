// quarnctl doctor: checks the local setup and the connection to the platform, then
// reports every check; any failed check makes the exit status 1.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/client/error.h"
#include "api/client/reason_phrase.h"
#include "api/client/special.h"
#include "api/client/transport.h"
#include "api/ops/releases.h"
#include "api/ops/repositories.h"
#include "build_info.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/config.h"
#include "core/git.h"
#include "core/token.h"
#include "json/value.h"
#include "tui/style.h"
#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli {
namespace {

using namespace defs;

// The json switch here is the command's own; run also honours the one in the context.
struct DoctorArgs {
  bool offline = false;
  bool json = false;
};

// Only Fail changes the exit status. Skip stands for a check that was not made or gave no answer.
enum class CheckStatus { Ok, Warn, Fail, Skip };

// One row of the report. Rows are kept in the order the checks ran, and an empty detail is left
// out of the text form.
struct DoctorCheck {
  std::string group;
  std::string name;
  std::string detail;
  CheckStatus status;
};

// These words appear in the JSON output, so scripts may depend on them.
std::string_view status_json(CheckStatus s) {
  switch (s) {
    case CheckStatus::Ok: return "ok";
    case CheckStatus::Warn: return "warn";
    case CheckStatus::Fail: return "fail";
    case CheckStatus::Skip: return "skip";
  }
  return "";
}

// "git version 2.39.5" style output: the major version from the third word.
std::optional<uint32_t> git_major_version(std::string_view version_text) {
  // Splits on runs of whitespace, so "git version 2.39.5" gives three words and words[2] is
  // "2.39.5".
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < version_text.size()) {
    while (i < version_text.size() && std::isspace(static_cast<unsigned char>(version_text[i]))) ++i;
    std::size_t start = i;
    while (i < version_text.size() && !std::isspace(static_cast<unsigned char>(version_text[i]))) ++i;
    if (i > start) words.push_back(version_text.substr(start, i - start));
  }
  if (words.size() < 3) return std::nullopt;
  // Cuts at the first dot, giving "2" for "2.39.5"; without a dot find returns npos and the whole
  // word is kept.
  std::string_view major = words[2].substr(0, words[2].find('.'));
  // Ten digits are enough for the largest uint32_t, 4294967295, and few enough that the sum below
  // cannot overflow 64 bits.
  if (major.empty() || major.size() > 10) return std::nullopt;
  uint64_t v = 0;
  for (char c : major) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// remaining is in seconds and detail is filled on every path. -90000 fails as 1 day expired,
// 200000 warns with "2d 7h", and 604800, exactly seven days, is the first value that passes. Zero
// still counts as a warning.
CheckStatus expiry_status(int64_t remaining, std::string& detail) {
  if (remaining < 0) {
    detail = fmt::format("已过期 {} 天（运行 `quarnctl auth refresh`）", -remaining / 86400);
    return CheckStatus::Fail;
  }
  if (remaining < 604800) {
    detail = fmt::format("剩余 {}d {}h（建议刷新）", remaining / 86400, (remaining % 86400) / 3600);
    return CheckStatus::Warn;
  }
  detail = fmt::format("剩余 {} 天", remaining / 86400);
  return CheckStatus::Ok;
}

std::string status_with_reason(int code) {
  std::string_view reason = api::reason_phrase(code);
  // A code without a known phrase gets a placeholder, so the text has the same shape for any
  // status.
  return fmt::format("{} {}", code, reason.empty() ? std::string_view("<unknown status code>") : reason);
}

// One GET without token or extra headers, given up after `limit`: the
// transport has no time limit of its own, so the request runs on a thread
// that is left behind when it does not answer in time.
int probe_get(const std::string& url, std::chrono::seconds limit) {
  // Owned jointly by the caller and the thread through shared_ptr. After a timeout the caller is
  // gone, but the thread can still store its late result here.
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    int status = 0;
    std::exception_ptr error;
  };
  auto shared = std::make_shared<Shared>();
  // url is copied into the thread because the caller's string may be destroyed before a late
  // request ends.
  std::thread([shared, url] {
    int status = 0;
    std::exception_ptr error;
    // An exception that left the thread function would end the process, so it is stored and
    // carried to the caller.
    try {
      api::HttpClient plain;
      api::Request req;
      req.url = url;
      status = plain.send(req).status;
    } catch (...) {
      error = std::current_exception();
    }
    // Taken only after the request is over. Holding it during the request would keep the caller
    // from returning at its time limit.
    std::lock_guard lock(shared->mu);
    shared->done = true;
    shared->status = status;
    shared->error = error;
    shared->cv.notify_all();
  }).detach();
  std::unique_lock lock(shared->mu);
  // The predicate covers a result that arrived before the wait began as well as spurious wakeups.
  // It is false only if the limit passed with no result.
  if (!shared->cv.wait_for(lock, limit, [&] { return shared->done; })) throw Error("operation timed out");
  // Keeps the original exception type, which network_group needs to pick its handler.
  if (shared->error) std::rethrow_exception(shared->error);
  return shared->status;
}

// Takes the message of an API error or the chain of an Error where the type matches, and what()
// for other exceptions.
std::string error_text(const std::exception& e) {
  if (auto* a = dynamic_cast<const api::ApiError*>(&e)) return a->message();
  if (auto* q = dynamic_cast<const Error*>(&e)) return q->chain();
  return e.what();
}

// Runs the checks and collects their rows. Each group method sets group before its first add,
// since add stamps the current group on the row. The order of the members matters to the brace
// initialisation in run.
struct Runner {
  const Context& ctx;
  bool offline;
  std::vector<DoctorCheck> checks;
  std::string group;

  void add(std::string name, CheckStatus s, std::string detail = {}) {
    checks.push_back({group, std::move(name), std::move(detail), s});
  }

  // started tells a git that could not be launched from one that ran and returned an error. After
  // a failed launch the result is only a default value, so callers test started first.
  util::ProcessResult git(std::vector<std::string> args, bool& started) {
    util::SpawnOptions o = core::git_query(std::move(args));
    try {
      started = true;
      return util::run_process(o);
    } catch (const std::exception&) {
      started = false;
      return {};
    }
  }

  // Without a working git the group ends after one row, since the other checks depend on it.
  void git_group() {
    group = "Git";
    bool started = false;
    auto v = git({"--version"}, started);
    if (!started || !v.ok()) {
      add("Git installed", CheckStatus::Fail, "未找到 git 命令");
      return;
    }
    std::string text(util::trim_unicode_space(util::repair_utf8(v.out)));
    auto major = git_major_version(text);
    // A version that cannot be parsed leaves major empty and gets the same warning as an old one.
    if (major && *major >= 2) add("Git installed", CheckStatus::Ok, text);
    else add("Git installed", CheckStatus::Warn, fmt::format("{}（建议 >= {}.x）", text, 2));

    bool in_repo = core::git_in_repo();
    if (in_repo) add("In git repository", CheckStatus::Ok);
    else add("In git repository", CheckStatus::Warn, "不在 git 仓库内（--repo 参数仍可用）");

    try {
      auto remote = core::git_detect_remote();
      add("Remote parsed", CheckStatus::Ok, fmt::format("{}://{}/{}", remote.scheme, remote.host, remote.path));
    } catch (const std::exception&) {
      add("Remote parsed", CheckStatus::Warn, "无法从 git remote 解析出 QUARN 仓库（需手动 --repo）");
    }
    // The two checks below need a repository, so outside one they add no rows.
    if (!in_repo) return;

    // Porcelain output has one line per changed or untracked path, so empty output means a clean
    // tree.
    auto st = git({"status", "--porcelain"}, started);
    if (!started || !st.ok()) {
      add("Working tree clean", CheckStatus::Skip, "git status 调用失败");
    } else if (st.out.empty()) {
      add("Working tree clean", CheckStatus::Ok);
    } else {
      std::size_t lines = 0;
      for (std::size_t p = 0; p < st.out.size();) {
        auto nl = st.out.find('\n', p);
        ++lines;
        if (nl == std::string::npos) break;
        p = nl + 1;
      }
      add("Working tree clean", CheckStatus::Warn, fmt::format("{} 个未提交/未跟踪文件", lines));
    }
    // git exits with an error when the branch has no upstream; otherwise it prints a short name
    // such as origin/main.
    auto up = git({"rev-parse", "--abbrev-ref", "@{upstream}"}, started);
    if (started && up.ok()) add("Upstream tracked", CheckStatus::Ok, std::string(util::trim_unicode_space(up.out)));
    else add("Upstream tracked", CheckStatus::Warn, "当前分支未配置 upstream（无法直接 git pull/push）");
  }

  void network_group() {
    group = "Network";
    // Offline still records a row, so the skipped check is visible in the report and in the
    // totals.
    if (offline) {
      add("API connectivity", CheckStatus::Skip, "--offline");
      return;
    }
    // The API host itself, asked without a token: reachability only.
    std::string url = fmt::format("{}://api.{}/", ctx.scheme(), ctx.domain());
    // The steady clock keeps the measured time right if the system clock is changed meanwhile.
    auto started = std::chrono::steady_clock::now();
    try {
      int status = probe_get(url, std::chrono::seconds(5));
      auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
      // 401 and 403 count as reachable, because the request carries no token and a refusal still
      // proves that the host answers. Another status, such as 404 or 500, is a warning: there was
      // an answer, but not an expected one.
      if ((status >= 200 && status <= 399) || status == 401 || status == 403)
        add("API reachable", CheckStatus::Ok, fmt::format("{} ({}ms, HTTP {})", url, ms, status_with_reason(status)));
      else add("API reachable", CheckStatus::Warn, fmt::format("HTTP {} from {}", status_with_reason(status), url));
    } catch (const api::TransportError& e) {
      // Separates a client that could not be set up from a host that did not answer. The timeout
      // from probe_get is a plain Error and reaches the handler below.
      if (e.is_builder())
        add("API reachable", CheckStatus::Fail, fmt::format("HTTP 客户端初始化失败：{}", error_text(e)));
      else add("API reachable", CheckStatus::Fail, fmt::format("{} 不可达：{}", url, error_text(e)));
    } catch (const std::exception& e) {
      add("API reachable", CheckStatus::Fail, fmt::format("{} 不可达：{}", url, error_text(e)));
    }
  }

  void auth_group() {
    group = "Auth";
    // Asks for a probe entry to see whether the backend responds. NotFound is therefore as good as
    // a hit, and the time limit keeps an unresponsive service from stalling the command.
    auto probe = core::keyring_get_with_timeout("quarnctl-doctor-probe", "__probe__");
    if (probe || probe.error().kind == core::KeyringError::Kind::NotFound)
      add("Keyring backend", CheckStatus::Ok, fmt::format("可用 ({})", core::keyring_backend_name()));
    else if (probe.error().kind == core::KeyringError::Kind::Timeout)
      add("Keyring backend", CheckStatus::Warn, "访问超时（凭证服务可能未运行；keyring 登录将不可用）");
    else add("Keyring backend", CheckStatus::Warn, fmt::format("不可用：{}", core::keyring_error_text(probe.error())));

    std::string domain = ctx.domain();
    const core::Config& cfg = ctx.config();
    auto resolved = core::resolve_token(domain, cfg);
    // Every later check in this group needs a token, so a missing one ends it.
    if (!resolved.is_found()) {
      add("Token found", CheckStatus::Fail, "未找到 token（运行 `quarnctl auth login` 或设置 QUARN_TOKEN 环境变量）");
      return;
    }
    const core::ResolvedToken& t = *resolved.value;
    std::string src;
    // src names only the place the token came from, for use in the report.
    switch (t.source.kind) {
      case core::TokenSource::Kind::EnvDomain: src = fmt::format("env {}", t.source.env_name); break;
      case core::TokenSource::Kind::EnvGeneral: src = "env QUARN_TOKEN"; break;
      case core::TokenSource::Kind::Keyring: src = "keyring"; break;
      case core::TokenSource::Kind::ConfigFile: src = "config file"; break;
    }
    add("Token found", CheckStatus::Ok, src);
    // Shows the length only, so the token itself stays out of the report.
    if (t.token.empty()) add("Token non-empty", CheckStatus::Fail, "token 字符串为空");
    else add("Token non-empty", CheckStatus::Ok, fmt::format("{} 字符", util::char_count(t.token)));

    if (t.source.kind != core::TokenSource::Kind::Keyring) {
      add("Token expiry", CheckStatus::Skip, "PAT 或环境变量无过期信息");
      return;
    }
    // The expiry is read from the stored account entry, which is looked up by name. The first
    // account marked active is taken.
    std::optional<std::string> active;
    for (auto& acc : core::list_accounts(domain, cfg))
      if (acc.active && !active) active = acc.name;
    if (!active) {
      add("Token expiry", CheckStatus::Skip, "未找到 active 账号");
      return;
    }
    auto stored = core::read_account_token(domain, *active, cfg);
    if (!stored.is_found()) {
      add("Token expiry", CheckStatus::Skip, "无法读取 keyring blob");
      return;
    }
    const core::StoredToken& st = *stored.value;
    if (!st.is_oauth) {
      add("Token expiry", CheckStatus::Skip, "PAT 无过期信息");
      return;
    }
    // Without this test an expires_at of 0 would count as expired since 1970: at a clock of
    // 1700000000 that is 19675 days.
    if (st.expires_at <= 0) {
      add("Token expiry", CheckStatus::Skip, "过期时间未知（旧版 OAuth blob）");
      return;
    }
    std::string detail;
    auto s = expiry_status(st.expires_at - core::now_unix_secs(), detail);
    add("Token expiry", s, detail);
  }

  void api_group() {
    group = "API";
    if (offline) {
      add("GET /user", CheckStatus::Skip, "--offline");
      return;
    }
    // A pointer lets the client be obtained inside the try and used after it.
    const api::ApiClient* client = nullptr;
    try {
      client = &ctx.client();
    } catch (const std::exception& e) {
      add("Client initialized", CheckStatus::Fail, error_text(e));
      return;
    }
    // A failure here does not end the group; the repository is still checked.
    try {
      auto user = api::get_current_user(*client);
      add("GET /user", CheckStatus::Ok, fmt::format("logged in as {}", user.username));
    } catch (const std::exception& e) {
      add("GET /user", CheckStatus::Fail, error_text(e));
    }
    std::string repo;
    try {
      // Having no repository is a normal way to run the command, so the exception becomes a skip
      // and not a failure.
      repo = ctx.repo();
    } catch (const std::exception&) {
      add("GET /{repo}", CheckStatus::Skip, "未指定仓库（非 git 仓库且无 --repo）");
      return;
    }
    try {
      // The record is dropped; only whether the call throws matters.
      api::get_repo(*client, repo);
      add("GET /{repo}", CheckStatus::Ok, repo);
    } catch (const std::exception& e) {
      add("GET /{repo}", CheckStatus::Fail, fmt::format("{}: {}", repo, error_text(e)));
    }
  }

  void config_group() {
    group = "Config";
    auto path = core::config_path();
    std::error_code ec;
    // A lookup error is treated like an absent file, which is only a warning.
    bool exists = std::filesystem::exists(path, ec) && !ec;
    if (!exists) {
      add("Config file", CheckStatus::Warn, fmt::format("{} 不存在（首次运行属正常）", path.string()));
      return;
    }
    try {
      // Loaded just to see whether it parses; the result is not kept.
      core::config_load();
      add("Config file", CheckStatus::Ok, path.string());
    } catch (const std::exception& e) {
      add("Config file", CheckStatus::Fail, fmt::format("{} 解析失败：{}", path.string(), error_text(e)));
    }
  }

  void cli_group() {
    group = "CLI";
    std::string version = ::quarn::build::version;
    add("Version", CheckStatus::Ok, fmt::format("quarnctl v{}", version));
    if (offline) {
      add("Latest version", CheckStatus::Skip, "--offline");
      return;
    }
    const api::ApiClient* client = nullptr;
    try {
      client = &ctx.client();
    } catch (const std::exception&) {
      // Only a skip, because api_group has already reported the same client failure as a failed
      // check.
      add("Latest version", CheckStatus::Skip, "API 客户端不可用");
      return;
    }
    try {
      auto rel = api::get_latest_release(*client, "halm/quarnctl/quarnctl");
      if (!rel.tag_name) {
        add("Latest version", CheckStatus::Skip, "release 无 tag_name");
        return;
      }
      std::string published = *rel.tag_name;
      // A view into published, which must outlive it. "v1.4.0" is compared as "1.4.0", while the
      // messages show the tag as released.
      std::string_view tag = published;
      while (tag.starts_with("v")) tag.remove_prefix(1);
      if (tag == version) add("Latest version", CheckStatus::Ok, fmt::format("当前为最新版 ({})", published));
      else add("Latest version", CheckStatus::Warn, fmt::format("最新版 {}（当前 v{}），可升级", published, version));
    } catch (const std::exception& e) {
      // A failed lookup is a skip, so it cannot change the exit status.
      add("Latest version", CheckStatus::Skip, fmt::format("查询失败：{}", error_text(e)));
    }
  }
};

std::string mark(CheckStatus s) {
  switch (s) {
    case CheckStatus::Ok: return tui::paint_green("✓");
    case CheckStatus::Warn: return tui::paint_yellow("⚠");
    // The failure mark stays bold when colour is off, so it still stands out.
    case CheckStatus::Fail: return tui::no_color() ? "\x1b[1m✗\x1b[0m" : "\x1b[38;5;9m\x1b[1m✗\x1b[0m";
    case CheckStatus::Skip: return tui::paint_dim("·");
  }
  return "";
}

std::string bold_color(int n, std::string_view t) {
  if (tui::no_color()) return fmt::format("\x1b[1m{}\x1b[0m", t);
  // 38;5;n selects palette colour n, 1 is bold and 0 resets both.
  return fmt::format("\x1b[38;5;{}m\x1b[1m{}\x1b[0m", n, t);
}

// Runs every group, then counts, prints and sets the exit status. The call order is the order of
// the report, and each group adds its rows in one block, which the headings below rely on.
void run(Context& ctx, const DoctorArgs& args) {
  Runner r{ctx, args.offline, {}, {}};
  r.git_group();
  r.network_group();
  r.auth_group();
  r.api_group();
  r.config_group();
  r.cli_group();

  std::size_t ok = 0, warn = 0, fail = 0, skip = 0;
  for (auto& c : r.checks) {
    switch (c.status) {
      case CheckStatus::Ok: ++ok; break;
      case CheckStatus::Warn: ++warn; break;
      case CheckStatus::Fail: ++fail; break;
      case CheckStatus::Skip: ++skip; break;
    }
  }

  // Either the command's own switch or the one in the context selects JSON.
  if (args.json || ctx.json()) {
    json::Array results;
    for (auto& c : r.checks)
      results.push_back(json::Value(json::Object{{"group", json::Value(c.group)},
                                                 {"name", json::Value(c.name)},
                                                 {"status", json::Value(status_json(c.status))},
                                                 {"detail", json::Value(c.detail)}}));
    json::Object summary{{"ok", json::Value(ok)},
                         {"warn", json::Value(warn)},
                         {"fail", json::Value(fail)},
                         {"skip", json::Value(skip)},
                         {"total", json::Value(r.checks.size())}};
    core::print_json(ctx, json::Value(json::Object{{"results", json::Value(std::move(results))},
                                                   {"summary", json::Value(std::move(summary))}}));
  } else {
    std::size_t width = 0;
    // Measured in characters, not bytes, so names with multi-byte text would still line up.
    for (auto& c : r.checks) width = std::max(width, util::char_count(c.name));
    std::string text = "\n🩺  quarnctl doctor\n\n";
    std::string prev;
    for (std::size_t i = 0; i < r.checks.size(); ++i) {
      auto& c = r.checks[i];
      // A heading is printed whenever the group changes, with an empty line before each one but
      // the first.
      if (i == 0 || c.group != prev) {
        if (i > 0) text += "\n";
        text += fmt::format("[{}]\n", bold_color(14, c.group));
        prev = c.group;
      }
      // width is the maximum over these same names, so the subtraction cannot go below zero. With
      // a longest name of 18, "Version" gets 11 spaces.
      std::string name = c.name + std::string(width - util::char_count(c.name), ' ');
      // A detail quotes servers and files (versions, error texts): one safe line on a terminal.
      if (c.detail.empty()) text += fmt::format("  {} {}\n", mark(c.status), name);
      else text += fmt::format("  {} {}  {}\n", mark(c.status), name, tui::paint_dim(ctx.out().shown_line(c.detail)));
    }
    // The rule character takes several bytes, so it is repeated as 40 strings and not as 40 chars.
    text += "\n" + tui::paint_dim(fmt::format("{}", fmt::join(std::vector<std::string>(40, "─"), ""))) + "\n";
    // The ok count is shown in every case, as in "12/17 ok"; the others appear only when they are
    // not zero.
    std::vector<std::string> parts{tui::paint_green(fmt::format("{}/{} ok", ok, r.checks.size()))};
    if (warn) parts.push_back(tui::paint_yellow(fmt::format("{} warn", warn)));
    if (fail) parts.push_back(bold_color(9, fmt::format("{} fail", fail)));
    if (skip) parts.push_back(tui::paint_dim(fmt::format("{} skip", skip)));
    text += fmt::format("{}\n\n", fmt::join(parts, "  "));
    ctx.out().styled(text);
  }
  // Thrown after the output, so a failing run still shows its full report in either form. Warnings
  // and skips leave the status alone.
  if (fail) throw ExitStatus{1};
}

}  // namespace

Command define_doctor() {
  // The json switch is marked as shadowing the global one and fills DoctorArgs, so run has to look
  // at both.
  return Cmd<DoctorArgs>(top_level_command("doctor"), run)
      .arg(&DoctorArgs::offline, flag("offline", "跳过网络相关检查（适合离线环境）"))
      .arg(&DoctorArgs::json, flag("json", "以 JSON 格式输出（方便脚本与 CI 解析）").shadows_global_());
}

}  // namespace quarn::cli
