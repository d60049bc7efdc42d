// SKILL.md front matter: fences, located YAML errors, stamping and writing back.
#include <gtest/gtest.h>

#include <algorithm>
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
