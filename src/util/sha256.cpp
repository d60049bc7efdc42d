#include "util/sha256.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include "util/error.h"

namespace quarn::util {
namespace {

// libcrypto is opened at the first digest, not linked: only verified
// downloads need it, and a static copy would add megabytes to every start.
// libcurl loads the same shared object for TLS, so it is usually there already.
constexpr const char* kLibcrypto = "libcrypto.so.3";

}  // namespace

namespace detail {

Sha256Fn load_sha256(const char* library) {
  void* h = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = ::dlerror();
    throw Error(std::string("无法加载 libcrypto：") + (e ? e : library), {"SHA256 校验需要 OpenSSL 3 的 libcrypto"});
  }
  auto digest = reinterpret_cast<decltype(&::EVP_Digest)>(::dlsym(h, "EVP_Digest"));
  auto sha256 = reinterpret_cast<decltype(&::EVP_sha256)>(::dlsym(h, "EVP_sha256"));
  if (!digest || !sha256) {
    ::dlclose(h);
    throw Error(std::string("libcrypto 缺少所需的函数：") + library);
  }
  return Sha256Fn{reinterpret_cast<void*>(digest), reinterpret_cast<void*>(sha256)};
}

std::string sha256_hex_with(const Sha256Fn& fn, std::string_view data) {
  auto digest = reinterpret_cast<decltype(&::EVP_Digest)>(fn.digest);
  auto sha256 = reinterpret_cast<decltype(&::EVP_sha256)>(fn.sha256);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (digest(data.data(), data.size(), md, &len, sha256(), nullptr) != 1 || len != 32) throw Error("计算 SHA256 失败");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 0xF];
  }
  return out;
}

}  // namespace detail

std::string sha256_hex(std::string_view data) {
  // Loaded once; a failed load is retried on the next call and reported each time.
  static const detail::Sha256Fn fn = detail::load_sha256(kLibcrypto);
  return detail::sha256_hex_with(fn, data);
}

}  // namespace quarn::util
