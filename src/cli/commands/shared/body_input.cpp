/*
 * Finds the text of a comment from an inline option or a file and defines the two options that
 * supply it. read_body reports a missing body as none, which lets a caller treat it as optional;
 * comment_body builds on it and turns that none into an error.
 */
#include "cli/commands/shared/body_input.h"

#include <filesystem>

#include <fmt/format.h>

#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "util/error.h"

namespace quarn::cli::shared {

std::optional<std::string> read_body(const core::Context& ctx, const std::optional<std::string>& body,
                                     const std::optional<std::string>& body_file) {
  // Presence decides, not content: an empty --body is returned as it is and the file is not read.
  if (body) return body;
  if (!body_file) return std::nullopt;
  if (*body_file == "-") {
    try {
      return read_input(ctx, std::filesystem::path("-"));
    } catch (const Error& e) {
      throw Error::wrap("从 stdin 读 body 失败", e);
    }
  }
  try {
    return read_input(ctx, std::filesystem::path(*body_file));
  } catch (const Error& e) {
    // Keep the operating system's text as the cause, under this command's wording.
    throw Error(fmt::format("读取 body-file 失败: {}", *body_file), e.causes());
  }
}

Arg comment_body_opt() {
  // The conflict is declared on this option and names the other one in its underscore form.
  return defs::opt("body", "BODY", "评论正文；与 `--body-file` 互斥").short_('b').conflicts({"body_file"});
}

Arg comment_body_file_opt() {
  return defs::opt("body-file", "FILE", "从文件读评论正文；`-` 表示从 stdin 读；与 `--body` 互斥").short_('F');
}

std::string comment_body(const core::Context& ctx, const std::optional<std::string>& body,
                         const std::optional<std::string>& body_file) {
  auto text = read_body(ctx, body, body_file);
  // Only an absent body is refused here; an empty text passes through.
  if (!text) throw Error("请通过 -b/--body 或 -F/--body-file 提供评论正文");
  return std::move(*text);
}

}  // namespace quarn::cli::shared
