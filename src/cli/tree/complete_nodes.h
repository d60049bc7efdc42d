#pragma once
// The command tree as the completion generators see it: each visible
// command with the arguments in effect there, the words a shell offers, and
// the escaping every generator builds its quoting from.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/help.h"
#include "cli/tree/model.h"

namespace quarn::cli::completion_detail {

// One command of the tree as the generators see it.
struct Node {
  std::vector<const Command*> chain;
  std::vector<std::string> words;  // canonical names below the root
  std::vector<const Arg*> args;    // visible, in effect here
  BuiltinFlags builtin;
  const Command& cmd() const { return *chain.back(); }
};

// Calls `fn` on every visible command, the root first, each before its
// sub-commands. The visitor may take the node over: it is not used after the call.
void for_each_node(const Command& root, const std::function<void(Node&)>& fn);

// Appends `s` with each byte for which `special` holds replaced through
// `put`; the runs between such bytes go in whole, since scripts are large and
// byte-wise appends dominated their generation.
template <class Special, class Put>
void append_escaped(std::string& out, std::string_view s, Special special, Put put) {
  const char* run = s.data();
  const char* end = run + s.size();
  for (const char* p = run; p != end; ++p) {
    if (!special(*p)) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    put(out, *p);
    run = p + 1;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

// Appends every piece in turn, without the temporaries a chain of `+` makes.
template <class... Parts>
void append_all(std::string& out, const Parts&... parts) {
  (out.append(std::string_view(parts)), ...);
}

// Puts a backslash before the byte.
inline void put_backslashed(std::string& out, char c) {
  out += '\\';
  out += c;
}

std::vector<std::string> possible_words(const Arg& a);

enum class ValueKind { None, Words, File, Dir, Command, Url };
ValueKind value_kind(const Arg& a);

// The first line of an argument's help, of a command's about text.
std::string arg_help(const Arg& a);
std::string cmd_about(const Command& c);

// Option words of a node: every visible long and short form, then the builtins.
std::vector<std::string> option_words(const Node& n);

// Every form of a value-taking option, hidden aliases included (for skipping its value).
std::vector<std::string> value_option_forms(const Node& n);

struct SubWord {
  std::string word;
  const Command* cmd;  // nullptr: the parser's help sub-command
};
std::vector<SubWord> sub_words(const Command& c, bool with_aliases);

// A shell identifier made of the text: each other byte an underscore.
std::string fn_ident(std::string_view s);

}  // namespace quarn::cli::completion_detail
