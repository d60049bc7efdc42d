#pragma once
// Opening the registry's web page, as `list --web` and `search --web` do.
#include <string>

#include <fmt/format.h>

#include "cli/extension/registry.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::extension {

inline void open_url(const Context& ctx, const std::string& url) {
  try {
    ctx.open_in_browser(url);
  } catch (const Error& e) {
    throw Error(fmt::format("打开浏览器失败：{}（URL: {}）", e.chain(), url));
  }
}

inline void open_registry_web(const Context& ctx) {
  std::string url = registry_web_url();
  ctx.out().print("🌐 在浏览器打开 registry 仓库：{}\n", url);
  open_url(ctx, url);
}

}  // namespace quarn::cli::extension
