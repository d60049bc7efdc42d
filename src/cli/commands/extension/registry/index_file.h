/*
 * Turns a path into a parsed ExtensionRegistry in stages: a regular-file test, a size-bounded
 * read, a UTF-8 check and the TOML parse. A failure at any of these stages surfaces as an Error
 * that carries the displayed path. Both the refresh and the validate command load their input
 * through it, and refresh also takes the raw text to recover the leading comments that the parsed
 * form does not give it.
 */
#pragma once
// Reading a maintainer's local extensions.toml.
#include <filesystem>
#include <string>
#include <system_error>

#include "cli/extension/common.h"
#include "cli/extension/registry.h"
#include "util/bounded_read.h"
#include "util/error.h"

namespace quarn::cli::extension::registry {

inline ExtensionRegistry read_index_file(const std::filesystem::path& file, std::string* text_out = nullptr) {
  std::error_code ec;
  const std::string shown_file = shown(file);
  // The error_code overload returns false instead of throwing, so a directory, a missing path and
  // a failed status query share this message. Symbolic links are followed, so a link to a regular
  // file passes.
  if (!std::filesystem::is_regular_file(file, ec)) throw Error("文件不存在：" + shown_file);
  std::optional<std::string> text;
  try {
    // The limit passed is 16 << 20 = 16777216 bytes, or 16 MiB.
    text = util::read_regular_file(file, std::size_t{16} << 20);
  } catch (const Error& e) {
    throw Error("读文件失败：" + shown_file, {os_cause(e)});
  }
  // The null test comes first because the UTF-8 check dereferences the optional.
  if (!text || !util::is_valid_utf8(*text))
    throw Error("读文件失败：" + shown_file, {"stream did not contain valid UTF-8"});
  ExtensionRegistry reg;
  try {
    reg = parse_extension_registry(*text);
  } catch (const Error& e) {
    throw Error::wrap("TOML 解析失败：" + shown_file, e);
  }
  // The text is moved out after parsing has used it. A caller's string stays untouched when an
  // earlier step throws.
  if (text_out) *text_out = std::move(*text);
  return reg;
}

}  // namespace quarn::cli::extension::registry
