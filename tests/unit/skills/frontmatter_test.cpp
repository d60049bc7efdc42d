// SKILL.md front matter: fences, located YAML errors, stamping and writing back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "skills/frontmatter.h"
#include "util/error.h"

namespace quarn::skills {
namespace {

std::string error_of(std::string_view text) {
  try {
    parse_frontmatter(text);
  } catch (const Error& e) {
    return e.message();
  }
  return "<no error>";
}

std::string stamped(std::string_view text, std::optional<std::string> pin = std::nullopt) {
  auto fm = parse_frontmatter(text);
  inject_frontmatter_metadata(fm.yaml, "quarn.example", "o/g/r", "v1", "skills/a/SKILL.md", pin);
  return render_frontmatter(fm);
}

TEST(Frontmatter, FencesAndBody) {
  auto fm = parse_frontmatter("\xEF\xBB\xBF---\r\nname: a\r\n---\r\n# Body\r\nkept\r\n");
  EXPECT_EQ(fm.body, "# Body\r\nkept\r\n");
  ASSERT_EQ(fm.yaml.pairs.size(), 1u);
  EXPECT_EQ(fm.yaml.pairs[0].second.scalar, "a");

  auto empty = parse_frontmatter("---\n---\n");
  EXPECT_TRUE(empty.yaml.pairs.empty());
  EXPECT_EQ(empty.body, "");
  EXPECT_EQ(parse_frontmatter("---\nname: a\n---").body, "");

  EXPECT_EQ(error_of("--- \nname: a\n---\n"),
            "SKILL.md 不是合法 frontmatter 格式：必须以 '---\\n' 开头\n\n提示：第一行必须是单独的 `---`（YAML "
            "frontmatter 起始 fence）");
  EXPECT_EQ(error_of("---\nname: a\n----\n").rfind("SKILL.md frontmatter 缺少闭合 '---'", 0), 0u);
}

TEST(Frontmatter, YamlErrorsAreLocatedWithTheirHint) {
  std::string colon = error_of("---\nname: a\ndescription: use this: carefully\n---\n");
  EXPECT_NE(colon.find("出错位置（frontmatter line 2 col "), std::string::npos) << colon;
  EXPECT_NE(colon.find("  description: use this: carefully\n"), std::string::npos) << colon;
  EXPECT_NE(colon.find("提示：value 里出现了 \": \"（冒号+空格）"), std::string::npos) << colon;

  std::string tab = error_of("---\nname: a\n\tdescription: x\n---\n");
  EXPECT_NE(tab.find("提示：行首出现了非法字符"), std::string::npos) << tab;

  EXPECT_EQ(error_of("---\n- a\n---\n"),
            "SKILL.md frontmatter 必须是 YAML mapping（顶层 key:value 对象），实际是 sequence (数组)");
  EXPECT_EQ(error_of("---\nword\n---\n"),
            "SKILL.md frontmatter 必须是 YAML mapping（顶层 key:value 对象），实际是 string");
}

TEST(Frontmatter, LongLinesAreCutAroundTheColumn) {
  // A 200-character line; the reader stops at the second colon, zero-based column 148.
  std::string line = "k: " + std::string(145, 'x') + ": " + std::string(50, 'y');
  ASSERT_EQ(line.size(), 200u);
  std::string msg = error_of("---\n" + line + "\n---\n");
  ASSERT_NE(msg.find("line 1 col 149"), std::string::npos) << msg;
  std::string expected_snippet = "  ..." + line.substr(108, 80) + "...\n  " + std::string(43, ' ') + "^\n";
  EXPECT_NE(msg.find(expected_snippet), std::string::npos) << msg;
}

TEST(Frontmatter, StampingKeepsOrderAndReplacesInPlace) {
  EXPECT_EQ(stamped("---\nname: a\ndescription: d\n---\nbody\n"),
            "---\nname: a\ndescription: d\nmetadata:\n  quarn-host: quarn.example\n  quarn-repo: o/g/r\n"
            "  quarn-ref: v1\n  quarn-path: skills/a/SKILL.md\n---\nbody\n");
  // Already stamped: places kept, values changed; no pin removes quarn-pinned
  // (the last key moves into its place).
  std::string again = stamped(
      "---\nmetadata:\n  version: \"0.1.0\"\n  quarn-pinned: old\n  quarn-host: h\n  quarn-repo: x\n  quarn-ref: r0\n"
      "  quarn-path: p\n  extra: 3\n---\n");
  EXPECT_EQ(again,
            "---\nmetadata:\n  version: 0.1.0\n  extra: 3\n  quarn-host: quarn.example\n  quarn-repo: o/g/r\n"
            "  quarn-ref: v1\n  quarn-path: skills/a/SKILL.md\n---\n");
  EXPECT_NE(stamped("---\nmetadata:\n---\n", "v9").find("  quarn-pinned: v9\n"), std::string::npos);
  EXPECT_EQ(stamped("---\n---\n"),
            "---\nmetadata:\n  quarn-host: quarn.example\n  quarn-repo: o/g/r\n  quarn-ref: v1\n"
            "  quarn-path: skills/a/SKILL.md\n---\n");

  auto fm = parse_frontmatter("---\nmetadata: text\n---\n");
  try {
    inject_frontmatter_metadata(fm.yaml, "h", "r", "f", "p", std::nullopt);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "SKILL.md frontmatter.metadata 必须是 mapping，实际是 string（不能注入 quarn-* 字段）");
  }
}

TEST(Frontmatter, ValuesKeepTheirKindWhenWrittenBack) {
  // Quoted strings that look like numbers stay strings; numbers stay numbers.
  auto out = render_frontmatter(parse_frontmatter("---\nv: \"3\"\nn: 3\nb: true\nq: 'yes: no'\nl:\n- a\n---\n"));
  EXPECT_EQ(out, "---\nv: \"3\"\nn: 3\nb: true\nq: 'yes: no'\nl:\n- a\n---\n");
  EXPECT_EQ(render_frontmatter(Frontmatter{YamlNode::mapping(), "x"}), "---\n{}\n---\nx");
  // A tag on a collection is kept with its items.
  EXPECT_EQ(render_frontmatter(parse_frontmatter("---\ns: !set [a]\nm: !obj {k: 1}\n---\n")),
            "---\ns: !set\n- a\nm: !obj\n  k: 1\n---\n");
}

TEST(Frontmatter, AliasesAreExpandedOnlyWithinTheFileSizeLimit) {
  // Each level names the one before it ten times.
  auto laughs = [](int levels) {
    std::string y = "a0: &a0 \"" + std::string(20, 'x') + "\"\n";
    for (int i = 1; i <= levels; ++i) {
      y += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
      for (int k = 0; k < 10; ++k) y += std::string(k ? ", " : "") + "*a" + std::to_string(i - 1);
      y += "]\n";
    }
    return "---\n" + y + "---\n";
  };
  // A few levels stay far below the limit and are written out in full.
  auto small = render_frontmatter(parse_frontmatter(laughs(2)));
  EXPECT_EQ(std::count(small.begin(), small.end(), 'x'), 20 * (1 + 10 + 100));
  for (int levels : {6, 7, 10}) {
    std::string e = error_of(laughs(levels));
    EXPECT_EQ(e.rfind("SKILL.md frontmatter YAML 解析失败: ", 0), 0u) << levels << ": " << e.substr(0, 300);
    EXPECT_NE(e.find("5242880"), std::string::npos) << e.substr(0, 300);
  }
}

// Six levels of nine aliases of a one-letter value: some 330 bytes that the
// writer writes out as over nine million.
std::string alias_levels(int levels, int fanout, const std::string& leaf) {
  std::string y = "a0: &a0 " + leaf + "\n";
  for (int i = 1; i <= levels; ++i) {
    y += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int k = 0; k < fanout; ++k) y += std::string(k ? ", " : "") + "*a" + std::to_string(i - 1);
    y += "]\n";
  }
  return "---\n" + y + "---\n";
}

TEST(Frontmatter, AliasesAreCountedAsTheWriterWritesThem) {
  const std::string bomb = alias_levels(6, 9, "x");
  ASSERT_LT(bomb.size(), 400u);
  std::string e = error_of(bomb);
  EXPECT_EQ(e.rfind("SKILL.md frontmatter YAML 解析失败: aliases expand the front matter beyond 5242880 bytes", 0), 0u)
      << e.substr(0, 300);
  // One level fewer is written out whole, well within the bound.
  auto fm = parse_frontmatter(alias_levels(5, 9, "x"));
  EXPECT_LT(render_frontmatter(fm).size(), std::size_t{2} << 20);
}

// A seeded generator of front matter: scalars of every class the writer
// quotes or escapes differently, tags, long and complex keys, empty
// collections, anchors and their aliases used at other depths.
class YamlGen {
 public:
  explicit YamlGen(std::uint64_t seed) : seed_(seed) {}

  std::string document() {
    done_.clear();
    if (pick(2) == 0) return stress();
    std::string y;
    const int keys = 1 + pick(6);
    for (int k = 0; k < keys; ++k) y += "k" + std::to_string(k) + ": " + node(1) + "\n";
    return "---\n" + y + "---\nbody\n";
  }

  // Many copies of one kind of item at one depth, so that what each kind
  // costs the writer shows above the rest: one piece of text repeated, a long
  // tag, or an alias of a value anchored higher up.
  std::string stress() {
    const std::string piece = kPieces[pick(static_cast<int>(std::size(kPieces)))];
    std::string text;
    for (int i = 0, n = 1 + pick(40); i < n; ++i) text += piece;
    std::string item = "\"" + text + "\"";
    if (pick(3) == 0) item = "!<tag:x,2000:" + repeat("%21%7E", 1 + pick(20)) + "> " + item;
    std::string y;
    if (pick(2) == 0) {
      y = "base: &b " + (pick(2) == 0 ? item : "[" + item + ", [" + item + "]]") + "\n";
      item = "*b";
    }
    const auto wrap = static_cast<std::size_t>(pick(10));
    std::string list = std::string(wrap, '[') + "[";
    for (int i = 0, n = 1 + pick(60); i < n; ++i) list += (i ? ", " : "") + item;
    list += "]" + std::string(wrap, ']');
    return "---\n" + y + "v: " + list + "\n---\n";
  }

 private:
  int pick(int n) {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((seed_ >> 33) % static_cast<std::uint64_t>(n));
  }

  static std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }

  // Pieces of double-quoted YAML text.
  static constexpr const char* kPieces[] = {
      "a",    "xyz",   " ",       "'",       "\\\"",        "\\\\",  "\\n", "\\r\\n", "\\t", "\\x01", "\\x7f", "é",
      "中文", "\\x85", "\\u2028", "\\ufeff", "\\U0001F600", "\\x9f", ": ",  "# ",     "-",   "?",     "123",   "true",
      "null", "~",     "0x1F",    "\\uffff", "  ",          "@",     "%",   "&",      "*",   "",      "a\\nb"};

  std::string scalar() {
    std::string s;
    const int n = pick(4) == 0 ? 0 : 1 + pick(pick(5) == 0 ? 60 : 6);
    for (int i = 0; i < n; ++i) s += kPieces[pick(static_cast<int>(std::size(kPieces)))];
    if (pick(3) == 0 && s.find('\\') == std::string::npos && s.find_first_of("'\":#&*?%@-") == std::string::npos &&
        !s.empty() && s.front() != ' ' && s.back() != ' ')
      return s;  // plain
    return "\"" + s + "\"";
  }

  std::string tag() {
    switch (pick(8)) {
      case 0: return "!t ";
      case 1: return "!!str ";
      case 2: return "!<tag:example.com,2000:a%20b> ";
      default: return "";
    }
  }

  std::string node(int depth) {
    std::string anchor;
    if (!done_.empty() && pick(5) == 0)
      return "*n" + std::to_string(done_[static_cast<std::size_t>(pick(static_cast<int>(done_.size())))]);
    const bool anchored = pick(4) == 0;
    const int id = anchored ? next_id_++ : -1;
    if (anchored) anchor = "&n" + std::to_string(id) + " ";
    std::string out;
    const int kind = depth > 6 ? 0 : pick(4);
    if (kind == 0 || kind == 1) {
      out = anchor + (pick(3) == 0 ? tag() : "") + scalar();
    } else {
      const std::string t = pick(4) == 0 ? tag() : "";
      const int n = pick(5);
      out = anchor + t + (kind == 2 ? "[" : "{");
      for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        if (kind == 2) {
          out += node(depth + 1);
        } else {
          std::string key = pick(6) == 0   ? "\"" + std::string(130 + pick(40), 'k') + "\""
                            : pick(8) == 0 ? "[kk, ll]"
                                           : "q" + std::to_string(i);
          out += key + ": " + node(depth + 1);
        }
      }
      out += kind == 2 ? "]" : "}";
    }
    // Usable once complete.
    if (anchored) done_.push_back(id);
    return out;
  }

  std::uint64_t seed_;
  std::vector<int> done_;
  int next_id_ = 0;
};

// The smallest bound a text passes: what the reader counts for it.
std::size_t counted(const std::string& text) {
  std::size_t lo = 0, hi = std::size_t{64} << 20;  // lo fails, hi passes
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    try {
      parse_frontmatter(text, mid);
      hi = mid;
    } catch (const Error&) {
      lo = mid;
    }
  }
  return hi;
}

// What the front matter is counted as is never less than what the writer
// writes, and not much more: counting protects without refusing real files.
TEST(Frontmatter, TheCountBoundsWhatTheWriterWritesOverGeneratedDocuments) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    YamlGen gen(seed);
    const std::string text = gen.document();
    Frontmatter fm;
    try {
      fm = parse_frontmatter(text);
    } catch (const Error& e) {
      ADD_FAILURE() << "seed " << seed << ": " << e.message() << "\n" << text;
      continue;
    }
    const std::size_t written = render_frontmatter(fm).size() - 8 - fm.body.size();
    const std::size_t count = counted(text);
    EXPECT_GE(count, written) << "seed " << seed << "\n" << text << "\n" << render_frontmatter(fm);
    EXPECT_LE(count, 4 * written + 64) << "seed " << seed << "\n" << text;
  }
}

// The limits at their edges: 128 levels of collections (the top mapping
// included) pass and 129 are refused, written as blocks or in flow style,
// and the copy an alias makes counts its own depth where it is used.
TEST(Frontmatter, NestingOfOneHundredTwentyEightLevelsPassesAndTheNextIsRefused) {
  auto flow = [](int levels) {
    return "---\nx: " + std::string(static_cast<std::size_t>(levels - 1), '[') + "1" +
           std::string(static_cast<std::size_t>(levels - 1), ']') + "\n---\n";
  };
  auto block = [](int levels) {
    std::string y;
    for (int i = 0; i < levels - 1; ++i) y += std::string(static_cast<std::size_t>(2 * i), ' ') + "k:\n";
    y += std::string(static_cast<std::size_t>(2 * (levels - 1)), ' ') + "k: v\n";
    return "---\n" + y + "---\n";
  };
  // An anchored value 100 levels deep, used again below `levels - 100`.
  auto alias = [](int levels) {
    std::string deep = std::string(100, '[') + "1" + std::string(100, ']');
    const auto outer = static_cast<std::size_t>(levels - 101);
    return "---\na: &a " + deep + "\nb: " + std::string(outer, '[') + "*a" + std::string(outer, ']') + "\n---\n";
  };
  const std::string refused = "recursion limit exceeded: nesting deeper than 128 levels";
  for (const auto& make : {std::function<std::string(int)>(flow), std::function<std::string(int)>(block),
                           std::function<std::string(int)>(alias)}) {
    const std::string at_limit = make(128);
    EXPECT_EQ(error_of(at_limit), "<no error>") << at_limit.substr(0, 200);
    // Written back and read again, the document keeps its levels.
    auto again = render_frontmatter(parse_frontmatter(at_limit));
    EXPECT_EQ(error_of(again), "<no error>");
    std::string e = error_of(make(129));
    EXPECT_EQ(e.rfind("SKILL.md frontmatter YAML 解析失败: " + refused, 0), 0u) << e.substr(0, 300);
  }
}

TEST(Frontmatter, NestingIsBoundedWithALocatedError) {
  struct Case {
    std::string yaml;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"x: " + std::string(100, '[') + std::string(100, ']') + "\n", true},
      {"x: " + std::string(30000, '[') + "\n", false},
      {"x: " + std::string(30000, '[') + std::string(30000, ']') + "\n", false},
      {std::string(), false},  // deep block mappings, filled in below
  };
  std::string block;
  for (int i = 0; i < 300; ++i) block += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  for (const auto& c : cases) {
    const std::string& yaml = c.yaml.empty() ? block : c.yaml;
    std::string e = error_of("---\n" + yaml + "---\n");
    if (c.ok) {
      EXPECT_EQ(e, "<no error>");
      continue;
    }
    EXPECT_EQ(e.rfind("SKILL.md frontmatter YAML 解析失败: ", 0), 0u) << e.substr(0, 300);
    EXPECT_NE(e.find("出错位置（frontmatter line "), std::string::npos) << e.substr(0, 300);
  }
}

}  // namespace
}  // namespace quarn::skills
