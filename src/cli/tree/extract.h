#pragma once
// Argument extraction: the values stored under an argument id, converted to
// the type of the record member that receives them. Commands bind members to
// arguments in their declaration (cli/command.h), so an id is written once.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/tree/matches.h"
#include "util/error.h"

namespace quarn::cli {

enum class ExtractErrorKind { MissingSubcommand, InvalidSubcommand, MissingRequiredArgument, ValueValidation };

// Reported through the parser's error formatting (usage line added) with exit 2.
class ExtractError : public UsageError {
 public:
  ExtractError(ExtractErrorKind k, std::string msg) : UsageError(std::move(msg)), kind(k) {}
  ExtractErrorKind kind;
};

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {
  using type = T;
};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {
  using type = T;
};

// Value enumerations declare `value_enum_from_word` through QUARN_VALUE_ENUM
// (cli/tree/value_enum.h).
template <class T>
concept ValueEnum = requires(std::string_view w) {
  {value_enum_from_word(w, static_cast<T*>(nullptr))};
};

template <class T>
T convert(const std::string& s, std::string_view id) {
  if constexpr (std::is_same_v<T, std::string>) {
    return s;
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return std::filesystem::path(s);
  } else if constexpr (std::is_same_v<T, bool>) {
    return s == "true";
  } else if constexpr (std::is_integral_v<T>) {
    T v{};
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e)
      throw ExtractError(ExtractErrorKind::ValueValidation, "invalid value '" + s + "' for '" + std::string(id) + "'");
    return v;
  } else if constexpr (ValueEnum<T>) {
    auto v = value_enum_from_word(s, static_cast<T*>(nullptr));
    if (!v)
      throw ExtractError(ExtractErrorKind::ValueValidation, "invalid value '" + s + "' for '" + std::string(id) + "'");
    return *v;
  } else {
    static_assert(sizeof(T) == 0, "no conversion for this member type");
  }
}

}  // namespace detail

// One member: takes the values stored under `id` out of the parse results.
// An optional list is absent unless the argument was given.
template <class T>
void take(Matches& m, std::string_view id, T& out) {
  auto* e = m.find(id);
  if constexpr (detail::is_vector<T>::value) {
    out.clear();
    if (!e) return;
    for (auto& v : e->values) out.push_back(detail::convert<typename detail::is_vector<T>::type>(v, id));
    e->values.clear();
  } else if constexpr (detail::is_optional<T>::value &&
                       detail::is_vector<typename detail::is_optional<T>::type>::value) {
    out.reset();
    if (!e || (e->occurrences == 0 && e->values.empty())) return;
    typename detail::is_optional<T>::type v;
    take(m, id, v);
    out = std::move(v);
  } else if constexpr (detail::is_optional<T>::value) {
    if (!e || e->values.empty()) {
      out.reset();
      return;
    }
    out = detail::convert<typename detail::is_optional<T>::type>(e->values.front(), id);
  } else if constexpr (std::is_same_v<T, bool>) {
    out = e && !e->values.empty() && e->values.front() == "true";
  } else {
    if (!e || e->values.empty())
      throw ExtractError(ExtractErrorKind::MissingRequiredArgument,
                         "the following required argument was not provided: " + std::string(id));
    out = detail::convert<T>(e->values.front(), id);
  }
}

}  // namespace quarn::cli
