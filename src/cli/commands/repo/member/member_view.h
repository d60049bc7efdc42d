#pragma once
// What the member commands share: role names and the member table.
#include <optional>
#include <string>
#include <vector>

#include "api/records/account.h"
#include "api/records/members.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::member {

// The display name of a role, "-" when absent ("Unknown" shows as "Anonymous").
inline std::string role_cell(const std::optional<api::AccessRole>& r) {
  return r ? std::string(api::access_role_display(*r)) : std::string("-");
}

// The date part of an RFC 3339 time: its first ten bytes, or empty when the
// text is shorter or the tenth byte does not end a character.
inline std::string joined_cell(const std::optional<std::string>& t) {
  if (!t || t->size() < 10) return "";
  if (t->size() > 10 && (static_cast<unsigned char>((*t)[10]) & 0xC0) == 0x80) return "";
  return t->substr(0, 10);
}

// `member list` and `member all` print alike.
inline void print_members(Context& ctx, const std::vector<api::UsersWithAccessLevelInSlug>& members) {
  print_list<api::UsersWithAccessLevelInSlug>(
      ctx, members,
      {.columns = {tui::table_column("USERNAME", 18), tui::table_column("NICKNAME", 16), tui::table_column("ROLE", 12),
                   tui::table_column("EMAIL", 26), tui::table_column("JOINED", 12)},
       .row =
           [](const api::UsersWithAccessLevelInSlug& m) {
             return std::vector<std::string>{text_or(m.username), text_or(m.nickname), role_cell(m.access_level),
                                             text_or(m.email), joined_cell(m.join_time)};
           },
       .empty_note = "没有找到成员\n"});
}

}  // namespace quarn::cli::repo::member
