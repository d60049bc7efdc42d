#pragma once
// Closed word sets that options convert into typed values, and the default
// texts of options whose default is a typed constant.
#include <string>
#include <string_view>
#include <vector>

#include "cli/tree/model.h"
#include "cli/tree/value_enum.h"

namespace quarn::cli {

enum class StateFilter { Open, Closed, All };
QUARN_VALUE_ENUM(StateFilter, (Open, "open"), (Closed, "closed"), (All, "all"))

enum class MergeStyle { Merge, Squash, Rebase };
QUARN_VALUE_ENUM(MergeStyle, (Merge, "merge"), (Squash, "squash"), (Rebase, "rebase"))

enum class AssetKind { File, Img };
QUARN_VALUE_ENUM(AssetKind, (File, "file"), (Img, "img"))

enum class BadgeFormat { Svg, Json };
QUARN_VALUE_ENUM(BadgeFormat, (Svg, "svg"), (Json, "json"))

enum class CloseReason { Completed, NotPlanned };
QUARN_VALUE_ENUM(CloseReason, (Completed, "completed"), (NotPlanned, "not-planned"))

// Possible values of each enumeration, in help and matching order.
std::vector<PossibleValue> state_filter_values();
std::vector<PossibleValue> merge_style_values();
std::vector<PossibleValue> asset_kind_values();
std::vector<PossibleValue> badge_format_values();
std::vector<PossibleValue> close_reason_values();

// Typed constants used as option defaults. Each text is produced once per
// process, so every build of the tree sees the same text.
enum class DefaultConst {
  OAuthClientId,  // text
  False,
  True,
  I64_0,
  I64_1,
  I64_10,
  I64_20,
  I64_30,
  I64_50,
  I64_100,
  U32_0,
  U32_10,
  U32_30,
  U32_100,
  U64_5,
  U64_7200,
  U8_5,
  USize_4,
};

const std::string& default_text(DefaultConst c);

// The built-in OAuth client id used when neither the option nor the
// environment names one.
inline constexpr std::string_view kDefaultOAuthClientId = "aphep_zro";

}  // namespace quarn::cli
