#pragma once
// Shell-style patterns: matching names against them, and the files of a
// folder tree a pattern names.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn::util {

// A shell-style pattern: "?" one character, "*" any run, "[abc]", "[a-z]",
// "[!abc]" one character of (or outside) a set; case-sensitive; a leading "."
// needs no literal match. Characters are Unicode characters (UTF-8).
class Glob {
 public:
  // Throws quarn::Error describing the syntax fault (an unclosed "[").
  explicit Glob(std::string_view pattern);
  // `slash_is_plain`: "*" and "?" match "/" too (whole repository paths).
  bool matches(std::string_view text, bool slash_is_plain = false) const;
  bool has_wildcards() const { return wild_; }

 private:
  struct Token {
    enum Kind { Char, Any, Star, Set } kind = Char;
    char32_t ch = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };
  std::vector<Token> tokens_;
  bool wild_ = false;
};

// Matches of a file-system pattern split at "/" (a "**" component any number
// of folder levels), folders visited in ascending name order, depth first; the
// paths keep the pattern's own prefix. Only regular files (after links).
// Throws quarn::Error on a syntax fault ("**" not a whole component included).
std::vector<std::string> glob_files(std::string_view pattern);

}  // namespace quarn::util
