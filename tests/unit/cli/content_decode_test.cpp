// The two Base64 readers of file contents word their faults each their own way.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cli/commands/repo/common.h"
#include "cli/kit/file_content.h"
#include "util/error.h"

namespace quarn::cli {
namespace {

// The decoded bytes, or "!" and the error's chain.
std::string outcome(const std::function<std::string(std::string_view)>& decode, std::string_view text) {
  try {
    return decode(text);
  } catch (const Error& e) {
    return "!" + e.chain();
  }
}

TEST(ContentDecode, DownloadsAndTemplatesWordTheirFaults) {
  struct Case {
    std::string text, download, template_text;
  } cases[] = {
      {"TWFu", "Man", "Man"},
      // Templates come wrapped; downloads take no blank.
      {"TW\nFu", "!Base64 解码失败: 长度不是 4 的倍数", "Man"},
      {"TW\nF", "!Base64 解码失败: 第 3 个字符无效", "!base64 解码失败：invalid length 3"},
      {"TW Fu\r\n", "!Base64 解码失败: 长度不是 4 的倍数", "Man"},
      {"TWF", "!Base64 解码失败: 长度不是 4 的倍数", "!base64 解码失败：invalid length 3"},
      {"TW!u", "!Base64 解码失败: 第 3 个字符无效", "!base64 解码失败：invalid byte 33, offset 2"},
      {"\nTW!u", "!Base64 解码失败: 长度不是 4 的倍数", "!base64 解码失败：invalid byte 33, offset 2"},
      // Bits beneath the padding: only templates insist on the canonical form.
      {"TR==", "M", "!base64 解码失败：invalid last symbol 82, offset 1"},
      {"TWE=", "Ma", "Ma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(transfer::base64_decode, c.text), c.download);
    EXPECT_EQ(outcome(repo::decode_base64_content, c.text), c.template_text);
  }
}

}  // namespace
}  // namespace quarn::cli
