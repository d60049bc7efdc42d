#pragma once
// The body of a comment or review, from --body or --body-file, read the same
// way by the issue and pull-request commands.
#include <optional>
#include <string>

#include "cli/kit/command.h"
#include "core/context.h"

namespace quarn::cli::shared {

// The text of --body, else of --body-file ("-": standard input); none
// without either. The text must be UTF-8. Throws "从 stdin 读 body 失败" or
// "读取 body-file 失败: {path}", the reader's error as the cause.
std::optional<std::string> read_body(const core::Context& ctx, const std::optional<std::string>& body,
                                     const std::optional<std::string>& body_file);

// -b/--body and -F/--body-file of the comment commands, one or the other.
Arg comment_body_opt();
Arg comment_body_file_opt();

// The body of a comment: read_body's text; without either option the error
// "请通过 -b/--body 或 -F/--body-file 提供评论正文".
std::string comment_body(const core::Context& ctx, const std::optional<std::string>& body,
                         const std::optional<std::string>& body_file);

}  // namespace quarn::cli::shared
