#pragma once
// Comparing whole texts (help pages, tables, messages) so that a failure is
// readable: gtest shows a std::string with its bytes above 0x7F as escapes,
// which makes a Chinese page unreadable. EXPECT_TEXT_EQ shows both texts as
// UTF-8 lines, numbered, with the first differing line marked and a caret
// under the first differing character:
//
//   EXPECT_TEXT_EQ(render_group_help(root, "issue"), expected) << "issue";
//
// Control bytes and bytes that are not UTF-8 are shown as escapes (\t, \r,
// \x1B, \xE7, \u0085), so that what cannot be seen still shows; a last line
// without its newline is marked.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quarn::test {

// Both texts as given, compared byte for byte.
::testing::AssertionResult compare_texts(const char* actual_expr, const char* expected_expr, std::string_view actual,
                                         std::string_view expected);

namespace text_compare_detail {
template <class T>
std::optional<std::string_view> view(const T& t) {
  if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    if (!t) return std::nullopt;
    return std::string_view(*t);
  } else {
    return std::string_view(t);
  }
}
}  // namespace text_compare_detail

// The predicate-formatter behind EXPECT_TEXT_EQ / ASSERT_TEXT_EQ. Either side
// may be a page that can be absent (std::optional<std::string>): both absent
// is equal, one absent differs.
template <class A, class B>
::testing::AssertionResult TextEq(const char* actual_expr, const char* expected_expr, const A& actual,
                                  const B& expected) {
  auto a = text_compare_detail::view(actual);
  auto e = text_compare_detail::view(expected);
  if (a && e) return compare_texts(actual_expr, expected_expr, *a, *e);
  if (!a && !e) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (a ? expected_expr : actual_expr) << " has no text, while "
                                       << (a ? actual_expr : expected_expr) << " has";
}

}  // namespace quarn::test

#define EXPECT_TEXT_EQ(actual, expected) EXPECT_PRED_FORMAT2(::quarn::test::TextEq, actual, expected)
#define ASSERT_TEXT_EQ(actual, expected) ASSERT_PRED_FORMAT2(::quarn::test::TextEq, actual, expected)
