#pragma once
// The body of a comment or review, from --body or --body-file, read the same
// way by the issue and pull-request commands.
#include <optional>
#include <string>

#include "core/context.h"

namespace quarn::cli::shared {

// The text of --body, else of --body-file ("-": standard input); none
// without either. The text must be UTF-8. Throws "从 stdin 读 body 失败" or
// "读取 body-file 失败: {path}", the reader's error as the cause.
std::optional<std::string> read_body(const core::Context& ctx, const std::optional<std::string>& body,
                                     const std::optional<std::string>& body_file);

}  // namespace quarn::cli::shared
