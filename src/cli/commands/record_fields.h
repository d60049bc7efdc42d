#pragma once
// The "JSON 字段" help block of a command from the record it prints, so the
// list cannot drift from the record's declaration. A command file names the
// record with a forward declaration only; the blocks are made in
// record_fields.cpp, the one file that includes the record headers.
#include <string>
#include <vector>

namespace quarn::cli::defs {

// The record's JSON keys in declaration order, and the help block listing
// them. Instantiated for each record in record_fields.cpp.
template <class R>
std::vector<std::string> keys_of();
template <class R>
std::string fields_of();

}  // namespace quarn::cli::defs
