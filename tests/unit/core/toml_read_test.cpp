// The nesting bound in front of the TOML reader, at its edge: 64 levels pass
// (and reach the reader), the 65th is refused with the line it is on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/toml_read.h"

namespace quarn::core {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string parse_error(const std::string& text) {
  try {
    parse_toml(text);
  } catch (const toml::parse_error& e) {
    return std::string(e.description());
  }
  return "<no error>";
}

// The depth of the innermost value under `root`, following the first key or
// item at each level.
int depth_of(const toml::node& root) {
  int depth = 0;
  const toml::node* n = &root;
  while (true) {
    if (const auto* t = n->as_table(); t && !t->empty()) n = &t->begin()->second;
    else if (const auto* a = n->as_array(); a && !a->empty()) n = &(*a)[0];
    else return depth;
    ++depth;
  }
}

TEST(TomlNesting, SixtyFourLevelsPassAndTheSixtyFifthIsRefused) {
  struct Shape {
    const char* what;
    std::function<std::string(int)> text;  // a document whose value lies `levels` levels down
  } shapes[] = {
      {"dotted key", [](int levels) { return "\n" + repeat("a.", levels - 1) + "a = 1\n"; }},
      {"table header", [](int levels) { return "\n[" + repeat("a.", levels - 1) + "a]\nk = 1\n"; }},
      {"arrays", [](int levels) { return "\nx = " + repeat("[", levels) + "1" + repeat("]", levels) + "\n"; }},
      {"inline tables",
       [](int levels) { return "\nx = " + repeat("{ y = ", levels) + "1" + repeat(" }", levels) + "\n"; }},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.what);
    const std::string edge = s.text(64);
    EXPECT_FALSE(toml_nesting_over(edge));
    toml::table t;
    ASSERT_NO_THROW(t = parse_toml(edge)) << parse_error(edge);
    EXPECT_GE(depth_of(t), 64);
    const std::string over = s.text(65);
    EXPECT_EQ(toml_nesting_over(over), std::optional<std::size_t>(2));
    EXPECT_EQ(parse_error(over), "TOML 嵌套过深（第 2 行超过 64 层）");
  }
}

}  // namespace
}  // namespace quarn::core
