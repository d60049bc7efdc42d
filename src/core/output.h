#pragma once
// What commands print for people and scripts: JSON through the mini-jq filter,
// formatted cells, and the yes/no confirmation of destructive commands.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/record.h"
#include "json/value.h"
#include "json/writer.h"
#include "tui/style.h"
#include "util/io.h"
#include "util/time.h"

namespace quarn::core {

class Context;

// Objects print with sorted keys; `Declared` keeps the order the value holds
// (records converted with json::to_value_ordered).
enum class JsonKeyOrder { Sorted, Declared };

// The text print_json writes. Without `jq` the value prints pretty with a final
// newline. With `jq` (even empty) the filtered result prints the same way,
// except that a string result prints as its bare text and a newline. A bad
// expression throws quarn::Error before anything is produced.
std::string render_json(const json::Value& value, const std::optional<std::string>& jq,
                        JsonKeyOrder order = JsonKeyOrder::Sorted);

// The same for a JSON text (an API answer body), straight from the text: no
// part of it is parsed whole. A malformed text is the JSON reader's error.
std::string render_json_text(std::string_view json_text, const std::optional<std::string>& jq,
                             JsonKeyOrder order = JsonKeyOrder::Sorted);
// That text written to `out` as it is made, so that only a piece of it is
// held at a time; nothing is written when the text is malformed.
void write_json_text(util::Output& out, std::string_view json_text, const std::optional<std::string>& jq,
                     JsonKeyOrder order = JsonKeyOrder::Sorted);

// An array written as render_json writes it, to `out` an element at a time as
// it is made: only the text of an element or two is held, never the whole.
class PrettyArray {
 public:
  explicit PrettyArray(util::Output& out, JsonKeyOrder order = JsonKeyOrder::Sorted);
  void add(const json::Value& element);
  // An element whose pretty text write(text) appends at nesting level 1 (a
  // record's, straight from the record).
  template <class Write>
  void add_written(Write&& write) {
    next();
    write(sink_.text());
    sink_.spill();
  }
  // The array's close and final newline, and whatever is still held.
  void finish();

 private:
  void next();
  JsonKeyOrder order_;
  json::TextSink sink_;
  bool first_ = true;
};

// render_json and render_json_text written exactly to the context's standard
// output with its --jq expression.
void print_json(const Context& ctx, const json::Value& value, JsonKeyOrder order = JsonKeyOrder::Sorted);
void print_json_text(const Context& ctx, std::string_view json_text, JsonKeyOrder order = JsonKeyOrder::Sorted);

namespace detail {
template <class T>
struct IsRecordList : std::false_type {};
template <class R>
requires(!std::is_same_v<R, bool>) struct IsRecordList<std::vector<R>> : std::true_type {
};

// A list printed as print_json prints its value, an element at a time:
// pretty(text, i) appends element i's pretty text at nesting level 1, and
// value(i) gives it as a value for the context's filter, only when it has one
// that does not keep the whole.
void print_json_list(const Context& ctx, std::size_t count,
                     const std::function<void(std::string&, std::size_t)>& pretty,
                     const std::function<json::Value(std::size_t)>& value);
// One record: its pretty text, or its value for the context's filter.
void print_json_record(const Context& ctx, const std::function<void(std::string&)>& pretty,
                       const std::function<json::Value()>& value);
}  // namespace detail

// Records, lists of records and other codec types, with sorted keys. Records
// and their lists are written straight from the records, an element at a time,
// never built into a value first. (Anything that converts to json::Value, such
// as json::Object, takes the overload above.)
template <class T>
requires(!std::is_convertible_v<const T&, json::Value>) void print_json(const Context& ctx, const T& value) {
  if constexpr (detail::IsRecordList<T>::value) {
    detail::print_json_list(
        ctx, value.size(), [&](std::string& out, std::size_t i) { json::detail::pretty_any(out, value[i], 1); },
        [&](std::size_t i) { return json::to_value(value[i]); });
  } else if constexpr (json::detail::IsRecord<T>) {
    detail::print_json_record(
        ctx, [&](std::string& out) { json::detail::pretty_any(out, value, 0); }, [&] { return json::to_value(value); });
  } else {
    print_json(ctx, json::to_value(value));
  }
}

// "0 B", "1023 B", "-512 B", "1.0 KB", "1.5 KB", "1023.9 KB", "1.0 MB", ..., up to TB
// (the decimal digit truncated, from the last division only).
std::string format_size(std::int64_t bytes);

// "YYYY-MM-DD HH:MM:SS" as written in the timestamp's own offset; "" when the
// text is not RFC 3339.
std::string format_timestamp(std::string_view rfc3339);
std::optional<std::string> format_optional_timestamp(const std::optional<std::string>& rfc3339);

// "-" for none or "", the text itself when it is not RFC 3339, else the age:
// "刚刚", "约 N 分钟前", "约 N 小时前", "约 N 天前", "约 N 周前", "约 N 个月前", "约 N 年前".
std::string format_relative_time(const std::optional<std::string>& rfc3339);
std::string format_relative_time_at(const std::optional<std::string>& rfc3339, util::UnixTime now);

// The number in decimal, or "-".
std::string format_optional_number(std::optional<std::int64_t> n);

using tui::colorize_status;
using tui::paint_cyan;
using tui::paint_dim;
using tui::paint_green;
using tui::paint_red;
using tui::paint_yellow;

// Asks "{prompt} (yes/no): " on `out` and reads one line of `in`; true only
// for the exact answer "yes" after trimming white space (end of input: false).
// `skip` (the command's --yes) answers true without asking. Throws
// quarn::Error when the question cannot be written or the answer read.
bool confirm_yes_no(std::string_view prompt, bool skip, util::Output& out, util::Input& in);
// The same on the context's streams.
bool confirm_yes_no(const Context& ctx, std::string_view prompt, bool skip);
// confirm_yes_no that prints "已取消" on standard error when the answer is not
// yes; the caller then ends the command successfully.
bool confirm_or_cancel(const Context& ctx, std::string_view prompt, bool skip);

}  // namespace quarn::core
