#pragma once
// What the alias commands share: whether the configuration has an aliases
// table at all, removing it, and a locked change that may save nothing.
#include <functional>

#include "core/config.h"

namespace quarn::cli::alias {

// A table written by hand may be present and empty.
inline bool has_table(const core::Config& cfg) { return cfg.aliases_table || !cfg.aliases.empty(); }

inline void drop_table(core::Config& cfg) {
  cfg.aliases.clear();
  cfg.aliases_table = false;
}

// core::update_config for a change that may find nothing to do: `change`
// returns false to leave the file as it is. True when the file was saved.
inline bool update_config_if(const std::function<bool(core::Config&)>& change) {
  struct Unchanged {};
  try {
    core::update_config([&](core::Config& cfg) {
      if (!change(cfg)) throw Unchanged{};
    });
    return true;
  } catch (const Unchanged&) {
    return false;
  }
}

}  // namespace quarn::cli::alias
