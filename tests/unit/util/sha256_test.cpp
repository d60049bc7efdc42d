// SHA-256 through libcrypto opened at run time: known vectors, and a library
// that is missing or is not libcrypto.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "util/error.h"
#include "util/sha256.h"

namespace quarn::util {
namespace {

TEST(Digest, KnownVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(sha256_hex(std::string(56, 'x')).size(), 64u);
  // Bytes past the first NUL and high bytes are hashed too.
  EXPECT_EQ(sha256_hex(std::string_view("\0\xff", 2)),
            "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8");
}

TEST(Digest, MissingLibraryIsAClearError) {
  try {
    detail::load_sha256("libquarn-no-such-crypto.so.3");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("无法加载 libcrypto：", 0), 0u) << e.what();
  }
  // A library that loads but is not libcrypto.
  try {
    detail::load_sha256("libc.so.6");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "libcrypto 缺少所需的函数：libc.so.6");
  }
}

}  // namespace
}  // namespace quarn::util
