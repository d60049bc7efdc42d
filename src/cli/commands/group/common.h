#pragma once
// What the group commands share: the group and user positionals, the role
// option of the update commands, the listing options of member lists, and
// the group record's field list.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands/def_helpers.h"
#include "cli/value_enums.h"

namespace quarn::cli::group {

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
  return defs::opt("role", "role", "ROLE", "新权限等级（Guest/Reporter/Developer/Master/Owner）")
      .short_('r')
      .required_();
}

// The listing arguments shared by the member and collaborator lists, in
// their order: GROUP, --role, --search, --limit, --page.
template <class T>
Cmd<T> with_list_options(Cmd<T> c) {
  return std::move(c)
      .arg(&T::group, group_pos())
      .arg(&T::role, defs::opt("role", "role", "ROLE", "按角色过滤").short_('r'))
      .arg(&T::search, defs::opt("search", "search", "SEARCH", "关键字搜索").short_('s'))
      .arg(&T::limit, defs::opt("limit", "limit", "LIMIT", "每页数量（默认 100）")
                          .short_('L')
                          .range(ValueType::I64, INT64_MIN, INT64_MAX)
                          .allow_negative_numbers_()
                          .default_(default_text(DefaultConst::I64_100)))
      .arg(&T::page, defs::opt("page", "page", "PAGE", "页码（默认 1）")
                         .range(ValueType::I64, INT64_MIN, INT64_MAX)
                         .allow_negative_numbers_()
                         .default_(default_text(DefaultConst::I64_1)));
}

}  // namespace quarn::cli::group
