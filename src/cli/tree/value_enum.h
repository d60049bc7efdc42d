#pragma once
// Value enumerations: an enum with its command-line words, declared once.
//
//   enum class BadgeFormat { Svg, Json };
//   QUARN_VALUE_ENUM(BadgeFormat, (Svg, "svg"), (Json, "json"))
//
// gives value_enum_from_word / value_enum_word / value_enum_words, used by
// extraction and by the definitions' possible values.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/tree/extract.h"
#include "util/pp.h"

#define QUARN_VE_PAIR_(e, w) \
  std::pair { E::e, std::string_view(w) }
#define QUARN_VE_PAIR(c, p) QUARN_VE_PAIR_ p
#define QUARN_VALUE_ENUM(Enum, ...)                                                    \
  inline constexpr auto value_enum_table(const Enum*) {                                \
    using E = Enum;                                                                    \
    return std::array{QUARN_PP_FOR_EACH_COMMA(QUARN_VE_PAIR, _, __VA_ARGS__)};         \
  }                                                                                    \
  inline std::optional<Enum> value_enum_from_word(std::string_view w, const Enum* p) { \
    for (auto& [e, word] : value_enum_table(p))                                        \
      if (word == w) return e;                                                         \
    return std::nullopt;                                                               \
  }                                                                                    \
  inline std::string_view value_enum_word(Enum v) {                                    \
    for (auto& [e, word] : value_enum_table(static_cast<const Enum*>(nullptr)))        \
      if (e == v) return word;                                                         \
    return {};                                                                         \
  }
