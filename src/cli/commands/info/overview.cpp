// quarnctl info [overview]: logo, user, repository and auth cards on one screen.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/client/special.h"
#include "api/ops/git.h"
#include "api/ops/repositories.h"
#include "build_info.h"
#include "cli/commands/info/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "json/value.h"

namespace quarn::cli::info {
namespace {

// Returns the left padding and the width of padding plus text. A label of 15 characters gets (26 -
// 15) / 2 = 5 spaces and the width 20; the caller fills the other 6 columns. Text over 26
// characters gets no padding, as the unsigned subtraction would wrap.
std::pair<std::string, std::size_t> center_in_logo_column(std::string_view text) {
  std::size_t n = util::char_count(text);
  std::size_t pad = n <= 26 ? (26 - n) / 2 : 0;
  return {std::string(pad, ' '), pad + n};
}

// Block letters of the platform's short name, 26 columns per row.
const char* kLogo[6][3] = {
    {" ██  █  █ ", " ██  ", "███  █  █  "}, {"█  █ █  █ ", "█  █ ", "█  █ ██ █  "},
    {"█  █ █  █ ", "████ ", "███  █ ██  "}, {"█ ██ █  █ ", "█  █ ", "█ █  █  █  "},
    {" ███  ██  ", "█  █ ", "█  █ █  █  "}, {"   █      ", "     ", "           "},
};
// 22 characters, so it is centred with 2 spaces and counts as 24 columns wide.
constexpr const char* kTagline = "Quarn in your terminal";

// On "fix" with the default "main", two commits ahead and one behind, the text is "fix → main
// ↑2↓1". Names go through shown one by one, before the colour sequences are added around them.
std::string branch_text(const Context& ctx, const std::optional<std::string>& current,
                        const std::optional<std::string>& default_branch) {
  std::string branch;
  if (current && default_branch) {
    branch = *current == *default_branch
                 ? fmt::format("{} {}", shown(ctx, *current), grey("✓ default"))
                 : fmt::format("{} {} {}", shown(ctx, *current), grey("→"), shown(ctx, *default_branch));
  } else if (current) {
    branch = shown(ctx, *current);
  } else if (default_branch) {
    branch = fmt::format("{} {}", shown(ctx, *default_branch), grey("(default)"));
  } else {
    branch = grey("-");
  }
  // Level and unknown both add nothing. The comparison is made with HEAD, so it needs the default
  // branch but not a current one.
  if (auto sync = git_ahead_behind(default_branch); sync && (sync->first || sync->second)) {
    auto [ahead, behind] = *sync;
    if (ahead && behind) branch += "  " + bold(kRed, fmt::format("↑{}↓{}", ahead, behind));
    else if (ahead) branch += "  " + color(kYellow, fmt::format("↑{}", ahead));
    else branch += "  " + color(kYellow, fmt::format("↓{}", behind));
  }
  return branch;
}

void overview_text(const Context& ctx) {
  const api::ApiClient& client = ctx.client();
  auto started = std::chrono::steady_clock::now();
  // All three lookups are started before the first wait, so together they can take about as long
  // as the slowest.
  auto user_f = start([&] { return api::get_current_user(client); });
  auto repo_f = start([&] { return api::get_repo(client, client.repo); });
  auto head_f = start([&] { return api::get_head(client, client.repo); });
  // A failed lookup comes back inside its Outcome, so none of these waits ends early because a
  // request threw.
  auto user_o = user_f.get();
  auto repo_o = repo_f.get();
  auto head_o = head_f.get();
  // Read before the git calls below, so the time shown covers the three lookups alone.
  auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  // User and repository are required: get() rethrows, with the user's error first if both failed.
  api::User& user = user_o.get();
  api::Repos4User& repo = repo_o.get();
  std::optional<std::string> default_branch;
  // The head is optional. With no error the Outcome is sure to hold a value, so this test must
  // come before the dereference.
  if (!head_o.error) default_branch = head_o.value->name;
  auto current = current_branch(ctx);

  constexpr long kWidth = 50;
  constexpr std::size_t kLabel = 12;
  std::vector<std::string> right;
  right.push_back(card_header("👤", "USER", kWidth));
  right.push_back(field_line("Nickname", shown(ctx, user.nickname), kLabel));
  right.push_back(field_line("Username", shown(ctx, user.username), kLabel));
  right.push_back(field_line("Email", shown(ctx, user.email), kLabel));
  right.push_back("");
  right.push_back(card_header("📦", "REPO", kWidth));
  right.push_back(field_line("Path", value_or_dash(ctx, repo.path), kLabel));
  std::string vis = visibility_text(repo.visibility_level);
  // Codes 1 and 2 add a mark; a missing status or another code leaves the visibility as it is.
  if (repo.status && repo.status->code == 1) vis += "  " + bold(kRed, "[Archived]");
  if (repo.status && repo.status->code == 2) vis += "  " + color(kYellow, "[Forking]");
  right.push_back(field_line("Visibility", vis, kLabel));
  right.push_back(field_line("License", value_or_dash(ctx, repo.license), kLabel));
  right.push_back(field_line("Stars/Forks",
                             fmt::format("{} / {}", repo.star_count.value_or(0), repo.fork_count.value_or(0)), kLabel));
  right.push_back(field_line("Branch", branch_text(ctx, current, default_branch), kLabel));
  right.push_back(field_line("Updated", updated_text(repo), kLabel));
  right.push_back(field_line("Description", value_or_dash(ctx, repo.description), kLabel));
  right.push_back("");
  right.push_back(card_header("🔐", "AUTH", kWidth));
  right.push_back(field_line("Endpoint", shown(ctx, client.base_url), kLabel));
  right.push_back(field_line("Source", token_from_env(ctx) ? "env QUARN_TOKEN" : "config / keyring", kLabel));
  right.push_back(field_line("Token", shown(ctx, mask_token(client.token)), kLabel));

  // Each cell carries its visible width beside its text, because the colour sequences make the
  // string longer than what the terminal shows.
  std::vector<std::pair<std::string, std::size_t>> left;
  // The three pieces of a row are 10, 5 and 11 columns wide, which gives the 26.
  for (auto& row : kLogo) left.push_back({color(kCyan, row[0]) + color(kMagenta, row[1]) + color(kYellow, row[2]), 26});
  left.push_back({"", 0});
  {
    std::string label = fmt::format("quarnctl v{}", ::quarn::build::version);
    auto [pad, w] = center_in_logo_column(label);
    left.push_back({pad + bold(std::nullopt, label), w});
    auto [pad2, w2] = center_in_logo_column(kTagline);
    left.push_back({pad2 + grey(kTagline), w2});
  }

  std::vector<std::string> lines{""};
  // The left column has nine rows: six of logo, one blank and two labels. The floor of 9 keeps
  // them all should the cards, now 18 rows, become shorter.
  std::size_t rows = std::max<std::size_t>(9, right.size());
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string* r = i < right.size() ? &right[i] : nullptr;
    std::string cell = i < left.size() ? left[i].first : "";
    std::size_t cw = i < left.size() ? left[i].second : 0;
    // The fill starts every card line in the same column: a 24-column cell gets 2 spaces, a row
    // below the logo gets 26. The test against 26 keeps the unsigned subtraction from wrapping on
    // a long version label.
    if (r && !r->empty()) lines.push_back("  " + cell + std::string(cw < 26 ? 26 - cw : 0, ' ') + "    " + *r);
    else if (!cell.empty()) lines.push_back("  " + cell);
    else lines.push_back("");
  }
  // 499 ms is still green, 500 is yellow and 2000 is red.
  std::string mark = elapsed < 500 ? color(kGreen, "●") : elapsed < 2000 ? color(kYellow, "○") : color(kRed, "×");
  lines.push_back("");
  lines.push_back(fmt::format("  {} {}", mark, grey(fmt::format("Loaded in {}ms", elapsed))));
  lines.push_back("");
  print_lines(ctx, lines);
}

// Makes no head lookup and no git call, so the document carries no sync state, and a failed user
// or repository lookup throws before anything is printed.
void overview_json(const Context& ctx) {
  const api::ApiClient& client = ctx.client();
  auto user_f = start([&] { return api::get_current_user(client); });
  auto repo_f = start([&] { return api::get_repo(client, client.repo); });
  auto user_o = user_f.get();
  auto repo_o = repo_f.get();
  api::User& user = user_o.get();
  api::Repos4User& repo = repo_o.get();
  json::Object doc;
  doc["cli"] = json::Value(json::Object{{"version", json::Value(::quarn::build::version)}});
  doc["user"] = json::Value(json::Object{{"id", json::Value(user.id)},
                                         {"username", json::Value(user.username)},
                                         {"nickname", json::Value(user.nickname)},
                                         {"email", json::Value(user.email)}});
  // The repository record goes in whole, while the user is cut down to four fields.
  doc["repo"] = json::to_value(repo);
  // token_source is "env" or "config" here, shorter than the wording in the card and in `info
  // auth`.
  doc["auth"] = json::Value(json::Object{{"endpoint", json::Value(client.base_url)},
                                         {"domain", json::Value(ctx.domain())},
                                         {"token_source", json::Value(token_from_env(ctx) ? "env" : "config")},
                                         {"token_masked", json::Value(mask_token(client.token))}});
  core::print_json(ctx, json::Value(std::move(doc)));
}

}  // namespace

// Outside the unnamed namespace because group.cpp binds it to a bare `info`; the `overview`
// sub-command runs the same function.
void run_overview(Context& ctx, const NoArgs&) {
  if (ctx.json()) overview_json(ctx);
  else overview_text(ctx);
}

Command overview_command() {
  return Cmd<NoArgs>("overview", run_overview).about_("一屏概览（默认）：ASCII logo + USER / REPO / AUTH 分区卡");
}

}  // namespace quarn::cli::info
