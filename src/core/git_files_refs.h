#pragma once
// Refs, as far as HEAD's branch needs them: loose and packed, and the short
// name git gives the branch.
#include <expected>
#include <string>

namespace quarn::core::git_files_detail {

// What `git rev-parse --abbrev-ref HEAD` prints.
std::expected<std::string, std::string> abbreviated_head(const std::string& gitdir, const std::string& common);

}  // namespace quarn::core::git_files_detail
