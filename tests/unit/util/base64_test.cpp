/*
 * Runs a table of texts through base64_decode and checks either the decoded bytes or the exact
 * fault, by kind, offset and byte.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarn::util {
namespace {

using Kind = Base64Fault::Kind;

TEST(Base64, DecodesOrNamesTheFirstFault) {
  struct Case {
    // A std::string with an explicit length keeps the NUL in the AAA row; a bare literal would
    // stop at three characters.
    std::string text;
    // R is 17, 010001, and M uses only its top two bits: the leftover 0001 passes when this is
    // false.
    bool canonical;
    std::optional<std::string> bytes;  // none: the fault below
    // Length wins over a bad byte: TWFu and a newline make five bytes, so Length at offset 0.
    Kind kind = Kind::Length;
    std::size_t offset = 0;
    unsigned char byte = 0;
  } cases[] = {
      {"", true, ""},
      {"TWFu", true, "Man"},
      {"TWE=", true, "Ma"},
      {"TQ==", true, "M"},
      {"+/+/", false, "\xfb\xff\xbf"},
      {std::string("AAA\0", 4), false, std::nullopt, Kind::Byte, 3, 0},
      {"TWF", true, std::nullopt, Kind::Length},
      {"TWFu\n", false, std::nullopt, Kind::Length},
      {"TW\nu", false, std::nullopt, Kind::Byte, 2, '\n'},
      {"TWFu-A==", true, std::nullopt, Kind::Byte, 4, '-'},
      {"TWFu\xc3\xa9==", false, std::nullopt, Kind::Byte, 4, 0xc3},
      // Padding only at the very end, and never in the first two places.
      {"TQ==TWFu", true, std::nullopt, Kind::Byte, 2, '='},
      {"T===", true, std::nullopt, Kind::Byte, 1, '='},
      {"TQ=u", true, std::nullopt, Kind::Byte, 3, 'u'},
      // Bits beneath the padding: refused only in the canonical form.
      {"TR==", false, "M"},
      {"TR==", true, std::nullopt, Kind::LastSymbol, 1, 'R'},
      {"TWF=", false, "Ma"},
      {"TWF=", true, std::nullopt, Kind::LastSymbol, 2, 'F'},
  };
  for (const auto& c : cases) {
    auto got = base64_decode(c.text, c.canonical);
    if (c.bytes) {
      ASSERT_FALSE(got.fault) << c.text;
      EXPECT_EQ(got.bytes, *c.bytes) << c.text;
      continue;
    }
    // Guards the dereferences below; a failure here ends the test, leaving later rows unchecked.
    ASSERT_TRUE(got.fault) << c.text;
    EXPECT_EQ(got.fault->kind, c.kind) << c.text;
    EXPECT_EQ(got.fault->offset, c.offset) << c.text;
    EXPECT_EQ(got.fault->byte, c.byte) << c.text;
  }
}

}  // namespace
}  // namespace quarn::util
