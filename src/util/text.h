#pragma once
// UTF-8 handling and terminal display widths.
//
// Widths follow the East Asian Width data of utf8proc: wide and fullwidth
// characters (CJK, most emoji) take two columns, combining marks and other
// zero-width characters none, control characters none. ANSI escape sequences
// (colours) take no room when a whole text is measured.
#include <cstddef>
#include <string>
#include <string_view>

namespace quarn::util {

// The replacement character written for bytes that are not valid UTF-8.
inline constexpr char32_t kReplacementChar = 0xFFFD;

bool is_valid_utf8(std::string_view s);

// Replaces every invalid sequence (each maximal invalid prefix) by U+FFFD;
// valid input comes back unchanged.
std::string repair_utf8(std::string_view s);

// Decodes the code point starting at byte `i` and moves `i` past it. An invalid
// sequence yields U+FFFD and moves past its maximal invalid prefix (at least one
// byte). `i` must be below `s.size()`.
char32_t next_code_point(std::string_view s, std::size_t& i);

void append_utf8(std::string& out, char32_t cp);

// Number of code points (invalid bytes count as replacement characters).
std::size_t char_count(std::string_view s);

// Columns taken by one character: 0 below U+0020 and from U+007F to U+009F,
// 1 for other ASCII, otherwise by East Asian Width (wide 2, combining 0).
std::size_t char_width(char32_t cp);

// Removes ANSI escape sequences: ESC "[" up to and including the next ASCII
// letter (or the end of the text). An ESC followed by anything else stays (it
// has no width) while the character after it is dropped.
std::string strip_ansi(std::string_view s);

// Columns the text takes on a terminal, escape sequences skipped. Emoji joined
// by U+200D count as one picture; U+FE0F widens the narrow character before it.
std::size_t display_width(std::string_view s);

// A text exactly `width` columns wide: padded with blanks when shorter; when
// longer, `width` dots for widths up to 3, else cut to width - 3 columns (blank-filled
// where a wide character does not fit) followed by "...". Escape sequences in a
// cut text are kept whole and take no room, and a colour reset is appended
// after the cut so a truncated painted cell cannot leave the terminal coloured
// or hold half a sequence.
std::string fit_cell(std::string_view s, std::size_t width);

// Like fit_cell but never pads: texts within `width` come back unchanged.
// Never more than `width` columns.
std::string truncate_to_width(std::string_view s, std::size_t width);

// The longest start of the text that takes at most `width` columns, without
// a mark; escape sequences are kept whole at no width, and a colour reset
// follows a cut painted text.
std::string cut_to_width(std::string_view s, std::size_t width);

// Strips leading and trailing Unicode white space.
std::string_view trim_unicode_space(std::string_view s);
bool is_unicode_space(char32_t cp);

// ASCII letters lower-cased; every other byte unchanged.
std::string ascii_lower(std::string_view s);

}  // namespace quarn::util
