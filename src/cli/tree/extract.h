#pragma once
// Argument extraction: turns parse results into typed records.
//
//   struct ListArgs { std::optional<std::string> state; int64_t page = 1; bool web = false; };
//   QUARN_ARGS(ListArgs, state, page, web)
//
//   struct AliasCommand {
//     std::variant<alias::ListArgs, alias::SetArgs> cmd;
//     static constexpr std::array<std::string_view, 2> words{"list", "set"};
//   };
//
// Field names equal argument ids. A group struct (one with `words` and `cmd`)
// extracts the chosen sub-command into the variant alternative of the same
// index; alternatives are argument records, `NoArgs`, or nested groups.
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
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

// A sub-command that carries no record.
struct NoArgs {};
inline void extract_args(Matches&, NoArgs&) {}

namespace detail {

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type { using type = T; };
template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type { using type = T; };

// Value enumerations declare `static std::optional<E> from_word(std::string_view)`
// through QUARN_VALUE_ENUM (cli/tree/value_enum.h).
template <class T>
concept ValueEnum = requires(std::string_view w) { { value_enum_from_word(w, static_cast<T*>(nullptr)) }; };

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
    if (!v) throw ExtractError(ExtractErrorKind::ValueValidation, "invalid value '" + s + "' for '" + std::string(id) + "'");
    return *v;
  } else {
    static_assert(sizeof(T) == 0, "no conversion for this field type");
  }
}

}  // namespace detail

// One field: takes the values stored under `id` out of the parse results.
template <class T>
void take(Matches& m, std::string_view id, T& out) {
  auto* e = m.find(id);
  if constexpr (detail::is_vector<T>::value) {
    out.clear();
    if (!e) return;
    for (auto& v : e->values) out.push_back(detail::convert<typename detail::is_vector<T>::type>(v, id));
    e->values.clear();
  } else if constexpr (detail::is_optional<T>::value) {
    if (!e || e->values.empty()) { out.reset(); return; }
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

template <class G>
concept GroupRecord = requires { G::words; &G::cmd; };

template <class T> void extract_into(Matches& m, T& out);

template <class T>
constexpr std::size_t G_size() { return std::variant_size_v<decltype(T::cmd)>; }

namespace detail {
template <class G, std::size_t... I>
void choose(Matches& m, G& out, std::index_sequence<I...>) {
  if (m.sub_name.empty() || !m.sub)
    throw ExtractError(ExtractErrorKind::MissingSubcommand, "a subcommand is required but one was not provided");
  bool done = false;
  auto try_one = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
    if (done || G::words[K] != m.sub_name || !m.sub->external.empty()) return;
    done = true;
    auto& alt = out.cmd.template emplace<K>();
    extract_into(*m.sub, alt);
  };
  (try_one(std::integral_constant<std::size_t, I>{}), ...);
  if (!done)
    throw ExtractError(ExtractErrorKind::InvalidSubcommand, "the subcommand '" + m.sub_name + "' wasn't recognized");
}
}  // namespace detail

template <class T>
void extract_into(Matches& m, T& out) {
  if constexpr (GroupRecord<T>) {
    detail::choose(m, out, std::make_index_sequence<G_size<T>()>{});
  } else {
    extract_args(m, out);  // found by argument-dependent lookup
  }
}

template <class T>
T extract(Matches& m) {
  T out{};
  extract_into(m, out);
  return out;
}

}  // namespace quarn::cli

// --- QUARN_ARGS(Type, field...) --------------------------------------------
#define QUARN_PP_CAT_(a, b) a##b
#define QUARN_PP_CAT(a, b) QUARN_PP_CAT_(a, b)
#define QUARN_PP_NARGS_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                        _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, \
                        _40, N, ...) N
#define QUARN_PP_NARGS(...) \
  QUARN_PP_NARGS_(__VA_ARGS__, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, \
                  18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1)
#define QUARN_FE_1(F, x) F(x)
#define QUARN_FE_2(F, x, ...) F(x) QUARN_FE_1(F, __VA_ARGS__)
#define QUARN_FE_3(F, x, ...) F(x) QUARN_FE_2(F, __VA_ARGS__)
#define QUARN_FE_4(F, x, ...) F(x) QUARN_FE_3(F, __VA_ARGS__)
#define QUARN_FE_5(F, x, ...) F(x) QUARN_FE_4(F, __VA_ARGS__)
#define QUARN_FE_6(F, x, ...) F(x) QUARN_FE_5(F, __VA_ARGS__)
#define QUARN_FE_7(F, x, ...) F(x) QUARN_FE_6(F, __VA_ARGS__)
#define QUARN_FE_8(F, x, ...) F(x) QUARN_FE_7(F, __VA_ARGS__)
#define QUARN_FE_9(F, x, ...) F(x) QUARN_FE_8(F, __VA_ARGS__)
#define QUARN_FE_10(F, x, ...) F(x) QUARN_FE_9(F, __VA_ARGS__)
#define QUARN_FE_11(F, x, ...) F(x) QUARN_FE_10(F, __VA_ARGS__)
#define QUARN_FE_12(F, x, ...) F(x) QUARN_FE_11(F, __VA_ARGS__)
#define QUARN_FE_13(F, x, ...) F(x) QUARN_FE_12(F, __VA_ARGS__)
#define QUARN_FE_14(F, x, ...) F(x) QUARN_FE_13(F, __VA_ARGS__)
#define QUARN_FE_15(F, x, ...) F(x) QUARN_FE_14(F, __VA_ARGS__)
#define QUARN_FE_16(F, x, ...) F(x) QUARN_FE_15(F, __VA_ARGS__)
#define QUARN_FE_17(F, x, ...) F(x) QUARN_FE_16(F, __VA_ARGS__)
#define QUARN_FE_18(F, x, ...) F(x) QUARN_FE_17(F, __VA_ARGS__)
#define QUARN_FE_19(F, x, ...) F(x) QUARN_FE_18(F, __VA_ARGS__)
#define QUARN_FE_20(F, x, ...) F(x) QUARN_FE_19(F, __VA_ARGS__)
#define QUARN_FE_21(F, x, ...) F(x) QUARN_FE_20(F, __VA_ARGS__)
#define QUARN_FE_22(F, x, ...) F(x) QUARN_FE_21(F, __VA_ARGS__)
#define QUARN_FE_23(F, x, ...) F(x) QUARN_FE_22(F, __VA_ARGS__)
#define QUARN_FE_24(F, x, ...) F(x) QUARN_FE_23(F, __VA_ARGS__)
#define QUARN_FE_25(F, x, ...) F(x) QUARN_FE_24(F, __VA_ARGS__)
#define QUARN_FE_26(F, x, ...) F(x) QUARN_FE_25(F, __VA_ARGS__)
#define QUARN_FE_27(F, x, ...) F(x) QUARN_FE_26(F, __VA_ARGS__)
#define QUARN_FE_28(F, x, ...) F(x) QUARN_FE_27(F, __VA_ARGS__)
#define QUARN_FE_29(F, x, ...) F(x) QUARN_FE_28(F, __VA_ARGS__)
#define QUARN_FE_30(F, x, ...) F(x) QUARN_FE_29(F, __VA_ARGS__)
#define QUARN_FE_31(F, x, ...) F(x) QUARN_FE_30(F, __VA_ARGS__)
#define QUARN_FE_32(F, x, ...) F(x) QUARN_FE_31(F, __VA_ARGS__)
#define QUARN_FE_33(F, x, ...) F(x) QUARN_FE_32(F, __VA_ARGS__)
#define QUARN_FE_34(F, x, ...) F(x) QUARN_FE_33(F, __VA_ARGS__)
#define QUARN_FE_35(F, x, ...) F(x) QUARN_FE_34(F, __VA_ARGS__)
#define QUARN_FE_36(F, x, ...) F(x) QUARN_FE_35(F, __VA_ARGS__)
#define QUARN_FE_37(F, x, ...) F(x) QUARN_FE_36(F, __VA_ARGS__)
#define QUARN_FE_38(F, x, ...) F(x) QUARN_FE_37(F, __VA_ARGS__)
#define QUARN_FE_39(F, x, ...) F(x) QUARN_FE_38(F, __VA_ARGS__)
#define QUARN_FE_40(F, x, ...) F(x) QUARN_FE_39(F, __VA_ARGS__)
#define QUARN_FOR_EACH(F, ...) QUARN_PP_CAT(QUARN_FE_, QUARN_PP_NARGS(__VA_ARGS__))(F, __VA_ARGS__)

#define QUARN_ARGS_TAKE_(f) ::quarn::cli::take(m, #f, out.f);
// Declares the extraction of an argument record; fields in declaration order.
#define QUARN_ARGS(Type, ...) \
  inline void extract_args(::quarn::cli::Matches& m, Type& out) { QUARN_FOR_EACH(QUARN_ARGS_TAKE_, __VA_ARGS__) }
// A record without fields.
#define QUARN_ARGS_EMPTY(Type) \
  inline void extract_args(::quarn::cli::Matches&, Type&) {}
