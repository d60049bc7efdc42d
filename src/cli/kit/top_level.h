#pragma once
// The program's top-level entries as data: what the root help page, the
// extension system and each entry's own command head read, without building
// any command. The builders that complete each entry are the commands' own
// list (cli/commands/root_command.h), in this table's order.
#include <array>
#include <cstddef>
#include <string_view>

#include "cli/tree/model.h"

namespace quarn::cli {

struct TopLevelEntry {
  std::string_view word;
  std::string_view about;
  std::array<std::string_view, 2> visible_aliases;  // unused slots empty
  std::array<std::string_view, 2> hidden_aliases;   // unused slots empty
};

inline constexpr std::size_t kTopLevelCount = 30;

// The thirty entries, in tree order.
inline constexpr std::array<TopLevelEntry, kTopLevelCount> kTopLevelEntries{{
    {"alias", "自定义命令别名", {}, {}},
    {"api", "调用 QUARN `OpenAPI`", {}, {}},
    {"auth", "登录与认证管理", {}, {}},
    {"badge", "管理仓库徽章", {}, {}},
    {"browse", "在浏览器中打开资源", {}, {}},
    {"info", "显示当前仓库信息", {}, {}},
    {"doctor", "健康检查与诊断", {}, {}},
    {"build", "查看与触发构建", {"run"}, {}},
    {"config", "管理本地配置", {}, {}},
    {"completion", "生成 Shell 补全脚本", {}, {}},
    {"version", "显示版本信息", {}, {}},
    {"issue", "管理 Issue", {}, {}},
    {"pr", "管理 Pull Request", {}, {}},
    {"release", "管理 Release", {}, {}},
    {"repo", "管理仓库", {}, {}},
    {"asset", "管理 Commit 附件", {}, {}},
    {"commit", "浏览 Commit 与元数据", {}, {}},
    {"download", "下载仓库文件", {}, {}},
    {"gpg-key", "管理 GPG 密钥", {}, {}},
    {"label", "管理仓库标签", {}, {}},
    {"licenses", "查看第三方许可证", {}, {}},
    {"knowledge", "管理知识库", {}, {}},
    {"mission", "管理任务集", {}, {}},
    {"npc", "查看仓库中的 NPC 活动", {}, {}},
    {"registry", "管理制品库", {}, {}},
    {"group", "管理组织", {}, {}},
    {"extension", "管理 CLI 扩展插件", {"ext", "extensions"}, {}},
    {"skill", "管理 AI agent skills", {"skills"}, {}},
    {"user", "管理用户档案", {}, {}},
    {"workspace", "管理云端工作区", {}, {}},
}};

inline const std::array<TopLevelEntry, kTopLevelCount>& top_level_entries() { return kTopLevelEntries; }

// The entry `word` names by its word or any alias; null for none.
const TopLevelEntry* find_top_level_entry(std::string_view word);

// A top-level entry's command head: its word, about text and aliases. Each
// entry's builder starts from it, so the head is declared in the table alone.
Command top_level_command(std::string_view word);

}  // namespace quarn::cli
