/*
 * Sorts operations into groups by their first tag, or "default" when they have none. Tags whose
 * file names match share one group, and groups keep the order their first operation appears in.
 * Each group then gets a file stem, a Client field name kept clear of Client's own members and of
 * other fields, and a class name kept clear of other classes and of the model types its module
 * imports.
 */
#include "operations/tag_groups.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "operations/api_module.h"
#include "quillmere/core/case.h"
#include "quillmere/core/naming.h"
#include "quillmere/core/typescript_syntax.h"
#include "quillmere/core/utf8.h"

namespace quillmere::ts {

namespace {

using NameSet = std::set<std::string, std::less<>>;

// The Client's own members: a group field of the same name would replace
// one of them (or, for `constructor`, not compile).
const NameSet& client_members() {
  static const NameSet members = {"_request",   "auth",         "baseUrl",        "constructor",
                                  "defaultHeaders", "fetchImpl", "retries",      "retryBackoffMs",
                                  "retryMethods",   "shouldRetry", "timeoutMs"};
  return members;
}

std::string_view group_name_of(const Operation& op) {
  return op.tags.empty() ? std::string_view("default") : std::string_view(op.tags.front());
}

}  // namespace

std::string ts_identifier_from(std::string_view candidate, std::string_view prefix,
                               std::string_view fallback) {
  // A name that is already an identifier is kept as it is.
  if (is_ts_identifier_name(candidate)) return std::string(candidate);
  std::string out;
  out.reserve(candidate.size() + prefix.size());
  std::size_t i = 0;
  while (i < candidate.size()) {
    const std::size_t at = i;
    utf8::next(candidate, i);
    // A character that may continue an identifier is one that may follow "a".
    std::string probe = "a";
    probe.append(candidate, at, i - at);
    // Characters that cannot continue an identifier are dropped. For example "2fa-verify" becomes
    // "2faverify", and the prefix makes that "_2faverify" when "_" is the prefix.
    if (is_ts_identifier_name(probe)) out.append(candidate, at, i - at);
  }
  if (out.empty()) return std::string(fallback);
  if (!is_ts_identifier_name(out)) out.insert(0, prefix);
  return out;
}

std::string ts_tag_file(std::string_view tag) {
  std::string file = to_kebab_case(tag);
  // A tag with no kebab-case text, for example one made only of punctuation, gets the file "tag".
  if (file.empty()) file = "tag";
  return bounded_ts_file_stem(file);
}

std::vector<TsTagGroup> group_operations_by_tag(const std::vector<Operation>& operations,
                                                const TsNames& names) {
  std::vector<TsTagGroup> groups;
  std::unordered_map<std::string, std::size_t> by_file;  // lookups only
  // The group of each tag already met: its file name is worked out once.
  std::unordered_map<std::string_view, std::size_t> by_name;
  for (const Operation& op : operations) {
    const std::string_view name = group_name_of(op);
    if (auto known = by_name.find(name); known != by_name.end()) {
      groups[known->second].operations.push_back(&op);
      continue;
    }
    std::string file = ts_tag_file(name);
    // Two tags with one file name share a group and keep the first tag's name. "User Accounts" and
    // "user-accounts" both map to user-accounts.
    auto [it, inserted] = by_file.try_emplace(file, groups.size());
    if (inserted) {
      TsTagGroup group;
      group.name = std::string(name);
      group.file = std::move(file);
      groups.push_back(std::move(group));
    }
    by_name.emplace(name, it->second);
    groups[it->second].operations.push_back(&op);
  }

  NameSet fields = client_members();
  NameSet classes;
  for (TsTagGroup& group : groups) {
    // unique_name keeps the field clear of Client's members and of the fields of earlier groups.
    group.field = unique_name(ts_identifier_from(to_lower_camel_case(group.name), "tag", "tag"),
                              fields);
    fields.insert(group.field);

    // The class shares its module with the model types it imports.
    const auto imported = module_type_name_views(group.operations, names);
    const std::string base = ts_identifier_from(to_upper_camel_case(group.name), "Tag", "Tag") + "Api";
    std::string class_name = base;
    // Counting starts at 2, so a clash turns "UsersApi" into "UsersApi2".
    for (std::uint64_t n = 2; imported.contains(class_name) || classes.contains(class_name); ++n) {
      class_name = base + std::to_string(n);
    }
    classes.insert(class_name);
    group.class_name = std::move(class_name);
  }
  return groups;
}

std::vector<std::string> collect_tags(const std::vector<Operation>& operations) {
  std::vector<std::string> names;
  std::unordered_map<std::string, bool> seen_files;  // lookups only
  std::unordered_map<std::string_view, bool> seen_names;  // a tag's file is found once
  for (const Operation& op : operations) {
    const std::string_view name = group_name_of(op);
    if (!seen_names.try_emplace(name, true).second) continue;
    // A tag is listed only when its file is new, just as the grouping merges such tags.
    if (seen_files.try_emplace(ts_tag_file(name), true).second) names.emplace_back(name);
  }
  return names;
}

}  // namespace quillmere::ts
