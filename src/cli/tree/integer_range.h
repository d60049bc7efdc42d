#pragma once
// The values an integer argument may take: its value type's own range,
// narrowed by the range it declares. The parser refuses a value outside it,
// and the tree check compares it with what the bound member holds.
#include <cstdint>
#include <optional>

#include "cli/tree/model.h"

namespace quarn::cli {

struct IntegerRange {
  std::int64_t lo = 0;
  std::uint64_t hi = 0;
};

// The range of an integer value type; none for the other types.
inline std::optional<IntegerRange> integer_type_range(ValueType t) {
  switch (t) {
    case ValueType::U8: return IntegerRange{0, UINT8_MAX};
    case ValueType::U16: return IntegerRange{0, UINT16_MAX};
    case ValueType::U32: return IntegerRange{0, UINT32_MAX};
    case ValueType::I32: return IntegerRange{INT32_MIN, INT32_MAX};
    case ValueType::I64: return IntegerRange{INT64_MIN, INT64_MAX};
    case ValueType::U64: return IntegerRange{0, UINT64_MAX};
    case ValueType::USize: return IntegerRange{0, SIZE_MAX};
    default: return std::nullopt;
  }
}

// `r` narrowed by the argument's declared minimum and maximum.
inline IntegerRange declared_range(const Arg& a, IntegerRange r) {
  if (a.min && *a.min > r.lo) r.lo = *a.min;
  if (a.max && *a.max < r.hi) r.hi = *a.max;
  return r;
}

}  // namespace quarn::cli
