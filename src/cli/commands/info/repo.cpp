// quarnctl info repo: the repository in focus, with its branches and sync state.
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/git.h"
#include "api/ops/repositories.h"
#include "cli/commands/info/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "json/value.h"

namespace quarn::cli::info {
namespace {

// The repository and its head are looked up side by side, and both are waited for before either
// result is used. A failed repository lookup ends the view; a failed head lookup only leaves the
// default branch unset.
void run(Context& ctx, const NoArgs&) {
  const api::ApiClient& client = ctx.client();
  auto repo_f = start([&] { return api::get_repo(client, client.repo); });
  auto head_f = start([&] { return api::get_head(client, client.repo); });
  auto repo_o = repo_f.get();
  auto head_o = head_f.get();
  api::Repos4User& repo = repo_o.get();
  std::optional<std::string> default_branch;
  if (!head_o.error) default_branch = head_o.value->name;
  auto current = current_branch(ctx);
  // Has to follow the head lookup, since git compares HEAD with origin/{default branch}. Without
  // that name the result is empty and git is not run.
  auto sync = git_ahead_behind(default_branch);

  if (ctx.json()) {
    json::Value v = json::to_value(repo);
    // A reference into v, so the three keys set below become part of the printed record.
    auto& o = v.as_object();
    o["current_branch"] = current ? json::Value(*current) : json::Value(nullptr);
    o["default_branch"] = default_branch ? json::Value(*default_branch) : json::Value(nullptr);
    // Null means that git could not tell; a branch that is level gives an object with two zeros.
    o["sync"] =
        sync ? json::Value(json::Object{{"ahead", json::Value(sync->first)}, {"behind", json::Value(sync->second)}})
             : json::Value(nullptr);
    core::print_json(ctx, v);
    return;
  }
  constexpr long kWidth = 60;
  constexpr std::size_t kLabel = 16;
  // The dash stays when there is no status or its code is not 0, 1 or 2.
  std::string status = grey("-");
  if (repo.status) {
    switch (repo.status->code) {
      case 0: status = color(kGreen, "Active"); break;
      case 1: status = bold(kRed, "Archived"); break;
      case 2: status = color(kYellow, "Forking"); break;
    }
  }
  std::vector<std::string> lines{
      "",
      card_header("🆔", "IDENTITY", kWidth),
      field_line("Path", value_or_dash(ctx, repo.path), kLabel),
      field_line("ID", value_or_dash(ctx, repo.id), kLabel),
      field_line("Description", value_or_dash(ctx, repo.description), kLabel),
      "",
      card_header("📋", "META", kWidth),
      field_line("Visibility", visibility_text(repo.visibility_level), kLabel),
      field_line("Status", status, kLabel),
      field_line("License", value_or_dash(ctx, repo.license), kLabel),
      field_line("Language", value_or_dash(ctx, repo.language), kLabel),
      field_line("Default Branch", value_or_dash(ctx, default_branch), kLabel),
      field_line("Current Branch", value_or_dash(ctx, current), kLabel),
  };
  // With no answer from git the row is left out, so an unknown state is not taken for "up to
  // date".
  if (sync) {
    auto [ahead, behind] = *sync;
    // The order of the tests matters: once level and ahead-only are ruled out, no commits ahead
    // must mean behind, and the last case has both. 0 and 3 give "↓ 3 behind", 2 and 3 give
    // "diverged".
    std::string s = !ahead && !behind  ? color(kGreen, "✓ up to date")
                    : ahead && !behind ? color(kYellow, fmt::format("↑ {} ahead", ahead))
                    : !ahead           ? color(kYellow, fmt::format("↓ {} behind", behind))
                                       : bold(kRed, fmt::format("↑ {} ↓ {} diverged", ahead, behind));
    lines.push_back(field_line("Sync", s, kLabel));
  }
  lines.push_back(field_line("Last Pushed", updated_text(repo), kLabel));
  lines.push_back("");
  lines.push_back(card_header("⭐", "ENGAGEMENT", kWidth));
  // A count the server did not send is shown as 0.
  lines.push_back(field_line("Stars", number(repo.star_count), kLabel));
  lines.push_back(field_line("Forks", number(repo.fork_count), kLabel));
  lines.push_back(field_line("Open Issues", number(repo.open_issue_count), kLabel));
  lines.push_back(field_line("Open PRs", number(repo.open_pull_request_count), kLabel));
  lines.push_back("");
  lines.push_back(card_header("🤝", "MY RELATION", kWidth));
  // yes_no turns a missing flag into "no", so that answer can also mean that the record did not
  // say.
  lines.push_back(field_line("Stared", yes_no(repo.stared), kLabel));
  lines.push_back(field_line("Pinned", yes_no(repo.pinned), kLabel));
  lines.push_back(field_line("My Access", access_text(repo.access), kLabel));
  lines.push_back("");
  print_lines(ctx, lines);
}

}  // namespace

Command repo_command() { return Cmd<NoArgs>("repo", run).about_("当前仓库的完整元数据"); }

}  // namespace quarn::cli::info
