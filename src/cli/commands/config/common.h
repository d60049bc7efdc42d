#pragma once
// Help text shared by the config commands that take a nested key.
namespace quarn::cli::config {

inline constexpr const char* kNestedKeyHelp = "配置项名称（嵌套 key 用 `.` 分隔，如 `templates.gitignore_repo`）";

}  // namespace quarn::cli::config
