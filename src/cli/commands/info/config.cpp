// quarnctl info config: how the program itself is set up; needs no network.
#include <optional>
#include <string>

#include <fmt/format.h>

#include "build_info.h"
#include "cli/commands/info/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/config.h"
#include "json/value.h"

namespace quarn::cli::info {
namespace {

// Each source is read on its own before anything is printed, so a repository or configuration that
// cannot be read costs one field and not the view. ctx.domain() and ctx.git_remote() have no try
// around them: what they throw leaves run.
void run(Context& ctx, const NoArgs&) {
  std::string domain = ctx.domain();
  std::optional<std::string> repo;
  // A failure leaves repo unset, which becomes null in JSON and a dash in the card.
  try {
    repo = ctx.repo();
  } catch (const std::exception&) {}
  // Taken apart from the load, so the view can still name the file when loading it fails.
  std::string path = core::config_path().string();
  bool loaded = true;
  // The result is dropped: the call is made only to learn whether loading throws.
  try {
    core::config_load();
  } catch (const std::exception&) {
    loaded = false;
  }
  std::optional<std::string> remote_url, remote_repo;
  // The URL is put together from the parsed parts, so it may differ from the text git holds.
  // Without a remote both values stay unset.
  if (auto& r = ctx.git_remote()) {
    remote_url = fmt::format("{}://{}/{}", r->scheme, r->host, r->path);
    remote_repo = r->path;
  }
  auto current = current_branch(ctx);
  if (ctx.json()) {
    // An unset value is written as null, so the set of keys is the same on every run.
    auto opt = [](const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(nullptr); };
    core::print_json(ctx, json::Value(json::Object{{"version", json::Value(::quarn::build::version)},
                                                   {"domain", json::Value(domain)},
                                                   {"repo", opt(repo)},
                                                   {"config_path", json::Value(path)},
                                                   {"config_loaded", json::Value(loaded)},
                                                   {"git_remote", opt(remote_url)},
                                                   {"git_repo", opt(remote_repo)},
                                                   {"current_branch", opt(current)}}));
    return;
  }
  constexpr long kWidth = 60;
  // Wider than the longest label, "Current Branch" with 14 characters, so the values of all three
  // cards start in the same column.
  constexpr std::size_t kLabel = 18;
  print_lines(ctx, {
                       "",
                       card_header("🔧", "CLI", kWidth),
                       field_line("Version", ::quarn::build::version, kLabel),
                       field_line("Domain", shown(ctx, domain), kLabel),
                       field_line("Active Repo", value_or_dash(ctx, repo), kLabel),
                       "",
                       card_header("🌿", "GIT", kWidth),
                       field_line("Remote URL", value_or_dash(ctx, remote_url), kLabel),
                       field_line("Parsed Repo", value_or_dash(ctx, remote_repo), kLabel),
                       field_line("Current Branch", value_or_dash(ctx, current), kLabel),
                       "",
                       card_header("📁", "CONFIG FILE", kWidth),
                       field_line("Path", shown(ctx, path), kLabel),
                       field_line("Loaded", yes_no(loaded), kLabel),
                       "",
                   });
}

}  // namespace

Command config_command() {
  return Cmd<NoArgs>("config", run).about_("CLI 自身配置（version / endpoint / domain / git remote / config）");
}

}  // namespace quarn::cli::info
