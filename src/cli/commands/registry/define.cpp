/*
 * Builds the registry part of the command tree as data: names, help texts and arguments, with no
 * code that runs a command. define_registry creates the top-level entry and passes it to
 * add_registry_subcommands, which attaches list, delete, member, package and tag and returns the
 * result. Small helpers supply the arguments and field lists that several subcommands repeat, so a
 * change to one of them shows in each command that uses it. The first string of an argument is its
 * id, and the ids match the field names of the structs in args.h.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

namespace {

// The help text is a parameter because tag provenance words it differently; the other callers take
// the default.
Arg pkg_type(const char* help = "制品类型（docker/npm/pypi/maven/helm 等）") {
  return pos("pkg_type", "PKG_TYPE", help).required_();
}
// This is for the package and tag commands, where the registry is an option with the short form
// -r. The delete and member add commands take the registry as a positional argument and do not use
// this helper.
Arg registry_opt() { return opt("registry", "registry", "REGISTRY", "制品库路径（组织/制品库）").short_('r').required_(); }
Arg name_pos() { return pos("name", "NAME", "制品名称").required_(); }
Arg tag_pos() { return pos("tag", "TAG", "标签名").required_(); }

// Nine of the package kinds in tag_list_help share these fields. A field that exists for only some
// of them must not be added here, or the help would promise it for all nine.
std::vector<std::string> same_tag_fields() {
  return {"desc", "digest", "guarded", "has_provenance", "last_pusher", "name", "pull_count", "recent_pull_count",
          "size", "status"};
}

// The first section names the top-level keys, and each later one describes the entries of one
// array. There are thirteen top-level keys but twelve array sections, since "package" has none; a
// new kind needs both a key in the first section and a section of its own.
std::string tag_list_help() {
  std::vector<JsonFieldSection> s;
  s.push_back({"顶层",
               {"cargo", "composer", "conan", "docker", "dockermodel", "generic", "helm", "maven", "npm", "nuget", "ohpm",
                "package", "pypi"}});
  s.push_back({"cargo[]", same_tag_fields()});
  s.push_back({"composer[]", same_tag_fields()});
  s.push_back({"conan[]", same_tag_fields()});
  // The docker, dockermodel and helm kinds spell out their fields because their entries differ
  // from the shared list: docker, for example, has images and annotations but no digest or size.
  s.push_back({"docker[]",
               {"address", "annotations", "git_address", "guarded", "has_provenance", "images", "last_pusher", "name",
                "pull_count", "recent_pull_count", "type"}});
  s.push_back({"dockermodel[]",
               {"address", "config", "descriptor", "git_address", "guarded", "has_provenance", "last_pusher", "name",
                "pull_count", "recent_pull_count", "size"}});
  s.push_back({"generic[]", same_tag_fields()});
  s.push_back({"helm[]",
               {"address", "digest", "git_address", "guarded", "has_provenance", "is_deprecated", "last_pusher",
                "metadata", "name", "pull_count", "recent_pull_count", "size"}});
  s.push_back({"maven[]", same_tag_fields()});
  s.push_back({"npm[]", same_tag_fields()});
  s.push_back({"nuget[]", same_tag_fields()});
  s.push_back({"ohpm[]", same_tag_fields()});
  s.push_back({"pypi[]", same_tag_fields()});
  return append_json_fields_help(s);
}

}  // namespace

// The command is taken by value, extended and returned, so the caller has to use the return value;
// the object it passed in is not the one that carries the subcommands.
Command add_registry_subcommands(Command registry) {
  // Where four strings are given, the id and the long option name are separate: the id
  // "registry_type" is typed as --type and "order_by" as --order-by. Changing the id affects the
  // link to ListArgs, while changing the second string affects what users type.
  registry.add_sub(Command("list")
                       .about_("列出组织下的制品库")
                       .after_help_(fields({"access", "artifact_policy", "created_at", "description", "freeze", "id",
                                            "kind", "last_push_time", "last_push_user", "name", "overwrite_policy",
                                            "path", "pinned", "pinned_time", "pkg_count", "star_time", "stared",
                                            "updated_at", "used_size", "visibility_level"}))
                       .arg(opt("group", "group", "GROUP", "组织路径").short_('g').required_())
                       .arg(opt("registry_type", "type", "REGISTRY_TYPE", "制品库类型过滤").short_('t'))
                       .arg(opt("search", "search", "SEARCH", "搜索关键字").short_('s'))
                       .arg(opt("order_by", "order-by", "ORDER_BY", "排序字段"))
                       .arg(flag("desc", "desc", "降序排列")));
  // The registry is positional here, and yes_flag provides the value that run_delete passes to its
  // confirmation.
  registry.add_sub(Command("delete")
                       .about_("删除制品库")
                       .arg(pos("registry", "REGISTRY", "制品库路径").required_())
                       .arg(yes_flag()));
  // In member add the short option -r stands for the role, not the registry, which is why the
  // registry is positional there. Since role has a default, AddArgs can hold it as a plain string:
  // leaving the option out gives "Developer".
  registry.add_sub(Command("member")
                       .about_("管理制品库成员")
                       .sub(Command("add")
                                .about_("添加制品库成员")
                                .arg(pos("registry", "REGISTRY", "制品库路径（如 `group/registry-slug`）").required_())
                                .arg(pos("username", "USERNAME", "用户名").required_())
                                .arg(opt("role", "role", "ROLE",
                                         "权限等级（Guest/Reporter/Developer/Master/Owner，默认 Developer）")
                                         .short_('r')
                                         .default_("Developer")))
                       .as_group());
  // The name is an optional search filter with -n in package list, but a required positional in
  // detail, edit and delete. Those three take PKG_TYPE before NAME, and positional order follows
  // the order of the arg calls, so swapping two calls changes the command line.
  registry.add_sub(
      Command("package")
          .about_("制品管理")
          .sub(Command("list")
                   .about_("列出制品")
                   .after_help_(fields({"count", "description", "guarded", "is_dir", "labels", "last_artifact_name",
                                        "last_pusher", "name", "package", "package_type", "pull_count",
                                        "recent_pull_count"}))
                   .arg(pkg_type())
                   .arg(registry_opt())
                   .arg(opt("name", "name", "NAME", "按名称搜索").short_('n'))
                   .arg(opt("ordering", "order", "ORDERING", "排序方式")))
          .sub(Command("detail").about_("查看制品详情").arg(pkg_type()).arg(name_pos()).arg(registry_opt()))
          .sub(Command("edit")
                   .about_("编辑制品描述")
                   .arg(pkg_type())
                   .arg(name_pos())
                   .arg(registry_opt())
                   .arg(opt("description", "description", "TEXT", "新的制品描述（不超过 100 个字符）").short_('d').required_()))
          .sub(Command("delete").about_("删除制品").arg(pkg_type()).arg(name_pos()).arg(registry_opt()).arg(yes_flag()))
          .as_group());
  // For detail, delete and security the positionals are PKG_TYPE, NAME and TAG in that order.
  // Provenance differs: only the package type is positional, and the name and tag are required
  // options with the short forms -n and -t. In tag list, --tag-name is a filter and may be left
  // out.
  registry.add_sub(
      Command("tag")
          .about_("标签管理")
          .sub(Command("list")
                   .about_("列出制品标签")
                   .after_help_(tag_list_help())
                   .arg(pkg_type())
                   .arg(name_pos())
                   .arg(registry_opt())
                   .arg(opt("tag_name", "tag-name", "TAG_NAME", "按标签名搜索"))
                   .arg(opt("ordering", "order", "ORDERING", "排序方式")))
          .sub(Command("detail")
                   .about_("查看标签详情")
                   .arg(pkg_type())
                   .arg(name_pos())
                   .arg(tag_pos())
                   .arg(registry_opt())
                   .arg(opt("arch", "arch", "ARCH", "架构（Docker 制品时指定，如 linux/amd64）")))
          .sub(Command("delete")
                   .about_("删除制品标签")
                   .arg(pkg_type())
                   .arg(name_pos())
                   .arg(tag_pos())
                   .arg(registry_opt())
                   .arg(yes_flag()))
          .sub(Command("provenance")
                   .about_("获取标签出生证明（SBOM / 供应链安全）")
                   .arg(pkg_type("制品类型（docker / npm / pypi / maven / helm 等）"))
                   .arg(registry_opt())
                   .arg(opt("name", "name", "NAME", "制品名").short_('n').required_())
                   .arg(opt("tag", "tag", "TAG", "Tag 名").short_('t').required_()))
          .sub(Command("security")
                   .about_("查看制品标签安全概览")
                   .after_help_(sections({{"顶层", {"artifact_license", "artifact_sbom", "artifact_vulnerability"}},
                                          {"artifact_sbom", {"enable"}},
                                          {"artifact_vulnerability",
                                           {"critical_vul_open_cnt", "enable", "high_vul_open_cnt", "low_vul_open_cnt",
                                            "medium_vul_open_cnt", "open"}},
                                          {"artifact_license",
                                           {"enable", "high_risk_cnt", "low_risk_cnt", "medium_risk_cnt",
                                            "na_risk_cnt"}}}))
                   .arg(pkg_type())
                   .arg(name_pos())
                   .arg(tag_pos())
                   .arg(registry_opt()))
          .as_group());
  return registry;
}

Command define_registry() { return add_registry_subcommands(top_level_command("registry").as_group()); }

}  // namespace quarn::cli
