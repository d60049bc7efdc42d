#pragma once
// The "JSON 字段" help block of a command from the record it prints, so the
// list cannot drift from the record's declaration. A command file names the
// record with a forward declaration only; the blocks are instantiated with
// QUARN_RECORD_FIELDS (record_fields_impl.h) in record_fields.cpp or the
// group's record_fields.cpp, the files that include the record headers.
#include <string>
#include <vector>

namespace quarn::cli::defs {

// The record's JSON keys in declaration order, and the help block listing
// them.
template <class R>
std::vector<std::string> keys_of();
template <class R>
std::string fields_of();

}  // namespace quarn::cli::defs
