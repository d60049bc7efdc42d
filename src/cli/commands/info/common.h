#pragma once
// What the info views share: the card and field layout, colours, the masked
// token, the branch and sync state, and parallel lookups.
#include <cstdint>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/records/account.h"
#include "api/records/repos.h"
#include "core/context.h"
#include "core/git.h"
#include "core/output.h"
#include "core/token.h"
#include "tui/style.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli::info {

using core::Context;

inline constexpr int kGrey = 8, kRed = 9, kGreen = 10, kYellow = 11, kMagenta = 13, kCyan = 14;

inline std::string color(int n, std::string_view text) {
  if (tui::no_color()) return fmt::format("\x1b[m{}\x1b[m", text);
  return fmt::format("\x1b[38;5;{}m{}\x1b[39m", n, text);
}
inline std::string bold(std::optional<int> n, std::string_view text) {
  if (tui::no_color() || !n) return fmt::format("\x1b[1m{}\x1b[0m", text);
  return fmt::format("\x1b[38;5;{}m\x1b[1m{}\x1b[0m", *n, text);
}
inline std::string grey(std::string_view t) { return color(kGrey, t); }

inline std::string repeat(std::string_view s, long n) {
  std::string out;
  for (long i = 0; i < n; ++i) out += s;
  return out;
}

// "{icon} {TITLE} ────" filling `width` columns.
inline std::string card_header(std::optional<std::string_view> icon, std::string_view title, long width) {
  long title_bytes = static_cast<long>(title.size());
  if (icon) return fmt::format("{} {} {}", *icon, bold(kYellow, title), grey(repeat("─", width - title_bytes - 4)));
  return fmt::format("{} {}", bold(kYellow, title), grey(repeat("─", width - title_bytes - 1)));
}

inline std::string field_line(std::string_view label, std::string_view value, std::size_t label_width) {
  std::string padded(label);
  std::size_t n = util::char_count(label);
  if (n < label_width) padded.append(label_width - n, ' ');
  return fmt::format("{}  {}", grey(padded), value);
}

// A value from the server, git or the configuration as the view shows it:
// one safe line on a terminal (the cards hold the program's colours, so they
// are written with Output::styled), exact elsewhere.
inline std::string shown(const Context& ctx, std::string_view s) { return ctx.out().shown_line(s); }
inline std::string value_or_dash(const Context& ctx, const std::optional<std::string>& s) {
  return s ? shown(ctx, *s) : grey("-");
}
inline std::string number(std::optional<std::int64_t> n) { return bold(kCyan, std::to_string(n.value_or(0))); }
inline std::string yes_no(std::optional<bool> b) { return b.value_or(false) ? color(kGreen, "yes") : grey("no"); }

// "(empty)"; one "*" per character up to 8 characters; else the first and
// last four characters around "…". Counted in characters, so a multi-byte
// character is never cut in half.
inline std::string mask_token(std::string_view token) {
  if (token.empty()) return "(empty)";
  std::size_t n = util::char_count(token);
  if (n <= 8) return std::string(n, '*');
  std::size_t head = 0;
  for (int k = 0; k < 4; ++k) util::next_code_point(token, head);
  std::size_t tail = 0;
  for (std::size_t k = 0; k < n - 4; ++k) util::next_code_point(token, tail);
  return fmt::format("{}…{}", token.substr(0, head), token.substr(tail));
}

// (ahead, behind) of HEAD against origin/{default branch}; none when git
// cannot tell.
inline std::optional<std::pair<std::uint32_t, std::uint32_t>> git_ahead_behind(
    const std::optional<std::string>& default_branch) {
  if (!default_branch) return std::nullopt;
  util::SpawnOptions opts;
  opts.argv = {"git", "rev-list", "--left-right", "--count", fmt::format("origin/{}...HEAD", *default_branch)};
  opts.stdin_null = true;
  util::ProcessResult r;
  try {
    r = util::run_process(opts);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!r.ok() || !util::is_valid_utf8(r.out)) return std::nullopt;
  std::string_view t = util::trim_unicode_space(r.out);
  auto tab = t.find('\t');
  if (tab == std::string_view::npos || t.find('\t', tab + 1) != std::string_view::npos) return std::nullopt;
  auto parse = [](std::string_view s) -> std::optional<std::uint32_t> {
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  };
  auto behind = parse(t.substr(0, tab)), ahead = parse(t.substr(tab + 1));
  if (!behind || !ahead) return std::nullopt;
  return std::make_pair(*ahead, *behind);
}

// The lines, each ending with a newline, on standard output.
inline void print_lines(const Context& ctx, const std::vector<std::string>& lines) {
  std::string text;
  for (auto& l : lines) text += l + "\n";
  ctx.out().styled(text);
}

inline std::string visibility_text(const std::optional<::quarn::api::Visibility>& v) {
  if (!v) return "-";
  return std::string(::quarn::api::to_text(*v));
}

inline std::string access_text(const std::optional<::quarn::api::AccessRole>& a) {
  if (!a) return grey("-");
  return std::string(::quarn::api::access_role_display(*a));
}

inline std::optional<std::string> current_branch(const Context& ctx) {
  try {
    std::string b = ctx.git().current_branch();
    if (!b.empty()) return b;
  } catch (const std::exception&) {}
  return std::nullopt;
}

inline bool token_from_env(const Context& ctx) { return core::env_token_for_domain(ctx.domain()).has_value(); }

inline std::string updated_text(const ::quarn::api::Repos4User& r) {
  std::optional<std::string> time;
  if (r.last_updated_at && r.last_updated_at->time && !r.last_updated_at->time->starts_with("0001-01-01T00:00:00"))
    time = r.last_updated_at->time;
  auto t = core::format_optional_timestamp(time);
  return t && !t->empty() ? *t : grey("-");
}

// The value of a lookup run on its own thread, or what it threw.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
  T& get() {
    if (error) std::rethrow_exception(error);
    return *value;
  }
};

template <class F>
auto start(F f) {
  using T = decltype(f());
  // Deferred to the wait when no thread can be made.
  return std::async(std::launch::async | std::launch::deferred, [f]() mutable {
    Outcome<T> o;
    try {
      o.value.emplace(f());
    } catch (...) {
      o.error = std::current_exception();
    }
    return o;
  });
}

}  // namespace quarn::cli::info
