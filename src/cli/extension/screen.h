#pragma once
// The full-screen registry browser: its state, keys and frames (pure, so
// they are testable), and the terminal session around them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "cli/extension/registry.h"

namespace quarn::cli::extension {

struct BrowseInstall {
  std::string name;
};
struct BrowseRemove {
  std::string name;
};
struct BrowseOpen {
  std::string url;
};
using BrowseAction = std::variant<std::monostate, BrowseInstall, BrowseRemove, BrowseOpen>;

struct BrowseState {
  std::vector<RegistryEntry> entries;
  std::string filter;
  std::set<std::string> installed;
  std::size_t cursor = 0;
  std::size_t scroll = 0;
  std::uint16_t width = 80, height = 24;
  bool filter_mode = false;
  BrowseAction action;
};

enum class KeyCode { Char, Up, Down, PageUp, PageDown, Enter, Esc, Backspace, CtrlC, Other };
struct Key {
  KeyCode code = KeyCode::Other;
  std::string text;  // the character (UTF-8) for KeyCode::Char
};

std::vector<std::size_t> filtered_browse_indices(const BrowseState& s);
const RegistryEntry* selected_browse_entry(const BrowseState& s);
void move_browse_selection(BrowseState& s, long step);
std::size_t visible_rows(const BrowseState& s);
// Applies one key; true when the screen is to be left.
bool handle_browse_key(BrowseState& s, const Key& k);
void handle_browse_resize(BrowseState& s, std::uint16_t width, std::uint16_t height);
// One frame, inside a synchronized update.
std::string render_browse_screen(const BrowseState& s, bool full_clear);

// Splits raw terminal input into keys; `more` tells whether further bytes are
// already waiting (a lone ESC then starts a sequence).
std::vector<Key> decode_keys(const std::string& bytes);

// Runs the screen on the controlling terminal (standard input and output):
// raw mode and the alternate screen, restored on every exit, a signal that
// ends the program included. Throws quarn::Error.
BrowseAction run_browse_screen(BrowseState state);

}  // namespace quarn::cli::extension
