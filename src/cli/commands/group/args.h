/*
 * Describes what can be typed after `group` as plain records, one per subcommand, each holding the
 * values taken from the matched command line. The records name their fields to QUARN_ARGS, except
 * VolumeArgs, which has a hand-written extract_args because its month is checked and rewritten on
 * the way in. The settings, member and collaborator groups wrap their own records in a variant,
 * and GroupCommand wraps those and the plain records in turn, so a handler unpacks one or two
 * levels. Names such as ListArgs recur in the nested namespaces and mean a different type in each.
 */
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/tree/extract.h"

namespace quarn::cli::group {

struct ListArgs {
  // May be absent, so code that reads it has to cope with no group at all.
  std::optional<std::string> group;
  std::optional<std::string> search;
  std::optional<std::string> role;
};
QUARN_ARGS(ListArgs, group, search, role)

struct ShowArgs {
  std::string group;
  bool web = false;
};
QUARN_ARGS(ShowArgs, group, web)

struct CreateArgs {
  std::string path;
  std::optional<std::string> description;
  std::optional<std::string> remark;
  std::optional<std::string> bind_domain;
};
QUARN_ARGS(CreateArgs, path, description, remark, bind_domain)

struct UpdateArgs {
  std::string group;
  // This option and those after it can be empty, so a handler can tell an option that was not
  // given from one that was typed, even as an empty text.
  std::optional<std::string> description;
  std::optional<std::string> remark;
  std::optional<std::string> email;
  std::optional<std::string> site;
  std::optional<std::string> domain;
  std::optional<std::string> social_mp;
  std::optional<std::string> readme_repo;
};
QUARN_ARGS(UpdateArgs, group, description, remark, email, site, domain, social_mp, readme_repo)

struct DeleteArgs {
  std::string group;
  // Called confirm here and in TransferArgs, while the removal records further down call theirs
  // yes; the name is repeated in QUARN_ARGS, so both places change together.
  bool confirm = false;
};
QUARN_ARGS(DeleteArgs, group, confirm)

struct TransferArgs {
  std::string group;
  std::string target;
  bool confirm = false;
};
QUARN_ARGS(TransferArgs, group, target, confirm)

struct SubGroupsArgs {
  std::string group;
  std::optional<std::string> search;
};
QUARN_ARGS(SubGroupsArgs, group, search)

// The nested groups keep their record names in namespaces of their own.
namespace settings {

struct ShowArgs {
  std::string group;
};
QUARN_ARGS(ShowArgs, group)

struct UpdateArgs {
  std::string group;
  // An absent option is distinct from an explicit 0, which a plain integer could not express.
  std::optional<int32_t> hide_members;
  std::optional<int32_t> hide_sub_groups;
  std::optional<int32_t> group_protection;
  std::optional<int64_t> npc_price_limit;
  std::optional<int32_t> show_watermark;
};
QUARN_ARGS(UpdateArgs, group, hide_members, hide_sub_groups, group_protection, npc_price_limit, show_watermark)

struct SettingsCommand {
  std::variant<ShowArgs, UpdateArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"show", "update"};
};

}  // namespace settings
using settings::SettingsCommand;

struct QuotaArgs {
  std::string group;
  bool monthly = false;
};
QUARN_ARGS(QuotaArgs, group, monthly)

// Checks a month given as YYYY-MM or YYYYMM and returns it as YYYYMM, or the
// reason it is refused.
std::expected<std::string, std::string> parse_month_arg(const std::string& value);

struct VolumeArgs {
  std::optional<std::string> group;
  std::optional<std::string> month;  // YYYYMM
  bool repos = false;
};
// Inline because the header may be included by several source files. A bad month ends the
// extraction with an exception before repos is read.
inline void extract_args(Matches& m, VolumeArgs& out) {
  take(m, "group", out.group);
  take(m, "month", out.month);
  // Only a month that was given is checked; without one the field stays empty.
  if (out.month) {
    auto normal = parse_month_arg(*out.month);
    if (!normal) throw ExtractError(ExtractErrorKind::ValueValidation, normal.error());
    // Replaces what was typed with the checked form, so `2025-03` and `202503` both reach the
    // handler as `202503`.
    out.month = *normal;
  }
  take(m, "repos", out.repos);
}

namespace member {

struct ListArgs {
  std::string group;
  std::optional<std::string> role;
  std::optional<std::string> search;
  int64_t limit = 100;
  int64_t page = 1;
};
QUARN_ARGS(ListArgs, group, role, search, limit, page)

struct InheritedArgs {
  std::string group;
  std::optional<std::string> role;
  std::optional<std::string> search;
  int64_t limit = 100;
  int64_t page = 1;
};
QUARN_ARGS(InheritedArgs, group, role, search, limit, page)

struct AddArgs {
  std::string group;
  std::string username;
  std::string role;
};
QUARN_ARGS(AddArgs, group, username, role)

struct UpdateArgs {
  std::string group;
  std::string username;
  std::string role;
};
QUARN_ARGS(UpdateArgs, group, username, role)

struct RemoveArgs {
  std::string group;
  std::string username;
  bool yes = false;
};
QUARN_ARGS(RemoveArgs, group, username, yes)

struct AccessArgs {
  std::string group;
  // Optional, unlike the username in the add, update and remove records.
  std::optional<std::string> username;
  bool include_inherit = false;
};
QUARN_ARGS(AccessArgs, group, username, include_inherit)

struct MemberCommand {
  std::variant<ListArgs, InheritedArgs, AddArgs, UpdateArgs, RemoveArgs, AccessArgs> cmd;
  static constexpr std::array<std::string_view, 6> words{"list", "inherited", "add", "update", "remove", "access"};
};

}  // namespace member
using member::MemberCommand;

namespace collaborator {

struct ListArgs {
  std::string group;
  std::optional<std::string> role;
  std::optional<std::string> search;
  int64_t limit = 100;
  int64_t page = 1;
};
QUARN_ARGS(ListArgs, group, role, search, limit, page)

struct UpdateArgs {
  std::string group;
  std::string username;
  std::string role;
};
QUARN_ARGS(UpdateArgs, group, username, role)

struct RemoveArgs {
  std::string group;
  std::string username;
  bool yes = false;
};
QUARN_ARGS(RemoveArgs, group, username, yes)

struct CollaboratorCommand {
  std::variant<ListArgs, UpdateArgs, RemoveArgs> cmd;
  static constexpr std::array<std::string_view, 3> words{"list", "update", "remove"};
};

}  // namespace collaborator
using collaborator::CollaboratorCommand;

struct LogoArgs {
  std::string group;
  std::string path;
};
QUARN_ARGS(LogoArgs, group, path)

struct GroupCommand {
  std::variant<ListArgs, ShowArgs, CreateArgs, UpdateArgs, DeleteArgs, TransferArgs, SubGroupsArgs, SettingsCommand,
               QuotaArgs, VolumeArgs, MemberCommand, CollaboratorCommand, LogoArgs>
      cmd;
  // Lines up with the variant by position: settings is index 7, member 10 and logo 12 in both. An
  // alternative inserted in one list without the other shifts every word after it.
  static constexpr std::array<std::string_view, 13> words{"list",     "show",      "create",       "update", "delete",
                                                          "transfer", "sub-groups", "settings",    "quota",  "volume",
                                                          "member",   "collaborator", "logo"};
};

}  // namespace quarn::cli::group
