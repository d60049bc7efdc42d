#pragma once
// What the group commands share: the group and user positionals, the role
// option of the update commands, the listing options of member lists, and
// the group record's field list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/records/enums.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"
#include "util/error.h"

namespace quarn::api {
class ApiError;
struct OrganizationUnion;
struct OrganizationAccess;
struct RepoVolume;
}  // namespace quarn::api

namespace quarn::core {
class Context;
}  // namespace quarn::core

namespace quarn::cli::group {

// The platform error's text, and after an empty line the hint when that text
// contains `pattern`. The result carries no cause.
Error append_error_hint(const api::ApiError& e, std::string_view pattern, std::string_view hint);

// The part of a group path before its first "/".
std::string top_level_group(std::string_view group);

// The table name of a role ("Anonymous" for Unknown), "-" when none.
std::string role_cell(const std::optional<api::AccessRole>& role);

// The first 10 bytes of a join time when they end on a character boundary.
std::string date_cell(const std::optional<std::string>& time);

// "是" / "否".
std::string yes_no_text(bool v);
std::string nonzero_yes_no_text(std::int64_t v);

// The five-column group table of list and sub-groups.
void print_group_table(const core::Context& ctx, const std::vector<api::OrganizationUnion>& groups);
void print_group_table(const core::Context& ctx, const std::vector<api::OrganizationAccess>& groups);

// The amount in hundredths of `divisor` units, truncated: "{sign}{whole}.{:02} {unit}".
std::string format_scaled_amount(std::int64_t value, std::uint64_t divisor, std::string_view unit);
std::string format_core_hours(std::int64_t seconds);
std::string format_credit(std::int64_t milli);

// `volume` read as a signed 64-bit decimal; 0 when absent or not a number.
std::int64_t repo_volume_bytes(const api::RepoVolume& v);
// True when a comes before b: larger volume first.
bool compare_volume_desc(const api::RepoVolume& a, const api::RepoVolume& b);

// The keys of a group record, in the order its help lists them.
inline const std::vector<std::string>& group_record_fields() {
  static const std::vector<std::string> f{"all_member_count",
                                          "all_sub_group_count",
                                          "all_sub_mission_count",
                                          "all_sub_registry_count",
                                          "all_sub_repo_count",
                                          "created_at",
                                          "description",
                                          "domain",
                                          "email",
                                          "follow_count",
                                          "freeze",
                                          "has_sub_group",
                                          "id",
                                          "member_count",
                                          "name",
                                          "path",
                                          "pinned",
                                          "pinned_time",
                                          "readme_repo_path",
                                          "remark",
                                          "site",
                                          "sub_group_count",
                                          "sub_mission_count",
                                          "sub_registry_count",
                                          "sub_repo_count",
                                          "updated_at",
                                          "social_mp"};
  return f;
}

// A group record as the signed-in user sees it: its role first.
inline std::vector<std::string> with_access_role() {
  std::vector<std::string> f{"access_role"};
  f.insert(f.end(), group_record_fields().begin(), group_record_fields().end());
  return f;
}

inline Arg group_pos(const char* help = "组织路径") { return defs::pos("group", "GROUP", help).required_(); }
inline Arg username_pos() { return defs::pos("username", "USERNAME", "用户名").required_(); }
inline Arg new_role_opt() {
  return defs::opt("role", "ROLE", "新权限等级（Guest/Reporter/Developer/Master/Owner）").short_('r').required_();
}

// The commands that change one member or collaborator of a group: GROUP and
// USERNAME, then --yes (remove) or the required --role (update).
struct PersonRemoveArgs {
  std::string group;
  std::string username;
  bool yes = false;
};
struct PersonUpdateArgs {
  std::string group;
  std::string username;
  std::string role;
};
// "remove" (alias "rm") and "update" with their about text and run function.
Command person_remove_command(std::string about, Cmd<PersonRemoveArgs>::Handler run);
Command person_update_command(std::string about, Cmd<PersonUpdateArgs>::Handler run);

// The listing arguments shared by the member and collaborator lists, in
// their order: GROUP, --role, --search, --limit, --page.
template <class T>
Cmd<T> with_list_options(Cmd<T> c) {
  return std::move(c)
      .arg(&T::group, group_pos())
      .arg(&T::role, defs::opt("role", "ROLE", "按角色过滤").short_('r'))
      .arg(&T::search, defs::opt("search", "SEARCH", "关键字搜索").short_('s'))
      .arg(&T::limit, defs::opt("limit", "LIMIT", "每页数量（默认 100）")
                          .short_('L')
                          .range(ValueType::I64, INT64_MIN, INT64_MAX)
                          .allow_negative_numbers_()
                          .default_(default_text(DefaultConst::I64_100)))
      .arg(&T::page, defs::opt("page", "PAGE", "页码（默认 1）")
                         .range(ValueType::I64, INT64_MIN, INT64_MAX)
                         .allow_negative_numbers_()
                         .default_(default_text(DefaultConst::I64_1)));
}

}  // namespace quarn::cli::group
