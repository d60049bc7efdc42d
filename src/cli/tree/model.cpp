/*
 * Holds the copy, move and destruction code of the tree's two large record types, and the
 * functions that append arguments and sub-commands to a command.
 */
#include "cli/tree/model.h"

#include <utility>

namespace quarn::cli {

Arg::Arg() = default;
Arg::Arg(const Arg&) = default;
Arg::Arg(Arg&&) noexcept = default;
Arg& Arg::operator=(const Arg&) = default;
Arg& Arg::operator=(Arg&&) noexcept = default;
Arg::~Arg() = default;

Command::Command() = default;
Command::Command(std::string n) : name(std::move(n)) {}
Command::Command(const Command&) = default;
Command::Command(Command&&) noexcept = default;
Command& Command::operator=(const Command&) = default;
Command& Command::operator=(Command&&) noexcept = default;
Command::~Command() = default;

void Command::push_arg(Arg&& a) {
  // Applies only before the first allocation; past four arguments the vector grows by itself.
  if (args.capacity() == 0) args.reserve(4);
  args.push_back(std::move(a));
}

void Command::push_sub(Command&& c) { subcommands.push_back(std::move(c)); }

}  // namespace quarn::cli
