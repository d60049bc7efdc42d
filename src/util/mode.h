#pragma once
// The permission bits a written file ends with: a new file gets 0666 less the
// umask and a replaced one keeps its own; only the configuration is always 0600.
#include <filesystem>

namespace quarn::util {

enum class ModeOnReplace {
  Keep,   // an existing file keeps its own bits; a new file gets `mode` less the umask
  Reset,  // always exactly `mode`, whatever the umask (the configuration: it holds tokens)
};

// `requested` less the process's umask: the bits open(2) gives a new file.
// The umask is read without being changed, so a file another thread creates
// meanwhile gets its usual bits.
unsigned new_file_mode(unsigned requested = 0666);

// The bits a file written over `target` ends with: those of the regular file
// there (a replaced file keeps its mode), else new_file_mode(requested). A
// link at `target` is no file whose bits could be kept.
unsigned mode_for_write(const std::filesystem::path& target, unsigned requested = 0666);

}  // namespace quarn::util
