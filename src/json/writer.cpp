#include "json/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quarn::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at p (p[0] >= 0x80), or 0.
std::size_t utf8_len(const unsigned char* p, std::size_t avail) {
  unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) return (avail >= 2 && (p[1] & 0xC0) == 0x80) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (avail < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;
    if (c == 0xED && p[1] >= 0xA0) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (avail < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;
    if (c == 0xF4 && p[1] >= 0x90) return 0;
    return 4;
  }
  return 0;
}

// Shortest round-trip digits of a finite, non-zero |d|, and the decimal
// exponent k with |d| = digits * 10^k.
void shortest_digits(double d, std::string& digits, int& k) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t epos = s.find('e');
  std::string_view mant = s.substr(0, epos);
  int exp = 0;
  std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
  digits.clear();
  for (char c : mant)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  k = exp - static_cast<int>(digits.size()) + 1;
}

void write_pretty_rec(std::string& out, const Value& v, int indent, bool sort);

void newline_indent(std::string& out, int indent) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * 2, ' ');
}

void write_pretty_rec(std::string& out, const Value& v, int indent, bool sort) {
  switch (v.kind()) {
    case Kind::Array: {
      const Array& a = v.as_array();
      if (a.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& e : a) {
        if (!first) out += ',';
        first = false;
        newline_indent(out, indent + 1);
        write_pretty_rec(out, e, indent + 1, sort);
      }
      newline_indent(out, indent);
      out += ']';
      return;
    }
    case Kind::Object: {
      const Object& o = v.as_object();
      if (o.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      auto emit = [&](const Object::Entry& e, bool first) {
        if (!first) out += ',';
        newline_indent(out, indent + 1);
        append_quoted(out, e.first);
        out += ": ";
        write_pretty_rec(out, e.second, indent + 1, sort);
      };
      if (!sort || o.keys_sorted()) {
        bool first = true;
        for (const auto& e : o) {
          emit(e, first);
          first = false;
        }
      } else {
        std::vector<const Object::Entry*> order;
        order.reserve(o.size());
        for (const auto& e : o) order.push_back(&e);
        std::stable_sort(order.begin(), order.end(),
                         [](const Object::Entry* a, const Object::Entry* b) { return a->first < b->first; });
        bool first = true;
        for (const auto* e : order) {
          emit(*e, first);
          first = false;
        }
      }
      newline_indent(out, indent);
      out += '}';
      return;
    }
    default: append_compact(out, v);
  }
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t run = 0;  // start of the pending plain run
  std::size_t i = 0;
  auto flush = [&](std::size_t upto) {
    if (upto > run) out.append(s.data() + run, upto - run);
  };
  while (i < n) {
    unsigned char c = p[i];
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t len = utf8_len(p + i, n - i);
      if (len) {
        i += len;
        continue;
      }
      flush(i);
      out += "\xEF\xBF\xBD";
      ++i;
      run = i;
      continue;
    }
    flush(i);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++i;
    run = i;
  }
  flush(n);
  out += '"';
}

void append_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  if (std::signbit(d)) out += '-';
  if (d == 0) {
    out += "0.0";
    return;
  }
  std::string digits;
  int k = 0;
  shortest_digits(d, digits, k);
  const int length = static_cast<int>(digits.size());
  const int kk = length + k;
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk), std::string::npos);
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
}

std::string format_double(double d) {
  std::string s;
  append_double(s, d);
  return s;
}

std::string format_double_plain(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(d)) out += '-';
  if (d == 0) return out + "0.0";
  std::string digits;
  int k = 0;
  shortest_digits(d, digits, k);
  const int length = static_cast<int>(digits.size());
  const int kk = length + k;
  if (kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else if (k >= 0) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk), std::string::npos);
  }
  return out;
}

void append_compact(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::Null: out += "null"; return;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case Kind::Int: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_int());
      out.append(buf, r.ptr);
      return;
    }
    case Kind::UInt: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_uint());
      out.append(buf, r.ptr);
      return;
    }
    case Kind::Double: append_double(out, v.as_double()); return;
    case Kind::String: append_quoted(out, v.as_string()); return;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const auto& e : v.as_array()) {
        if (!first) out += ',';
        first = false;
        append_compact(out, e);
      }
      out += ']';
      return;
    }
    case Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& [k, e] : v.as_object()) {
        if (!first) out += ',';
        first = false;
        append_quoted(out, k);
        out += ':';
        append_compact(out, e);
      }
      out += '}';
      return;
    }
  }
}

void append_pretty(std::string& out, const Value& v, bool sort_keys) { write_pretty_rec(out, v, 0, sort_keys); }

std::string write_pretty(const Value& v) {
  std::string out;
  append_pretty(out, v, true);
  out += '\n';
  return out;
}

std::string write_pretty_ordered(const Value& v) {
  std::string out;
  append_pretty(out, v, false);
  out += '\n';
  return out;
}

std::string write_compact(const Value& v) {
  std::string out;
  append_compact(out, v);
  return out;
}

}  // namespace quarn::json
