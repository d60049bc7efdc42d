#pragma once
// Help texts and the declaration shared by the asset commands.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "api/client/client.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::asset {

inline constexpr const char* kShaHelp = "commit SHA（支持短 SHA / 分支 / tag）";
inline constexpr const char* kOutputHelp = "保存路径（文件或目录，默认当前目录 + 原文件名）";

// `issue-files` and `pr-files` differ only in the comment kind of their path
// (`issues` / `pulls`); R holds `path`, `imgs` and `output`.
// Downloads {store}/{area}/{path} (store `imgs` with --imgs, else `files`).
void fetch_comment_file(const Context& ctx, std::string_view area, const std::string& path, bool imgs,
                        const std::optional<std::string>& output);

template <class R>
void run_comment_files(Context& ctx, const R& a) {
  fetch_comment_file(ctx, R::kArea, a.path, a.imgs, a.output);
}

template <class R>
Command comment_files_command(const char* name, const char* about, const char* kind) {
  std::string k = kind;
  return Cmd<R>(name, &run_comment_files<R>)
      .about_(about)
      .arg(&R::path,
           defs::pos("path", "PATH",
                     "资源相对路径（不含 `/{repo}/-/files/" + k + "/` 前缀，例如 `abc.png` 或 `2024/12/abc.png`）")
               .required_())
      .arg(&R::imgs,
           defs::flag("imgs", "下载图片（imgs/" + k + "/{path}），默认下载文件（files/" + k + "/{path}）").short_('i'))
      .arg(&R::output, defs::opt("output", "OUTPUT", kOutputHelp).short_('o').hint_(ValueHint::AnyPath));
}

// A commit reference as a full SHA: 40 hexadecimal characters as they are,
// anything else looked up in the client's default repository.
std::string resolve_commit_sha(const api::ApiClient& c, std::string_view ref);

// Where a download of `name` lands: inside an existing folder named by
// --output, the --output path itself, or inside the current folder.
std::filesystem::path target_path(const std::optional<std::string>& output, std::string_view name);

// GET `url` on the plain client (the token only to the API origin), streamed
// to `target` through a staged file. Throws `request_error` (the transport
// error as cause) or "{status_error} (HTTP {}): {}"; prints "✓ 已下载 {} ({})".
void download_to(const Context& ctx, const api::ApiClient& c, const std::string& url,
                 const std::filesystem::path& target, std::string_view request_error, std::string_view status_error);

}  // namespace quarn::cli::asset
