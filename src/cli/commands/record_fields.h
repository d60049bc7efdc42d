#pragma once
// The "JSON 字段" help block of a command from the record it prints, so the
// list cannot drift from the record's declaration. A command file names the
// record with a forward declaration only; the blocks are made in
// record_fields.cpp, the one file that includes the record headers.
#include <string>

namespace quarn::cli::defs {

// The record's JSON keys, sorted (the order --json prints them in), as the
// help block. Instantiated for each record in record_fields.cpp.
template <class R>
std::string fields_of();

}  // namespace quarn::cli::defs
