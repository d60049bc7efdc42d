#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "cli/tree/extract.h"

namespace quarn::cli::info {

enum class InfoView { Overview, User, Repo, Auth, Config };

inline constexpr std::array<std::string_view, 5> kInfoViewWords{"overview", "user", "repo", "auth", "config"};

struct InfoArgs {
  std::optional<InfoView> view;  // absent: the overview
};

// The view is an optional sub-command: a chosen word among the views fills
// it; no sub-command leaves it absent.
inline void extract_args(Matches& m, InfoArgs& out) {
  out.view.reset();
  if (m.sub_name.empty() || !m.sub || !m.sub->external.empty()) return;
  for (std::size_t i = 0; i < kInfoViewWords.size(); ++i) {
    if (kInfoViewWords[i] == m.sub_name) {
      out.view = static_cast<InfoView>(i);
      return;
    }
  }
}

}  // namespace quarn::cli::info
