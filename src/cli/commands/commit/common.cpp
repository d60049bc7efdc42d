/*
 * Turns commit references into full SHAs and shapes commit data for display. Commands pass what
 * the user typed through resolve_commit_sha before building a request, and same_sha matches the
 * SHAs in a reply against those asked for. The remaining functions shorten SHAs, messages and
 * response bodies, and print_commit_table combines them into rows. No state is kept between calls.
 */
#include "cli/commands/commit/common.h"

#include <fmt/format.h>

#include "api/client/client.h"
#include "api/ops/git.h"
#include "cli/kit/kit.h"
#include "core/output.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli::commit {

namespace {
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Counts code points, not bytes; a string with fewer than n comes back whole.
std::string first_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    util::next_code_point(s, i);
    ++count;
  }
  return std::string(s.substr(0, i));
}
}  // namespace

bool is_full_sha(std::string_view ref) {
  if (ref.size() != 40) return false;
  for (char c : ref)
    if (!is_hex(c)) return false;
  return true;
}

bool same_sha(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Letter case is ignored only between two full SHAs. Anything else must match exactly, so
  // `ABC1234` and `abc1234` differ.
  if (!is_full_sha(a) || !is_full_sha(b)) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string resolve_commit_sha(const api::ApiClient& c, std::string_view repo, std::string_view ref) {
  // Returned without asking the server, so a full SHA that names no commit shows up only in the
  // caller's own request.
  if (is_full_sha(ref)) return std::string(ref);
  // Builds the error without throwing it, so that both failures below share one wording.
  auto fail = [&](std::string_view why) {
    return Error(fmt::format("无法解析 commit 引用 `{}`：{}；请传完整 SHA、分支名或 tag", ref, why));
  };
  api::Commit commit;
  try {
    commit = api::get_commit(c, repo, ref);
  } catch (const Error& e) {
    throw fail(e.message());
  }
  // A successful reply may still lack the SHA, and an empty one would otherwise end up in later
  // URLs.
  if (!commit.sha || commit.sha->empty()) throw fail("响应中缺少 commit SHA");
  return *commit.sha;
}

std::vector<std::string> short_parent_shas(const std::optional<std::vector<api::CommitParent>>& parents) {
  std::vector<std::string> out;
  if (!parents) return out;
  // Parents without a SHA are skipped, so the result can be shorter than the input.
  for (const auto& p : *parents)
    if (p.sha) out.push_back(first_chars(*p.sha, 7));
  return out;
}

std::string response_preview(std::string_view body) {
  if (body.empty()) return "<空响应>";
  // The cut counts bytes and may split a character, which is why the repair comes after it.
  return util::repair_utf8(body.substr(0, std::min<std::size_t>(body.size(), 200)));
}

std::string subject_line(std::string_view message) {
  // `fix\r\nbody` gives `fix`; a message without a line break is used whole, less a trailing
  // carriage return.
  auto nl = message.find('\n');
  std::string_view line = nl == std::string_view::npos ? message : message.substr(0, nl);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

void print_commit_table(const Context& ctx, const std::vector<api::Commit>& commits) {
  tui::Table t({tui::table_column("SHA", 8), tui::table_column("AUTHOR", 18), tui::table_column("DATE", 20),
                tui::table_column("MESSAGE", 60)});
  for (const auto& c : commits) {
    std::string author;
    // A nickname that is present wins even when empty; the username is used only when there is
    // none.
    if (c.author) author = c.author->nickname ? *c.author->nickname : c.author->username.value_or("");
    std::optional<std::string> date;
    // The DATE column shows the committer's date, and stays empty when any part of it is absent.
    if (c.commit && c.commit->committer) date = core::format_optional_timestamp(c.commit->committer->date);
    std::string subject = c.commit && c.commit->message ? subject_line(*c.commit->message) : "";
    // The short sha is cut from what is shown, so the cut counts shown characters.
    tui::table_add_row(t,
                       {c.sha ? first_chars(ctx.out().shown_line(*c.sha), 7) : "", author, date.value_or(""), subject});
  }
  print_table(ctx, t);
}

}  // namespace quarn::cli::commit
