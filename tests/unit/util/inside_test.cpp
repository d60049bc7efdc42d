// Names from outside kept inside a folder: one rule, read as a verdict.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "util/inside.h"

namespace quarn::util {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// The separator, a NUL, the empty name, "." and ".." are refused whatever the caller passes;
// also_refused only adds characters to that. The same a\b is therefore plain with an empty second
// argument and refused once a backslash is listed.
TEST(Inside, APlainNameIsOneComponent) {
  struct Case {
    std::string_view name;
    std::string_view also_refused;
    bool plain;
  };
  // The sv suffix keeps the full length of a literal holding a NUL. Without it the name would end
  // at the NUL and be tested as "a", which is plain.
  const Case cases[] = {
      {"a.zip", "", true},   {"...", "", true}, {".hidden", "", true}, {"a b", "", true},       {"a\\b", "", true},
      {"a\\b", "\\", false}, {"", "", false},   {".", "", false},      {"..", "", false},       {"x/a.zip", "", false},
      {"a/", "", false},     {"/a", "", false}, {"a\0b"sv, "", false}, {"a\0b"sv, "\\", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_plain_name(c.name, c.also_refused), c.plain)
        << "'" << std::string(c.name) << "' refusing '" << std::string(c.also_refused) << "'";
}

TEST(Inside, ARelativePathGetsItsVerdict) {
  struct Case {
    std::string_view rel;
    RelFault fault;
    // dot reports a "." component and empty_part an empty one, from "//", a trailing "/" or an
    // empty path. Both are dropped from clean, so "./" sets both flags and leaves nothing, which
    // makes it Empty.
    bool dot, empty_part;
    const char* clean;
  };
  const Case cases[] = {
      {"a/b.txt", RelFault::None, false, false, "a/b.txt"},
      {"./a", RelFault::None, true, false, "a"},
      {"a/./b", RelFault::None, true, false, "a/b"},
      {"a//b", RelFault::None, false, true, "a/b"},
      {"a/", RelFault::None, false, true, "a"},
      {"...", RelFault::None, false, false, "..."},
      {"a/..b", RelFault::None, false, false, "a/..b"},
      {"", RelFault::Empty, false, true, ""},
      {".", RelFault::Empty, true, false, ""},
      {"./", RelFault::Empty, true, true, ""},
      {"/", RelFault::Absolute, false, false, ""},
      {"/a", RelFault::Absolute, false, false, ""},
      {"..", RelFault::Climbs, false, false, ""},
      {"a/../b", RelFault::Climbs, false, false, ""},
      {"a/..", RelFault::Climbs, false, false, ""},
      {"a\0b"sv, RelFault::BadChar, false, false, ""},
      // NUL is judged before where the path starts.
      {"/a\0"sv, RelFault::BadChar, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + std::string(c.rel) + "'");
    const RelVerdict v = check_relative(c.rel);
    EXPECT_EQ(static_cast<int>(v.fault), static_cast<int>(c.fault));
    // The flags are compared only where the whole path was acceptable in form; for the other
    // faults the false values in the table are fillers. The clean path is compared on every row
    // and has to be empty for each refusal.
    if (c.fault == RelFault::None || c.fault == RelFault::Empty) {
      EXPECT_EQ(v.dot, c.dot);
      EXPECT_EQ(v.empty_part, c.empty_part);
    }
    EXPECT_EQ(v.clean.string(), c.clean);
  }
  EXPECT_EQ(static_cast<int>(check_relative("a\\b").fault), static_cast<int>(RelFault::None));
  EXPECT_EQ(static_cast<int>(check_relative("a\\b", "\\").fault), static_cast<int>(RelFault::BadChar));
  // A refused character outranks the leading "/", just as NUL does.
  EXPECT_EQ(static_cast<int>(check_relative("/a\\b", "\\").fault), static_cast<int>(RelFault::BadChar));
}

// Over generated paths: what is let through, put below a folder, stays below
// it and is the folder joined with its clean form, whose parts are each a
// plain name; an exact path is its own clean form; and every refusal has a
// cause a caller can name.
TEST(Inside, WhatIsLetThroughStaysBelowTheFolder) {
  // The explicit length 3 keeps the NUL inside the last part. The fixed seed below makes a failing
  // path reproducible.
  const std::vector<std::string> parts = {"a", "b.c", "..", ".", "", "...", "..x", "x\\y", std::string("n\0l", 3)};
  std::mt19937 gen(42);
  const fs::path base = "/base/folder";
  for (int i = 0; i < 20000; ++i) {
    std::string rel = gen() % 8 == 0 ? "/" : "";
    const int n = 1 + static_cast<int>(gen() % 4);
    for (int k = 0; k < n; ++k) rel += (k ? "/" : "") + parts[gen() % parts.size()];
    SCOPED_TRACE("'" + rel + "'");
    for (std::string_view refused : {""sv, "\\"sv}) {
      const RelVerdict v = check_relative(rel, refused);
      bool climbs = false, plain_part = false;
      // The bound is inclusive so that the empty part after a trailing "/" is visited too: for
      // "a/" the parts are "a" at 0 and "" at 2, then at becomes 3 and the loop ends.
      for (std::size_t at = 0; at <= rel.size();) {
        std::size_t end = std::min(rel.find('/', at), rel.size());
        const std::string_view part = std::string_view(rel).substr(at, end - at);
        climbs = climbs || part == "..";
        plain_part = plain_part || is_plain_name(part, refused);
        at = end + 1;
      }
      // The checks from here on follow the order of precedence: bad character, absolute, climbing.
      // An empty first part can also produce a leading "/", so the finished text is tested.
      const bool bad =
          rel.find('\0') != std::string::npos || (!refused.empty() && rel.find_first_of(refused) != std::string::npos);
      if (bad) {
        ASSERT_EQ(static_cast<int>(v.fault), static_cast<int>(RelFault::BadChar));
        continue;
      }
      if (rel.starts_with('/')) {
        ASSERT_EQ(static_cast<int>(v.fault), static_cast<int>(RelFault::Absolute));
        continue;
      }
      if (climbs) {
        ASSERT_EQ(static_cast<int>(v.fault), static_cast<int>(RelFault::Climbs));
        continue;
      }
      // Only plain, "." and empty parts remain here, so a path without a plain part has nothing
      // left and must be Empty.
      ASSERT_EQ(static_cast<int>(v.fault), static_cast<int>(plain_part ? RelFault::None : RelFault::Empty));
      if (v.fault != RelFault::None) continue;
      fs::path placed = (base / rel).lexically_normal();
      if (placed.filename().empty()) placed = placed.parent_path();  // a trailing '/'
      ASSERT_TRUE(is_within(placed, base)) << placed;
      // is_within also accepts the folder itself, so equality needs its own check.
      ASSERT_NE(placed, base);
      ASSERT_EQ(placed, base / v.clean);
      for (const auto& p : v.clean) ASSERT_TRUE(is_plain_name(p.native(), refused)) << p;
      ASSERT_EQ(v.exact(), rel == v.clean.native());
    }
  }
}

// Comparing text prefixes would wrongly put /a/bc inside /a/b. A folder counts as within itself,
// and a trailing "/" on the outer path changes nothing.
TEST(Inside, WithinIsPartByPart) {
  struct Case {
    const char* inner;
    const char* outer;
    bool within;
  };
  const Case cases[] = {
      {"/a/b/c", "/a/b", true},  {"/a/b", "/a/b", true},  {"/a/bc", "/a/b", false}, {"/a", "/a/b", false},
      {"/a/b/c", "/a/b/", true}, {"/a/b", "/a/b/", true}, {"a/b", "a", true},       {"/x/a/b", "/a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_within(c.inner, c.outer), c.within) << c.inner << " in " << c.outer;
}

}  // namespace
}  // namespace quarn::util
