// toml++'s parser and writers, built once here rather than in every file that
// reads or writes TOML (the header-only form costs seconds per translation unit).
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
