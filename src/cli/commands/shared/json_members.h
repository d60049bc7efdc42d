#pragma once
// A JSON object of a command's several results, assembled and printed here,
// so a command file builds no JSON values of its own (each Value it made and
// dropped would compile the value's variant machinery into it).
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <utility>

#include "json/record.h"

namespace quarn::core {
class Context;
}

namespace quarn::cli::shared {

// One member: its key and the function that makes its value.
using JsonMember = std::pair<const char*, std::function<json::Value()>>;

// The object of `members` (in that order) as core::print_json prints a value.
void print_json_members(const core::Context& ctx, std::initializer_list<JsonMember> members);

// The array of `count` elements, element(i) making each.
json::Value json_array(std::size_t count, const std::function<json::Value(std::size_t)>& element);

// A list of records as json::to_value makes it: each element's value in turn.
template <class List>
JsonMember list_member(const char* key, const List& list) {
  return {key, [&list] { return json_array(list.size(), [&list](std::size_t i) { return json::to_value(list[i]); }); }};
}

}  // namespace quarn::cli::shared
