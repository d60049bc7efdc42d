#include "core/output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "core/context.h"
#include "core/jq.h"
#include "json/reader.h"
#include "json/writer.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::core {
namespace {

void append_value(std::string& out, const json::Value& v, JsonKeyOrder order) {
  json::append_pretty(out, v, order == JsonKeyOrder::Sorted);
  out += '\n';
}

// A filter's result: a string prints raw, anything else as pretty JSON.
std::string render_result(json::Value result, JsonKeyOrder order) {
  std::string out;
  if (result.is_string()) {
    out = std::move(result.as_string());
    out += '\n';
  } else {
    append_value(out, result, order);
  }
  return out;
}

}  // namespace

std::string render_json(const json::Value& value, const std::optional<std::string>& jq, JsonKeyOrder order) {
  std::string out;
  if (!jq) {
    append_value(out, value, order);
    return out;
  }
  if (jq_is_identity(*jq)) {  // the whole value, printed without copying it
    if (value.is_string()) {
      out = value.as_string();
      out += '\n';
    } else {
      append_value(out, value, order);
    }
    return out;
  }
  return render_result(apply_jq(value, *jq), order);
}

void PrettyArray::add(const json::Value& element) {
  out_ += first_ ? "[\n  " : ",\n  ";
  first_ = false;
  json::append_pretty(out_, element, order_ == JsonKeyOrder::Sorted, 1);
}

std::string PrettyArray::finish() && {
  out_ += first_ ? "[]\n" : "\n]\n";
  return std::move(out_);
}

std::string render_json_text(std::string_view json_text, const std::optional<std::string>& jq, JsonKeyOrder order) {
  if (jq && !jq_is_identity(*jq)) return render_result(apply_jq_text(json_text, *jq), order);
  json::Reader r(json_text);
  if (r.peek() != json::Peek::Array) return render_json(json::parse(json_text), jq, order);
  // An array (most answers are lists) is read and written an element at a
  // time: the parsed whole would take many times the text.
  PrettyArray out(order);
  r.begin_array();
  while (r.array_next()) out.add(r.read_value());
  r.finish();
  return std::move(out).finish();
}

void print_json_text(const Context& ctx, std::string_view json_text, JsonKeyOrder order) {
  ctx.out().raw(render_json_text(json_text, ctx.jq(), order));
}

void print_json(const Context& ctx, const json::Value& value, JsonKeyOrder order) {
  ctx.out().raw(render_json(value, ctx.jq(), order));
}

std::string format_size(std::int64_t bytes) {
  if (bytes == 0) return "0 B";
  const bool negative = bytes < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
  if (magnitude < 1024) return fmt::format("{} B", bytes);
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  std::uint64_t quotient = magnitude, remainder = 0;
  int divisions = 0;
  while (divisions < 4 && quotient >= 1024) {
    remainder = quotient % 1024;
    quotient /= 1024;
    ++divisions;
  }
  return fmt::format("{}{}.{} {}", negative ? "-" : "", quotient, remainder * 10 / 1024, kUnits[divisions - 1]);
}

std::string format_timestamp(std::string_view rfc3339) {
  auto t = util::parse_rfc3339(rfc3339);
  return t ? util::format_table_time(*t) : std::string();
}

std::optional<std::string> format_optional_timestamp(const std::optional<std::string>& rfc3339) {
  if (!rfc3339) return std::nullopt;
  return format_timestamp(*rfc3339);
}

std::string format_relative_time_at(const std::optional<std::string>& rfc3339, util::UnixTime now) {
  if (!rfc3339 || rfc3339->empty()) return "-";
  auto t = util::parse_rfc3339(*rfc3339);
  if (!t) return *rfc3339;
  return util::relative_age_text(util::seconds_between(*t, now));
}

std::string format_relative_time(const std::optional<std::string>& rfc3339) {
  return format_relative_time_at(rfc3339, util::unix_now());
}

std::string format_optional_number(std::optional<std::int64_t> n) { return n ? std::to_string(*n) : "-"; }

bool confirm_yes_no(std::string_view prompt, bool skip, util::Output& out, util::Input& in) {
  if (skip) return true;
  out.print(fmt::format("{} (yes/no): ", prompt));
  out.flush();
  auto line = in.read_line();
  return line && util::trim_unicode_space(*line) == "yes";
}

bool confirm_yes_no(const Context& ctx, std::string_view prompt, bool skip) {
  return confirm_yes_no(prompt, skip, ctx.out(), ctx.in());
}

bool confirm_or_cancel(const Context& ctx, std::string_view prompt, bool skip) {
  if (confirm_yes_no(ctx, prompt, skip)) return true;
  ctx.err().print("已取消\n");
  return false;
}

}  // namespace quarn::core
