#include "cli/root.h"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "build_info.h"
#include "cli/commands/definitions.h"
#include "cli/tree/extract.h"
#include "cli/version_text.h"

namespace quarn::cli {

namespace {

constexpr std::array<TopLevelEntry, kTopLevelCount> kTopLevelEntries{{
    {"alias", "自定义命令别名", {}, define_alias},
    {"api", "调用 QUARN `OpenAPI`", {}, define_api},
    {"auth", "登录与认证管理", {}, define_auth},
    {"badge", "管理仓库徽章", {}, define_badge},
    {"browse", "在浏览器中打开资源", {}, define_browse},
    {"info", "显示当前仓库信息", {}, define_info},
    {"doctor", "健康检查与诊断", {}, define_doctor},
    {"build", "查看与触发构建", {"run"}, define_build},
    {"config", "管理本地配置", {}, define_config},
    {"completion", "生成 Shell 补全脚本", {}, define_completion},
    {"version", "显示版本信息", {}, define_version},
    {"issue", "管理 Issue", {}, define_issue},
    {"pr", "管理 Pull Request", {}, define_pull},
    {"release", "管理 Release", {}, define_release},
    {"repo", "管理仓库", {}, define_repo},
    {"asset", "管理 Commit 附件", {}, define_asset},
    {"commit", "浏览 Commit 与元数据", {}, define_commit},
    {"download", "下载仓库文件", {}, define_download},
    {"gpg-key", "管理 GPG 密钥", {}, define_gpg_key},
    {"label", "管理仓库标签", {}, define_label},
    {"licenses", "查看第三方许可证", {}, define_licenses},
    {"knowledge", "管理知识库", {}, define_knowledge},
    {"mission", "管理任务集", {}, define_mission},
    {"npc", "查看仓库中的 NPC 活动", {}, define_npc},
    {"registry", "管理制品库", {}, define_registry},
    {"group", "管理组织", {}, define_group},
    {"extension", "管理 CLI 扩展插件", {"ext", "extensions"}, define_extension},
    {"skill", "管理 AI agent skills", {"skills"}, define_skill},
    {"user", "管理用户档案", {}, define_user},
    {"workspace", "管理云端工作区", {}, define_workspace},
}};

}  // namespace

const std::array<TopLevelEntry, kTopLevelCount>& top_level_entries() { return kTopLevelEntries; }

Command top_level_command(std::string_view word) {
  for (const auto& e : kTopLevelEntries) {
    if (e.word != word) continue;
    Command c{std::string(e.word)};
    c.about = e.about;
    for (auto a : e.visible_aliases)
      if (!a.empty()) c.visible_aliases.emplace_back(a);
    return c;
  }
  throw std::logic_error("not a top-level command word: " + std::string(word));
}

Command add_top_level_subcommands(Command root) {
  root.subcommands.reserve(root.subcommands.size() + kTopLevelEntries.size());
  for (const auto& e : kTopLevelEntries) root.add_sub(e.build());
  return root;
}

namespace {

bool names_entry(const TopLevelEntry& e, const std::vector<std::string>& words) {
  for (const auto& w : words) {
    if (w == e.word) return true;
    for (auto a : e.visible_aliases)
      if (!a.empty() && w == a) return true;
  }
  return false;
}

// The root; every entry in full, or (with `words`) only those the words name.
Command root_command(const std::vector<std::string>* words) {
  Command root("quarnctl");
  root.add_arg(Arg::option("domain")
                   .long_("domain")
                   .value_name_("DOMAIN")
                   .help_(fmt::format("指定 QUARN 域名，默认 `{}`", ::quarn::build::default_domain))
                   .global_());
  root.add_arg(Arg::option("repo")
                   .long_("repo")
                   .value_name_("REPO")
                   .help_("指定仓库路径，如 `halm/quarnctl/quarnctl`")
                   .global_());
  root.add_arg(Arg::flag("json").long_("json").help_("以 JSON 输出，适合脚本调用").global_());
  root.add_arg(Arg::option("jq")
                   .long_("jq")
                   .value_name_("expr")
                   .help_("使用 mini-jq 表达式筛选 JSON 字段（隐含 --json）")
                   .global_());
  if (!words) {
    root = add_top_level_subcommands(std::move(root));
  } else {
    root.subcommands.reserve(kTopLevelEntries.size());
    for (const auto& e : kTopLevelEntries) root.add_sub(names_entry(e, *words) ? e.build() : top_level_command(e.word));
  }
  root.subcommand_required = true;
  root.arg_required_else_help = true;
  root.allow_external_subcommands = true;
  root.about = "在命令行中高效管理你的 QUARN 仓库、Issue、PR、Release 等资源";
  root.long_about.clear();
  root.version = cli_version_text();
  root.long_version = cli_long_version_text();
  return root;
}

}  // namespace

Command build_root_command() { return root_command(nullptr); }

Command build_root_command_for(const std::vector<std::string>& words) { return root_command(&words); }

Cli extract_cli(Matches& m) {
  Cli cli;
  take(m, "domain", cli.domain);
  take(m, "repo", cli.repo);
  take(m, "json", cli.json);
  take(m, "jq", cli.jq);
  return cli;
}

}  // namespace quarn::cli
