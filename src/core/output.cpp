/*
 * Renders JSON values, JSON text and records for printing, formats table cells and asks the yes/no
 * question. With no jq expression or an identity one, a value prints whole; another expression is
 * applied first, to an array one element at a time. PrettyArray puts the brackets and commas
 * around those elements and sends its text to the output through a sink, so finish() has to follow
 * the last element. The overloads that take a Context draw their streams and filter from it and
 * leave the work to the others.
 */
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
  // The result is owned here, so its string is moved out instead of copied.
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
  // No filter and an identity filter differ for a string: without one it prints quoted as JSON,
  // with one it prints bare.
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

// The sink keeps a reference to out, so the Output must outlive this object.
PrettyArray::PrettyArray(util::Output& out, JsonKeyOrder order)
    : order_(order), sink_([&out](std::string_view piece) { out.raw(piece); }) {}

// Writes what goes before an element, so no element needs to know whether another follows: 1 and 2
// come out as "[\n  1", ",\n  2" and, from finish(), "\n]\n".
void PrettyArray::next() {
  sink_.text() += first_ ? "[\n  " : ",\n  ";
  first_ = false;
}

void PrettyArray::add(const json::Value& element) {
  next();
  json::append_pretty(sink_.text(), element, order_ == JsonKeyOrder::Sorted, 1);
  sink_.spill();
}

void PrettyArray::finish() {
  // If first_ is still set, no bracket was opened, and the empty array is written in one piece.
  sink_.text() += first_ ? "[]\n" : "\n]\n";
  sink_.flush();
}

void write_json_text(util::Output& out, std::string_view json_text, const std::optional<std::string>& jq,
                     JsonKeyOrder order) {
  json::TextSink sink([&out](std::string_view piece) { out.raw(piece); });
  // An absent filter and an empty one both give an empty view; has_value() is what tells them
  // apart.
  write_jq_text(json_text, jq ? std::string_view(*jq) : std::string_view(), order == JsonKeyOrder::Sorted,
                jq.has_value(), sink);
}

std::string render_json_text(std::string_view json_text, const std::optional<std::string>& jq, JsonKeyOrder order) {
  std::string text;
  json::TextSink sink([&text](std::string_view piece) { text.append(piece); });
  write_jq_text(json_text, jq ? std::string_view(*jq) : std::string_view(), order == JsonKeyOrder::Sorted,
                jq.has_value(), sink);
  return text;
}

void print_json_text(const Context& ctx, std::string_view json_text, JsonKeyOrder order) {
  write_json_text(ctx.out(), json_text, ctx.jq(), order);
}

void print_json(const Context& ctx, const json::Value& value, JsonKeyOrder order) {
  const std::optional<std::string>& jq = ctx.jq();
  if (!value.is_array()) return ctx.out().raw(render_json(value, jq, order));
  // An array, filtered or not, is written an element at a time: every
  // filter maps an array element by element.
  PrettyArray out(ctx.out(), order);
  if (!jq || jq_is_identity(*jq)) {
    for (const auto& e : value.as_array()) out.add(e);
  } else {
    // Built once for all elements and before the first add(), so an exception from building it
    // comes before the opening bracket.
    const JqFilter filter(*jq);
    for (const auto& e : value.as_array()) out.add(filter.apply_to_element(e));
  }
  out.finish();
}

namespace detail {

void print_json_list(const Context& ctx, std::size_t count,
                     const std::function<void(std::string&, std::size_t)>& pretty,
                     const std::function<json::Value(std::size_t)>& value) {
  const std::optional<std::string>& jq = ctx.jq();
  PrettyArray out(ctx.out());
  if (!jq || jq_is_identity(*jq)) {
    for (std::size_t i = 0; i < count; ++i) out.add_written([&](std::string& text) { pretty(text, i); });
  } else {
    // Every filter maps an array element by element: only one element's
    // value is built at a time.
    const JqFilter filter(*jq);
    for (std::size_t i = 0; i < count; ++i) out.add(filter.apply_to_element(value(i)));
  }
  out.finish();
}

void print_json_record(const Context& ctx, const std::function<void(std::string&)>& pretty,
                       const std::function<json::Value()>& value) {
  const std::optional<std::string>& jq = ctx.jq();
  // Only a filter that changes the record needs it as a value; print_json then applies that
  // filter.
  if (jq && !jq_is_identity(*jq)) return print_json(ctx, value());
  // A record is an object, never the bare text a string result prints as.
  std::string text;
  pretty(text);
  text += '\n';
  ctx.out().raw(text);
}

}  // namespace detail

std::string format_size(std::int64_t bytes) {
  if (bytes == 0) return "0 B";
  const bool negative = bytes < 0;
  // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude does
  // not fit the signed type.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
  if (magnitude < 1024) return fmt::format("{} B", bytes);
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  std::uint64_t quotient = magnitude, remainder = 0;
  int divisions = 0;
  // 1536 gives quotient 1 and remainder 512, and 512 * 10 / 1024 is 5: "1.5 KB". The limit of four
  // keeps larger sizes in TB, and magnitude >= 1024 ensures one division, so the index below is
  // never -1.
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
  // No timestamp stays empty, while one that cannot be parsed becomes an empty string.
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
  // The prompt has no newline, so it is flushed before the read waits for an answer.
  out.flush();
  auto line = in.read_line();
  return line && util::trim_unicode_space(*line) == "yes";
}

bool confirm_yes_no(const Context& ctx, std::string_view prompt, bool skip) {
  return confirm_yes_no(prompt, skip, ctx.out(), ctx.in());
}

bool confirm_or_cancel(const Context& ctx, std::string_view prompt, bool skip) {
  if (confirm_yes_no(ctx, prompt, skip)) return true;
  // Goes to standard error, which keeps standard output free for the command's own result.
  ctx.err().print("已取消\n");
  return false;
}

}  // namespace quarn::core
