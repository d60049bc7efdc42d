/*
 * Collects what the group subcommands share: turning optional record fields into table text,
 * scaling amounts, parsing volumes, and building the remove and update commands for people. The
 * cell helpers return a fallback for missing or odd data instead of raising an error, so a table
 * row can be built from an incomplete record. The command builders fix the arguments and take the
 * help text and handler from the caller. Nothing here keeps state between calls.
 */
#include "cli/commands/group/common.h"

#include <charconv>

#include <fmt/format.h>

#include "api/client/error.h"
#include "api/records/account.h"
#include "api/records/charge.h"
#include "api/records/organizations.h"
#include "cli/kit/kit.h"

namespace quarn::cli::group {

Error append_error_hint(const api::ApiError& e, std::string_view pattern, std::string_view hint) {
  // The display text alone: for a reader's error the cause repeats it.
  std::string text = e.message();
  if (text.find(pattern) != std::string::npos) {
    text += "\n\n";
    text += hint;
  }
  return Error(std::move(text));
}

// With no slash find gives npos and the whole text is returned; `a/b/c` gives `a`.
std::string top_level_group(std::string_view group) { return std::string(group.substr(0, group.find('/'))); }

std::string role_cell(const std::optional<api::AccessRole>& role) {
  return role ? std::string(api::access_role_display(*role)) : "-";
}

std::string date_cell(const std::optional<std::string>& time) {
  if (!time || time->size() < 10) return "";
  // A UTF-8 continuation byte at index 10 means the cut would split a character, so the text is no
  // date.
  if (time->size() > 10 && (static_cast<unsigned char>((*time)[10]) & 0xC0) == 0x80) return "";
  return time->substr(0, 10);
}

std::string yes_no_text(bool v) { return v ? "是" : "否"; }
std::string nonzero_yes_no_text(std::int64_t v) { return v != 0 ? "是" : "否"; }

namespace {

// One body for both record types, which only need the same five field names.
template <class G>
void group_table(const core::Context& ctx, const std::vector<G>& groups) {
  tui::Table table({tui::table_column("路径", 30), tui::table_column("描述", 30), tui::table_column("仓库", 6),
                    tui::table_column("成员", 6), tui::table_column("子组织", 6)});
  for (const auto& g : groups)
    tui::table_add_row(
        table, {g.path.value_or(""), g.description.value_or(""), std::to_string(g.all_sub_repo_count.value_or(0)),
                std::to_string(g.all_member_count.value_or(0)), std::to_string(g.all_sub_group_count.value_or(0))});
  print_table(ctx, table);
}

}  // namespace

void print_group_table(const core::Context& ctx, const std::vector<api::OrganizationUnion>& groups) {
  group_table(ctx, groups);
}
void print_group_table(const core::Context& ctx, const std::vector<api::OrganizationAccess>& groups) {
  group_table(ctx, groups);
}

std::string format_scaled_amount(std::int64_t value, std::uint64_t divisor, std::string_view unit) {
  const char* sign = value < 0 ? "-" : "";
  // Negates in unsigned arithmetic, because the smallest int64 has no positive counterpart and
  // negating it signed would overflow.
  const std::uint64_t magnitude =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::uint64_t whole = magnitude / divisor;
  // Two decimals, cut off and not rounded: 5400 seconds over 3600 leave 1800, times 100 over 3600
  // is 50, hence `1.50`. divisor must not be zero.
  const std::uint64_t fraction = (magnitude % divisor) * 100 / divisor;
  return fmt::format("{}{}.{:02} {}", sign, whole, fraction, unit);
}
std::string format_core_hours(std::int64_t seconds) { return format_scaled_amount(seconds, 3600, "核时"); }
std::string format_credit(std::int64_t milli) { return format_scaled_amount(milli, 1000, "Credit"); }

std::int64_t repo_volume_bytes(const api::RepoVolume& v) {
  if (!v.volume || v.volume->empty()) return 0;
  std::string_view s = *v.volume;
  const bool plus = s.front() == '+';
  if (plus) s.remove_prefix(1);
  // from_chars takes a minus but no plus, so the plus is removed by hand; `+` alone and `+-5`
  // count as 0.
  if (s.empty() || (plus && s.front() == '-')) return 0;
  std::int64_t out = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // Overflow or trailing characters, as in `12KB`, also give 0, not a partial number.
  if (ec != std::errc() || end != s.data() + s.size()) return 0;
  return out;
}

bool compare_volume_desc(const api::RepoVolume& a, const api::RepoVolume& b) {
  // Strictly greater, as a sort needs: equal volumes compare false both ways.
  return repo_volume_bytes(a) > repo_volume_bytes(b);
}

Command person_remove_command(std::string about, Cmd<PersonRemoveArgs>::Handler run) {
  return Cmd<PersonRemoveArgs>("remove", run)
      .about_(std::move(about))
      .alias("rm")
      .arg(&PersonRemoveArgs::group, group_pos())
      .arg(&PersonRemoveArgs::username, username_pos())
      .arg(&PersonRemoveArgs::yes, defs::yes_flag());
}

Command person_update_command(std::string about, Cmd<PersonUpdateArgs>::Handler run) {
  return Cmd<PersonUpdateArgs>("update", run)
      .about_(std::move(about))
      .arg(&PersonUpdateArgs::group, group_pos())
      .arg(&PersonUpdateArgs::username, username_pos())
      .arg(&PersonUpdateArgs::role, new_role_opt());
}

}  // namespace quarn::cli::group
