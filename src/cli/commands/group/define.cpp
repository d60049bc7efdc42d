/*
 * Describes the `group` command tree as data: names, help texts, arguments and the limits on their
 * values, without running any command. define_group passes the top-level `group` command to
 * add_group_subcommands, which attaches the single commands and the nested trees built by
 * settings_group, member_group and collaborator_group. Small helpers supply the arguments and
 * field lists that several commands share, so an edit to one of them reaches all of its users. The
 * logic on input values sits in parse_month_arg, which the `--month` check calls while arguments
 * are being validated.
 */
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"
#include "cli/commands/group/args.h"
#include "cli/value_enums.h"

namespace quarn::cli {

using namespace defs;

// Takes exactly two shapes, YYYYMM and YYYY-MM, and returns six digits for both: "123405" and
// "1234-05" each give "123405". Nothing is trimmed, so a blank at either end or an empty string
// gets the format error. The year has no range check. Failure comes back as the message text for
// the user, not as an exception.
std::expected<std::string, std::string> group::parse_month_arg(const std::string& value) {
  // An empty view would pass this test, so the length has to be settled by the caller first.
  // Comparing with '0' and '9' directly keeps the locale out of it and turns down full-width
  // digits.
  auto digits = [](std::string_view s) {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  std::string month;
  // The length is tested first in both branches, and && stops there on a mismatch, so value[4] and
  // the substr calls below always stay inside the string.
  if (value.size() == 6 && digits(value)) {
    month = value;
  } else if (value.size() == 7 && value[4] == '-' && digits(std::string_view(value).substr(0, 4)) &&
             digits(std::string_view(value).substr(5))) {
    // Cuts out the hyphen at index 4: "1234-05" becomes "1234" + "05".
    month = value.substr(0, 4) + value.substr(5);
  } else {
    return std::unexpected("月份 `" + value + "` 格式无效，应为 YYYY-MM 或 YYYYMM");
  }
  // month holds six digits here, so indexes 4 and 5 are the month number. "123412" gives 1 * 10 +
  // 2 = 12 and passes, while "123400" gives 0 and "123413" gives 13, and both are refused. The
  // message quotes the value as typed, not the shortened form.
  int mm = (month[4] - '0') * 10 + (month[5] - '0');
  if (mm < 1 || mm > 12) return std::unexpected("月份 `" + value + "` 无效，月份应为 01 到 12");
  return month;
}

namespace {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Callers that need a different list must copy it, as with_access_role does. The
// order is the order shown in help.
const std::vector<std::string>& group_record_fields() {
  static const std::vector<std::string> f{
      "all_member_count", "all_sub_group_count", "all_sub_mission_count", "all_sub_registry_count",
      "all_sub_repo_count", "created_at", "description", "domain", "email", "follow_count", "freeze", "has_sub_group",
      "id", "member_count", "name", "path", "pinned", "pinned_time", "readme_repo_path", "remark", "site",
      "sub_group_count", "sub_mission_count", "sub_registry_count", "sub_repo_count", "updated_at", "social_mp"};
  return f;
}

// Returns a new vector because the extra key goes in front and the shared list must stay as it is.
// Both insert iterators come from the same static object, so they form a valid range. The result
// has 28 keys: access_role and the 27 shared ones.
std::vector<std::string> with_access_role() {
  std::vector<std::string> f{"access_role"};
  f.insert(f.end(), group_record_fields().begin(), group_record_fields().end());
  return f;
}

// The argument id is always "group"; only the help text varies, as for transfer and sub-groups. It
// is required, so `volume`, where the group may be left out, declares its own positional instead.
Arg group_pos(const char* help = "组织路径") { return pos("group", "GROUP", help).required_(); }
Arg username_pos() { return pos("username", "USERNAME", "用户名").required_(); }
// Required and without a default, unlike the role of `member add`, which falls back to Developer:
// an update has to name the new role. The role names stand only in the help text, and no list of
// allowed values is attached here.
Arg new_role_opt() {
  return opt("role", "role", "ROLE", "新权限等级（Guest/Reporter/Developer/Master/Owner）").short_('r').required_();
}

// The listing options shared by member and collaborator lists.
Command with_list_options(Command c) {
  // The caller hands over a command that already has its name and help, and gets it back with the
  // arguments added, so the call can sit directly inside sub().
  c.add_arg(group_pos());
  c.add_arg(opt("role", "role", "ROLE", "按角色过滤").short_('r'));
  c.add_arg(opt("search", "search", "SEARCH", "关键字搜索").short_('s'));
  // The bounds are the whole signed 64-bit range, so 0 and -5 are within them and no positive
  // minimum is set here. Code that uses the limit or the page must be ready for such values.
  c.add_arg(opt("limit", "limit", "LIMIT", "每页数量（默认 100）")
                .short_('L')
                .range(ValueType::I64, INT64_MIN, INT64_MAX)
                .allow_negative_numbers_()
                .default_(default_text(DefaultConst::I64_100)));
  c.add_arg(opt("page", "page", "PAGE", "页码（默认 1）")
                .range(ValueType::I64, INT64_MIN, INT64_MAX)
                .allow_negative_numbers_()
                .default_(default_text(DefaultConst::I64_1)));
  return c;
}

// The id and the long name are separate because ids are written with underscores and options with
// hyphens, as in hide_members and --hide-members. The range is that of a 32-bit integer, so the 0
// and 1 named in the help texts are not enforced here: 2 is within the bounds too.
Arg i32_opt(const char* id, const char* long_name, const char* value_name, const char* help) {
  return opt(id, long_name, value_name, help).range(ValueType::I32, INT32_MIN, INT32_MAX).allow_negative_numbers_();
}

// The update options have no default and none is required, so a setting can be changed without
// naming the others. The price limit is 64 bits wide and counts thousandths of a currency unit per
// million tokens: 1500 means 1.5 units, and 0 means no limit.
Command settings_group() {
  return Command("settings")
      .about_("管理组织配置")
      .sub(Command("show")
               .about_("查看组织配置")
               .after_help_(fields({"can_show_members", "can_show_sub_groups", "can_show_watermark",
                                    "email_verification", "group_protection", "hide_members", "hide_sub_groups",
                                    "npc_price_limit", "root_email_verification", "root_group_protection",
                                    "root_npc_price_limit", "root_values", "show_private_repo_watermark", "values"}))
               .arg(group_pos()))
      .sub(Command("update")
               .about_("更新组织配置")
               .arg(group_pos())
               .arg(i32_opt("hide_members", "hide-members", "HIDE_MEMBERS", "隐藏成员列表（0=否, 1=是）"))
               .arg(i32_opt("hide_sub_groups", "hide-sub-groups", "HIDE_SUB_GROUPS", "隐藏子组织（0=否, 1=是）"))
               .arg(i32_opt("group_protection", "group-protection", "GROUP_PROTECTION", "组织保护（0=关闭, 1=开启）"))
               .arg(opt("npc_price_limit", "npc-price-limit", "NPC_PRICE_LIMIT",
                        "NPC 价格上限，单位毫元/百万 token（1 毫元 = 0.001 单位货币，0 表示不限制）")
                        .range(ValueType::I64, INT64_MIN, INT64_MAX)
                        .allow_negative_numbers_())
               .arg(i32_opt("show_watermark", "show-watermark", "SHOW_WATERMARK", "显示私有仓库水印（0=否, 1=是）")))
      .as_group();
}

// list and inherited take the same listing options and differ in the keys of their records. In
// access, USERNAME is optional and decides which view is meant, which is why its help has two
// field sections: a list of levels for a named member, a single record for the current user.
Command member_group() {
  return Command("member")
      .about_("管理组织成员")
      .sub(with_list_options(Command("list").about_("列出组织直接成员").after_help_(fields(
          {"access_level", "appearance", "avatar", "created_at", "email", "email_verification", "freeze", "id",
           "inviter", "join_time", "locked", "member_channel", "nickname", "type", "username", "verified",
           "verified_expire_in"}))))
      .sub(with_list_options(Command("inherited")
                                 .about_("列出组织继承成员（来自父组织）")
                                 .after_help_(fields({"inherit_path", "total", "users"}))))
      .sub(Command("add")
               .about_("添加组织成员")
               .arg(group_pos())
               .arg(username_pos())
               .arg(opt("role", "role", "ROLE", "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
                        .short_('r')
                        .default_("Developer")))
      .sub(Command("update").about_("更新组织成员权限").arg(group_pos()).arg(username_pos()).arg(new_role_opt()))
      .sub(Command("remove").about_("移除组织成员（alias `rm`）").alias("rm").arg(group_pos()).arg(username_pos()).arg(yes_flag()))
      .sub(Command("access")
               .about_("查看权限（不带 USERNAME 看自己，带 USERNAME 看指定成员层级）")
               .after_help_(sections({{"指定成员[]", {"access_level", "path"}},
                                      {"当前用户", {"access_level", "inherit", "read_privilege", "write_privilege"}}}))
               .arg(group_pos())
               .arg(pos("username", "USERNAME", "用户名（可选，不指定则查看当前用户）"))
               .arg(flag("include_inherit", "include-inherit", "自己视图下包含继承权限（仅当不指定 USERNAME 时生效）")))
      .as_group();
}

// Mirrors the list, update and remove commands of member_group through the same helpers, so the
// arguments of both trees stay alike. There is no command here for adding a collaborator.
Command collaborator_group() {
  return Command("collaborator")
      .about_("管理外部贡献者")
      .sub(with_list_options(Command("list").about_("列出组织外部贡献者").after_help_(
          fields({"access_level", "appearance", "avatar", "created_at", "email", "freeze", "id", "inviter", "join_time",
                  "locked", "nickname", "type", "username", "verified", "verified_expire_in"}))))
      .sub(Command("update").about_("更新外部贡献者权限").arg(group_pos()).arg(username_pos()).arg(new_role_opt()))
      .sub(Command("remove")
               .about_("移除外部贡献者（alias `rm`）")
               .alias("rm")
               .arg(group_pos())
               .arg(username_pos())
               .arg(yes_flag()))
      .as_group();
}

}  // namespace

// The command is taken by value, extended in place and returned, which lets define_group build the
// tree in one expression.
Command add_group_subcommands(Command g) {
  // The help names two record shapes because --group changes what is listed: sub-groups come
  // without access_role, the user's own groups with it.
  g.add_sub(Command("list")
                .about_("列出我的组织")
                .after_help_(append_json_fields_help({JsonFieldSection{"子组织[]", group_record_fields()},
                                                      JsonFieldSection{"顶层组织[]", with_access_role()}}))
                .arg(opt("group", "group", "GROUP", "指定父组织路径（查看子组织）").short_('g'))
                .arg(opt("search", "search", "SEARCH", "关键字过滤").short_('s'))
                .arg(opt("role", "role", "ROLE", "按角色过滤（Guest/Reporter/Developer/Master/Owner）").short_('r')));
  g.add_sub(Command("show")
                .about_("查看组织详情（alias `view`）")
                .alias("view")
                .after_help_(append_json_fields_help_flat(with_access_role()))
                .arg(group_pos())
                .arg(flag("web", "web", "在浏览器中打开").short_('w')));
  g.add_sub(Command("create")
                .about_("创建组织")
                .arg(pos("path", "PATH", "组织路径（唯一标识）").required_())
                .arg(opt("description", "description", "DESCRIPTION", "组织描述").short_('d'))
                .arg(opt("remark", "remark", "REMARK", "备注").short_('r'))
                .arg(opt("bind_domain", "bind-domain", "BIND_DOMAIN", "根组织绑定的域名")));
  // Only GROUP is required. Short letters belong to one command: -s is --site here but --search in
  // list and sub-groups.
  g.add_sub(Command("update")
                .about_("更新组织信息")
                .arg(group_pos())
                .arg(opt("description", "description", "DESCRIPTION", "更新描述").short_('d'))
                .arg(opt("remark", "remark", "REMARK", "更新备注").short_('r'))
                .arg(opt("email", "email", "EMAIL", "更新联系邮箱").short_('e'))
                .arg(opt("site", "site", "SITE", "更新网站").short_('s'))
                .arg(opt("domain", "domain", "DOMAIN", "更新域名"))
                .arg(opt("social_mp", "social-mp", "SOCIAL_MP", "更新社交媒体公众号"))
                .arg(opt("readme_repo", "readme-repo", "README_REPO", "设置 README 仓库路径")));
  g.add_sub(Command("delete")
                .about_("删除组织")
                .arg(group_pos())
                .arg(flag("confirm", "confirm", "确认删除（跳过交互确认）")));
  // --target has no default, so a transfer cannot be requested without naming the new parent.
  g.add_sub(Command("transfer")
                .about_("转移组织")
                .arg(group_pos("要转移的组织路径"))
                .arg(opt("target", "target", "TARGET", "目标父组织路径").short_('t').required_())
                .arg(flag("confirm", "confirm", "确认转移（跳过交互确认）")));
  g.add_sub(Command("sub-groups")
                .about_("列出子组织")
                .after_help_(append_json_fields_help_flat(group_record_fields()))
                .arg(group_pos("父组织路径"))
                .arg(opt("search", "search", "SEARCH", "关键字过滤").short_('s')));
  g.add_sub(settings_group());
  g.add_sub(Command("quota")
                .about_("查看组织特权额度")
                .after_help_(sections(
                    {{"默认（特权额度）",
                      {"compute_build_corehour", "compute_build_desc", "compute_build_expire",
                       "compute_build_gpu_corehour", "compute_build_gpu_desc", "compute_build_gpu_expire",
                       "compute_develop_corehour", "compute_develop_desc", "compute_develop_expire",
                       "compute_develop_gpu_corehour", "compute_develop_gpu_desc", "compute_develop_gpu_expire", "credit",
                       "credit_desc", "credit_expire", "storage_git_desc", "storage_git_expire", "storage_git_gib",
                       "storage_object_desc", "storage_object_expire", "storage_object_gib"}},
                     {"--monthly",
                      {"ci_gpu_in_sec", "ci_in_sec", "credit_in_milli", "dev_gpu_in_sec", "dev_in_sec", "git_in_byte",
                       "object_in_byte"}}}))
                .arg(group_pos())
                .arg(flag("monthly", "monthly", "查看组织各资源类型的当月总额度和免费额度")));
  // --month and --repos exclude each other because the per-repository listing has no month filter;
  // the conflict is declared on both options.
  g.add_sub(Command("volume")
                .about_("查看组织资源用量")
                .after_help_(sections({{"默认",
                                        {"ci_gpu_in_sec", "ci_in_sec", "credit_in_milli", "dev_gpu_in_sec",
                                         "dev_in_sec", "freeze_ci_gpu_in_sec", "freeze_ci_in_sec",
                                         "freeze_credit_in_milli", "freeze_dev_gpu_in_sec", "freeze_dev_in_sec",
                                         "git_in_byte", "object_in_byte"}},
                                       {"--repos[]", {"is_deleted", "resource_id", "resource_type", "slug", "volume"}}}))
                .arg(pos("group", "GROUP", "组织路径（默认当前仓库所属的顶级组织）"))
                .arg(opt("month", "month", "YYYY-MM",
                         "查询月份，接受 YYYY-MM 或 YYYYMM（传给服务端时统一为 YYYYMM；--repos 不支持月份筛选）")
                         .check_([](const std::string& v) -> std::optional<std::string> {
                           // The check only judges the value: it returns nothing to accept it, or
                           // the error text to refuse it. The normalized month is dropped here, so
                           // "1234-05" has to go through parse_month_arg again wherever the
                           // six-digit form is needed.
                           auto r = group::parse_month_arg(v);
                           if (r) return std::nullopt;
                           return r.error();
                         })
                         .conflicts({"repos"}))
                .arg(flag("repos", "repos", "分页拉取并显示各仓库的 Git 存储用量").conflicts({"month"})));
  g.add_sub(member_group());
  g.add_sub(collaborator_group());
  // Both positionals are required, and GROUP is added before PATH because positionals are told
  // apart by their order.
  g.add_sub(Command("logo")
                .about_("更新组织 Logo（alias `update-logo`）")
                .alias("update-logo")
                .arg(group_pos())
                .arg(pos("path", "PATH", "Logo 文件路径").required_().hint_(ValueHint::FilePath)));
  return g;
}

// as_group is applied before the subcommands are attached, unlike in the nested trees, where it
// ends the chain.
Command define_group() { return add_group_subcommands(top_level_command("group").as_group()); }

}  // namespace quarn::cli
