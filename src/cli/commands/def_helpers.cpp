/*
 * Builds the Arg values used in command declarations, for positionals, options with a value and
 * plain switches. Strings are taken by value and moved into the Arg, so a temporary passed by a
 * caller is not copied again.
 */
#include "cli/commands/def_helpers.h"

#include <utility>

namespace quarn::cli::defs {

Arg pos(std::string id, std::string value_name, std::string help) {
  Arg a = Arg::positional(std::move(id));
  a.value_name = std::move(value_name);
  a.help = std::move(help);
  return a;
}
Arg opt(std::string id, std::string long_name, std::string value_name, std::string help) {
  Arg a = Arg::option(std::move(id));
  a.long_name = std::move(long_name);
  a.value_name = std::move(value_name);
  a.help = std::move(help);
  return a;
}
Arg flag(std::string id, std::string long_name, std::string help) {
  Arg a = Arg::flag(std::move(id));
  a.long_name = std::move(long_name);
  a.help = std::move(help);
  return a;
}
Arg yes_flag() { return Arg::flag("yes").short_('y').long_("yes").help_("跳过确认提示"); }

}  // namespace quarn::cli::defs
