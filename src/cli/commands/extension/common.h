#pragma once
// Help texts and switches several extension commands share.
#include <string>

#include <fmt/format.h>

#include "build_info.h"
#include "cli/kit/def_helpers.h"

namespace quarn::cli::extension {

inline std::string default_host() { return ::quarn::build::default_domain; }

inline Arg web_flag() {
  const std::string s = "在浏览器打开 registry 仓库（design §6.1 §6.8 替代 browse TUI）";
  return defs::flag("web", s).long_help_(
      fmt::format("{}\n\n默认打开 `https://{}/halm/quarnctl/quarn-extensions`； 用 "
                  "`QUARN_REGISTRY_WEB_URL` 环境变量覆盖（fork registry 或自部署 QUARN）",
                  s, default_host()));
}
// The group's own --json, which the global --json also turns on.
inline Arg json_flag() { return defs::flag("json", "以 JSON 数组输出（脚本调用友好）").shadows_global_(); }
inline Arg refresh_flag() { return defs::flag("refresh", "强制刷新 registry cache（忽略 24h 缓存）"); }
inline std::string repo_help() {
  return fmt::format(
      "仓库标识：完整路径 `<owner>/<repo>` / `<owner>/<group>/<repo>` 或完整 URL `https://{}/<owner>/<repo>`",
      default_host());
}

}  // namespace quarn::cli::extension
