#pragma once
// The mini-jq path filter: `.field`, `.a.b`, `.items[]`, `.[].field` and
// comma-separated paths merged into one object. Anything more is the external
// `jq` program's job. Evaluation never fails and never changes its input: a
// shape that does not match gives null or leaves a member out.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "json/writer.h"

namespace quarn::core {

struct JqSegment {
  // ASCII letters, digits, "-" and "_", never empty; none only for a bare "[]".
  std::optional<std::string> name;
  bool iterate = false;  // written with a trailing "[]"
  friend bool operator==(const JqSegment&, const JqSegment&) = default;
};

// The empty path is the identity ".".
using JqPath = std::vector<JqSegment>;
using JqSegments = std::span<const JqSegment>;

// Parse errors are quarn::Error values holding the user-facing message.
JqSegment parse_jq_segment(std::string_view piece, std::string_view step);
JqPath parse_jq_path(std::string_view piece);
// The comma-separated paths of an expression. An empty (or blank) expression
// and "." give one identity path.
std::vector<JqPath> parse_jq(std::string_view expression);

json::Value eval_jq_path(const json::Value& value, JqSegments segments);
// Two or more paths (or the tails of paths inside objects).
json::Value eval_jq_paths(const json::Value& value, std::span<const JqSegments> paths);
json::Value eval_jq_paths(const json::Value& value, const std::vector<JqPath>& paths);

// Filters `value` with `expression`; throws quarn::Error on a bad expression.
json::Value apply_jq(const json::Value& value, std::string_view expression);

// The same filter run straight over JSON text, its result written pretty to
// `out` as it is made (two-space indent, a final newline; object keys in
// ascending order when `sort_keys`, else each key in its first place; a
// string result as its bare text when `bare_string`): no part of the text is
// ever parsed whole. The expression is checked before the text is read, and
// nothing reaches `out` before the whole text is known to be sound: a
// malformed text is the JSON reader's error, with nothing written. A result
// up to the text's size is held until the end; a larger one is written a
// piece at a time as it is made.
void write_jq_text(std::string_view json_text, std::string_view expression, bool sort_keys, bool bare_string,
                   json::TextSink& out);

// That result as a value (keys in their first place), read back from the text.
json::Value apply_jq_text(std::string_view json_text, std::string_view expression);

// True when the expression keeps the whole value (empty, blank or ".").
bool jq_is_identity(std::string_view expression);

struct JqNode;

// An expression parsed and compiled once, for filtering many values.
class JqFilter {
 public:
  // Throws quarn::Error on a bad expression, as parse_jq does.
  explicit JqFilter(std::string_view expression);
  ~JqFilter();
  JqFilter(JqFilter&&) noexcept;
  JqFilter& operator=(JqFilter&&) noexcept;

  bool identity() const { return paths_.size() == 1 && paths_[0].empty(); }
  json::Value apply(const json::Value& value) const;
  // What apply gives for each element of an array: every filter maps an array
  // element by element, so the filter of an array is the array of these, and
  // the pages of an answer can be filtered one element at a time.
  json::Value apply_to_element(const json::Value& element) const;

 private:
  std::vector<JqPath> paths_;
  std::unique_ptr<JqNode> node_;  // two or more paths
};

}  // namespace quarn::core
