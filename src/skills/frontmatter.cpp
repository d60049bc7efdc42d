#include "skills/frontmatter.h"

#include <fmt/format.h>
#include <yaml.h>

#include <algorithm>
#include <map>
#include <regex>

#include "skills/fetcher.h"
#include "util/error.h"

namespace quarn::skills {
namespace {

// Nesting levels of sequences and mappings, as deep as the JSON reader goes.
constexpr int kMaxNesting = 128;

constexpr std::string_view kDefaultHint = "提示：检查缩进 / 引号 / 冒号语法";

// How a plain, untagged scalar resolves (the core schema).
YamlNode::Kind resolve_plain(const std::string& s) {
  static const std::regex kInt(R"([-+]?(0|[1-9][0-9]*)|0o[0-7]+|0x[0-9a-fA-F]+)");
  static const std::regex kFloat(
      R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN))");
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return YamlNode::Null;
  if (s == "true" || s == "True" || s == "TRUE" || s == "false" || s == "False" || s == "FALSE") return YamlNode::Bool;
  if (std::regex_match(s, kInt) || std::regex_match(s, kFloat)) return YamlNode::Number;
  return YamlNode::String;
}

// What the writer (block style, two spaces per level, no line folding)
// writes, counted from above: each node as a line of its own, with the
// indentation of its depth, an indicator ("- ", "? ", ": ") and a break.
constexpr std::size_t kIndentPerLevel = 2;
constexpr std::size_t kLineFrame = 3;
// Document markers the writer may add.
constexpr std::size_t kDocumentFrame = 8;

struct ScalarSize {
  std::size_t bytes = 2;   // the quotes it may need
  std::size_t breaks = 0;  // runs of line breaks
};

// A scalar as the writer writes it at worst: plain, quoted with quotes and
// backslashes doubled or escaped, or double-quoted with what libyaml deems
// unprintable escaped (\xXX, \uXXXX, \UXXXXXXXX: four-byte characters
// included). Single-quoted, a run of line breaks is written with one break
// more and ends in a line of its own.
ScalarSize written_scalar_size(std::string_view s) {
  ScalarSize out;
  const auto at = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
  bool in_breaks = false;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = at(i);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const bool line_break = c == '\n' || c == '\r' || (c == 0xC2 && at(i + 1) == 0x85) ||
                            (c == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9));
    if (line_break && !in_breaks) {
      out.bytes += 1;
      ++out.breaks;
    }
    in_breaks = line_break;
    if (line_break) {
      out.bytes += std::max<std::size_t>(len, 2);
    } else if (c == '\'' || c == '"' || c == '\\') {
      out.bytes += 2;
    } else if (c < 0x20 || c == 0x7F || (c == 0xC2 && at(i + 1) < 0xA0)) {
      out.bytes += 4;
    } else if (c == 0xEF && ((at(i + 1) == 0xBB && at(i + 2) == 0xBF) ||
                             (at(i + 1) == 0xBF && (at(i + 2) == 0xBE || at(i + 2) == 0xBF)))) {
      out.bytes += 6;
    } else {
      out.bytes += len == 4 ? 10 : len;
    }
    i += len;
  }
  return out;
}

// A tag, written "!<...>" with its bytes percent-escaped at worst, and a space.
std::size_t written_tag_size(std::string_view tag) { return tag.empty() ? 0 : 3 * tag.size() + 4; }

struct YamlError {
  std::string problem;
  bool located = false;
  std::size_t line = 0, column = 0;
};

class EventReader {
 public:
  EventReader(std::string_view text, std::size_t max_written) : max_written_(max_written) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~EventReader() {
    if (have_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
  }
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  // The document's root, or none for an empty stream / empty document.
  std::optional<YamlNode> read_document() {
    next();  // stream start
    next();
    if (event_.type == YAML_STREAM_END_EVENT) return std::nullopt;
    // document start
    next();
    YamlNode root = node(0);
    next();  // document end
    next();
    if (event_.type != YAML_STREAM_END_EVENT) fail_custom("expected a single document in the stream");
    return root;
  }

 private:
  void next() {
    if (have_) yaml_event_delete(&event_);
    have_ = false;
    if (!yaml_parser_parse(&parser_, &event_)) {
      YamlError e;
      e.problem = parser_.problem ? parser_.problem : "unknown YAML error";
      if (parser_.context) e.problem = std::string(parser_.context) + ", " + e.problem;
      e.located = true;
      e.line = parser_.problem_mark.line;
      e.column = parser_.problem_mark.column;
      throw e;
    }
    have_ = true;
  }

  [[noreturn]] void fail_custom(std::string text) {
    YamlError e;
    e.problem = std::move(text);
    e.located = true;
    e.line = event_.start_mark.line;
    e.column = event_.start_mark.column;
    throw e;
  }

  static std::string text_of(const yaml_char_t* p) { return p ? reinterpret_cast<const char*>(p) : ""; }

  // The writer's output is counted as it would be written back: text and
  // indicators, plus per line its frame and the indentation of its depth.
  // An alias repeats its anchor's whole value, so a few short lines of
  // nested aliases could otherwise stand for gigabytes: the expanded document
  // as written back may not exceed what a skill file may hold.
  struct Count {
    std::size_t bytes = 0;      // text, quotes, escapes, tags
    std::size_t lines = 0;      // lines written
    std::size_t depth_sum = 0;  // the depth of each line, summed
    std::size_t written() const { return bytes + lines * kLineFrame + depth_sum * kIndentPerLevel; }
  };

  void grow(std::size_t bytes, std::size_t lines, int depth) {
    count_.bytes += bytes;
    count_.lines += lines;
    count_.depth_sum += lines * static_cast<std::size_t>(depth);
    if (count_.written() > max_written_)
      fail_custom(fmt::format("aliases expand the front matter beyond {} bytes", max_written_));
  }

  // An anchored value: the node, and what it counted where it was read.
  struct Anchor {
    YamlNode node;
    Count count;
    int depth = 0;
    int height = 0;  // collection levels, the node's own included
  };

  // One node starting at the current event, `depth` collections down.
  YamlNode node(int depth) {
    YamlNode n;
    std::string anchor;
    const Count before = count_;
    const int outer_deepest = deepest_;
    deepest_ = -1;
    switch (event_.type) {
      case YAML_ALIAS_EVENT: {
        auto it = anchors_.find(text_of(event_.data.alias.anchor));
        if (it == anchors_.end()) fail_custom("unknown anchor");
        const Anchor& a = it->second;
        // The copy is written here: as deep below this place as it was below
        // the anchor's, each of its lines indented accordingly.
        if (a.height > 0) enter(depth + a.height - 1);
        deepest_ = std::max(outer_deepest, a.height > 0 ? depth + a.height - 1 : -1);
        count_.depth_sum += a.count.depth_sum - a.count.lines * static_cast<std::size_t>(a.depth);
        grow(a.count.bytes, a.count.lines, depth);
        return a.node;
      }
      case YAML_SCALAR_EVENT: {
        anchor = text_of(event_.data.scalar.anchor);
        n.scalar.assign(reinterpret_cast<const char*>(event_.data.scalar.value), event_.data.scalar.length);
        std::string tag = text_of(event_.data.scalar.tag);
        bool plain = event_.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        if (!tag.empty() && tag != "!") {
          n.kind = YamlNode::Tagged;
          n.tag = tag;
        } else {
          n.kind = plain && tag.empty() ? resolve_plain(n.scalar) : YamlNode::String;
        }
        const ScalarSize size = written_scalar_size(n.scalar);
        grow(size.bytes + written_tag_size(n.tag), 1 + size.breaks, depth);
        break;
      }
      case YAML_SEQUENCE_START_EVENT: {
        anchor = open_collection(n, depth, YamlNode::Sequence, event_.data.sequence_start.anchor,
                                 event_.data.sequence_start.tag);
        for (next(); event_.type != YAML_SEQUENCE_END_EVENT; next()) n.items.push_back(node(depth + 1));
        break;
      }
      case YAML_MAPPING_START_EVENT: {
        anchor = open_collection(n, depth, YamlNode::Mapping, event_.data.mapping_start.anchor,
                                 event_.data.mapping_start.tag);
        for (next(); event_.type != YAML_MAPPING_END_EVENT; next()) {
          YamlNode k = node(depth + 1);
          next();
          YamlNode v = node(depth + 1);
          n.pairs.emplace_back(std::move(k), std::move(v));
        }
        break;
      }
      default: fail_custom("unexpected YAML event");
    }
    const int inner_deepest = deepest_;
    deepest_ = std::max(outer_deepest, inner_deepest);
    if (!anchor.empty()) {
      Anchor& a = anchors_[anchor];
      a.node = n;
      a.count = {count_.bytes - before.bytes, count_.lines - before.lines, count_.depth_sum - before.depth_sum};
      a.depth = depth;
      a.height = inner_deepest < 0 ? 0 : inner_deepest - depth + 1;
    }
    return n;
  }

  // The start of a sequence or mapping: the depth checked, the kind (or the
  // tag) set and counted (an empty one is written as "[]" or "{}"); returns
  // the anchor.
  std::string open_collection(YamlNode& n, int depth, YamlNode::Kind kind, const yaml_char_t* anchor,
                              const yaml_char_t* tag) {
    enter(depth);
    deepest_ = std::max(deepest_, depth);
    n.tag = text_of(tag);
    n.kind = n.tag.empty() ? kind : YamlNode::Tagged;
    grow(2 + written_tag_size(n.tag), 1, depth);
    return text_of(anchor);
  }

  // The reader, the writer and the node's own copies recurse per level.
  void enter(int depth) {
    if (depth >= kMaxNesting)
      fail_custom(fmt::format("recursion limit exceeded: nesting deeper than {} levels", kMaxNesting));
  }

  const std::size_t max_written_;
  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool have_ = false;
  std::map<std::string, Anchor> anchors_;
  Count count_{.bytes = kDocumentFrame};
  int deepest_ = -1;  // the deepest collection of the node being read, -1 for none
};

// ---- error messages ----------------------------------------------------------

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Byte offset of character `index` (the end when there are fewer).
std::size_t byte_of_char(std::string_view s, std::size_t index) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == index) return i;
      ++chars;
    }
  }
  return s.size();
}

std::string_view hint_for(std::string_view problem) {
  if (problem.find("mapping values are not allowed in this context") != std::string_view::npos)
    return "提示：value 里出现了 \": \"（冒号+空格）—— YAML 会把它当作新 mapping 起点。\n"
           "修复：把整段 value 用 \"...\" 引号包裹，或改用 YAML block scalar（>-）：\n"
           "  field: \"text with: colon and space\"\n"
           "  field: >-\n"
           "    text with: colon and space";
  if (problem.find("did not find expected") != std::string_view::npos)
    return "提示：YAML 结构不完整 —— 检查缩进 / 闭合引号 / 数组 `-` / 对象 `:`";
  // libyaml reports a tab in the indentation in its own words.
  if (problem.find("found character that cannot start any token") != std::string_view::npos ||
      problem.find("found a tab character") != std::string_view::npos)
    return "提示：行首出现了非法字符 —— 通常是制表符 (TAB) 缩进 / 中文标点（如「：」「，」）";
  return kDefaultHint;
}

std::string yaml_error_message(const YamlError& e, std::string_view fm_text) {
  std::string reader_text =
      e.located ? fmt::format("{} at line {} column {}", e.problem, e.line + 1, e.column + 1) : e.problem;
  std::string base = fmt::format("SKILL.md frontmatter YAML 解析失败: {}", reader_text);
  if (!e.located) return fmt::format("{}\n\n{}", base, kDefaultHint);
  // Line L of the text split at "\n".
  std::size_t start = 0;
  for (std::size_t l = 0; l < e.line; ++l) {
    auto nl = fm_text.find('\n', start);
    if (nl == std::string_view::npos) {
      start = std::string_view::npos;
      break;
    }
    start = nl + 1;
  }
  if (start == std::string_view::npos || start > fm_text.size())
    return fmt::format("{}\n\n位置：frontmatter line {} col {}", base, e.line + 1, e.column + 1);
  auto end = fm_text.find('\n', start);
  std::string_view line = fm_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  std::size_t len = char_count(line);
  std::string snippet;
  std::size_t caret = e.column;
  if (len <= 90) {
    snippet = std::string(line);
  } else {
    std::size_t from = e.column > 40 ? e.column - 40 : 0;
    std::size_t to = std::min(len, e.column + 40);
    std::size_t b0 = byte_of_char(line, from), b1 = byte_of_char(line, to);
    if (from > 0) snippet += "...";
    snippet += line.substr(b0, b1 - b0);
    if (to < len) snippet += "...";
    caret = e.column - from + (from > 0 ? 3 : 0);
  }
  return fmt::format("{}\n\n出错位置（frontmatter line {} col {}）：\n  {}\n  {}^\n\n{}", base, e.line + 1,
                     e.column + 1, snippet, std::string(caret, ' '), hint_for(e.problem));
}

// ---- writing -----------------------------------------------------------------

class Emitter {
 public:
  Emitter() {
    yaml_emitter_initialize(&em_);
    yaml_emitter_set_output(&em_, &Emitter::write_handler, this);
    yaml_emitter_set_unicode(&em_, 1);
    yaml_emitter_set_width(&em_, -1);
    yaml_emitter_set_indent(&em_, 2);
  }
  ~Emitter() { yaml_emitter_delete(&em_); }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  std::string document(const YamlNode& root) {
    yaml_event_t ev;
    yaml_stream_start_event_initialize(&ev, YAML_UTF8_ENCODING);
    emit(ev);
    yaml_document_start_event_initialize(&ev, nullptr, nullptr, nullptr, 1);
    emit(ev);
    node(root);
    yaml_document_end_event_initialize(&ev, 1);
    emit(ev);
    yaml_stream_end_event_initialize(&ev);
    emit(ev);
    return std::move(out_);
  }

 private:
  static int write_handler(void* self, unsigned char* buf, size_t size) {
    static_cast<Emitter*>(self)->out_.append(reinterpret_cast<const char*>(buf), size);
    return 1;
  }

  void emit(yaml_event_t& ev) {
    if (!yaml_emitter_emit(&em_, &ev))
      throw Error("frontmatter YAML 序列化失败", {em_.problem ? em_.problem : "YAML emitter error"});
  }

  void scalar(const std::string& text, const std::string& tag, yaml_scalar_style_t style, bool implicit) {
    yaml_event_t ev;
    const auto* t = tag.empty() ? nullptr : reinterpret_cast<const yaml_char_t*>(tag.c_str());
    yaml_scalar_event_initialize(&ev, nullptr, t, reinterpret_cast<const yaml_char_t*>(text.data()),
                                 static_cast<int>(text.size()), implicit, implicit, style);
    emit(ev);
  }

  void node(const YamlNode& n) {
    yaml_event_t ev;
    switch (n.kind) {
      case YamlNode::Null: scalar("null", "", YAML_PLAIN_SCALAR_STYLE, true); return;
      case YamlNode::Bool:
      case YamlNode::Number: scalar(n.scalar, "", YAML_PLAIN_SCALAR_STYLE, true); return;
      case YamlNode::String:
        // A string whose plain form would read back as something else is quoted.
        scalar(n.scalar, "",
               resolve_plain(n.scalar) == YamlNode::String ? YAML_ANY_SCALAR_STYLE : YAML_DOUBLE_QUOTED_SCALAR_STYLE,
               true);
        return;
      case YamlNode::Sequence:
        yaml_sequence_start_event_initialize(&ev, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
        emit(ev);
        for (const auto& i : n.items) node(i);
        yaml_sequence_end_event_initialize(&ev);
        emit(ev);
        return;
      case YamlNode::Mapping:
        yaml_mapping_start_event_initialize(&ev, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
        emit(ev);
        for (const auto& [k, v] : n.pairs) {
          node(k);
          node(v);
        }
        yaml_mapping_end_event_initialize(&ev);
        emit(ev);
        return;
      case YamlNode::Tagged: {
        const auto* t = reinterpret_cast<const yaml_char_t*>(n.tag.c_str());
        if (!n.pairs.empty()) {
          yaml_mapping_start_event_initialize(&ev, nullptr, t, 0, YAML_BLOCK_MAPPING_STYLE);
          emit(ev);
          for (const auto& [k, v] : n.pairs) {
            node(k);
            node(v);
          }
          yaml_mapping_end_event_initialize(&ev);
          emit(ev);
        } else if (!n.items.empty()) {
          yaml_sequence_start_event_initialize(&ev, nullptr, t, 0, YAML_BLOCK_SEQUENCE_STYLE);
          emit(ev);
          for (const auto& i : n.items) node(i);
          yaml_sequence_end_event_initialize(&ev);
          emit(ev);
        } else {
          scalar(n.scalar, n.tag, YAML_ANY_SCALAR_STYLE, false);
        }
        return;
      }
    }
  }

  yaml_emitter_t em_{};
  std::string out_;
};

YamlNode* find_key(YamlNode& map, std::string_view key) {
  for (auto& [k, v] : map.pairs)
    if (k.kind == YamlNode::String && k.scalar == key) return &v;
  return nullptr;
}

void set_key(YamlNode& map, std::string_view key, std::string_view value) {
  if (YamlNode* v = find_key(map, key)) {
    *v = YamlNode::string(std::string(value));
    return;
  }
  map.pairs.emplace_back(YamlNode::string(std::string(key)), YamlNode::string(std::string(value)));
}

}  // namespace

std::string_view yaml_value_kind_name(const YamlNode& n) {
  switch (n.kind) {
    case YamlNode::Null: return "null";
    case YamlNode::Bool: return "bool";
    case YamlNode::Number: return "number";
    case YamlNode::String: return "string";
    case YamlNode::Sequence: return "sequence (数组)";
    case YamlNode::Mapping: return "mapping (对象)";
    case YamlNode::Tagged: return "tagged";
  }
  return "null";
}

Frontmatter parse_frontmatter(std::string_view text) { return parse_frontmatter(text, kMaxFileBytes); }

Frontmatter parse_frontmatter(std::string_view text, std::size_t max_written) {
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string_view rest;
  if (text.starts_with("---\n")) rest = text.substr(4);
  else if (text.starts_with("---\r\n")) rest = text.substr(5);
  else
    throw Error(
        "SKILL.md 不是合法 frontmatter 格式：必须以 '---\\n' 开头\n\n提示：第一行必须是单独的 `---`（YAML "
        "frontmatter 起始 fence）");

  Frontmatter fm;
  fm.yaml = YamlNode::mapping();
  if (rest.starts_with("---\n") || rest.starts_with("---\r\n")) {
    fm.body = std::string(rest.substr(rest[3] == '\n' ? 4 : 5));
    return fm;
  }
  std::string_view yaml_text;
  if (auto p = rest.find("\n---\n"); p != std::string_view::npos) {
    yaml_text = rest.substr(0, p);
    fm.body = std::string(rest.substr(p + 5));
  } else if (auto q = rest.find("\n---\r\n"); q != std::string_view::npos) {
    yaml_text = rest.substr(0, q);
    fm.body = std::string(rest.substr(q + 6));
  } else if (rest.ends_with("\n---")) {
    yaml_text = rest.substr(0, rest.size() - 4);
  } else {
    throw Error(
        "SKILL.md frontmatter 缺少闭合 '---'：从 '---' 起始到文件结尾未找到第二个独立 '---' 行\n\n提示：frontmatter "
        "必须用两个 `---` 包裹，例如：\n---\nname: my-skill\ndescription: ...\n---\n# Body...");
  }

  std::optional<YamlNode> root;
  try {
    EventReader reader(yaml_text, max_written);
    root = reader.read_document();
  } catch (const YamlError& e) {
    throw Error(yaml_error_message(e, yaml_text));
  }
  if (!root || root->kind == YamlNode::Null) return fm;
  if (root->kind != YamlNode::Mapping)
    throw Error(fmt::format("SKILL.md frontmatter 必须是 YAML mapping（顶层 key:value 对象），实际是 {}",
                            yaml_value_kind_name(*root)));
  fm.yaml = std::move(*root);
  return fm;
}

void inject_frontmatter_metadata(YamlNode& yaml, std::string_view host, std::string_view repo, std::string_view ref,
                                 std::string_view skill_md_path, const std::optional<std::string>& pinned) {
  YamlNode* meta = find_key(yaml, "metadata");
  if (!meta) {
    yaml.pairs.emplace_back(YamlNode::string("metadata"), YamlNode::mapping());
    meta = &yaml.pairs.back().second;
  } else if (meta->kind == YamlNode::Null) {
    *meta = YamlNode::mapping();
  }
  if (meta->kind != YamlNode::Mapping)
    throw Error(fmt::format("SKILL.md frontmatter.metadata 必须是 mapping，实际是 {}（不能注入 quarn-* 字段）",
                            yaml_value_kind_name(*meta)));
  set_key(*meta, "quarn-host", host);
  set_key(*meta, "quarn-repo", repo);
  set_key(*meta, "quarn-ref", ref);
  set_key(*meta, "quarn-path", skill_md_path);
  if (pinned && !pinned->empty()) {
    set_key(*meta, "quarn-pinned", *pinned);
    return;
  }
  auto& pairs = meta->pairs;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].first.kind == YamlNode::String && pairs[i].first.scalar == "quarn-pinned") {
      // The last key takes its place.
      if (i + 1 != pairs.size()) pairs[i] = std::move(pairs.back());
      pairs.pop_back();
      break;
    }
  }
}

std::string render_frontmatter(const Frontmatter& fm) {
  std::string yaml = Emitter().document(fm.yaml);
  return "---\n" + yaml + "---\n" + fm.body;
}

}  // namespace quarn::skills
