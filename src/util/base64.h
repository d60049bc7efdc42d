#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding at the
// end) decoded with the place of the first fault, so that each caller can
// word its own message.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::util {

struct Base64Fault {
  enum class Kind {
    Length,      // the length is not a multiple of 4
    Byte,        // a byte outside the alphabet, or "=" where no padding may stand
    LastSymbol,  // (canonical only) the last symbol before the padding has bits beneath it set
  };
  Kind kind;
  std::size_t offset = 0;  // the byte's offset in the text (Byte, LastSymbol)
  unsigned char byte = 0;  // the byte there
};

struct Base64Decoded {
  std::string bytes;                 // all of them when there is no fault
  std::optional<Base64Fault> fault;  // the first one
};

// The bytes of `text`; no character is skipped. With `canonical`, the bits
// beneath the padding must be zero.
Base64Decoded base64_decode(std::string_view text, bool canonical);

}  // namespace quarn::util
