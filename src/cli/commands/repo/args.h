/*
 * Carries the parsed arguments of the `repo` commands from the parser's Matches to the code that
 * acts on them. Each single command has a plain struct, connected to the matches by an
 * extract_args overload or a QUARN_ARGS line naming its fields. A command group holds a variant
 * `cmd` with one alternative per subcommand, and an array `words` in which the word at an index
 * names the alternative at that index. Groups can nest, and RepoCommand is the root that
 * extract_repo_command returns. The structs check no ranges or conflicts themselves.
 */
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/tree/extract.h"

namespace quarn::cli::repo {

struct ListArgs {
  // An unset optional stays distinct from an empty string, so code reading the struct can tell an
  // option that was left out from one given an empty value.
  std::optional<std::string> owner;
  uint32_t limit = 30;
  std::optional<std::string> visibility;
  std::optional<std::string> sort;
  bool desc = false;
  std::optional<std::string> search;
};
// The fields are listed by hand, so a field added to the struct has to be added here too; the
// struct still compiles when the list lacks it.
QUARN_ARGS(ListArgs, owner, limit, visibility, sort, desc, search)

struct CreateArgs {
  std::string name;
  std::optional<std::string> group;
  std::optional<std::string> description;
  std::optional<std::string> license;
  std::optional<std::string> gitignore;
  bool add_readme = false;
  // The trailing underscore is needed because `private` is a C++ keyword and cannot name a field.
  bool private_ = false;
  bool secret = false;
  bool clone = false;
};
// Written out because one argument name differs from its field: the argument is "private" and the
// field private_, so a name taken straight from the field would not match. A new field needs its
// own take line here, or it keeps its initial value.
inline void extract_args(Matches& m, CreateArgs& out) {
  take(m, "name", out.name);
  take(m, "group", out.group);
  take(m, "description", out.description);
  take(m, "license", out.license);
  take(m, "gitignore", out.gitignore);
  take(m, "add_readme", out.add_readme);
  take(m, "private", out.private_);
  take(m, "secret", out.secret);
  take(m, "clone", out.clone);
}

struct ViewArgs {
  std::optional<std::string> repo;
  bool web = false;
};
QUARN_ARGS(ViewArgs, repo, web)

struct EditArgs {
  std::optional<std::string> repo;
  std::optional<std::string> description;
  std::optional<std::string> license;
  std::optional<std::string> site;
  std::optional<std::vector<std::string>> topics;  // absent unless --topics was given
  // Plain vectors are enough for these two, since adding or removing no topics is the same as not
  // asking. Replacing the whole list is different, which is why topics is an optional.
  std::vector<std::string> add_topic;
  std::vector<std::string> remove_topic;
};
// Written out for the three states of topics: unset when the option is absent, an empty list when
// it was given without values, and a filled list otherwise. The last two are both engaged
// optionals, so code that tests only has_value sees a replacement request in either case.
inline void extract_args(Matches& m, EditArgs& out) {
  take(m, "repo", out.repo);
  take(m, "description", out.description);
  take(m, "license", out.license);
  take(m, "site", out.site);
  // Clears a list left from earlier use of the same struct, since the branch below writes topics
  // only when the option is present.
  out.topics.reset();
  // An entry can exist without the option having been used, so finding it is not enough. With zero
  // occurrences and no values topics stays unset; with one occurrence and no values it becomes an
  // empty list.
  if (auto* e = m.find("topics"); e && (e->occurrences > 0 || !e->values.empty())) {
    std::vector<std::string> v;
    take(m, "topics", v);
    out.topics = std::move(v);
  }
  take(m, "add_topic", out.add_topic);
  take(m, "remove_topic", out.remove_topic);
}

struct CloneArgs {
  std::string repo;
  std::optional<std::string> dir;
  // Unset means no depth was asked for; a typed 0 is kept as a separate value.
  std::optional<uint32_t> depth;
};
QUARN_ARGS(CloneArgs, repo, dir, depth)

struct DeleteArgs {
  // Unlike ArchiveArgs, the repository is not optional here, so the struct has no unset state that
  // could stand for the current repository.
  std::string repo;
  bool yes = false;
};
QUARN_ARGS(DeleteArgs, repo, yes)

struct ArchiveArgs {
  std::optional<std::string> repo;
  bool yes = false;
};
QUARN_ARGS(ArchiveArgs, repo, yes)

namespace asset {

struct AssetListArgs {
  std::optional<std::string> repo;
  // An optional keeps a limit of 0 apart from no limit at all, a difference that a plain number
  // starting at 0 would lose.
  std::optional<uint64_t> limit;
};
QUARN_ARGS(AssetListArgs, repo, limit)

struct AssetDeleteArgs {
  // Held as text, so the id can be shown as typed; code that needs a number has to convert it.
  std::string id;
  std::optional<std::string> repo;
  bool yes = false;
};
QUARN_ARGS(AssetDeleteArgs, id, repo, yes)

struct AssetArgs {
  std::variant<AssetListArgs, AssetDeleteArgs> cmd;
  // The array size is written separately from the variant, so a new subcommand needs three
  // matching edits: the alternative, the count and the word, all at the same position.
  static constexpr std::array<std::string_view, 2> words{"list", "delete"};
};

}  // namespace asset
using asset::AssetArgs;

namespace branch {

// Inside this namespace ListArgs hides the outer repo::ListArgs, and the same goes for the other
// reused names. Only the group struct is lifted out after the namespace closes, because lifting
// ListArgs as well would clash with the outer one.
struct ListArgs {
  int64_t limit = 100;
  int64_t page = 1;
  std::optional<std::string> query;
};
QUARN_ARGS(ListArgs, limit, page, query)

struct ViewArgs {
  std::string branch;
};
QUARN_ARGS(ViewArgs, branch)

struct CreateArgs {
  std::string name;
  std::optional<std::string> start;
};
QUARN_ARGS(CreateArgs, name, start)

struct DeleteArgs {
  std::string branch;
  bool yes = false;
};
QUARN_ARGS(DeleteArgs, branch, yes)

struct LockArgs {
  std::string branch;
};
QUARN_ARGS(LockArgs, branch)

struct UnlockArgs {
  // Same content as LockArgs, yet a separate type: the alternative held by the variant is the only
  // thing that tells unlocking from locking.
  std::string branch;
};
QUARN_ARGS(UnlockArgs, branch)

struct BranchCommand {
  std::variant<ListArgs, ViewArgs, CreateArgs, DeleteArgs, LockArgs, UnlockArgs> cmd;
  static constexpr std::array<std::string_view, 6> words{"list", "view", "create", "delete", "lock", "unlock"};
};

}  // namespace branch
using branch::BranchCommand;

namespace code_issue {

struct ListArgs {
  std::optional<std::string> rule;
  std::optional<std::string> risk_level;
  int64_t limit = 50;
  int64_t page = 1;
};
QUARN_ARGS(ListArgs, rule, risk_level, limit, page)

struct ViewArgs {
  // Already a number, unlike the asset id, so the text the user typed is not kept.
  int64_t id = 0;
};
QUARN_ARGS(ViewArgs, id)

struct CodeIssueCommand {
  std::variant<ListArgs, ViewArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"list", "view"};
};

}  // namespace code_issue
using code_issue::CodeIssueCommand;

namespace contributors {

struct TopArgs {
  // This repository and the one in TrendArgs belong to the subcommands, not to the group, so code
  // handling either one reads it from its own struct.
  std::optional<std::string> repo;
  uint32_t top = 10;
};
QUARN_ARGS(TopArgs, repo, top)

struct TrendArgs {
  std::optional<std::string> repo;
  uint32_t limit = 30;
  bool exclude_external = false;
};
QUARN_ARGS(TrendArgs, repo, limit, exclude_external)

struct ContributorsCommand {
  std::variant<TopArgs, TrendArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"top", "trend"};
};

}  // namespace contributors
using contributors::ContributorsCommand;

struct EventsArgs {
  std::optional<std::string> repo;
  std::optional<std::string> date;
  // The optional keeps hour 0 apart from no hour given. The type admits 0 to 255, so the struct
  // alone does not hold the value to a day's 24 hours.
  std::optional<uint8_t> hour;
};
QUARN_ARGS(EventsArgs, repo, date, hour)

namespace file {

struct ListArgs {
  std::optional<std::string> path;
  std::optional<std::string> ref;
};
QUARN_ARGS(ListArgs, path, ref)

struct RawArgs {
  // Both strings are plain here, while ListArgs above has them optional: listing can be asked for
  // without a path or ref, but this struct cannot record that either was left out.
  std::string ref;
  std::string path;
  int64_t max_bytes = 0;
};
QUARN_ARGS(RawArgs, ref, path, max_bytes)

// `head` takes no arguments.
struct Head {};
// The empty overload lets Head be extracted through the same call as the other alternatives of
// FileCommand, with no special case for it.
inline void extract_args(Matches&, Head&) {}

struct FileCommand {
  std::variant<ListArgs, RawArgs, Head> cmd;
  static constexpr std::array<std::string_view, 3> words{"list", "raw", "head"};
};

}  // namespace file
using file::FileCommand;

struct ForkArgs {
  std::optional<std::string> repo;
  uint32_t limit = 30;
};
QUARN_ARGS(ForkArgs, repo, limit)

struct StarsArgs {
  std::optional<std::string> repo;
};
QUARN_ARGS(StarsArgs, repo)

namespace gitignore {

struct ListArgs {
  std::optional<std::string> repo;
  std::optional<std::string> git_ref;
};
QUARN_ARGS(ListArgs, repo, git_ref)

struct ViewArgs {
  std::string name;
  bool web = false;
  std::optional<std::string> repo;
  std::optional<std::string> git_ref;
};
QUARN_ARGS(ViewArgs, name, web, repo, git_ref)

struct GitignoreCommand {
  std::variant<ListArgs, ViewArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"list", "view"};
};

}  // namespace gitignore
using gitignore::GitignoreCommand;

namespace license {

struct ListArgs {
  // The one field that sets this struct apart from gitignore::ListArgs; the two namespaces
  // otherwise declare the same fields, so a change to how one group picks its repository or ref
  // probably concerns both.
  bool featured = false;
  std::optional<std::string> repo;
  std::optional<std::string> git_ref;
};
QUARN_ARGS(ListArgs, featured, repo, git_ref)

struct ViewArgs {
  std::string name;
  bool web = false;
  std::optional<std::string> repo;
  std::optional<std::string> git_ref;
};
QUARN_ARGS(ViewArgs, name, web, repo, git_ref)

struct LicenseCommand {
  std::variant<ListArgs, ViewArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"list", "view"};
};

}  // namespace license
using license::LicenseCommand;

namespace member {

struct ListArgs {
  std::optional<std::string> role;
  std::optional<std::string> search;
  int64_t limit = 100;
  int64_t page = 1;
};
QUARN_ARGS(ListArgs, role, search, limit, page)

struct InheritedArgs {
  // Repeats the fields of ListArgs on purpose of type: std::get and std::holds_alternative by type
  // need each alternative to occur once in the variant, so an alias of ListArgs would not do.
  std::optional<std::string> role;
  std::optional<std::string> search;
  int64_t limit = 100;
  int64_t page = 1;
};
QUARN_ARGS(InheritedArgs, role, search, limit, page)

struct AllArgs {
  std::optional<std::string> role;
  std::optional<std::string> search;
  // One string, not a vector, so several names arrive unsplit and any separating is left to the
  // reader of the struct.
  std::optional<std::string> names;
  std::optional<std::string> order_by;
  bool desc = false;
  int64_t limit = 100;
  int64_t page = 1;
};
QUARN_ARGS(AllArgs, role, search, names, order_by, desc, limit, page)

struct AddArgs {
  std::string username;
  std::string role;
  bool outside_collaborator = false;
};
QUARN_ARGS(AddArgs, username, role, outside_collaborator)

struct UpdateArgs {
  std::string username;
  std::string role;
};
QUARN_ARGS(UpdateArgs, username, role)

struct RemoveArgs {
  std::string username;
  bool yes = false;
};
QUARN_ARGS(RemoveArgs, username, yes)

struct AccessArgs {
  std::optional<std::string> username;
  bool include_inherit = false;
};
QUARN_ARGS(AccessArgs, username, include_inherit)

struct MemberCommand {
  std::variant<ListArgs, InheritedArgs, AllArgs, AddArgs, UpdateArgs, RemoveArgs, AccessArgs> cmd;
  static constexpr std::array<std::string_view, 7> words{"list",   "inherited", "all",   "add",
                                                         "update", "remove",    "access"};
};

}  // namespace member
using member::MemberCommand;

namespace pin {

struct PinListArgs {
  std::optional<std::string> owner;
};
QUARN_ARGS(PinListArgs, owner)

struct PinSetArgs {
  // An empty vector is a possible state here, and nothing in the struct rules it out.
  std::vector<std::string> repos;
  std::string group;
};
QUARN_ARGS(PinSetArgs, repos, group)

struct PinArgs {
  std::variant<PinListArgs, PinSetArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"list", "set"};
};

}  // namespace pin
using pin::PinArgs;

namespace rank {

struct DailyArgs {
  // The four period structs differ only in the field that selects the period: date, start, month
  // or year. Each is optional text, even the year, so no format is enforced at this level.
  std::optional<std::string> date;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  int64_t top_n = 10;
};
QUARN_ARGS(DailyArgs, date, language, flags, top_n)

struct WeeklyArgs {
  std::optional<std::string> start;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  int64_t top_n = 10;
};
QUARN_ARGS(WeeklyArgs, start, language, flags, top_n)

struct MonthlyArgs {
  std::optional<std::string> month;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  int64_t top_n = 10;
};
QUARN_ARGS(MonthlyArgs, month, language, flags, top_n)

struct AnnualArgs {
  std::optional<std::string> year;
  std::optional<std::string> language;
  std::optional<std::string> flags;
  int64_t top_n = 10;
};
QUARN_ARGS(AnnualArgs, year, language, flags, top_n)

struct LanguagesArgs {
  std::optional<std::string> rank_type;
  std::optional<std::string> date;
};
QUARN_ARGS(LanguagesArgs, rank_type, date)

struct RankCommand {
  std::variant<DailyArgs, WeeklyArgs, MonthlyArgs, AnnualArgs, LanguagesArgs> cmd;
  static constexpr std::array<std::string_view, 5> words{"daily", "weekly", "monthly", "annual", "languages"};
};

}  // namespace rank
using rank::RankCommand;

struct SearchArgs {
  // The keyword is the only text here without an unset state; the filters and the ordering can
  // each be left out.
  std::string keyword;
  std::optional<std::string> flags;
  std::optional<std::string> flags_match;
  std::optional<std::string> order_by;
  bool desc = false;
  int64_t top_n = 10;
};
QUARN_ARGS(SearchArgs, keyword, flags, flags_match, order_by, desc, top_n)

struct SecurityArgs {
  std::optional<std::string> repo;
  std::optional<std::string> types;
  std::optional<std::string> tab;
};
QUARN_ARGS(SecurityArgs, repo, types, tab)

struct SetDefaultArgs {
  std::optional<std::string> repo;
  // Both flags start false and are independent in the struct, so the combination of view and unset
  // can be represented here.
  bool view = false;
  bool unset = false;
};
QUARN_ARGS(SetDefaultArgs, repo, view, unset)

namespace settings {

struct BpListArgs {
  std::optional<std::string> repo;
};
QUARN_ARGS(BpListArgs, repo)

struct BpGetArgs {
  std::string id;
  std::optional<std::string> repo;
};
QUARN_ARGS(BpGetArgs, id, repo)

struct BpCreateArgs {
  std::optional<std::string> repo;
  std::string rule;
  // For a new rule a plain bool is enough, because a switch that was not given simply means false.
  // The two review numbers stay optional so that 0 and not given remain different.
  bool allow_pushes = false;
  bool allow_master_pushes = false;
  bool allow_force_pushes = false;
  bool allow_master_force_pushes = false;
  bool require_pr = false;
  bool require_review = false;
  std::optional<uint8_t> review_count;
  std::optional<uint8_t> review_ratio;
  bool require_master_approve = false;
  bool require_status_checks = false;
  bool require_linear_history = false;
};
QUARN_ARGS(BpCreateArgs, repo, rule, allow_pushes, allow_master_pushes, allow_force_pushes, allow_master_force_pushes,
           require_pr, require_review, review_count, review_ratio, require_master_approve, require_status_checks,
           require_linear_history)

struct BpUpdateArgs {
  std::string id;
  std::optional<std::string> repo;
  std::optional<std::string> rule;
  // An update needs three states per switch: unset, true and false. With a plain bool, changing
  // only require_pr would make every other switch look like an explicit false. The rule is
  // optional for the same reason, while the id must name the target.
  std::optional<bool> allow_pushes;
  std::optional<bool> allow_master_pushes;
  std::optional<bool> allow_force_pushes;
  std::optional<bool> allow_master_force_pushes;
  std::optional<bool> require_pr;
  std::optional<bool> require_review;
  std::optional<uint8_t> review_count;
  std::optional<uint8_t> review_ratio;
  std::optional<bool> require_master_approve;
  std::optional<bool> require_status_checks;
  std::optional<bool> require_linear_history;
};
QUARN_ARGS(BpUpdateArgs, id, repo, rule, allow_pushes, allow_master_pushes, allow_force_pushes,
           allow_master_force_pushes, require_pr, require_review, review_count, review_ratio, require_master_approve,
           require_status_checks, require_linear_history)

struct BpDeleteArgs {
  std::string id;
  std::optional<std::string> repo;
  bool yes = false;
};
QUARN_ARGS(BpDeleteArgs, id, repo, yes)

struct BranchProtectionCommand {
  std::variant<BpListArgs, BpGetArgs, BpCreateArgs, BpUpdateArgs, BpDeleteArgs> cmd;
  static constexpr std::array<std::string_view, 5> words{"list", "get", "create", "update", "delete"};
};

struct PipeGetArgs {
  std::optional<std::string> repo;
};
QUARN_ARGS(PipeGetArgs, repo)

struct PipeSetArgs {
  std::optional<std::string> repo;
  // As in BpUpdateArgs, an unset switch was not mentioned by the user and differs from an explicit
  // false.
  std::optional<bool> auto_trigger;
  std::optional<bool> auto_trigger_by_npc;
  std::optional<bool> fork_auto_trigger;
};
QUARN_ARGS(PipeSetArgs, repo, auto_trigger, auto_trigger_by_npc, fork_auto_trigger)

struct PipelineCommand {
  std::variant<PipeGetArgs, PipeSetArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"get", "set"};
};

struct PrGetArgs {
  std::optional<std::string> repo;
};
QUARN_ARGS(PrGetArgs, repo)

struct PrSetArgs {
  std::optional<std::string> repo;
  std::optional<bool> allow_merge_commit;
  std::optional<bool> allow_rebase;
  std::optional<bool> allow_squash;
  std::optional<bool> auto_reviewer;
  std::optional<std::string> merge_message_style;
  std::optional<std::string> squash_message_style;
};
QUARN_ARGS(PrSetArgs, repo, allow_merge_commit, allow_rebase, allow_squash, auto_reviewer, merge_message_style,
           squash_message_style)

struct PullRequestCommand {
  std::variant<PrGetArgs, PrSetArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"get", "set"};
};

struct PlGetArgs {
  std::optional<std::string> repo;
};
QUARN_ARGS(PlGetArgs, repo)

struct PlSetArgs {
  std::optional<std::string> repo;
  std::optional<bool> check_push_number;
  // Independent of check_push_number in this struct: either can be set while the other is unset.
  std::optional<uint32_t> max_push_number;
  std::optional<bool> master_only_tag;
  std::optional<std::string> commit_must_be;
};
QUARN_ARGS(PlSetArgs, repo, check_push_number, max_push_number, master_only_tag, commit_must_be)

struct PushLimitCommand {
  std::variant<PlGetArgs, PlSetArgs> cmd;
  static constexpr std::array<std::string_view, 2> words{"get", "set"};
};

struct SettingsCommand {
  // The alternatives are groups themselves, so one more level of `cmd` has to be opened. For
  // `settings pull-request set`, the indexes are 23 in RepoCommand, 2 here and 1 in
  // PullRequestCommand.
  std::variant<BranchProtectionCommand, PipelineCommand, PullRequestCommand, PushLimitCommand> cmd;
  static constexpr std::array<std::string_view, 4> words{"branch-protection", "pipeline", "pull-request", "push-limit"};
};

}  // namespace settings
using settings::SettingsCommand;

namespace tag {

struct ListArgs {
  int64_t limit = 100;
  int64_t page = 1;
};
QUARN_ARGS(ListArgs, limit, page)

struct ViewArgs {
  std::string tag;
};
QUARN_ARGS(ViewArgs, tag)

struct CreateArgs {
  std::string name;
  std::optional<std::string> target;
  std::optional<std::string> message;
};
QUARN_ARGS(CreateArgs, name, target, message)

struct DeleteArgs {
  std::string tag;
  bool yes = false;
};
QUARN_ARGS(DeleteArgs, tag, yes)

struct AnnListArgs {
  std::string tag;
};
QUARN_ARGS(AnnListArgs, tag)

struct AnnSetArgs {
  std::string tag;
  // Each element is kept as one whole string; splitting it into key and value is left to the code
  // that uses it.
  std::vector<std::string> pairs;
};
QUARN_ARGS(AnnSetArgs, tag, pairs)

struct AnnDeleteArgs {
  std::string tag;
  std::string key;
  bool yes = false;
};
QUARN_ARGS(AnnDeleteArgs, tag, key, yes)

struct AnnotationCommand {
  std::variant<AnnListArgs, AnnSetArgs, AnnDeleteArgs> cmd;
  static constexpr std::array<std::string_view, 3> words{"list", "set", "delete"};
};

struct TagCommand {
  // Four alternatives are argument structs and the last, at index 4, is a group with its own
  // `cmd`, so a visitor has to treat AnnotationCommand differently from the rest.
  std::variant<ListArgs, ViewArgs, CreateArgs, DeleteArgs, AnnotationCommand> cmd;
  static constexpr std::array<std::string_view, 5> words{"list", "view", "create", "delete", "annotation"};
};

}  // namespace tag
using tag::TagCommand;

struct TransferArgs {
  std::string repo;
  // Both ends of the transfer are plain strings, so neither can be recorded as left out.
  std::string target;
  bool yes = false;
};
QUARN_ARGS(TransferArgs, repo, target, yes)

struct UnarchiveArgs {
  std::optional<std::string> repo;
};
QUARN_ARGS(UnarchiveArgs, repo)

struct RepoCommand {
  // A default-constructed RepoCommand holds the first alternative, ListArgs with a limit of 30,
  // and so looks like a real `list` command. Reordering the alternatives changes both that default
  // and the match with `words`.
  std::variant<ListArgs, CreateArgs, ViewArgs, EditArgs, CloneArgs, DeleteArgs, ArchiveArgs, AssetArgs, BranchCommand,
               CodeIssueCommand, ContributorsCommand, EventsArgs, FileCommand, ForkArgs, StarsArgs, GitignoreCommand,
               LicenseCommand, MemberCommand, PinArgs, RankCommand, SearchArgs, SecurityArgs, SetDefaultArgs,
               SettingsCommand, TagCommand, TransferArgs, UnarchiveArgs>
      cmd;
  // Indexes run from 0 for "list" to 26 for "unarchive". Raising the count to 28 without adding a
  // word still compiles and leaves an empty last word, while adding an alternative without raising
  // it gives that alternative an index past the end.
  static constexpr std::array<std::string_view, 27> words{
      "list",   "create", "view",      "edit",  "clone",     "delete",   "archive",     "asset",    "branch",
      "code-issue", "contributors", "events", "file", "fork", "stars",   "gitignore",   "license",  "member",
      "pin",    "rank",   "search",    "security", "set-default", "settings", "tag",     "transfer", "unarchive"};
};

// Takes the matches by non-const reference, as the extract_args overloads do, so callers should
// not count on them being unchanged afterwards.
RepoCommand extract_repo_command(Matches& m);

}  // namespace quarn::cli::repo
