#pragma once
// Help texts and the declaration shared by the asset commands.
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::asset {

inline constexpr const char* kShaHelp = "commit SHA（支持短 SHA / 分支 / tag）";
inline constexpr const char* kOutputHelp = "保存路径（文件或目录，默认当前目录 + 原文件名）";

// `issue-files` and `pr-files` differ only in the comment kind of their path
// (`issues` / `pulls`); R holds `path`, `imgs` and `output`.
template <class R>
Command comment_files_command(const char* name, const char* about, const char* kind) {
  std::string k = kind;
  return Cmd<R>(name)
      .about_(about)
      .arg(&R::path,
           defs::pos("path", "PATH",
                     "资源相对路径（不含 `/{repo}/-/files/" + k + "/` 前缀，例如 `abc.png` 或 `2024/12/abc.png`）")
               .required_())
      .arg(&R::imgs,
           defs::flag("imgs", "imgs", "下载图片（imgs/" + k + "/{path}），默认下载文件（files/" + k + "/{path}）")
               .short_('i'))
      .arg(&R::output, defs::opt("output", "output", "OUTPUT", kOutputHelp).short_('o').hint_(ValueHint::AnyPath));
}

}  // namespace quarn::cli::asset
