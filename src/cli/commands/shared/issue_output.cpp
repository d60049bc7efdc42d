/*
 * Turns issue, user, label and status-check records into the text the commands print. Functions
 * that build text are kept apart from the small ones that print it: the printers pass in whether
 * standard output is a terminal, and the builders then pass server fields through terminal_line
 * before cutting, padding or painting them. Widths and cuts count code points, not bytes. The name
 * walks share a cursor style, where the caller keeps `pos` between calls, and the functions that
 * collect whole lists are loops over those walks.
 */
#include "cli/commands/shared/issue_output.h"

#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "json/record.h"
#include "json/writer.h"
#include "tui/style.h"
#include "util/io.h"
#include "util/text.h"

namespace quarn::cli::shared {

namespace {

// The first `n` characters (code points) of a UTF-8 text.
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only the first byte of each is counted.
    // The loop stops at the start of character n + 1, which keeps the last character whole: for
    // "é1" and n = 1 it stops at byte 2 and returns both bytes of "é".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (seen == n) break;
    ++seen;
  }
  return s.substr(0, i);
}

}  // namespace

std::string pad_chars(std::string_view s, std::size_t width) {
  std::string out(s);
  const std::size_t n = util::char_count(s);
  if (n < width) out.append(width - n, ' ');
  return out;
}

std::string paint_priority(const std::optional<std::string>& priority) {
  const std::string text = priority ? *priority : std::string("-");
  // The match is exact and case-sensitive, so "p0" stays plain.
  if (text == "P0" || text == "-2P") return tui::paint_bold(tui::Color::Red, text);
  if (text == "P1" || text == "-1P") return tui::paint_yellow(text);
  if (text == "P2") return tui::paint_cyan(text);
  if (text == "P3") return tui::paint_dim(text);
  return text;
}

std::string issue_status_section_text(std::string_view title, const std::vector<api::Issue>& issues, bool terminal) {
  // On a terminal each field from the server is one safe line before it is
  // cut, padded and painted: one issue is one row.
  auto line = [terminal](std::string_view s) { return terminal ? util::terminal_line(s) : std::string(s); };
  std::string out = tui::paint_bold(title);
  out += '\n';
  if (issues.empty()) {
    out += fmt::format("  {}\n", tui::paint_dim("There are no issues"));
    return out;
  }
  for (const auto& is : issues) {
    const std::string number = is.number ? "#" + line(*is.number) : std::string("#-");
    std::string t = line(is.title.value_or(""));
    // A title of 40 characters stays whole; one of 41 becomes 39 characters plus "…", which is 40
    // again and keeps the column aligned.
    if (util::char_count(t) > 40) t = fmt::format("{}…", first_chars(t, 39));
    const std::string prio = line(is.priority.value_or("-"));
    std::string prio_cell = paint_priority(prio);
    // The blanks are counted from the plain text and added after painting, because colour codes in
    // the painted text would be counted as characters. "P1" gets two blanks and "-" gets three.
    if (util::char_count(prio) < 4) prio_cell.append(4 - util::char_count(prio), ' ');
    // The number is padded before it is painted, for the same reason: "#12" gets four blanks
    // inside the green. A number longer than 7 characters is not cut and pushes its row to the
    // right.
    out += fmt::format("  {} {} {} {}\n", tui::paint_green(pad_chars(number, 7)), pad_chars(t, 40), prio_cell,
                       tui::paint_dim(line(format_relative_time(is.updated_at))));
  }
  return out;
}

void print_issue_status_section(const core::Context& ctx, std::string_view title,
                                const std::vector<api::Issue>& issues) {
  ctx.out().styled(issue_status_section_text(title, issues, ctx.out().is_terminal()));
}

namespace {
// Compares the nickname with the username so that a user who has the same text in both is not
// shown twice.
std::string named(const std::optional<std::string>& nickname, const std::string& username) {
  if (!nickname || nickname->empty() || *nickname == username) return username;
  return fmt::format("{} ({})", *nickname, username);
}
}  // namespace

std::string issue_user_display_name(const api::UserInfo& user) {
  return named(user.nickname, user.username.value_or(""));
}
std::string issue_user_display_name(const std::optional<api::UserInfo>& user) {
  return user ? issue_user_display_name(*user) : std::string();
}
std::string user_display_name(const api::UserInfo& user) {
  // The username is tested first, so a user with only a nickname is shown as "-".
  return user.username ? named(user.nickname, *user.username) : std::string("-");
}
std::string user_display_name(const std::optional<api::UserInfo>& user) {
  return user ? user_display_name(*user) : std::string("-");
}

std::string one_line_summary(std::string_view text, std::size_t max_chars) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A line break at the very end starts no further line, so "fix\n" counts as one line and gets no
  // "…", while "fix\n\n" counts as two.
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::optional<std::string_view> first;
  for (auto l : lines) {
    std::string_view t = util::trim_unicode_space(l);
    if (!t.empty()) {
      first = t;
      break;
    }
  }
  if (!first) return "-";
  // Blank lines count too: "\nfix" has two lines and gives "fix…" although nothing visible was
  // dropped.
  if (util::char_count(*first) <= max_chars && lines.size() < 2) return std::string(*first);
  // The "…" comes on top of max_chars, unlike in the issue title: with a limit of 5, "abcdefg"
  // becomes "abcde…", 6 characters.
  return fmt::format("{}…", first_chars(*first, max_chars));
}

std::string json_one_line_summary(const json::Value& value) {
  try {
    return one_line_summary(json::write_compact(json::to_value(value)), 120);
  } catch (...) {
    // A value that can't be written costs only its own summary; the exception doesn't reach the
    // caller.
    return "-";
  }
}

bool is_zero_date(std::string_view text) { return text.starts_with("0001-01-01"); }

std::optional<std::string> json_str_member(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return std::nullopt;
  const json::Value* m = value.as_object().find(key);
  // A number, null or other non-string member is treated like a missing one.
  if (!m || !m->is_string()) return std::nullopt;
  return m->as_string();
}

std::optional<std::string> next_username_in_json(const std::vector<json::Value>& values, std::size_t& pos) {
  while (pos < values.size()) {
    // `pos` moves on before the element is tested, so skipped elements are not looked at again and
    // the next call resumes behind the one returned. Elements that are not objects yield none and
    // are skipped.
    if (auto name = json_str_member(values[pos++], "username")) return name;
  }
  return std::nullopt;
}

std::vector<std::string> json_usernames(const json::Value& value, std::string_view key) {
  std::vector<std::string> out;
  if (!value.is_object()) return out;
  const json::Value* m = value.as_object().find(key);
  if (!m || !m->is_array()) return out;
  std::size_t pos = 0;
  while (auto name = next_username_in_json(m->as_array(), pos)) out.push_back(std::move(*name));
  return out;
}

namespace {
// Shared by both label record types; all it needs of them is an optional `name`.
template <class L>
std::optional<std::string> next_nonempty_name(const std::vector<L>& labels, std::size_t& pos) {
  while (pos < labels.size()) {
    const auto& l = labels[pos++];
    if (l.name && !l.name->empty()) return *l.name;
  }
  return std::nullopt;
}

template <class L>
std::vector<std::string> nonempty_names(const std::vector<L>& labels) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (auto n = next_nonempty_name(labels, pos)) out.push_back(std::move(*n));
  return out;
}
}  // namespace

std::optional<std::string> next_nonempty_label_name(const std::vector<api::Label>& labels, std::size_t& pos) {
  return next_nonempty_name(labels, pos);
}
std::optional<std::string> next_nonempty_label_name(const std::vector<api::LabelInfo>& labels, std::size_t& pos) {
  return next_nonempty_name(labels, pos);
}

std::optional<std::string> next_label_info_name(const std::vector<api::LabelInfo>& labels, std::size_t& pos) {
  while (pos < labels.size()) {
    const auto& l = labels[pos++];
    // Tests presence only, so an empty name is returned here, where next_nonempty_name would skip
    // it.
    if (l.name) return *l.name;
  }
  return std::nullopt;
}

std::vector<std::string> nonempty_label_names(const std::vector<api::Label>& labels) { return nonempty_names(labels); }
std::vector<std::string> nonempty_label_names(const std::vector<api::LabelInfo>& labels) {
  return nonempty_names(labels);
}

std::vector<std::string> label_info_names(const std::vector<api::LabelInfo>& labels) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (auto n = next_label_info_name(labels, pos)) out.push_back(std::move(*n));
  return out;
}

std::string labels_cell(const std::optional<std::vector<api::Label>>& labels) {
  if (!labels) return "-";
  const auto names = nonempty_label_names(*labels);
  if (names.empty()) return "-";
  return fmt::format("{}", fmt::join(names, ", "));
}

std::string_view status_icon(std::string_view state) {
  std::string s(state);
  // Only ASCII letters are lowered, so "SUCCESS" and "Success" both match below. The returned
  // views point at literals and not at `s`, so they outlive this call.
  for (auto& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (s == "success" || s == "ok") return "✓";
  if (s == "failure" || s == "error" || s == "failed" || s == "fail") return "✗";
  if (s == "skipped" || s == "skip") return "⊝";
  if (s == "pending" || s == "running" || s == "waiting") return "▶";
  return "·";
}

namespace {
// Gives "a=1, b=2" for the pairs b to 2 and a to 1.
std::string sorted_pairs(const std::map<std::string, std::string>& m) {
  // std::map is sorted by key already; keys are unique, so key-then-value is key order.
  std::vector<std::string> parts;
  for (const auto& [k, v] : m) parts.push_back(k + "=" + v);
  return fmt::format("{}", fmt::join(parts, ", "));
}
}  // namespace

std::string status_checks_text(const std::optional<api::StatusMap>& statuses, std::string_view indent, bool blank_line,
                               bool terminal) {
  if (!statuses) return "";
  // On a terminal each line is made of one-line safe parts before the state is painted.
  auto one = [terminal](std::string_view s) { return terminal ? util::terminal_line(s) : std::string(s); };
  std::vector<std::string> lines;
  for (const auto& [key, groups] : *statuses) {
    for (const auto& g : groups) {
      // A group without checks adds no line at all, not even its key.
      if (!g.statuses || g.statuses->empty()) continue;
      // The heading is added with the first group that has checks, so an empty `lines` after the
      // loops means there was nothing to show.
      if (lines.empty()) lines.push_back("状态");
      std::string line = "  " + one(key);
      // An empty context counts as absent and falls back to the group's key map; if that is
      // missing or empty too, the line shows only the name.
      const auto* ctx_map = g.context && !g.context->empty() ? &*g.context : (g.key ? &*g.key : nullptr);
      if (ctx_map && !ctx_map->empty()) line += " · " + one(sorted_pairs(*ctx_map));
      lines.push_back(std::move(line));
      for (const auto& it : *g.statuses) {
        // A missing or empty state becomes "-", which status_icon doesn't know and so marks with
        // "·".
        const std::string state = it.state && !it.state->empty() ? one(*it.state) : std::string("-");
        std::string l = fmt::format("    {} {}", status_icon(state), tui::colorize_status(state));
        if (it.context && !it.context->empty()) l += " " + one(*it.context);
        if (it.description && !it.description->empty()) l += " — " + one(*it.description);
        if (it.target_url && !it.target_url->empty()) l += "  " + one(*it.target_url);
        lines.push_back(std::move(l));
        if (it.tasks)
          for (const auto& [tk, tv] : *it.tasks) lines.push_back(fmt::format("      {}: {}", one(tk), one(tv)));
      }
    }
  }
  if (lines.empty()) return "";
  // The leading line break goes in without the indent, so that line is really empty.
  std::string out = blank_line ? "\n" : "";
  for (const auto& l : lines) out += fmt::format("{}{}\n", indent, l);
  return out;
}

void print_status_checks(const core::Context& ctx, const std::optional<api::StatusMap>& statuses,
                         std::string_view indent, bool blank_line) {
  // The terminal test uses the same stream that the text is then written to.
  const std::string text = status_checks_text(statuses, indent, blank_line, ctx.out().is_terminal());
  if (!text.empty()) ctx.out().styled(text);
}

std::string append_text_block(std::string_view text, std::string_view block) {
  if (block.empty()) return std::string(text);
  std::string_view t = text;
  // Trailing white space of any kind (Unicode spaces included) goes.
  std::string_view trimmed = util::trim_unicode_space(t);
  // With nothing but white space before it, the block stands alone, without a blank line in front.
  if (trimmed.empty()) return std::string(block);
  // `trimmed` is a view into `t`, so its offset plus its length marks where the trailing white
  // space begins. Cutting `t` there keeps the leading white space: for "  hi \n" the offset is 2
  // and the length 2, so the first 4 bytes, "  hi", remain.
  const std::size_t end = static_cast<std::size_t>(trimmed.data() - t.data()) + trimmed.size();
  return fmt::format("{}\n\n{}", t.substr(0, end), block);
}

}  // namespace quarn::cli::shared
