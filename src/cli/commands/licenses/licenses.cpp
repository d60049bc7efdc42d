// quarnctl licenses: the third-party packages the binary is built from, compiled in
// at build time (generated/licenses_data.h).
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "json/reader.h"
#include "json/value.h"
#include "licenses_data.h"
#include "tui/table.h"
#include "util/error.h"

namespace quarn::cli {
namespace {

using namespace defs;

struct LicensesArgs {
  std::optional<std::string> name;
  std::optional<std::string> license;
  bool summary = false;
};

// One package from the built-in JSON. Name and version fall back to empty text when missing, while
// the optional fields remember that they were absent, so JSON output can show null and text output
// "-".
struct Dep {
  std::string name;
  std::string version;
  std::optional<std::string> license;
  std::optional<std::string> repository;
  // Unset when the entry has no authors array; an empty array stays an empty list, which prints as
  // [] in JSON and as blank text in the detail view.
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> description;
};

// A missing key and a value that is not a string give the same result, nullopt, so a wrongly typed
// field reads as absent.
std::optional<std::string> opt_text(const json::Value& obj, std::string_view key) {
  auto* v = obj.find(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->as_string();
}

// Parses the embedded list anew on each call. A document that is not an array, or an entry that is
// not an object, throws and stops the command; missing fields inside an entry are tolerated.
std::vector<Dep> load_deps() {
  json::Value doc = json::parse(::quarn::build::licenses_json);
  if (!doc.is_array()) throw Error("内置依赖列表格式错误");
  std::vector<Dep> deps;
  for (auto& item : doc.as_array()) {
    if (!item.is_object()) throw Error("内置依赖列表格式错误");
    Dep d;
    d.name = opt_text(item, "name").value_or("");
    d.version = opt_text(item, "version").value_or("");
    d.license = opt_text(item, "license");
    d.repository = opt_text(item, "repository");
    d.description = opt_text(item, "description");
    if (auto* a = item.find("authors"); a && a->is_array()) {
      d.authors.emplace();
      // Entries that are not strings are dropped, and the rest keep their order.
      for (auto& s : a->as_array())
        if (s.is_string()) d.authors->push_back(s.as_string());
    }
    deps.push_back(std::move(d));
  }
  return deps;
}

json::Value opt_value(const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(nullptr); }

// Writes all six keys for each package, with null for absent values, so readers of the JSON can
// count on the keys being there.
json::Value dep_to_value(const Dep& d) {
  json::Object o;
  if (d.authors) {
    json::Array a;
    for (auto& s : *d.authors) a.push_back(json::Value(s));
    o["authors"] = json::Value(std::move(a));
  } else {
    o["authors"] = json::Value(nullptr);
  }
  o["description"] = opt_value(d.description);
  o["license"] = opt_value(d.license);
  o["name"] = json::Value(d.name);
  o["repository"] = opt_value(d.repository);
  o["version"] = json::Value(d.version);
  return json::Value(std::move(o));
}

// The pointers must not be null, and the packages must outlive the call; their data is copied into
// the result.
json::Value deps_to_value(const std::vector<const Dep*>& deps) {
  json::Array arr;
  for (auto* d : deps) arr.push_back(dep_to_value(*d));
  return json::Value(std::move(arr));
}

// Folds only A to Z, and other bytes must match exactly. The whole text is compared: "mit" equals
// "MIT", but "MIT" (3 bytes) differs from "MIT OR Apache-2.0" (17 bytes) at the length test.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Three views, tried in order: details of NAME, the --summary counts, then the plain list. NAME
// wins, so --license and --summary have no effect beside it.
void run(Context& ctx, const LicensesArgs& args) {
  std::vector<Dep> deps = load_deps();

  if (args.name) {
    // Holds pointers into deps, so deps must not grow or be reordered while they are in use.
    // Several entries may share a name, for example in two versions, and each one is shown.
    std::vector<const Dep*> matches;
    for (auto& d : deps)
      if (d.name == *args.name) matches.push_back(&d);
    // Comes before the JSON branch, so an unknown name gives only this note on standard error,
    // with or without JSON, and the command returns normally.
    if (matches.empty()) {
      ctx.err().print("未找到依赖 {}（提示：name 区分大小写，运行 `quarnctl licenses` 查看全部）\n", *args.name);
      return;
    }
    if (ctx.json()) {
      core::print_json(ctx, deps_to_value(matches));
      return;
    }
    std::string text;
    for (auto* d : matches) {
      text += fmt::format("Name:        {}\n", d->name);
      text += fmt::format("Version:     {}\n", d->version);
      text += fmt::format("License:     {}\n", d->license.value_or("-"));
      text += fmt::format("Repository:  {}\n", d->repository.value_or("-"));
      text += fmt::format("Authors:     {}\n", d->authors ? fmt::format("{}", fmt::join(*d->authors, ", ")) : "-");
      if (d->description && !d->description->empty()) text += fmt::format("Description: {}\n", *d->description);
      text += "\n";
    }
    ctx.out().print(text);
    return;
  }

  std::vector<const Dep*> working;
  // Without --license each package passes. With it, a package that has no licence never matches,
  // so --license "(unknown)" does not select the group of that name in the summary.
  for (auto& d : deps)
    if (!args.license || (d.license && ascii_iequal(*d.license, *args.license))) working.push_back(&d);

  if (args.summary) {
    std::map<std::string, uint64_t> counts;
    // Groups by the exact licence text, so "MIT" and "mit" are counted apart although the filter
    // above treats them as equal.
    for (auto* d : working) ++counts[d->license.value_or("(unknown)")];
    if (ctx.json()) {
      json::Object o;
      for (auto& [k, n] : counts) o[k] = json::Value(n);
      core::print_json(ctx, json::Value(std::move(o)));
      return;
    }
    std::vector<std::pair<std::string, uint64_t>> rows(counts.begin(), counts.end());
    // Largest count first, equal counts by name: MIT 3, Zlib 5 and Apache-2.0 3 come out as Zlib,
    // Apache-2.0, MIT. The map is copied into a vector first because a map cannot be sorted by
    // value.
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) {
      if (a.second != b.second) return a.second > b.second;
      return a.first < b.first;
    });
    ctx.err().print("quarnctl 第三方依赖按 license 聚合（共 {} 个依赖）\n", working.size());
    tui::Table table({tui::table_column_flex("License", 30), tui::table_column("数量", 6)});
    for (auto& [lic, n] : rows) tui::table_add_row(table, {lic, std::to_string(n)});
    print_table(ctx, table);
    return;
  }

  if (ctx.json()) {
    core::print_json(ctx, deps_to_value(working));
    return;
  }
  // Reached only for the plain text list; JSON prints an empty array instead.
  if (working.empty()) {
    ctx.err().print("没有匹配的依赖\n");
    return;
  }
  ctx.err().print("quarnctl 第三方依赖（共 {} 个）\n", working.size());
  tui::Table table(
      {tui::table_column("Name", 32), tui::table_column("Version", 12), tui::table_column_flex("License", 30)});
  for (auto* d : working) tui::table_add_row(table, {d->name, d->version, d->license.value_or("-")});
  print_table(ctx, table);
}

}  // namespace

Command define_licenses() {
  return Cmd<LicensesArgs>(top_level_command("licenses"), run)
      .arg(&LicensesArgs::name,
           pos("name", "NAME", "查看某个具体依赖的详细信息（含完整 license / authors / repository / description）"))
      .arg(&LicensesArgs::license,
           opt("license", "LICENSE", "只列指定 license 类型的依赖（如 MIT / Apache-2.0 / \"MIT OR Apache-2.0\"）"))
      .arg(&LicensesArgs::summary, flag("summary", "按 license 类型聚合统计依赖数量"));
}

}  // namespace quarn::cli
