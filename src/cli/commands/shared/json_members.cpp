/*
 * Assembles JSON objects and arrays from callbacks, calling each one as its member or element is
 * added.
 */
#include "cli/commands/shared/json_members.h"

#include "core/output.h"

namespace quarn::cli::shared {

void print_json_members(const core::Context& ctx, std::initializer_list<JsonMember> members) {
  json::Object o;
  for (const auto& [key, value] : members) o.push_back(key, value());
  core::print_json(ctx, json::Value(std::move(o)));
}

json::Value json_array(std::size_t count, const std::function<json::Value(std::size_t)>& element) {
  json::Array a;
  // The count is known, so one reservation spares regrowth while the elements are pushed.
  a.reserve(count);
  for (std::size_t i = 0; i < count; ++i) a.push_back(element(i));
  return json::Value(std::move(a));
}

}  // namespace quarn::cli::shared
