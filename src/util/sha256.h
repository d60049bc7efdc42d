#pragma once
// SHA-256, computed by OpenSSL's libcrypto.
#include <string>
#include <string_view>

namespace quarn::util {

// 64 lower-case hex digits. Throws quarn::Error when libcrypto cannot be loaded.
std::string sha256_hex(std::string_view data);

namespace detail {
// The two libcrypto entry points used (EVP_Digest, EVP_sha256), opened by name;
// apart so that a missing library can be tested.
struct Sha256Fn {
  void* digest = nullptr;
  void* sha256 = nullptr;
};
Sha256Fn load_sha256(const char* library);
std::string sha256_hex_with(const Sha256Fn& fn, std::string_view data);
}  // namespace detail

}  // namespace quarn::util
