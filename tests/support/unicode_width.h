#pragma once
// Terminal columns as the tests measure them, apart from the program's own
// measure: each character's width comes from the Unicode data files (East
// Asian Width: wide and fullwidth 2; combining marks, format characters and
// controls 0; everything else 1), read at first use. Joined emoji follow the
// same few rules the program names (a picture joined by U+200D, a skin tone
// and U+FE0F after a picture add nothing; U+FE0F after a narrow symbol makes it
// wide); colour sequences take no room.
#include <cstddef>
#include <string_view>

namespace quarn::test {

// The width of one character by the data files' table.
std::size_t unicode_char_width(char32_t cp);

// The columns `text` takes on a terminal; invalid bytes count one each, as a
// terminal shows a replacement character.
std::size_t terminal_width(std::string_view text);

}  // namespace quarn::test
