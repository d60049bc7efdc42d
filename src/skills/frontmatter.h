#pragma once
// SKILL.md front matter: split from the body with located error messages,
// stamped with the skill's origin below `metadata`, and written back. The
// mapping keeps its key order; the body is kept byte for byte.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn::skills {

struct YamlNode {
  enum Kind { Null, Bool, Number, String, Sequence, Mapping, Tagged };
  Kind kind = Null;
  std::string scalar;           // scalar text as read (for Tagged: the tagged scalar, when it is one)
  std::string tag;              // Tagged only
  std::vector<YamlNode> items;  // Sequence, or the tagged collection's items
  std::vector<std::pair<YamlNode, YamlNode>> pairs;  // Mapping, in order

  static YamlNode string(std::string s) {
    YamlNode n;
    n.kind = String;
    n.scalar = std::move(s);
    return n;
  }
  static YamlNode mapping() {
    YamlNode n;
    n.kind = Mapping;
    return n;
  }
};

struct Frontmatter {
  YamlNode yaml;  // always a mapping
  std::string body;
};

// Throws quarn::Error with the messages people see. The front matter as
// written back, its aliases expanded, may take at most `max_written` bytes
// (counted from above; by default what a skill file may hold).
Frontmatter parse_frontmatter(std::string_view text);
Frontmatter parse_frontmatter(std::string_view text, std::size_t max_written);
void inject_frontmatter_metadata(YamlNode& yaml, std::string_view host, std::string_view repo, std::string_view ref,
                                 std::string_view skill_md_path, const std::optional<std::string>& pinned);
std::string render_frontmatter(const Frontmatter& fm);

std::string_view yaml_value_kind_name(const YamlNode& n);

}  // namespace quarn::skills
