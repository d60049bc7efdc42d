// info: a one-screen dashboard of who is logged in, the repository in focus,
// where the token comes from and how the program itself is set up.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/client/error.h"
#include "api/client/special.h"
#include "api/ops/git.h"
#include "api/ops/repositories.h"
#include "api/ops/users.h"
#include "api/records/git.h"
#include "api/records/repos.h"
#include "api/records/account.h"
#include "build_info.h"
#include "cli/commands/info/args.h"
#include "cli/handlers.h"
#include "core/config.h"
#include "core/context.h"
#include "core/git.h"
#include "core/output.h"
#include "core/token.h"
#include "json/value.h"
#include "tui/style.h"
#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli {

namespace qapi = ::quarn::api;

namespace info_detail {

// Indexes into the terminal's 256-colour palette; color and bold put them after "38;5;".
constexpr int kGrey = 8, kRed = 9, kGreen = 10, kYellow = 11, kMagenta = 13, kCyan = 14;

// The closing 39 restores only the foreground colour. With colour off the text still gets a reset
// sequence on each side, so the result is longer than what is seen in both cases: measure and pad
// text before it comes here.
std::string color(int n, std::string_view text) {
  if (tui::no_color()) return fmt::format("\x1b[m{}\x1b[m", text);
  return fmt::format("\x1b[38;5;{}m{}\x1b[39m", n, text);
}
// Ends with a full reset, so a colour set around this text would stop with it; callers join
// finished pieces side by side. With colour off or no number given, the weight remains and only
// the colour is dropped.
std::string bold(std::optional<int> n, std::string_view text) {
  if (tui::no_color() || !n) return fmt::format("\x1b[1m{}\x1b[0m", text);
  return fmt::format("\x1b[38;5;{}m\x1b[1m{}\x1b[0m", *n, text);
}
std::string grey(std::string_view t) { return color(kGrey, t); }

// n counts copies, not bytes, as "─" takes several bytes. Zero or less gives an empty string,
// which is what a title wider than its card leads to.
std::string repeat(std::string_view s, long n) {
  std::string out;
  for (long i = 0; i < n; ++i) out += s;
  return out;
}

// The 4 is a two-column icon plus the spaces around the title: width 50 and "USER" leave 42 rule
// marks, and 2 + 1 + 4 + 1 + 42 is 50. Without an icon there is one space to take off. The title
// is measured in bytes, which equals columns for the ASCII titles used here.
std::string info_card_header(std::optional<std::string_view> icon, std::string_view title, long width) {
  long title_bytes = static_cast<long>(title.size());
  if (icon) return fmt::format("{} {} {}", *icon, bold(kYellow, title), grey(repeat("─", width - title_bytes - 4)));
  return fmt::format("{} {}", bold(kYellow, title), grey(repeat("─", width - title_bytes - 1)));
}

// Padding is added before the colour, while the label's length is still its visible length.
// "Email" with width 12 gets 7 spaces, and two more separate it from the value. A longer label is
// kept whole and pushes its value to the right.
std::string info_field_line(std::string_view label, std::string_view value, std::size_t label_width) {
  std::string padded(label);
  std::size_t n = util::char_count(label);
  if (n < label_width) padded.append(label_width - n, ' ');
  return fmt::format("{}  {}", grey(padded), value);
}

// Only an unset value becomes a dash; a set but empty string is printed as nothing.
std::string info_value_or_dash(const std::optional<std::string>& s) { return s ? *s : grey("-"); }
// A missing count reads as 0, so the two look alike in the view.
std::string info_number(std::optional<int64_t> n) { return bold(kCyan, std::to_string(n.value_or(0))); }
// A missing flag reads as "no".
std::string yes_no(std::optional<bool> b) { return b.value_or(false) ? color(kGreen, "yes") : grey("no"); }

// Up to 8 bytes only the length shows, as stars; "abcdefghijkl" becomes "abcd…ijkl". The test for
// 8 comes first, so the head and tail below never overlap.
std::string info_mask_token(std::string_view token) {
  if (token.empty()) return "(empty)";
  if (token.size() <= 8) return std::string(token.size(), '*');
  return fmt::format("{}…{}", token.substr(0, 4), token.substr(token.size() - 4));
}

// Gives the spaces to put before the text and the columns taken by both. The caller needs that
// width to fill the cell, as it colours the text afterwards. 22 characters give 2 spaces and 24
// columns; over 26 there is no padding and the width is the text's own.
std::pair<std::string, std::size_t> center_in_logo_column(std::string_view text) {
  std::size_t n = util::char_count(text);
  std::size_t pad = n <= 26 ? (26 - n) / 2 : 0;
  return {std::string(pad, ' '), pad + n};
}

// Returns (ahead, behind), or nothing when the default branch is unknown, git fails or its answer
// has another form. It compares with the local copy of origin's branch and fetches nothing, so the
// counts are as fresh as the last fetch.
std::optional<std::pair<uint32_t, uint32_t>> git_ahead_behind(const std::optional<std::string>& default_branch) {
  if (!default_branch) return std::nullopt;
  util::SpawnOptions opts;
  // With three dots, --left-right counts the commits found on one side only: first those of
  // origin, then those of HEAD.
  opts.argv = {"git", "rev-list", "--left-right", "--count", fmt::format("origin/{}...HEAD", *default_branch)};
  // Keeps git from reading input meant for this program.
  opts.stdin_null = true;
  util::ProcessResult r;
  // A git that cannot be started is treated like one that exits with an error: the view goes on
  // without a sync state.
  try {
    r = util::run_process(opts);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!r.ok() || !util::is_valid_utf8(r.out)) return std::nullopt;
  // Removes the closing newline, which the digit test in parse would refuse.
  std::string_view t = util::trim_unicode_space(r.out);
  auto tab = t.find('\t');
  // Exactly one tab is accepted, so that the two halves are the whole answer.
  if (tab == std::string_view::npos || t.find('\t', tab + 1) != std::string_view::npos) return std::nullopt;
  // Takes plain digits only: no sign, no space, not empty. Ten digits are enough for the largest
  // 32-bit value, 4294967295, and cannot overflow the 64-bit sum, so the range is checked once,
  // after the loop.
  auto parse = [](std::string_view s) -> std::optional<uint32_t> {
    if (s.empty() || s.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(v);
  };
  // Left is origin's side and so the number behind. "3\t5" means 3 behind and 5 ahead, and the
  // pair returned is (5, 3).
  auto behind = parse(t.substr(0, tab)), ahead = parse(t.substr(tab + 1));
  if (!behind || !ahead) return std::nullopt;
  return std::make_pair(*ahead, *behind);
}

}  // namespace info_detail

namespace {

using namespace info_detail;

// Joins the lines first and writes them in one call, with the length given, so a zero byte in a
// value does not end the output. An empty entry gives a blank line.
void print_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (auto& l : lines) text += l + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The dash is plain here, while access_text returns a grey one.
std::string visibility_text(const std::optional<qapi::Visibility>& v) {
  if (!v) return "-";
  return std::string(qapi::to_text(*v));
}

std::string access_text(const std::optional<qapi::AccessRole>& a) {
  if (!a) return grey("-");
  return std::string(qapi::access_role_display(*a));
}

// An empty name and a failed call both come back as unset, so callers have one case to handle.
std::optional<std::string> current_branch() {
  try {
    std::string b = core::git_current_branch();
    if (!b.empty()) return b;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Tells whether the environment holds a token for this domain; it does not look at the token the
// client uses.
bool token_from_env(core::Context& ctx) { return core::env_token_for_domain(ctx.domain()).has_value(); }

// A time in the first second of year 1 counts as no time at all. Only the start is compared, so a
// fraction or zone after it does not matter. That case, a missing time and an empty formatted text
// all end as a dash.
std::string updated_text(const qapi::Repos4User& r) {
  std::optional<std::string> time;
  if (r.last_updated_at && r.last_updated_at->time && !r.last_updated_at->time->starts_with("0001-01-01T00:00:00"))
    time = r.last_updated_at->time;
  auto t = core::format_optional_timestamp(time);
  return t && !t->empty() ? *t : grey("-");
}

// Holds either a value or an error; start sets one of the two.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
  // Rethrows on the caller's thread. The error is tested first because value is empty when there
  // is one.
  T& get() {
    if (error) std::rethrow_exception(error);
    return *value;
  }
};

// f must return a value, not void, as the result is kept in an optional. The callable is copied
// into the task, but what it captured by reference still belongs to the caller and has to outlive
// the task.
template <class F>
auto start(F f) {
  using T = decltype(f());
  // Each call asks for a thread of its own, and std::async throws if none can be made. The
  // destructor of the returned future waits for the task, so an early exit from a view does not
  // leave a lookup using its locals.
  return std::async(std::launch::async, [f]() mutable {
    Outcome<T> o;
    try {
      o.value.emplace(f());
    } catch (...) {
      o.error = std::current_exception();
    }
    return o;
  });
}

// Block letters of the platform's short name, 26 columns per row.
const char* kLogo[6][3] = {
    {" ██  █  █ ", " ██  ", "███  █  █  "},
    {"█  █ █  █ ", "█  █ ", "█  █ ██ █  "},
    {"█  █ █  █ ", "████ ", "███  █ ██  "},
    {"█ ██ █  █ ", "█  █ ", "█ █  █  █  "},
    {" ███  ██  ", "█  █ ", "█  █ █  █  "},
    {"   █      ", "     ", "           "},
};
constexpr const char* kTagline = "Quarn in your terminal";

// Runs three lookups side by side, then builds the cards and the logo as two columns and joins
// them row by row. Nothing is printed until all of it is ready, so a failed lookup leaves no
// half-drawn screen.
void overview_text(core::Context& ctx) {
  const qapi::ApiClient& client = ctx.client();
  auto started = std::chrono::steady_clock::now();
  auto user_f = start([&] { return qapi::get_current_user(client); });
  auto repo_f = start([&] { return qapi::get_repo(client, client.repo); });
  auto head_f = start([&] { return qapi::get_head(client, client.repo); });
  auto user_o = user_f.get();
  auto repo_o = repo_f.get();
  auto head_o = head_f.get();
  // Stops the clock before the results are opened and before git is run, so "Loaded in" covers the
  // lookups only.
  auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  // Either of these may rethrow and end the view; if both lookups failed, the user's error is the
  // one reported.
  qapi::User& user = user_o.get();
  qapi::Repos4User& repo = repo_o.get();
  std::optional<std::string> default_branch;
  // A failed head lookup is tolerated: the branch field then shows the current branch alone, or a
  // dash.
  if (!head_o.error) default_branch = head_o.value->name;
  auto current = current_branch();

  constexpr long kWidth = 50;
  constexpr std::size_t kLabel = 12;
  std::vector<std::string> right;
  right.push_back(info_card_header("👤", "USER", kWidth));
  right.push_back(info_field_line("Nickname", user.nickname, kLabel));
  right.push_back(info_field_line("Username", user.username, kLabel));
  right.push_back(info_field_line("Email", user.email, kLabel));
  right.push_back("");
  right.push_back(info_card_header("📦", "REPO", kWidth));
  right.push_back(info_field_line("Path", info_value_or_dash(repo.path), kLabel));
  std::string vis = visibility_text(repo.visibility_level);
  // Only the unusual states are marked; the repo view also spells out code 0 as "Active".
  if (repo.status && repo.status->code == 1) vis += "  " + bold(kRed, "[Archived]");
  if (repo.status && repo.status->code == 2) vis += "  " + color(kYellow, "[Forking]");
  right.push_back(info_field_line("Visibility", vis, kLabel));
  right.push_back(info_field_line("License", info_value_or_dash(repo.license), kLabel));
  right.push_back(info_field_line(
      "Stars/Forks", fmt::format("{} / {}", repo.star_count.value_or(0), repo.fork_count.value_or(0)), kLabel));

  // Four cases: both names known, where equal names are shown once with a tick; only the current
  // one; only the default one, marked as such; or neither, a dash.
  std::string branch;
  if (current && default_branch) {
    branch = *current == *default_branch ? fmt::format("{} {}", *current, grey("✓ default"))
                                         : fmt::format("{} {} {}", *current, grey("→"), *default_branch);
  } else if (current) {
    branch = *current;
  } else if (default_branch) {
    branch = fmt::format("{} {}", *default_branch, grey("(default)"));
  } else {
    branch = grey("-");
  }
  // The counts are added only when one is above zero, so level and unknown look the same here. 2
  // ahead and 1 behind give a red "↑2↓1"; one direction alone is yellow.
  if (auto sync = git_ahead_behind(default_branch); sync && (sync->first || sync->second)) {
    auto [ahead, behind] = *sync;
    if (ahead && behind) branch += "  " + bold(kRed, fmt::format("↑{}↓{}", ahead, behind));
    else if (ahead) branch += "  " + color(kYellow, fmt::format("↑{}", ahead));
    else branch += "  " + color(kYellow, fmt::format("↓{}", behind));
  }
  right.push_back(info_field_line("Branch", branch, kLabel));
  right.push_back(info_field_line("Updated", updated_text(repo), kLabel));
  right.push_back(info_field_line("Description", info_value_or_dash(repo.description), kLabel));
  right.push_back("");
  right.push_back(info_card_header("🔐", "AUTH", kWidth));
  right.push_back(info_field_line("Endpoint", client.base_url, kLabel));
  right.push_back(info_field_line("Source", token_from_env(ctx) ? "env QUARN_TOKEN" : "config / keyring", kLabel));
  right.push_back(info_field_line("Token", info_mask_token(client.token), kLabel));

  // Text paired with its visible width, since size() would also count colour sequences and the
  // extra bytes of the block characters.
  std::vector<std::pair<std::string, std::size_t>> left;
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
  // Nine is the height of the left column: six logo rows, a blank one, the version and the
  // tagline. With 18 rows on the right the cards decide.
  std::size_t rows = std::max<std::size_t>(9, right.size());
  for (std::size_t i = 0; i < rows; ++i) {
    // Past the end of the left column the cell is empty with width 0, so the fill below is the
    // full 26 columns and the cards keep their left edge.
    const std::string* r = i < right.size() ? &right[i] : nullptr;
    std::string cell = i < left.size() ? left[i].first : "";
    std::size_t cw = i < left.size() ? left[i].second : 0;
    // A row with no card text gets neither fill nor gap. A left cell wider than 26 gets no fill
    // and moves only its own row.
    if (r && !r->empty())
      lines.push_back("  " + cell + std::string(cw < 26 ? 26 - cw : 0, ' ') + "    " + *r);
    else if (!cell.empty())
      lines.push_back("  " + cell);
    else
      lines.push_back("");
  }
  // Under 500 ms is green, from 500 to 1999 yellow, from 2000 red. The shape changes as well, so
  // the mark still tells them apart without colour.
  std::string mark = elapsed < 500 ? color(kGreen, "●") : elapsed < 2000 ? color(kYellow, "○") : color(kRed, "×");
  lines.push_back("");
  lines.push_back(fmt::format("  {} {}", mark, grey(fmt::format("Loaded in {}ms", elapsed))));
  lines.push_back("");
  print_lines(lines);
}

// Leaves out the head lookup and the git calls, as nothing in this document needs them. Both
// lookups must succeed, or get() throws before any output.
void overview_json(core::Context& ctx) {
  const qapi::ApiClient& client = ctx.client();
  auto user_f = start([&] { return qapi::get_current_user(client); });
  auto repo_f = start([&] { return qapi::get_repo(client, client.repo); });
  auto user_o = user_f.get();
  auto repo_o = repo_f.get();
  qapi::User& user = user_o.get();
  qapi::Repos4User& repo = repo_o.get();
  json::Object doc;
  doc["cli"] = json::Value(json::Object{{"version", json::Value(::quarn::build::version)}});
  doc["user"] = json::Value(json::Object{{"id", json::Value(user.id)},
                                         {"username", json::Value(user.username)},
                                         {"nickname", json::Value(user.nickname)},
                                         {"email", json::Value(user.email)}});
  // The full repository record, unlike the user above, of whom four fields are given.
  doc["repo"] = json::to_value(repo);
  // token_source has short values here; auth_view writes longer ones under the same key.
  doc["auth"] = json::Value(json::Object{{"endpoint", json::Value(client.base_url)},
                                         {"domain", json::Value(ctx.domain())},
                                         {"token_source", json::Value(token_from_env(ctx) ? "env" : "config")},
                                         {"token_masked", json::Value(info_mask_token(client.token))}});
  core::print_json(json::Value(std::move(doc)), ctx.jq());
}

// Needs a single request, so it is made directly and what it throws leaves the view. JSON gives
// the serialized result, the cards a choice of its fields.
void user_view(core::Context& ctx) {
  const qapi::ApiClient& client = ctx.client();
  qapi::UsersResult u = qapi::get_user_info(client);
  if (ctx.json()) {
    core::print_json(qapi::serialize_users_result(u), ctx.jq());
    return;
  }
  constexpr long kWidth = 60;
  constexpr std::size_t kLabel = 16;
  print_lines({
      "",
      info_card_header("🆔", "IDENTITY", kWidth),
      info_field_line("ID", info_value_or_dash(u.id), kLabel),
      info_field_line("Username", info_value_or_dash(u.username), kLabel),
      info_field_line("Nickname", info_value_or_dash(u.nickname), kLabel),
      info_field_line("Email", info_value_or_dash(u.email), kLabel),
      info_field_line("Bio", info_value_or_dash(u.bio), kLabel),
      info_field_line("Company", info_value_or_dash(u.company), kLabel),
      info_field_line("Location", info_value_or_dash(u.location), kLabel),
      info_field_line("Site", info_value_or_dash(u.site), kLabel),
      "",
      info_card_header("📊", "STATS", kWidth),
      info_field_line("Followers", info_number(u.follower_count), kLabel),
      info_field_line("Following", info_number(u.follow_count), kLabel),
      info_field_line("Stars Given", info_number(u.stars_count), kLabel),
      info_field_line("Public Repos", info_number(u.public_repo_count), kLabel),
      info_field_line("Total Repos", info_number(u.repo_count), kLabel),
      info_field_line("Public Pkgs", info_number(u.public_registry_count), kLabel),
      "",
  });
}

// Waits for both lookups before opening either. The repository is required, the head is not:
// without it the default branch is unset and, as a result, so is the sync state.
void repo_view(core::Context& ctx) {
  const qapi::ApiClient& client = ctx.client();
  auto repo_f = start([&] { return qapi::get_repo(client, client.repo); });
  auto head_f = start([&] { return qapi::get_head(client, client.repo); });
  auto repo_o = repo_f.get();
  auto head_o = head_f.get();
  qapi::Repos4User& repo = repo_o.get();
  std::optional<std::string> default_branch;
  if (!head_o.error) default_branch = head_o.value->name;
  auto current = current_branch();
  // Must follow the head lookup, which supplies the branch name git compares with.
  auto sync = git_ahead_behind(default_branch);

  if (ctx.json()) {
    json::Value v = json::to_value(repo);
    // Refers to the object inside v, so the added keys are printed with the record.
    auto& o = v.as_object();
    o["current_branch"] = current ? json::Value(*current) : json::Value(nullptr);
    o["default_branch"] = default_branch ? json::Value(*default_branch) : json::Value(nullptr);
    // Null stands for unknown, {0, 0} for a branch that is level.
    o["sync"] = sync ? json::Value(json::Object{{"ahead", json::Value(sync->first)}, {"behind", json::Value(sync->second)}})
                     : json::Value(nullptr);
    core::print_json(v, ctx.jq());
    return;
  }
  constexpr long kWidth = 60;
  constexpr std::size_t kLabel = 16;
  // Also the answer for a status code outside 0 to 2, which the switch leaves alone.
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
      info_card_header("🆔", "IDENTITY", kWidth),
      info_field_line("Path", info_value_or_dash(repo.path), kLabel),
      info_field_line("ID", info_value_or_dash(repo.id), kLabel),
      info_field_line("Description", info_value_or_dash(repo.description), kLabel),
      "",
      info_card_header("📋", "META", kWidth),
      info_field_line("Visibility", visibility_text(repo.visibility_level), kLabel),
      info_field_line("Status", status, kLabel),
      info_field_line("License", info_value_or_dash(repo.license), kLabel),
      info_field_line("Language", info_value_or_dash(repo.language), kLabel),
      info_field_line("Default Branch", info_value_or_dash(default_branch), kLabel),
      info_field_line("Current Branch", info_value_or_dash(current), kLabel),
  };
  // The row is added after the list is built because it is left out when the state is unknown.
  if (sync) {
    auto [ahead, behind] = *sync;
    // Read from top to bottom: after the first two tests, zero ahead implies some behind, and what
    // is left has commits on both sides.
    std::string s = !ahead && !behind ? color(kGreen, "✓ up to date")
                    : ahead && !behind ? color(kYellow, fmt::format("↑ {} ahead", ahead))
                    : !ahead           ? color(kYellow, fmt::format("↓ {} behind", behind))
                                       : bold(kRed, fmt::format("↑ {} ↓ {} diverged", ahead, behind));
    lines.push_back(info_field_line("Sync", s, kLabel));
  }
  lines.push_back(info_field_line("Last Pushed", updated_text(repo), kLabel));
  lines.push_back("");
  lines.push_back(info_card_header("⭐", "ENGAGEMENT", kWidth));
  lines.push_back(info_field_line("Stars", info_number(repo.star_count), kLabel));
  lines.push_back(info_field_line("Forks", info_number(repo.fork_count), kLabel));
  lines.push_back(info_field_line("Open Issues", info_number(repo.open_issue_count), kLabel));
  lines.push_back(info_field_line("Open PRs", info_number(repo.open_pull_request_count), kLabel));
  lines.push_back("");
  lines.push_back(info_card_header("🤝", "MY RELATION", kWidth));
  lines.push_back(info_field_line("Stared", yes_no(repo.stared), kLabel));
  lines.push_back(info_field_line("Pinned", yes_no(repo.pinned), kLabel));
  lines.push_back(info_field_line("My Access", access_text(repo.access), kLabel));
  lines.push_back("");
  print_lines(lines);
}

// Works without a valid login: the domain, endpoint, source and masked token come from the context
// and client, and only the user name needs an answer from the server.
void auth_view(core::Context& ctx) {
  const qapi::ApiClient& client = ctx.client();
  std::string domain = ctx.domain();
  std::optional<std::string> username;
  // Any standard exception, a network failure as well as a refused token, leaves the name unset:
  // null in JSON, a dash in the card.
  try {
    username = qapi::get_current_user(client).username;
  } catch (const std::exception&) {
  }
  std::string source = token_from_env(ctx) ? "env QUARN_TOKEN" : "config / keyring";
  if (ctx.json()) {
    core::print_json(json::Value(json::Object{{"domain", json::Value(domain)},
                                                   {"endpoint", json::Value(client.base_url)},
                                                   {"token_source", json::Value(source)},
                                                   {"token_masked", json::Value(info_mask_token(client.token))},
                                                   {"username", username ? json::Value(*username) : json::Value(nullptr)}}), ctx.jq());
    return;
  }
  constexpr long kWidth = 60;
  constexpr std::size_t kLabel = 14;
  print_lines({
      "",
      info_card_header("🔐", "AUTH", kWidth),
      info_field_line("Domain", domain, kLabel),
      info_field_line("Endpoint", client.base_url, kLabel),
      info_field_line("Source", source, kLabel),
      info_field_line("Token", info_mask_token(client.token), kLabel),
      info_field_line("Logged in as", info_value_or_dash(username), kLabel),
      "",
      fmt::format("  {} 详细多账号状态 / token 过期 / ping 检查请运行 {}", grey("→"), color(kCyan, "quarnctl auth status")),
      "",
  });
}

// Collects every value before choosing the output form, so both show the same facts. The failures
// caught here turn into an unset or false field.
void config_view(core::Context& ctx) {
  std::string domain = ctx.domain();
  std::optional<std::string> repo;
  try {
    repo = ctx.repo();
  } catch (const std::exception&) {
  }
  std::string path = core::config_path().string();
  bool loaded = true;
  // Called for its success or failure alone; the loaded configuration is not used here.
  try {
    core::config_load();
  } catch (const std::exception&) {
    loaded = false;
  }
  std::optional<std::string> remote_url, remote_repo;
  // Rebuilt from scheme, host and path, so it need not match the remote's text in git letter by
  // letter. The path also serves as the repository name.
  if (auto& r = ctx.git_remote()) {
    remote_url = fmt::format("{}://{}/{}", r->scheme, r->host, r->path);
    remote_repo = r->path;
  }
  auto current = current_branch();
  if (ctx.json()) {
    // Keeps a key with null for an unset value, so readers can rely on its being there.
    auto opt = [](const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(nullptr); };
    core::print_json(json::Value(json::Object{{"version", json::Value(::quarn::build::version)},
                                                   {"domain", json::Value(domain)},
                                                   {"repo", opt(repo)},
                                                   {"config_path", json::Value(path)},
                                                   {"config_loaded", json::Value(loaded)},
                                                   {"git_remote", opt(remote_url)},
                                                   {"git_repo", opt(remote_repo)},
                                                   {"current_branch", opt(current)}}), ctx.jq());
    return;
  }
  constexpr long kWidth = 60;
  constexpr std::size_t kLabel = 18;
  print_lines({
      "",
      info_card_header("🔧", "CLI", kWidth),
      info_field_line("Version", ::quarn::build::version, kLabel),
      info_field_line("Domain", domain, kLabel),
      info_field_line("Active Repo", info_value_or_dash(repo), kLabel),
      "",
      info_card_header("🌿", "GIT", kWidth),
      info_field_line("Remote URL", info_value_or_dash(remote_url), kLabel),
      info_field_line("Parsed Repo", info_value_or_dash(remote_repo), kLabel),
      info_field_line("Current Branch", info_value_or_dash(current), kLabel),
      "",
      info_card_header("📁", "CONFIG FILE", kWidth),
      info_field_line("Path", path, kLabel),
      info_field_line("Loaded", yes_no(loaded), kLabel),
      "",
  });
}

}  // namespace

// No view given means the overview. There is no default case, so a view added to the enum prints
// nothing until it gets a case here. Exceptions from a view pass through to the caller.
void run_info_command(core::Context& ctx, const info::InfoArgs& args) {
  switch (args.view.value_or(info::InfoView::Overview)) {
    case info::InfoView::Overview:
      if (ctx.json()) overview_json(ctx);
      else overview_text(ctx);
      break;
    case info::InfoView::User: user_view(ctx); break;
    case info::InfoView::Repo: repo_view(ctx); break;
    case info::InfoView::Auth: auth_view(ctx); break;
    case info::InfoView::Config: config_view(ctx); break;
  }
}

}  // namespace quarn::cli
