/*
 * Holds the parsed options of the api command, which run_api_command reads; QUARN_ARGS names the
 * same fields, so a field added to the struct belongs there too.
 */
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/tree/extract.h"

namespace quarn::cli::api {

struct ApiArgs {
  std::string path;
  std::optional<std::string> method;
  std::vector<std::string> header;
  std::vector<std::string> raw_field;
  std::vector<std::string> field;
  std::optional<std::string> input;
  std::optional<std::string> jq;
  bool paginate = false;
};
QUARN_ARGS(ApiArgs, path, method, header, raw_field, field, input, jq, paginate)

}  // namespace quarn::cli::api
