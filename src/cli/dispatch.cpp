/*
 * Takes the parser's result to the code that runs it. An unknown first word goes to an extension;
 * otherwise the nested matches and the command tree are walked down side by side, and the action
 * at the end runs with the path of names.
 */
#include "cli/dispatch.h"

#include <memory>
#include <string>
#include <vector>

#include "cli/extension/run.h"
#include "util/error.h"

namespace quarn::cli {

void dispatch(Context& ctx, const Command& root, Matches& m) {
  if (m.sub_name.empty())
    throw ExtractError(ExtractErrorKind::MissingSubcommand, "a subcommand is required but one was not provided");

  // A first word that names no built-in command is an extension.
  if (!root.find_sub(m.sub_name)) {
    // The words after the name sit in the child matches if there is one, else in m itself. They
    // are moved out, so m must not be read for them afterwards.
    std::vector<std::string> rest = m.sub ? std::move(m.sub->external) : std::move(m.external);
    int code = extension::run_extension(m.sub_name, rest, ctx);
    // Leaves by exception even for status 0, so control never reaches the walk below.
    throw ExitStatus{code};
  }

  const Command* cmd = &root;
  Matches* cur = &m;
  std::vector<std::string> path;
  while (!cur->sub_name.empty() && cur->sub) {
    const Command* next = cmd->find_sub(cur->sub_name);
    if (!next)
      throw ExtractError(ExtractErrorKind::InvalidSubcommand,
                         "the subcommand '" + cur->sub_name + "' wasn't recognized");
    path.push_back(next->name);
    cmd = next;
    cur = cur->sub.get();
  }
  // A name left over here has no child matches to go with it.
  if (!cur->sub_name.empty())
    throw ExtractError(ExtractErrorKind::MissingSubcommand, "a subcommand is required but one was not provided");
  auto* action = dynamic_cast<const RunnableAction*>(cmd->action.get());
  // Null both for a command without an action and for one whose action cannot be run.
  if (!action) throw_not_built(path);
  action->run(ctx, *cur, path);
}

}  // namespace quarn::cli
