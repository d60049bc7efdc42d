/*
 * Turns pull request data into the short texts that tables and status lines show, parses integers,
 * runs git and changes the state of several pull requests in one go. A status section prints one
 * line per pull request, and each line is assembled from the smaller helpers that strip, cut and
 * pad text. The checked git call is built on the plain one and adds the judgement of the exit
 * status. Batch state changes report each item as they go and throw only after the last one. The
 * helpers keep no state between calls.
 */
#include "cli/commands/pull/common.h"

#include <algorithm>

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/ops/for_effect.h"
#include "api/ops/pulls.h"
#include "cli/commands/shared/issue_output.h"
#include "cli/kit/failure_text.h"
#include "cli/kit/kit.h"
#include "core/context.h"
#include "core/git.h"
#include "core/output.h"
#include "tui/style.h"
#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli::pull {

std::string error_text(const std::exception& e) { return failure_text(e); }

std::string error_text(const std::exception_ptr& e) { return failure_text(e); }

// Nothing is put between web_url and repo, so the slash that parts them must already be in one of
// the two. With repo "a/b" and number "7" the result ends in "a/b/-/pulls/7".
std::string pull_web_url(const api::ApiClient& c, std::string_view repo, std::string_view number) {
  return fmt::format("{}{}/-/pulls/{}", c.web_url, repo, number);
}

namespace {
// Each fault has its own message in parse_i64_or_throw, while parse_i64 folds them all into an
// empty result.
enum class IntFault { None, Empty, Digit, High, Low };

// Writes `out` only when it returns None; on a fault the caller's value is left as it was.
IntFault parse_i64_impl(std::string_view s, std::int64_t& out) {
  if (s.empty()) return IntFault::Empty;
  bool neg = false;
  std::size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
    // A lone sign has no digits and counts as a bad digit, not as empty input.
    if (s.size() == 1) return IntFault::Digit;
  }
  // Accumulate negatively so INT64_MIN fits.
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return IntFault::Digit;
    const int d = s[i] - '0';
    // Tests before multiplying, because signed overflow is undefined. Division rounds toward zero,
    // so the bound is exact: with v at -922337203685477580, a next digit of 8 gives a bound of
    // -922337203685477580 and passes, reaching INT64_MIN, while 9 gives -922337203685477579 and is
    // refused.
    if (v < (INT64_MIN + d) / 10) return neg ? IntFault::Low : IntFault::High;
    v = v * 10 - d;
  }
  if (!neg) {
    // INT64_MIN has no positive counterpart, so "9223372036854775808" gets through the loop and
    // must be refused here, before the negation.
    if (v == INT64_MIN) return IntFault::High;
    v = -v;
  }
  out = v;
  return IntFault::None;
}
}  // namespace

std::optional<std::int64_t> parse_i64(std::string_view s) {
  std::int64_t v = 0;
  if (parse_i64_impl(s, v) != IntFault::None) return std::nullopt;
  return v;
}

std::int64_t parse_i64_or_throw(std::string_view s) {
  std::int64_t v = 0;
  switch (parse_i64_impl(s, v)) {
    case IntFault::None: return v;
    case IntFault::Empty: throw Error("cannot parse integer from empty string");
    case IntFault::Digit: throw Error("invalid digit found in string");
    case IntFault::High: throw Error("number too large to fit in target type");
    case IntFault::Low: throw Error("number too small to fit in target type");
  }
  // Each enumerator has already returned or thrown; this only gives the function a final return.
  return v;
}

std::string first_line(std::string_view s) {
  auto nl = s.find('\n');
  std::string_view line = nl == std::string_view::npos ? s : s.substr(0, nl);
  // Applies without a line feed too: "abc\r" gives "abc".
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

// The cut falls where next_code_point has left `i`, not at a byte count, so a multi-byte character
// is not split. Characters are counted, not columns: a wide one still counts as one.
std::string prefix_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    util::next_code_point(s, i);
    ++count;
  }
  return std::string(s.substr(0, i));
}

std::string strip_heads_prefix(std::string_view ref) {
  // 11 is the length of "refs/heads/". Other refs, such as "refs/tags/v1", come back unchanged.
  if (ref.starts_with("refs/heads/")) ref.remove_prefix(11);
  return std::string(ref);
}

bool pull_is_merged(const std::optional<bool>& is_merged, const std::optional<std::string>& mergeable_state) {
  // An explicit flag decides even when it is false; mergeable_state is consulted only when the
  // flag is absent.
  if (is_merged) return *is_merged;
  return mergeable_state && *mergeable_state == "merged";
}

std::string pull_state_label(const api::PullRequest& p) {
  // Merged takes precedence over whatever `state` says; the "!" marks a forced merge.
  if (pull_is_merged(p.is_merged, p.mergeable_state)) return p.is_force_merged.value_or(false) ? "merged!" : "merged";
  return p.state.value_or("");
}

std::string pull_labels_cell(const api::PullRequest& p) {
  if (!p.labels) return "-";
  std::string out;
  for (const auto& l : *p.labels) {
    // Skipped before the separator is added, so the names "a", "" and "b" give "a, b".
    if (!l.name || l.name->empty()) continue;
    if (!out.empty()) out += ", ";
    out += *l.name;
  }
  return out.empty() ? "-" : out;
}

std::string prefixed_count(std::optional<std::int64_t> n, std::string_view prefix) {
  if (!n || *n == 0) return "0";
  return fmt::format("{}{}", prefix, *n);
}

std::string truncate_title(std::string_view title) {
  // Exactly 40 characters stay whole; 41 become 39 plus the ellipsis, which is 40 again.
  if (util::char_count(title) <= 40) return std::string(title);
  return prefix_chars(title, 39) + "…";
}

std::string pull_ref_label(const api::PullRef& r) {
  std::string branch = r.ref ? strip_heads_prefix(*r.ref) : "-";
  if (r.repo) {
    // The name is looked at only when the path is absent.
    const auto& where = r.repo->path ? r.repo->path : r.repo->name;
    if (where && !where->empty()) return fmt::format("{}:{}", *where, branch);
  }
  return branch;
}

std::string user_display_name(const api::UserInfo& u) {
  std::string name = u.username.value_or("-");
  // A nickname equal to the username is not repeated in brackets.
  if (!u.nickname || u.nickname->empty() || *u.nickname == name) return name;
  return fmt::format("{} ({})", *u.nickname, name);
}

// Only the ref of the pull request is stripped, so `branch` must be given as a short name. A
// missing head or ref never matches.
bool pull_head_is_branch(std::string_view branch, const api::PullRequest& p) {
  return p.head && p.head->ref && strip_heads_prefix(*p.head->ref) == branch;
}

namespace {

// Left-aligned in `width` visible columns (colour sequences take none).
std::string pad_visible(const std::string& s, std::size_t width) {
  // Text already at or over the width is returned uncut; without that test the unsigned
  // subtraction would wrap to a huge padding.
  const std::size_t w = util::display_width(s);
  return w >= width ? s : s + std::string(width - w, ' ');
}

}  // namespace

void print_pull_status_line(const Context& ctx, const api::PullRequest& p) {
  // Each field from the server is one safe line on a terminal before it is
  // cut, padded or painted: one pull request is one row.
  const auto& out = ctx.out();
  const std::string number = tui::paint_green(fmt::format("#{}", out.shown_line(p.number.value_or("-"))));
  std::string title = out.shown_line(p.title.value_or(""));
  // Added before the cut, so the six characters of "[WIP] " count toward the 40: a title of 35
  // characters becomes 41 and is shortened.
  if (p.is_wip.value_or(false) && !title.starts_with("[WIP]")) title = "[WIP] " + title;
  title = truncate_title(title);
  auto side = [&out](const std::optional<api::PullRef>& r) {
    return r && r->ref ? out.shown_line(strip_heads_prefix(*r->ref)) : std::string("?");
  };
  const std::string branches = tui::paint_cyan(fmt::format("[{} → {}]", side(p.head), side(p.base)));
  // Carries its own leading space, so a pull request without reviews leaves no double gap in the
  // row.
  std::string reviews;
  if (p.review_count && *p.review_count > 0)
    reviews = " " + tui::paint_dim(fmt::format("{} review{}", *p.review_count, *p.review_count == 1 ? "" : "s"));
  // The age, or the server's text itself when it is no time: one safe line too.
  std::string time = tui::paint_dim(out.shown_line(core::format_relative_time(p.updated_at)));
  const std::string ms = p.mergeable_state.value_or("");
  // A state not listed below leaves the badge empty, and the row then shows the time alone.
  std::string badge;
  if (ms == "mergeable") badge = tui::paint_green("✓ Mergeable");
  else if (ms == "conflict") badge = tui::paint_red("× Conflict");
  else if (ms == "checking") badge = tui::paint_yellow("⋯ Checking");
  else if (ms == "merging") badge = tui::paint_yellow("⋯ Merging");
  else if (ms == "no-merge-base") badge = tui::paint_red("× No merge base");
  if (!badge.empty()) time = badge + " " + time;
  // The number is already painted, so it is padded by visible width; colour sequences would
  // otherwise eat up the 7 columns.
  ctx.out().styled(
      fmt::format("  {} {} {}{} {}\n", pad_visible(number, 7), shared::pad_chars(title, 40), branches, reviews, time));
}

void print_pull_status_section(const Context& ctx, std::string_view title, const std::vector<api::PullRequest>& list,
                               std::string_view empty) {
  ctx.out().styled(fmt::format("{}\n", tui::paint_bold(title)));
  if (list.empty()) {
    ctx.out().styled(fmt::format("  {}\n", tui::paint_dim(empty)));
    return;
  }
  for (const auto& p : list) print_pull_status_line(ctx, p);
}

util::ProcessResult run_git(const std::vector<std::string>& args) {
  try {
    // A git that runs and exits with an error is returned as a result; the catch handles only
    // exceptions, such as a failed start.
    return util::run_process(core::git_query(args));
  } catch (const std::exception& e) {
    throw Error::wrap("无法执行 git 命令（PATH 中可能没有 git？）", e);
  }
}

void run_git_checked(const std::vector<std::string>& args) {
  util::ProcessResult r = run_git(args);
  if (r.ok()) return;
  // Builds the argument list for the message only: "fetch" and "origin" appear as ["fetch",
  // "origin"].
  std::string list = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) list += ", ";
    list += "\"" + args[i] + "\"";
  }
  list += "]";
  // Git may print bytes that are not valid UTF-8, so they are repaired before the text is trimmed
  // and put into the message.
  const std::string err = util::repair_utf8(r.err);
  throw Error(fmt::format("git {} 失败：{}", list, util::trim_unicode_space(err)));
}

void set_pull_states(const Context& ctx, const std::vector<std::string>& numbers,
                     const std::optional<std::string>& comment, std::string_view state, std::string_view verb,
                     std::string_view comment_note) {
  const auto& client = ctx.client();
  std::size_t failed = 0;
  for (const auto& n : numbers) {
    // An empty comment is treated like none, so nothing is posted.
    if (comment && !comment->empty()) {
      // This try is separate from the one below so that a failed comment still leads on to the
      // state change.
      try {
        api::CreateCommentBody c;
        c.body = *comment;
        api::ops::for_effect(api::create_pull_comment)(client, client.repo, n, c);
      } catch (const std::exception& e) {
        ctx.err().print(fmt::format("⚠ PR #{} 发评论失败（{}）：{}\n", n, comment_note, error_text(e)));
      }
    }
    try {
      api::UpdatePullBody b;
      b.state = std::string(state);
      api::ops::for_effect(api::update_pull)(client, client.repo, n, b);
    } catch (const std::exception& e) {
      ctx.err().print(fmt::format("✗ {} PR #{} 失败：{}\n", verb, n, error_text(e)));
      ++failed;
      // Skips the success line and the URL, so the standard output lists only pull requests that
      // were changed.
      continue;
    }
    ctx.err().print(fmt::format("✓ 已{} PR #{}\n", verb, n));
    ctx.out().print(pull_web_url(client, client.repo, n) + "\n");
  }
  // Thrown after the loop so that each number gets its turn: with three numbers and one failure,
  // two URLs are printed and the error counts 1.
  if (failed > 0) throw Error(fmt::format("{} 个 PR {}失败", failed, verb));
}

}  // namespace quarn::cli::pull
