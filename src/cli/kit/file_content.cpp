/*
 * Decodes Base64 with the canonical check turned off and turns a reported fault into an Error with
 * a readable cause.
 */
#include "cli/kit/file_content.h"

#include <utility>

#include <fmt/format.h>

#include "util/base64.h"
#include "util/error.h"

namespace quarn::cli::transfer {

std::string base64_decode(std::string_view text) {
  auto decoded = util::base64_decode(text, /*canonical=*/false);
  if (!decoded.fault) return std::move(decoded.bytes);
  if (decoded.fault->kind == util::Base64Fault::Kind::Length) throw Error("Base64 解码失败", {"长度不是 4 的倍数"});
  // The offset counts from zero, the message from one: offset 4 reads as character 5.
  throw Error("Base64 解码失败", {fmt::format("第 {} 个字符无效", decoded.fault->offset + 1)});
}

}  // namespace quarn::cli::transfer
