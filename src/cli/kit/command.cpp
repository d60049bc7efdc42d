/*
 * Joins a command's words into the error that ends a command declared without a run function.
 */
#include "cli/kit/command.h"

#include <string>
#include <vector>

#include "util/error.h"

namespace quarn::cli {

void throw_not_built(const std::vector<std::string>& path) {
  std::string words = "quarnctl";
  for (const auto& w : path) words += " " + w;
  throw Error("该命令尚未实现：" + words);
}

}  // namespace quarn::cli
