#include "core/jq.h"

#include <memory>

#include <fmt/format.h>

#include "json/reader.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::core {

using json::Array;
using json::Object;
using json::Peek;
using json::Reader;
using json::Value;

namespace {

bool name_char_ok(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The evaluator of a set of paths (two or more, or the tails of paths inside
// an object), compiled once so that every element of a large array reuses it.
struct Node {
  struct Member {
    std::string name;
    bool copy = false;     // some path ends at this member: keep it whole
    bool iterate = false;  // the first path naming it iterates
    std::unique_ptr<Node> sub;
  };
  bool copy_whole = false;  // some path is empty
  std::vector<Member> members;
  const Node* element = nullptr;  // the node for array elements (may be this)
  std::unique_ptr<Node> element_owned;
};

std::unique_ptr<Node> compile(std::span<const JqSegments> paths) {
  auto node = std::make_unique<Node>();
  for (const auto& p : paths)
    if (p.empty()) {
      node->copy_whole = true;
      return node;
    }
  bool all_bare = true;
  for (const auto& p : paths) {
    if (!p[0].name) continue;
    all_bare = false;
    const std::string& name = *p[0].name;
    bool seen = false;
    for (const auto& m : node->members)
      if (m.name == name) seen = true;
    if (seen) continue;
    Node::Member m;
    m.name = name;
    m.iterate = p[0].iterate;
    std::vector<JqSegments> tails;
    for (const auto& q : paths)
      if (q[0].name && *q[0].name == name) {
        tails.push_back(q.subspan(1));
        if (tails.back().empty()) m.copy = true;
      }
    if (!m.copy) m.sub = compile(tails);
    node->members.push_back(std::move(m));
  }
  if (all_bare) {
    std::vector<JqSegments> rest;
    rest.reserve(paths.size());
    for (const auto& p : paths) rest.push_back(p.subspan(1));
    node->element_owned = compile(rest);
    node->element = node->element_owned.get();
  } else {
    node->element = node.get();
  }
  return node;
}

// ---- over a parsed value ----

Value eval_node(const Value& v, const Node& n) {
  if (n.copy_whole) return v;
  if (v.is_object()) {
    const Object& obj = v.as_object();
    Object out;
    out.reserve(n.members.size());
    for (const auto& m : n.members) {
      const Value* mv = obj.find(m.name);
      if (!mv) continue;
      if (m.copy) {
        out.push_back(m.name, *mv);
      } else if (m.iterate) {
        if (mv->is_array()) {
          Array a;
          a.reserve(mv->as_array().size());
          for (const auto& e : mv->as_array()) a.push_back(eval_node(e, *m.sub));
          out.push_back(m.name, Value(std::move(a)));
        } else {
          out.push_back(m.name, Value());
        }
      } else {
        out.push_back(m.name, eval_node(*mv, *m.sub));
      }
    }
    return Value(std::move(out));
  }
  if (v.is_array()) {
    Array a;
    a.reserve(v.as_array().size());
    for (const auto& e : v.as_array()) a.push_back(eval_node(e, *n.element));
    return Value(std::move(a));
  }
  return v;
}

// ---- straight over JSON text ----

Value stream_path(Reader& r, JqSegments segs);

// After the first segment selected the reader's current value.
Value stream_selected(Reader& r, const JqSegment& s, JqSegments rest) {
  if (!s.iterate) return stream_path(r, rest);
  if (r.peek() != Peek::Array) {
    r.skip_value();
    return Value();
  }
  r.begin_array();
  Array out;
  while (r.array_next()) out.push_back(stream_path(r, rest));
  return Value(std::move(out));
}

Value stream_path(Reader& r, JqSegments segs) {
  if (segs.empty()) return r.read_value();
  const JqSegment& s = segs[0];
  if (!s.name) return stream_selected(r, s, segs.subspan(1));
  switch (r.peek()) {
    case Peek::Array: {
      r.begin_array();
      Array out;
      while (r.array_next()) out.push_back(stream_path(r, segs));
      return Value(std::move(out));
    }
    case Peek::Object: {
      r.begin_object();
      Value result;  // a missing member gives null, and so does all that follows it
      std::string_view key;
      while (r.object_next(key)) {
        if (key == *s.name) result = stream_selected(r, s, segs.subspan(1));  // a repeated key: the later wins
        else r.skip_value();
      }
      return result;
    }
    default: r.skip_value(); return Value();
  }
}

Value stream_node(Reader& r, const Node& n) {
  if (n.copy_whole) return r.read_value();
  switch (r.peek()) {
    case Peek::Object: {
      r.begin_object();
      std::vector<std::optional<Value>> found(n.members.size());
      std::string_view key;
      while (r.object_next(key)) {
        std::size_t at = n.members.size();
        for (std::size_t i = 0; i < n.members.size(); ++i)
          if (n.members[i].name == key) {
            at = i;
            break;
          }
        if (at == n.members.size()) {
          r.skip_value();
          continue;
        }
        const auto& m = n.members[at];
        if (m.copy) {
          found[at] = r.read_value();
        } else if (m.iterate) {
          if (r.peek() == Peek::Array) {
            r.begin_array();
            Array a;
            while (r.array_next()) a.push_back(stream_node(r, *m.sub));
            found[at] = Value(std::move(a));
          } else {
            r.skip_value();
            found[at] = Value();
          }
        } else {
          found[at] = stream_node(r, *m.sub);
        }
      }
      Object out;
      out.reserve(n.members.size());
      for (std::size_t i = 0; i < n.members.size(); ++i)
        if (found[i]) out.push_back(n.members[i].name, std::move(*found[i]));
      return Value(std::move(out));
    }
    case Peek::Array: {
      r.begin_array();
      Array a;
      while (r.array_next()) a.push_back(stream_node(r, *n.element));
      return Value(std::move(a));
    }
    default: return r.read_value();
  }
}

}  // namespace

JqSegment parse_jq_segment(std::string_view piece, std::string_view step) {
  JqSegment seg;
  std::string_view name = step;
  if (name.size() >= 2 && name.substr(name.size() - 2) == "[]") {
    name.remove_suffix(2);
    seg.iterate = true;
  }
  if (name.find_first_of("[]") != std::string_view::npos)
    throw Error(fmt::format("非法 mini-jq 路径 `{}`：数组遍历仅支持字段后的 `[]`", piece));
  if (name.empty() && !seg.iterate) throw Error(fmt::format("非法 mini-jq 路径 `{}`：字段名不能为空", piece));
  for (char c : name)
    if (!name_char_ok(c))
      throw Error(
          fmt::format("非法 mini-jq 路径 `{}`：字段 `{}` 含非法字符；复杂查询请 pipe 到外部 `jq`", piece, name));
  if (!name.empty()) seg.name = std::string(name);
  return seg;
}

JqPath parse_jq_path(std::string_view raw_piece) {
  std::string_view piece = util::trim_unicode_space(raw_piece);
  if (piece.empty() || piece.front() != '.')
    throw Error(
        fmt::format("mini-jq 表达式 `{}` 缺少前导 `.`；仅支持 `.field` / `.a.b` / `.x,.y` / `.items[]` / `.[].field`，"
                    "复杂查询请 pipe 到外部 `jq`",
                    piece));
  if (piece == ".") return {};
  std::string_view rest = piece.substr(1);
  if (rest.empty() || rest.back() == '.' || rest.find("..") != std::string_view::npos)
    throw Error(fmt::format("非法 mini-jq 路径 `{}`：字段路径不能为空", piece));
  JqPath path;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = rest.find('.', start);
    std::string_view step = rest.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    path.push_back(parse_jq_segment(piece, step));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return path;
}

bool jq_is_identity(std::string_view expression) {
  std::string_view t = util::trim_unicode_space(expression);
  return t.empty() || t == ".";
}

std::vector<JqPath> parse_jq(std::string_view expression) {
  std::string_view text = util::trim_unicode_space(expression);
  if (text.empty() || text == ".") return {JqPath{}};
  std::vector<JqPath> paths;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    paths.push_back(
        parse_jq_path(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return paths;
}

Value eval_jq_path(const Value& value, JqSegments segs) {
  if (segs.empty()) return value;
  const JqSegment& s = segs[0];
  JqSegments rest = segs.subspan(1);
  if (s.name && value.is_array()) {
    Array out;
    out.reserve(value.as_array().size());
    for (const auto& e : value.as_array()) out.push_back(eval_jq_path(e, segs));
    return Value(std::move(out));
  }
  const Value* selected = &value;
  if (s.name) {
    selected = value.is_object() ? value.as_object().find(*s.name) : nullptr;
    if (!selected) return Value();  // null, and every step after it stays null
  }
  if (s.iterate) {
    if (!selected->is_array()) return Value();
    Array out;
    out.reserve(selected->as_array().size());
    for (const auto& e : selected->as_array()) out.push_back(eval_jq_path(e, rest));
    return Value(std::move(out));
  }
  return eval_jq_path(*selected, rest);
}

Value eval_jq_paths(const Value& value, std::span<const JqSegments> paths) { return eval_node(value, *compile(paths)); }

Value eval_jq_paths(const Value& value, const std::vector<JqPath>& paths) {
  std::vector<JqSegments> spans(paths.begin(), paths.end());
  return eval_jq_paths(value, std::span<const JqSegments>(spans));
}

Value apply_jq(const Value& value, std::string_view expression) {
  std::vector<JqPath> paths = parse_jq(expression);
  if (paths.size() == 1) return eval_jq_path(value, paths[0]);
  return eval_jq_paths(value, paths);
}

struct JqNode {
  std::vector<JqSegments> spans;
  std::unique_ptr<Node> root;
};

JqFilter::JqFilter(std::string_view expression) : paths_(parse_jq(expression)) {
  if (paths_.size() < 2) return;
  node_ = std::make_unique<JqNode>();
  node_->spans.assign(paths_.begin(), paths_.end());
  node_->root = compile(node_->spans);
}

JqFilter::~JqFilter() = default;
JqFilter::JqFilter(JqFilter&&) noexcept = default;
JqFilter& JqFilter::operator=(JqFilter&&) noexcept = default;

Value JqFilter::apply(const Value& value) const {
  if (!node_) return eval_jq_path(value, paths_[0]);
  return eval_node(value, *node_->root);
}

Value JqFilter::apply_to_element(const Value& element) const {
  if (!node_) {
    const JqPath& p = paths_[0];
    // A named first step maps over an array; a bare "[]" takes its elements.
    if (p.empty() || p[0].name) return eval_jq_path(element, p);
    return eval_jq_path(element, JqSegments(p).subspan(1));
  }
  const Node& n = *node_->root;
  if (n.copy_whole) return element;
  return eval_node(element, *n.element);
}

Value apply_jq_text(std::string_view json_text, std::string_view expression) {
  std::vector<JqPath> paths = parse_jq(expression);
  Reader r(json_text);
  Value out;
  if (paths.size() == 1) {
    out = stream_path(r, paths[0]);
  } else {
    std::vector<JqSegments> spans(paths.begin(), paths.end());
    out = stream_node(r, *compile(spans));
  }
  r.finish();
  return out;
}

}  // namespace quarn::core
