#include "core/jq.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "json/reader.h"
#include "json/writer.h"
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
  // The members' indices as written, and in the order of their names.
  std::vector<std::size_t> in_order, by_name;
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
  for (std::size_t i = 0; i < node->members.size(); ++i) node->in_order.push_back(i);
  node->by_name = node->in_order;
  std::stable_sort(node->by_name.begin(), node->by_name.end(), [&](std::size_t a, std::size_t b) {
    return json::key_less(node->members[a].name, node->members[b].name);
  });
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

// ---- straight over JSON text, written as it is read ----

// When what a filter writes may leave: a text is known to be sound only
// once it has been read to its end, so what is written is held until then,
// or, once it grows past `hold` bytes, until `check` has read the whole text
// (throwing as the writing would): nothing leaves for a text that fails.
struct Gate {
  std::size_t hold;
  std::function<void()> check;
  bool open = false;
  bool may_write(std::size_t held) {
    if (!open && held >= hold) {
      check();
      open = true;
    }
    return open;
  }
};

// Where a filter's result goes: its pretty text into `sink`, or nowhere on
// the walk that only reads (every read the writing walk makes, in the same
// order, and the reads a parsed value would make of what is written).
struct Emit {
  json::TextSink* sink;  // null: the walk that only reads
  bool sort;
  Gate* gate = nullptr;
  bool writing() const { return sink != nullptr; }
  void put(std::string_view s) {
    if (sink) sink->text().append(s);
  }
  void newline(int indent) {
    if (!sink) return;
    std::string& t = sink->text();
    t += '\n';
    t.append(static_cast<std::size_t>(indent) * 2, ' ');
  }
  // Before a member of an object: its separator, line and key.
  void key(int indent, bool first, std::string_view k) {
    put(first ? "{" : ",");
    newline(indent + 1);
    if (sink) json::append_quoted(sink->text(), k);
    put(": ");
  }
  void close_object(int indent, bool empty) {
    if (empty) return put("{}");
    newline(indent);
    put("}");
  }
  void spill() {
    if (!sink || sink->text().size() < json::TextSink::kPiece) return;
    if (gate->may_write(sink->text().size())) sink->flush();
  }
};

// An array of the reader's elements, each written by element(reader, indent).
template <class Element>
void emit_array(Reader& r, Emit& e, int indent, Element&& element) {
  r.begin_array();
  bool first = true;
  while (r.array_next()) {
    e.put(first ? "[" : ",");
    first = false;
    e.newline(indent + 1);
    element(r, indent + 1);
    e.spill();
  }
  if (first) return e.put("[]");
  e.newline(indent);
  e.put("]");
}

void emit_value(Reader& r, Emit& e, int indent, bool bare);

struct MemberAt {
  std::string key;
  std::size_t at;  // where its value starts
};

// An object's members as a parsed value holds them: each key once, in its
// first place, with its last value; in key order when sorted.
std::vector<std::pair<std::size_t, std::size_t>> placed_members(const std::vector<MemberAt>& m, bool sort) {
  std::vector<std::size_t> idx(m.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::stable_sort(idx.begin(), idx.end(),
                   [&](std::size_t a, std::size_t b) { return json::key_less(m[a].key, m[b].key); });
  std::vector<std::pair<std::size_t, std::size_t>> out;  // (place, value)
  out.reserve(idx.size());
  for (std::size_t i = 0; i < idx.size();) {
    std::size_t j = i;
    while (j + 1 < idx.size() && m[idx[j + 1]].key == m[idx[i]].key) ++j;
    out.emplace_back(idx[i], idx[j]);
    i = j + 1;
  }
  if (!sort) std::sort(out.begin(), out.end());
  return out;
}

// An object, written member by member: each value is found again where it
// lies in the text, so none is ever parsed whole.
void emit_object(Reader& r, Emit& e, int indent) {
  r.begin_object();
  const int depth = r.depth_left();
  std::vector<MemberAt> members;
  std::string_view key;
  while (r.object_next(key)) {
    if (!e.writing()) {
      emit_value(r, e, indent + 1, false);
      continue;
    }
    members.push_back({std::string(key), r.offset()});
    r.skip_value();
  }
  if (!e.writing()) return;
  bool first = true;
  for (const auto& [place, value] : placed_members(members, e.sort)) {
    e.key(indent, first, members[place].key);
    first = false;
    Reader v = r.at(members[value].at, depth);
    emit_value(v, e, indent + 1, false);
    e.spill();
  }
  e.close_object(indent, first);
}

// The value at the reader, pretty at `indent`; a string that is the whole
// result (`bare`) as its own text.
void emit_value(Reader& r, Emit& e, int indent, bool bare) {
  switch (r.peek()) {
    case Peek::Array: return emit_array(r, e, indent, [&](Reader& er, int in) { emit_value(er, e, in, false); });
    case Peek::Object: return emit_object(r, e, indent);
    case Peek::String: {
      const std::string_view s = r.read_string_view();
      if (!e.writing()) return;
      if (bare) return e.put(s);
      return json::append_quoted(e.sink->text(), s);
    }
    default:
      if (!e.writing()) return r.skip_value();
      json::append_pretty(e.sink->text(), r.read_value(), e.sort, indent);
  }
}

void emit_path(Reader& r, JqSegments segs, Emit& e, int indent, bool bare);

// After the first segment selected the reader's current value.
void emit_selected(Reader& r, const JqSegment& s, JqSegments rest, Emit& e, int indent, bool bare) {
  if (!s.iterate) return emit_path(r, rest, e, indent, bare);
  if (r.peek() != Peek::Array) {
    r.skip_value();
    return e.put("null");
  }
  emit_array(r, e, indent, [&](Reader& er, int in) { emit_path(er, rest, e, in, false); });
}

void emit_path(Reader& r, JqSegments segs, Emit& e, int indent, bool bare) {
  if (segs.empty()) return emit_value(r, e, indent, bare);
  const JqSegment& s = segs[0];
  if (!s.name) return emit_selected(r, s, segs.subspan(1), e, indent, bare);
  switch (r.peek()) {
    case Peek::Array: return emit_array(r, e, indent, [&](Reader& er, int in) { emit_path(er, segs, e, in, false); });
    case Peek::Object: {
      r.begin_object();
      const int depth = r.depth_left();
      std::optional<std::size_t> found;  // a repeated key: the later wins
      std::string_view key;
      while (r.object_next(key)) {
        if (key != *s.name) {
          r.skip_value();
        } else if (!e.writing()) {
          emit_selected(r, s, segs.subspan(1), e, indent, bare);
        } else {
          found = r.offset();
          r.skip_value();
        }
      }
      if (!e.writing()) return;
      // A missing member gives null, and so does all that follows it.
      if (!found) return e.put("null");
      Reader v = r.at(*found, depth);
      return emit_selected(v, s, segs.subspan(1), e, indent, bare);
    }
    default: r.skip_value(); return e.put("null");
  }
}

void emit_node(Reader& r, const Node& n, Emit& e, int indent, bool bare);

void emit_member(Reader& r, const Node::Member& m, Emit& e, int indent) {
  if (m.copy) return emit_value(r, e, indent, false);
  if (!m.iterate) return emit_node(r, *m.sub, e, indent, false);
  if (r.peek() != Peek::Array) {
    r.skip_value();
    return e.put("null");
  }
  emit_array(r, e, indent, [&](Reader& er, int in) { emit_node(er, *m.sub, e, in, false); });
}

void emit_node(Reader& r, const Node& n, Emit& e, int indent, bool bare) {
  if (n.copy_whole) return emit_value(r, e, indent, bare);
  switch (r.peek()) {
    case Peek::Object: {
      r.begin_object();
      const int depth = r.depth_left();
      std::vector<std::optional<std::size_t>> found(n.members.size());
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
        } else if (!e.writing()) {
          emit_member(r, n.members[at], e, indent + 1);
        } else {
          found[at] = r.offset();
          r.skip_value();
        }
      }
      if (!e.writing()) return;
      bool first = true;
      for (std::size_t i : e.sort ? n.by_name : n.in_order) {
        if (!found[i]) continue;
        e.key(indent, first, n.members[i].name);
        first = false;
        Reader v = r.at(*found[i], depth);
        emit_member(v, n.members[i], e, indent + 1);
        e.spill();
      }
      return e.close_object(indent, first);
    }
    case Peek::Array:
      return emit_array(r, e, indent, [&](Reader& er, int in) { emit_node(er, *n.element, e, in, false); });
    default: return emit_value(r, e, indent, bare);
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

void write_jq_text(std::string_view json_text, std::string_view expression, bool sort_keys, bool bare_string,
                   json::TextSink& out) {
  const std::vector<JqPath> paths = parse_jq(expression);
  std::unique_ptr<Node> node;
  if (paths.size() > 1) {
    std::vector<JqSegments> spans(paths.begin(), paths.end());
    node = compile(spans);
  }
  auto walk = [&](Emit& e) {
    Reader r(json_text);
    if (node) emit_node(r, *node, e, 0, bare_string);
    else emit_path(r, paths[0], e, 0, bare_string);
    r.finish();
  };
  // The whole text read before anything leaves: a plain skip finds any
  // syntax error, and only a text nested as deep as the reader's limit (or
  // one that fails) is walked as the writing walk would, for its own error.
  auto check = [&] {
    Emit reads_only{nullptr, sort_keys};
    Reader r(json_text);
    std::size_t nested = 0;
    try {
      nested = r.skip_value_nested();
      r.finish();
    } catch (const json::JsonError&) {
      walk(reads_only);
      throw;
    }
    if (nested >= static_cast<std::size_t>(Reader::kMaxDepth)) walk(reads_only);
  };
  // A result no larger than the text is held until the walk ends, and the
  // text is read once; a larger one is written as it is made, after the check.
  Gate gate{std::max(json_text.size(), json::TextSink::kPiece), check};
  // Room for what may be held, made once: grown by doubling, it would be
  // held twice while it is copied (only what is written of it is resident).
  out.text().reserve(out.text().size() + gate.hold + json::TextSink::kPiece);
  Emit write{&out, sort_keys, &gate};
  walk(write);
  out.text() += '\n';
  out.flush();
}

Value apply_jq_text(std::string_view json_text, std::string_view expression) {
  std::string text;
  json::TextSink sink([&text](std::string_view piece) { text.append(piece); });
  write_jq_text(json_text, expression, false, false, sink);
  return json::parse(text);
}

}  // namespace quarn::core
