/*
 * Turns a command line into either a tree of matched values or a finished text to print: help,
 * version or a framed error. Words are read from left to right, and each goes to the innermost
 * entry of a stack of levels, one per command entered so far. When the words run out, environment
 * values and defaults are filled in and the rules on conflicts and required arguments are checked
 * from the deepest level up; then global options are copied between levels. Errors travel as a
 * thrown Failure that the run loop catches, while help and version end the loop early through a
 * stored outcome. A Jaro similarity score at the end supplies the "a similar ... exists" tips.
 */
#include "cli/tree/parser.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include "cli/tree/help.h"
#include "cli/tree/integer_range.h"
#include "cli/tree/text_util.h"
#include "util/error.h"
#include "util/text.h"

namespace quarn::cli {
namespace {

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kReset = "\x1b[0m";

// Returns the plain text when color is off, so callers can style without checking first. With
// color on, the reset code is appended here, so styles never run on into the text that follows.
std::string styled(std::string_view text, std::string_view sgr, bool color) {
  if (!color) return std::string(text);
  std::string s(sgr);
  s += text;
  s += kReset;
  return s;
}

// Thrown by fail() and caught in Parser::run(), which adds the usage line and the hint around the
// message. The message itself therefore carries no "error:" prefix and no final newline.
struct Failure {
  ParseErrorKind kind;
  std::string message;
  std::vector<std::string> tips;
};

// The last command in chain decides which usage line is shown. Each tip is preceded by a blank
// line, and one more blank line separates the tips, or the message when there are none, from the
// usage.
std::string frame_error(const std::vector<const Command*>& chain, std::string_view bin, const Failure& f, bool color) {
  std::string out = styled("error:", "\x1b[1m\x1b[31m", color);
  out += ' ';
  out += f.message;
  out += '\n';
  for (auto& t : f.tips) {
    out += "\n  ";
    out += styled("tip:", "\x1b[32m", color);
    out += ' ';
    out += t;
    out += '\n';
  }
  out += '\n';
  out += styled("Usage:", "\x1b[1m\x1b[4m", color);
  out += ' ';
  out += render_usage(chain, bin);
  out += "\n\nFor more information, try ";
  out += styled("'--help'", kBold, color);
  out += ".\n";
  return out;
}

// Accepts one optional sign, digits and at most one dot, with at least one digit: "-1.5" and "5."
// pass, while "-", "-." and "1e5" do not. It decides whether a word starting with '-' may be a
// negative number rather than an option.
bool is_number(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  if (s.empty()) return false;
  bool digit = false, dot = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !dot) dot = true;
    else return false;
  }
  return digit;
}

// Integer check with the messages of the usual integer parsers.
std::optional<std::string> integer_error(const Arg& a, const std::string& v) {
  // These two types can hold values above INT64_MAX, so they get their own limit below. A leading
  // '-' is not stripped for them and then fails as an invalid digit.
  bool wide_unsigned = a.type == ValueType::U64 || a.type == ValueType::USize;
  const std::optional<IntegerRange> type_range = integer_type_range(a.type);
  // A type without an integer range has nothing to check here, so no error is returned for it.
  if (!type_range) return std::nullopt;
  if (v.empty()) return "cannot parse integer from empty string";
  std::string_view s = v;
  bool neg = false;
  if (s[0] == '+') {
    s.remove_prefix(1);
  } else if (s[0] == '-' && !wide_unsigned) {
    neg = true;
    s.remove_prefix(1);
  }
  if (s.empty()) return "invalid digit found in string";
  // 128 bits leave room for one more digit after any accepted prefix. As the limit is tested after
  // every digit, n cannot overflow however long the input is.
  __int128 n = 0;
  // The limit applies to the magnitude, since the sign is added later. Negating INT64_MIN in 128
  // bits gives 2^63, one more than INT64_MAX, so the lowest 64-bit value is still accepted.
  const __int128 limit = wide_unsigned ? static_cast<__int128>(UINT64_MAX)
                                       : (neg ? -static_cast<__int128>(INT64_MIN) : static_cast<__int128>(INT64_MAX));
  for (char c : s) {
    if (c < '0' || c > '9') return "invalid digit found in string";
    n = n * 10 + (c - '0');
    if (n > limit) return neg ? "number too small to fit in target type" : "number too large to fit in target type";
  }
  if (neg) n = -n;
  // The 64-bit limit above only guards the parsing; narrower types and declared bounds are
  // enforced here. With bounds 1 and 10, the input "12" gives "12 is not in 1..=10".
  const IntegerRange range = declared_range(a, *type_range);
  const __int128 lo = range.lo, hi = range.hi;
  if (n < lo || n > hi) {
    // Formats by hand because std::to_string has no __int128 overload. The do/while runs once even
    // for zero, which gives "0" instead of an empty string.
    auto text = [](__int128 x) {
      bool m = x < 0;
      unsigned __int128 u = m ? static_cast<unsigned __int128>(-x) : static_cast<unsigned __int128>(x);
      std::string d;
      do {
        d.insert(d.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
        u /= 10;
      } while (u);
      return m ? "-" + d : d;
    };
    return text(n) + " is not in " + text(lo) + "..=" + text(hi);
  }
  return std::nullopt;
}

// Lists the values to show in messages. Hidden ones are left out here, yet checked_value() still
// accepts them. A Bool argument without its own list shows "true" and "false".
std::vector<std::string> visible_possible(const Arg& a) {
  std::vector<std::string> v;
  if (!a.possible_values.empty()) {
    for (auto& p : a.possible_values)
      if (!p.hidden) v.push_back(p.name);
  } else if (a.type == ValueType::Bool) {
    v = {"true", "false"};
  }
  return v;
}

// Returns a pointer into candidates, so the vector must outlive the result, or null when no score
// is above the threshold. On a tie the earlier candidate stays, because the comparison is strict.
const std::string* best_match(std::string_view word, const std::vector<std::string>& candidates) {
  const std::string* best = nullptr;
  double score = 0.8;  // lower thresholds suggest unrelated names ("page" -> "assignee")
  for (auto& c : candidates) {
    double s = similarity(word, c);
    if (s > score) {
      score = s;
      best = &c;
    }
  }
  return best;
}

// Parsing state for one command on the path from the root to the current subcommand. The last
// element of chain is that command, so chain must not be empty when cmd() is called.
struct Level {
  std::vector<const Command*> chain;
  // Not owned. Points to the parser's result_ for the root, or to a Matches held by the parent's
  // sub pointer, so it stays valid when the vector of levels reallocates.
  Matches* m = nullptr;
  std::vector<const Arg*> args;
  std::vector<const Arg*> positionals;
  // Index of the positional that gets the next plain word. It moves on after a single-value
  // positional and stays put on a multiple one, which therefore takes all later words.
  std::size_t pos_index = 0;
  bool pos_started = false;  // the positional at pos_index already took words (multiple)
  // Set when an argument is given on the command line or an external subcommand is taken.
  // Environment values and defaults leave it unset, so they do not count for
  // arg_required_else_help.
  bool explicit_any = false;
  // Command-line arguments come first, then those filled from the environment. validate() walks
  // this list, so a conflict message names the earlier argument first.
  std::vector<std::string> order;  // ids in the order first given
  BuiltinFlags builtin;
  const Command& cmd() const { return *chain.back(); }
};

// Handles one command line and is run once, since run() moves the results out. It keeps references
// to the command tree and to argv, so both must outlive it.
class Parser {
 public:
  Parser(const Command& root, const std::vector<std::string>& argv, const ParseSettings& st)
      : root_(root), argv_(argv), st_(st) {
    if (!argv.empty()) {
      std::string_view b = argv[0];
      auto slash = b.rfind('/');
      // Keeps only the last path component for usage lines, so "/usr/bin/app" becomes "app". A
      // path that ends in '/' leaves nothing, and then the root command's name is used.
      if (slash != std::string_view::npos) b.remove_prefix(slash + 1);
      bin_ = std::string(b);
    }
    if (bin_.empty()) bin_ = root.name;
  }

  // Has three exits: a stored special outcome, a full match, or a caught Failure. finish() can
  // itself store a special outcome, so special_ is tested after it and before the matches are
  // moved out.
  ParseOutcome run() {
    ParseOutcome out;
    try {
      push_level({&root_}, &result_);
      while (i_ < argv_.size() && !finished_) step();
      if (!finished_) finish();
      if (special_) return std::move(*special_);
      out.status = ParseStatus::Matched;
      out.matches = std::move(result_);
      out.path = path();
    } catch (const Failure& f) {
      out.status = ParseStatus::Error;
      out.error = f.kind;
      out.path = path();
      // The innermost level reached supplies the usage line, and path() likewise tells the caller
      // how far parsing got.
      out.text = frame_error(levels_.back().chain, bin_, f, st_.color);
    }
    return out;
  }

 private:
  // Starts at 1 to leave out the root, so a command line without subcommands gives an empty path.
  std::vector<std::string> path() const {
    std::vector<std::string> p;
    for (std::size_t k = 1; k < levels_.size(); ++k) p.push_back(levels_[k].cmd().name);
    return p;
  }

  // May reallocate levels_, which leaves earlier Level references dangling. Callers must not touch
  // theirs afterwards.
  void push_level(std::vector<const Command*> chain, Matches* m) {
    Level L;
    L.chain = std::move(chain);
    L.m = m;
    L.args = effective_args(L.chain);
    for (auto* a : L.args)
      if (a->kind == ArgKind::Positional) L.positionals.push_back(a);
    L.builtin = builtin_flags(L.chain);
    levels_.push_back(std::move(L));
  }

  [[noreturn]] void fail(ParseErrorKind k, std::string msg, std::vector<std::string> tips = {}) {
    throw Failure{k, std::move(msg), std::move(tips)};
  }

  void check_utf8(const std::string& w) {
    if (!util::is_valid_utf8(w))
      fail(ParseErrorKind::InvalidUtf8, "invalid UTF-8 was detected in one or more arguments");
  }

  // Consumes at least one word. i_ already points past w when the handlers run, so an option that
  // needs values reads them from i_ onwards.
  void step() {
    const std::string& w = argv_[i_++];
    check_utf8(w);
    // Valid only until enter() pushes a level, so nothing uses it after word() returns.
    Level& L = levels_.back();
    // Tested before "--", so once a trailing positional has begun, even "--" is stored as one of
    // its values. That positional is never moved past, so add_positional() cannot fail here.
    if (trailing_) {
      add_positional(L, w);
      return;
    }
    // After "--", words are neither options nor subcommands; they can only fill positionals, and a
    // surplus word is an error.
    if (escaped_) {
      if (!add_positional(L, w)) unexpected(L, w);
      return;
    }
    if (w == "--") {
      escaped_ = true;
      return;
    }
    // The length tests matter: "--" was handled above, and a lone "-" falls through to word() as
    // an ordinary word.
    if (w.size() > 2 && w[0] == '-' && w[1] == '-') {
      long_option(L, w);
    } else if (w.size() > 1 && w[0] == '-') {
      short_options(L, w);
    } else {
      word(L, w);
    }
  }

  const Arg* current_positional(const Level& L) const {
    return L.pos_index < L.positionals.size() ? L.positionals[L.pos_index] : nullptr;
  }

  // A word beginning with '-' that the next positional takes as its value.
  bool hyphen_value_ok(const Level& L, const std::string& w) const {
    const Arg* p = current_positional(L);
    if (!p) return false;
    return p->allow_hyphen_values || (p->allow_negative_numbers && is_number(w));
  }

  // Searches options and flags by name and by both kinds of alias; hidden aliases match too,
  // although they are not offered as suggestions. Positionals are skipped.
  const Arg* find_long(const Level& L, std::string_view name) const {
    for (auto* a : L.args) {
      if (a->kind == ArgKind::Positional) continue;
      if (a->long_name == name) return a;
      for (auto& s : a->visible_long_aliases)
        if (s == name) return a;
      for (auto& s : a->hidden_long_aliases)
        if (s == name) return a;
    }
    return nullptr;
  }
  const Arg* find_short(const Level& L, char c) const {
    for (auto* a : L.args) {
      if (a->kind == ArgKind::Positional) continue;
      if (a->short_name == c) return a;
      for (char s : a->visible_short_aliases)
        if (s == c) return a;
      for (char s : a->hidden_short_aliases)
        if (s == c) return a;
    }
    return nullptr;
  }

  void long_option(Level& L, const std::string& w) {
    // A multiple positional that allows hyphens and has already taken a word also takes this one,
    // even if it spells a known option.
    if (L.pos_started && current_positional(L) && current_positional(L)->allow_hyphen_values) {
      add_positional(L, w);
      return;
    }
    std::string_view body = std::string_view(w).substr(2);
    // Stays unset without '=', while "--name=" sets it to an empty string. take_option() treats
    // the two differently: only the unset case may read the following words.
    std::optional<std::string> inline_value;
    auto eq = body.find('=');
    if (eq != std::string_view::npos) {
      inline_value = std::string(body.substr(eq + 1));
      body = body.substr(0, eq);
    }
    const Arg* a = find_long(L, body);
    if (!a) {
      // Reached only when no declared argument has this name, so a command's own "help" or
      // "version" option wins over the built-in one.
      if (body == "help" && L.builtin.help_long) return show_help(true);
      if (body == "version" && L.builtin.version_long) return show_version(true);
      // An unknown "--word" is a mistyped option unless the positional takes
      // every remaining word.
      if (hyphen_value_ok(L, w) && current_positional(L)->trailing) {
        add_positional(L, w);
        return;
      }
      std::vector<std::string> names;
      for (auto* x : L.args) {
        if (x->hidden || x->long_name.empty()) continue;
        names.push_back(x->long_name);
        for (auto& s : x->visible_long_aliases) names.push_back(s);
      }
      if (L.builtin.help_long) names.push_back("help");
      if (L.builtin.version_long) names.push_back("version");
      std::vector<std::string> tips;
      if (auto* best = best_match(body, names)) tips.push_back("a similar argument exists: '--" + *best + "'");
      else if (!L.positionals.empty()) tips.push_back("to pass '" + w + "' as a value, use '-- " + w + "'");
      // eq is counted from after the two dashes, hence the + 2. For "--foo=bar", eq is 3 and the
      // first 5 characters, "--foo", are shown without the value.
      fail(ParseErrorKind::UnknownArgument,
           "unexpected argument '" + std::string(w.substr(0, eq == std::string_view::npos ? w.size() : eq + 2)) +
               "' found",
           tips);
    }
    take_option(L, *a, std::move(inline_value));
  }

  void short_options(Level& L, const std::string& w) {
    if (L.pos_started && current_positional(L) && current_positional(L)->allow_hyphen_values) {
      add_positional(L, w);
      return;
    }
    // Numbers are tested before the letters of the cluster, so "-1" goes to a positional that
    // takes negative numbers even if '1' is a short option.
    if (is_number(w) && hyphen_value_ok(L, w)) {
      add_positional(L, w);
      return;
    }
    // A cluster with a letter the command does not know, before any option
    // that takes the rest of the word as its value ("-bdev"), is a value for
    // a positional that takes words beginning with '-' ("-/wiki").
    if (hyphen_value_ok(L, w)) {
      for (std::size_t j = 1; j < w.size(); ++j) {
        char c = w[j];
        const Arg* a = static_cast<unsigned char>(c) < 0x80 ? find_short(L, c) : nullptr;
        bool known = a || (c == 'h' && L.builtin.help_short) || (c == 'V' && L.builtin.version_short);
        if (!known) {
          add_positional(L, w);
          return;
        }
        // What follows such an option is its value, not more letters, so the scan for unknown
        // letters must stop here.
        if (a && a->takes_value()) break;
      }
    }
    // Walks the cluster letter by letter. Flags and counts continue to the next letter, while the
    // first option that takes a value uses up the rest of the word and ends the loop.
    for (std::size_t j = 1; j < w.size(); ++j) {
      char c = w[j];
      // Bytes from 0x80 up belong to multi-byte characters and are never looked up as short names.
      const Arg* a = static_cast<unsigned char>(c) < 0x80 ? find_short(L, c) : nullptr;
      if (!a) {
        if (c == 'h' && L.builtin.help_short) return show_help(false);
        if (c == 'V' && L.builtin.version_short) return show_version(false);
        if (j == 1 && hyphen_value_ok(L, w)) {
          add_positional(L, w);
          return;
        }
        // Moves k past the whole character, so the message does not cut a multi-byte one in half.
        std::size_t k = j;
        util::next_code_point(w, k);
        std::string shown = "-" + w.substr(j, k - j);
        std::vector<std::string> tips;
        if (j == 1 && !L.positionals.empty()) tips.push_back("to pass '" + w + "' as a value, use '-- " + w + "'");
        fail(ParseErrorKind::UnknownArgument, "unexpected argument '" + shown + "' found", tips);
      }
      if (a->kind == ArgKind::Flag || a->kind == ArgKind::Count) {
        if (j + 1 < w.size() && w[j + 1] == '=')
          fail(ParseErrorKind::UnexpectedValue,
               "unexpected value '" + w.substr(j + 2) + "' for '" + arg_display(*a) + "' found; no more were expected");
        take_option(L, *a, std::nullopt);
        continue;
      }
      // Both "-n5" and "-n=5" yield "5". "-n=" still passes an empty inline value, because the
      // test below looks at the length of the word and not at rest; a bare "-n" reads its value
      // from the next words.
      std::string rest = w.substr(j + 1);
      if (!rest.empty() && rest[0] == '=') rest.erase(0, 1);
      if (j + 1 < w.size()) take_option(L, *a, std::move(rest));
      else take_option(L, *a, std::nullopt);
      return;
    }
  }

  // Records one use of an argument and returns its entry. Repeating is an error unless the
  // argument is multiple, a count or a positional. The first use clears the entry and notes the id
  // in order; later uses only raise the counter, so their values add up.
  Matches::Entry& begin_occurrence(Level& L, const Arg& a) {
    auto& e = L.m->args[a.id];
    if (e.source == ValueSource::CommandLine && e.occurrences > 0 && !a.multiple && a.kind != ArgKind::Count &&
        a.kind != ArgKind::Positional)
      fail(ParseErrorKind::ArgumentRepeated, "the argument '" + arg_display(a) + "' cannot be used multiple times");
    if (e.source != ValueSource::CommandLine) {
      e.values.clear();
      e.source = ValueSource::CommandLine;
      e.occurrences = 0;
      L.order.push_back(a.id);
    }
    ++e.occurrences;
    L.explicit_any = true;
    return e;
  }

  void take_option(Level& L, const Arg& a, std::optional<std::string> inline_value) {
    if (a.kind == ArgKind::Flag || a.kind == ArgKind::Count) {
      if (inline_value)
        fail(ParseErrorKind::UnexpectedValue,
             "unexpected value '" + *inline_value + "' for '" + arg_display(a) + "' found; no more were expected");
      auto& e = begin_occurrence(L, a);
      // A count stores its running total as text, replacing the previous one: "-vvv" ends with the
      // single value "3".
      e.values = {a.kind == ArgKind::Flag ? std::string("true") : std::to_string(e.occurrences)};
      return;
    }
    begin_occurrence(L, a);
    std::vector<std::string> vals;
    if (inline_value) {
      vals.push_back(std::move(*inline_value));
    } else if (a.require_equals) {
      if (a.min_values > 0)
        fail(ParseErrorKind::MissingValue, "equal sign is needed when assigning values to '" + arg_display(a) + "'");
    } else {
      // At least one value may be read even if max_values is zero or negative. The loop can stop
      // earlier, at the end of the words or at one that looks like an option.
      std::size_t maxv = static_cast<std::size_t>(std::max(1, a.max_values));
      while (vals.size() < maxv && i_ < argv_.size()) {
        const std::string& n = argv_[i_];
        // A lone "-" is accepted as a value. "--" counts as an option here, so it ends the list
        // unless the argument allows hyphen values.
        bool looks_option = n.size() > 1 && n[0] == '-';
        if (looks_option && !(a.allow_hyphen_values || (a.allow_negative_numbers && is_number(n)))) break;
        // When the value is optional, a word that names a subcommand is left for the subcommand.
        // Once a first value is taken, or when a value is mandatory, such a word is read as a
        // value.
        if (a.min_values == 0 && vals.empty() && levels_.back().cmd().find_sub(n)) break;
        check_utf8(n);
        vals.push_back(n);
        ++i_;
      }
    }
    if (vals.empty()) {
      if (a.min_values == 0) {
        // Without a default_missing_value the argument is recorded as given but with no values.
        if (a.default_missing_value) vals.push_back(*a.default_missing_value);
      } else {
        std::string msg = "a value is required for '" + arg_display(a) + "' but none was supplied";
        auto pv = visible_possible(a);
        if (!pv.empty()) msg += "\n  [possible values: " + join(pv, ", ") + "]";
        fail(ParseErrorKind::MissingValue, msg);
      }
    }
    add_values(L, a, vals);
  }

  // Appends and never clears, so repeated options and multiple positionals collect their values in
  // order. With ',' as delimiter, "a,,b" is stored as "a", "" and "b", each checked separately.
  void add_values(Level& L, const Arg& a, const std::vector<std::string>& vals) {
    auto& e = L.m->args[a.id];
    for (const auto& v : vals) {
      if (a.value_delimiter) {
        std::size_t start = 0;
        while (true) {
          auto p = v.find(a.value_delimiter, start);
          e.values.push_back(checked_value(a, v.substr(start, p == std::string::npos ? std::string::npos : p - start)));
          if (p == std::string::npos) break;
          start = p + 1;
        }
      } else {
        e.values.push_back(checked_value(a, v));
      }
    }
  }

  // Throws on a bad value and otherwise returns the text to store. A value given by an alias comes
  // back under its main name, so code that reads the matches sees one spelling.
  std::string checked_value(const Arg& a, const std::string& v) {
    std::string value = v;
    if (!a.possible_values.empty()) {
      const PossibleValue* hit = nullptr;
      for (auto& p : a.possible_values) {
        if (p.name == v) hit = &p;
        for (auto& al : p.aliases)
          if (al == v) hit = &p;
        if (hit) break;
      }
      if (!hit) {
        auto pv = visible_possible(a);
        std::vector<std::string> tips;
        if (auto* best = best_match(v, pv)) tips.push_back("a similar value exists: '" + *best + "'");
        fail(ParseErrorKind::InvalidValue,
             "invalid value '" + v + "' for '" + arg_display(a) + "'\n  [possible values: " + join(pv, ", ") + "]",
             tips);
      }
      value = hit->name;
    }
    switch (a.type) {
      case ValueType::Bool:
        if (v != "true" && v != "false")
          fail(ParseErrorKind::InvalidValue,
               "invalid value '" + v + "' for '" + arg_display(a) + "'\n  [possible values: true, false]");
        break;
      case ValueType::Path:
        if (v.empty())
          fail(ParseErrorKind::MissingValue, "a value is required for '" + arg_display(a) + "' but none was supplied");
        break;
      case ValueType::U8:
      case ValueType::U16:
      case ValueType::U32:
      case ValueType::I32:
      case ValueType::I64:
      case ValueType::U64:
      case ValueType::USize:
        if (auto err = integer_error(a, v))
          fail(ParseErrorKind::InvalidValue, "invalid value '" + v + "' for '" + arg_display(a) + "': " + *err);
        break;
      default: break;
    }
    if (a.check) {
      if (auto err = a.check(v))
        fail(ParseErrorKind::InvalidValue, "invalid value '" + v + "' for '" + arg_display(a) + "': " + *err);
    }
    return value;
  }

  // Returns false, with nothing changed, when all positionals are used up; the caller then decides
  // which error fits.
  bool add_positional(Level& L, const std::string& w) {
    const Arg* p = current_positional(L);
    if (!p) return false;
    auto& e = begin_occurrence(L, *p);
    (void)e;
    add_values(L, *p, {w});
    if (p->multiple) {
      L.pos_started = true;
      if (p->trailing) trailing_ = true;
    } else {
      ++L.pos_index;
      L.pos_started = false;
    }
    return true;
  }

  [[noreturn]] void unexpected(const Level& L, const std::string& w) {
    (void)L;
    fail(ParseErrorKind::UnknownArgument, "unexpected argument '" + w + "' found");
  }

  // Tries the meanings of a plain word in a fixed order: subcommand, built-in help, positional,
  // external subcommand, and then an error. A subcommand name therefore wins over a positional
  // value.
  void word(Level& L, const std::string& w) {
    const Command& c = L.cmd();
    // Subcommands are no longer looked for once a multiple positional has started, or after any
    // explicit argument if the command forbids mixing the two.
    bool subs_open = !L.pos_started && !(c.args_conflict_with_subcommands && L.explicit_any);
    if (subs_open && !c.subcommands.empty()) {
      if (const Command* sub = c.find_sub(w)) return enter(L, *sub);
      if (w == "help" && has_help_subcommand(c)) return help_subcommand();
    }
    if (add_positional(L, w)) return;
    if (levels_.size() == 1 && c.allow_external_subcommands && L.m->sub_name.empty()) return external(L, w);
    if (!c.subcommands.empty() && subs_open) {
      std::vector<std::string> names;
      for (auto& s : c.subcommands) {
        if (s.hidden) continue;
        names.push_back(s.name);
        for (auto& a : s.visible_aliases) names.push_back(a);
      }
      std::vector<std::string> tips;
      if (auto* best = best_match(w, names)) tips.push_back("a similar subcommand exists: '" + *best + "'");
      fail(ParseErrorKind::InvalidSubcommand, "unrecognized subcommand '" + w + "'", tips);
    }
    unexpected(L, w);
  }

  void enter(Level& L, const Command& sub) {
    L.m->sub_name = sub.name;
    L.m->sub = std::make_unique<Matches>();
    // Copied because the parent level keeps its own chain for its usage line and its error
    // messages.
    auto chain = L.chain;
    chain.push_back(&sub);
    Matches* m = L.m->sub.get();
    push_level(std::move(chain), m);  // invalidates L
  }

  // Takes every remaining word unparsed, options included, so the main loop ends after this. No
  // level is pushed, and the name is therefore absent from path().
  void external(Level& L, const std::string& w) {
    L.m->sub_name = w;
    L.m->sub = std::make_unique<Matches>();
    for (; i_ < argv_.size(); ++i_) {
      check_utf8(argv_[i_]);
      L.m->sub->external.push_back(argv_[i_]);
    }
    L.explicit_any = true;
  }

  // Follows the remaining words down the command tree and shows the long help of the last one
  // reached. Words starting with '-' are skipped, and no levels are pushed.
  void help_subcommand() {
    auto chain = levels_.back().chain;
    for (; i_ < argv_.size(); ++i_) {
      const std::string& w = argv_[i_];
      check_utf8(w);
      if (!w.empty() && w[0] == '-') continue;
      const Command* sub = chain.back()->find_sub(w);
      if (!sub) {
        std::vector<std::string> names;
        for (auto& s : chain.back()->subcommands)
          if (!s.hidden) names.push_back(s.name);
        std::vector<std::string> tips;
        if (auto* best = best_match(w, names)) tips.push_back("a similar subcommand exists: '" + *best + "'");
        Failure f{ParseErrorKind::InvalidSubcommand, "unrecognized subcommand '" + w + "'", tips};
        // Stored rather than thrown, so that the usage line comes from the chain walked here.
        // run() would use the current level instead.
        special_outcome(ParseStatus::Error, frame_error(chain, bin_, f, st_.color), ParseErrorKind::InvalidSubcommand);
        return;
      }
      chain.push_back(sub);
    }
    special_outcome(ParseStatus::Help, render_help(chain, bin_, true), ParseErrorKind::None);
  }

  void show_help(bool long_help) {
    special_outcome(ParseStatus::Help, render_help(levels_.back().chain, bin_, long_help), ParseErrorKind::None);
  }

  void show_version(bool long_version) {
    const std::string& v = long_version && !root_.long_version.empty() ? root_.long_version : root_.version;
    special_outcome(ParseStatus::Version, root_.name + " " + v + "\n", ParseErrorKind::None);
  }

  // Ends parsing with a ready text. finished_ stops the main loop and keeps finish() from running,
  // so "--help" works even when required arguments are missing.
  void special_outcome(ParseStatus s, std::string text, ParseErrorKind k) {
    ParseOutcome o;
    o.status = s;
    o.error = k;
    o.text = std::move(text);
    o.path = path();
    special_ = std::move(o);
    finished_ = true;
  }

  static bool present(const Level& L, std::string_view id) { return L.m->present(id); }

  const ArgGroup* find_group(const Level& L, std::string_view id) const {
    for (auto& g : L.cmd().groups)
      if (g.id == id) return &g;
    return nullptr;
  }
  const Arg* find_arg(const Level& L, std::string_view id) const {
    for (auto* a : L.args)
      if (a->id == id) return a;
    return nullptr;
  }
  std::string group_display(const Level& L, const ArgGroup& g) const {
    std::vector<std::string> v;
    for (auto& id : g.args)
      if (auto* a = find_arg(L, id)) v.push_back(arg_display(*a));
    std::string out = "<";
    out += join(v, "|");
    return out += '>';
  }

  // Fills in what the command line left open: first from the environment, then from the defaults.
  // It must run before validate(), which treats environment values like given ones when it looks
  // for conflicts.
  void apply_env_and_defaults(Level& L) {
    for (auto* a : L.args) {
      if (present(L, a->id)) continue;
      if (!a->env.empty()) {
        const char* ev = std::getenv(a->env.c_str());
        // An unset or empty variable, or one that is not valid UTF-8, is passed over and the
        // default applies.
        if (ev && *ev && util::is_valid_utf8(ev)) {
          std::string v(ev);
          auto& e = L.m->args[a->id];
          e.values.clear();
          e.occurrences = 0;
          e.source = ValueSource::Env;
          if (a->kind == ArgKind::Flag || a->kind == ArgKind::Count) {
            // For flags and counts, only these exact words turn the argument off; any other
            // non-empty text turns it on.
            bool off = v == "0" || v == "false" || v == "no" || v == "off" || v == "n" || v == "f";
            e.values = {a->kind == ArgKind::Flag ? (off ? "false" : "true") : (off ? "0" : "1")};
          } else {
            // Goes through the same splitting and checks as command-line values, so a bad variable
            // ends in a Failure.
            add_values(L, *a, {v});
          }
          L.order.push_back(a->id);
          continue;
        }
      }
      auto& e = L.m->args[a->id];
      e.source = ValueSource::Default;
      e.occurrences = 0;
      if (a->kind == ArgKind::Flag) e.values = {"false"};
      else if (a->kind == ArgKind::Count) e.values = {"0"};
      else e.values = a->default_values;
      // An option or positional without defaults leaves no entry behind, so a lookup finds nothing
      // instead of an empty list. e must not be used after this.
      if (e.values.empty() && a->kind != ArgKind::Flag && a->kind != ArgKind::Count) L.m->args.erase(a->id);
    }
  }

  // Checks one level and throws at the first broken rule, except that missing arguments are
  // collected and reported together. A subcommand may lift the requirements through
  // subcommand_negates_reqs, but conflicts are checked before that.
  void validate(Level& L, bool deepest) {
    const Command& c = L.cmd();
    bool has_sub = !L.m->sub_name.empty();
    if (!has_sub && c.arg_required_else_help && !L.explicit_any) {
      special_outcome(ParseStatus::Error, render_help(L.chain, bin_, false), ParseErrorKind::HelpOnMissing);
      // Unwinds to finish(), which skips the remaining levels. The outcome is already stored, so
      // the exception carries no data.
      throw Special{};
    }
    if (!has_sub && c.subcommand_required) {
      std::vector<std::string> names;
      for (auto& s : c.subcommands)
        if (!s.hidden) names.push_back(s.name);
      if (has_help_subcommand(c)) names.push_back("help");
      fail(ParseErrorKind::MissingSubcommand,
           "'" + command_bin_name(L.chain, bin_) +
               "' requires a subcommand but one was not provided\n  [subcommands: " + join(names, ", ") + "]");
    }
    (void)deepest;
    // Conflicts, in the order the arguments were given, in both directions.
    for (std::size_t x = 0; x < L.order.size(); ++x) {
      const Arg* a = find_arg(L, L.order[x]);
      if (!a || !present(L, a->id)) continue;
      for (std::size_t y = 0; y < L.order.size(); ++y) {
        if (x == y) continue;
        const Arg* b = find_arg(L, L.order[y]);
        if (!b || !present(L, b->id)) continue;
        bool clash = false;
        for (auto& id : a->conflicts_with) {
          if (id == b->id) clash = true;
          // A conflict id may name a group, in which case each member of that group clashes.
          if (auto* g = find_group(L, id); g && std::find(g->args.begin(), g->args.end(), b->id) != g->args.end())
            clash = true;
        }
        for (auto& id : b->conflicts_with) {
          if (id == a->id) clash = true;
          if (auto* g = find_group(L, id); g && std::find(g->args.begin(), g->args.end(), a->id) != g->args.end())
            clash = true;
        }
        for (auto& g : c.groups) {
          // A group that is not multiple admits one member, so any two present members clash
          // without declaring it themselves.
          if (g.multiple) continue;
          bool ha = std::find(g.args.begin(), g.args.end(), a->id) != g.args.end();
          bool hb = std::find(g.args.begin(), g.args.end(), b->id) != g.args.end();
          if (ha && hb) clash = true;
        }
        if (clash)
          fail(ParseErrorKind::Conflict,
               "the argument '" + arg_display(*a) + "' cannot be used with '" + arg_display(*b) + "'");
      }
    }
    if (has_sub && c.subcommand_negates_reqs) return;
    std::vector<std::string> missing;
    // Drops repeats, since one argument can be missing for several reasons, such as being required
    // itself and also required by another.
    auto add_missing = [&](std::string s) {
      if (std::find(missing.begin(), missing.end(), s) == missing.end()) missing.push_back(std::move(s));
    };
    for (auto* a : L.args) {
      if (present(L, a->id)) continue;
      bool has_default = a->takes_value() && !a->default_values.empty();
      if (a->required && !has_default) add_missing(arg_display(*a));
      if (!a->required_unless_present.empty() && !has_default) {
        // One listed argument is enough to lift the requirement.
        bool any = false;
        for (auto& id : a->required_unless_present) any = any || present(L, id);
        if (!any) add_missing(arg_display(*a));
      }
    }
    for (auto& id : L.order) {
      const Arg* a = find_arg(L, id);
      if (!a || !present(L, id)) continue;
      for (auto& r : a->requires_args) {
        // A requirement may name a group, and any one present member satisfies it. Groups are
        // looked up first, so a group wins over an argument with the same id.
        if (auto* g = find_group(L, r)) {
          bool any = false;
          for (auto& m : g->args) any = any || present(L, m);
          if (!any) add_missing(group_display(L, *g));
        } else if (auto* b = find_arg(L, r); b && !present(L, r)) {
          add_missing(arg_display(*b));
        }
      }
    }
    for (auto& g : c.groups) {
      if (!g.required) continue;
      bool any = false;
      for (auto& m : g.args) any = any || present(L, m);
      if (!any) add_missing(group_display(L, g));
    }
    if (!missing.empty())
      fail(ParseErrorKind::MissingRequired,
           "the following required arguments were not provided:\n  " + join(missing, "\n  "));
  }

  struct Special {};

  // Compares addresses, not ids: both levels must hold the very same Arg object, so a subcommand's
  // own argument with an equal id stays separate.
  static bool same_global(const Level& parent, const Arg* g) {
    if (!g->global) return false;
    return std::find(parent.args.begin(), parent.args.end(), g) != parent.args.end();
  }

  // Makes a global option visible at every level that shares it, wherever it was given. The upward
  // pass must come first: a value from the deepest level reaches the root, and the downward pass
  // then hands it to levels that have only a default or nothing.
  void propagate_globals() {
    for (std::size_t k = levels_.size(); k-- > 1;) {
      Level& child = levels_[k];
      Level& parent = levels_[k - 1];
      for (auto* g : child.args) {
        if (!same_global(parent, g)) continue;
        const auto* e = child.m->find(g->id);
        if (!e || e->source == ValueSource::Default) continue;
        const auto* p = parent.m->find(g->id);
        // A command-line value from the child replaces the parent's, so for a global given at both
        // levels the deeper one wins. An environment value only fills a gap or replaces a default.
        if (!p || p->source == ValueSource::Default || e->source == ValueSource::CommandLine)
          parent.m->args[g->id] = *e;
      }
    }
    for (std::size_t k = 1; k < levels_.size(); ++k) {
      Level& child = levels_[k];
      Level& parent = levels_[k - 1];
      for (auto* g : child.args) {
        if (!same_global(parent, g)) continue;
        const auto* p = parent.m->find(g->id);
        if (!p || p->source == ValueSource::Default) continue;
        const auto* e = child.m->find(g->id);
        if (!e || e->source == ValueSource::Default) child.m->args[g->id] = *p;
      }
    }
  }

  void finish() {
    try {
      // Runs from the deepest level up, so when several levels have errors the innermost one is
      // reported. Globals are copied only after every level has passed.
      for (std::size_t k = levels_.size(); k-- > 0;) {
        apply_env_and_defaults(levels_[k]);
        validate(levels_[k], k + 1 == levels_.size());
      }
    } catch (const Special&) {
      return;
    }
    propagate_globals();
  }

  const Command& root_;
  const std::vector<std::string>& argv_;
  ParseSettings st_;
  std::string bin_;
  std::vector<Level> levels_;
  Matches result_;
  // Starts at 1 because argv[0] is the program name. With an empty argv the loop in run() does not
  // start, and only the environment and defaults apply.
  std::size_t i_ = 1;
  bool escaped_ = false;
  bool trailing_ = false;
  bool finished_ = false;
  std::optional<ParseOutcome> special_;
};

}  // namespace

ParseOutcome parse(const Command& root, const std::vector<std::string>& argv, const ParseSettings& settings) {
  return Parser(root, argv, settings).run();
}

// Lets callers report their own errors, found after parsing, in the same layout. The usage line
// uses the root's name, since no argv is at hand here.
std::string format_usage_error(const Command& root, const std::vector<std::string>& path, const std::string& message,
                               bool color) {
  auto chain = resolve_command_path(root, path);
  return frame_error(chain, root.name, Failure{ParseErrorKind::None, message, {}}, color);
}

// Jaro similarity over bytes, from 0 for nothing in common to 1 for equal strings. "biuld" against
// "build" has 5 matches and 2 out of order, so it scores (1 + 1 + 4/5) / 3, about 0.93, enough for
// a tip.
double similarity(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // Equal characters match only if their positions differ by no more than this: 1 for words of 5
  // letters. The test for zero avoids unsigned wraparound with single characters.
  std::size_t range = std::max(a.size(), b.size()) / 2;
  range = range > 0 ? range - 1 : 0;
  std::vector<bool> ma(a.size()), mb(b.size());
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::size_t lo = i > range ? i - range : 0;
    std::size_t hi = std::min(b.size(), i + range + 1);
    for (std::size_t j = lo; j < hi; ++j) {
      // Each character of b is used once at most, so repeated letters do not count twice.
      if (mb[j] || a[i] != b[j]) continue;
      ma[i] = mb[j] = true;
      ++matches;
      break;
    }
  }
  // Avoids dividing by zero in the last term below.
  if (matches == 0) return 0.0;
  // Walks the matched characters of both strings in step and counts the places where they differ.
  // Both have the same number of matches, so k cannot run past the end. A swapped pair counts
  // twice, hence the halving below.
  std::size_t t = 0, k = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!ma[i]) continue;
    while (!mb[k]) ++k;
    if (a[i] != b[k]) ++t;
    ++k;
  }
  double m = static_cast<double>(matches);
  return (m / a.size() + m / b.size() + (m - t / 2.0) / m) / 3.0;
}

}  // namespace quarn::cli
