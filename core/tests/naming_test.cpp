/*
 * Checks how an operation id becomes a method name. Rules run in list order, each on the previous
 * result. A rule with no languages applies everywhere, and any other rule applies only to a
 * language it names. Regex rules have their own replacement syntax and report bad patterns as
 * configuration errors with exit code 2. StripFastapiSuffix removes a suffix built from the path
 * and method. operation_name casts the rules' result to the requested casing, or with Preserve
 * checks it is a valid identifier. unique_name resolves clashes with a numeric suffix.
 */
#include "quillmere/core/naming.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ir/operation/name_rules.h"

namespace quillmere {
namespace {

// Most tests only vary the id, so the path defaults to "/x" and the method to GET.
Operation op(std::string id, std::string path = "/x", HttpMethod method = HttpMethod::Get) {
  Operation o;
  o.id = std::move(id);
  o.path = std::move(path);
  o.method = method;
  return o;
}

// An empty language list makes the rule apply to every language and also to calls given no
// language.
OperationNameRule regex(std::string pattern, std::string replacement,
                        std::vector<Language> languages = {}) {
  return {std::move(languages), OperationNameRule::Regex{std::move(pattern), std::move(replacement)}};
}

OperationNameRule strip(std::vector<Language> languages = {}) {
  return {std::move(languages), OperationNameRule::StripFastapiSuffix{}};
}

// Folds an error into the returned string so that table cases compare a single value.
std::string run_rules(const Operation& o, const std::vector<OperationNameRule>& rules,
                  std::optional<Language> language = std::nullopt) {
  auto r = apply_operation_name_rules(o, rules, language);
  if (!r) return "<error: " + r.error().display() + ">";
  return *r;
}

// In the replacement, "$name" takes the longest run of word characters as the group name, and a
// group that does not exist expands to nothing. So "$1V$2" on get_user_v2 gives "" plus "2", which
// is "2". "$$" is a literal "$", and the pattern is replaced at every match, not only the first.
TEST(RegexRule, MatchingAndReplacementTable) {
  struct Case {
    const char* pattern;
    const char* replacement;
    const char* id;
    const char* expected;
  };
  const Case cases[] = {
      {R"(^(\w+)_v(\d+)$)", "${1}V$2", "get_user_v2", "get_userV2"},
      // "$1V" names a group "1V" that does not exist.
      {R"(^(\w+)_v(\d+)$)", "$1V$2", "get_user_v2", "2"},
      {"_", "$$", "a_b_c", "a$b$c"},
      {"(a)", "$$1", "xay", "x$1y"},
      {"(?P<word>[a-z]+)", "<${word}>", "ab_cd", "<ab>_<cd>"},
      {"(?P<word>[a-z]+)", "$word!", "ab", "ab!"},
      {"(?P<word>[a-z]+)", "$word_x", "ab", ""},  // the name runs on: "word_x"
      {"b+", "<$0>", "abbc", "a<bb>c"},
      {"b+", "<${0}>", "abbc", "a<bb>c"},
      {"(a)", "${1", "xay", "x${1y"},             // unclosed brace: literal "$"
      {"(a)", "x$", "bab", "bx$b"},               // trailing "$": literal
      {"(a)", "$-", "a", "$-"},                   // no reference: literal "$"
      {"(a)", "[${}]", "a", "[]"},                // empty name: no such group
      {"(a)", "$10", "a", ""},                    // group 10 does not exist
      {"(a)", "$1a", "a", ""},                    // group named "1a"
      {"(a)", "${1}a", "a", "aa"},
      {"(a)", "$99999999999999999999", "a", ""},  // huge number: no group
      {"(a)|(b)", "[$1|$2]", "ab", "[a|][|b]"},   // a group outside the match is empty
      {"(a)", R"(\1)", "a", R"(\1)"},             // no "$": inserted literally
      {"x", "y", "abc", "abc"},                   // no match: unchanged
      {"^", "pre_", "name", "pre_name"},          // anchors are the pattern's own
      {"$", "_suf", "name", "name_suf"},
      {R"(\b)", "|", "ab_cd", "|ab_cd|"},
      {"", "-", "abc", "-a-b-c-"},                // the empty pattern matches everywhere
      {"", "-", "", "-"},
      {"", "-", "\u00e9\u4e2d", "-\u00e9-\u4e2d-"},  // steps one character, not one byte
      {"a*", "-", "baaac", "-b-c-"},              // no empty match right after "aaa"
      {"a*", "-", "aaa", "-"},
      {"a|", "-", "bab", "-b-b-"},  // the empty match after "a" is skipped
      {"[^a]", "_", "\u00e9a", "_a"},             // characters, not bytes
      {"(?i)USER", "Account", "getUser_user", "getAccount_Account"},
  };
  for (const Case& c : cases) {
    // Each case runs one unrestricted regex rule, so the result shows the replacement alone.
    EXPECT_EQ(run_rules(op(c.id), {regex(c.pattern, c.replacement)}), c.expected)
        << "pattern " << c.pattern << " replacement " << c.replacement << " id " << c.id;
  }
}

// The message quotes the pattern with its quotes escaped, then gives the regex library's own error
// text.
TEST(RegexRule, BadPatternNamesItInTheError) {
  struct Case {
    const char* pattern;
    const char* message;
  };
  const Case cases[] = {
      {"(", "invalid configuration: invalid operation-name regex \"(\": missing ): ("},
      {"a\"(", "invalid configuration: invalid operation-name regex \"a\\\"(\": missing ): a\"("},
      {"[z-a]",
       "invalid configuration: invalid operation-name regex \"[z-a]\": invalid character class "
       "range: z-a"},
  };
  for (const Case& c : cases) {
    auto r = apply_operation_name_rules(op("x"), {regex(c.pattern, "y")}, std::nullopt);
    ASSERT_FALSE(r.has_value()) << c.pattern;
    EXPECT_EQ(r.error().display(), c.message);
    EXPECT_EQ(r.error().exit_code(), 2);
  }
}

TEST(RegexRule, BadPatternFailsOnlyWhereItApplies) {
  // The broken pattern is limited to TypeScript, so it is compiled only when that language is
  // asked for. Python and no-language calls return the id unchanged.
  const std::vector<OperationNameRule> rules = {regex("(", "x", {Language::Typescript})};
  EXPECT_EQ(run_rules(op("getX"), rules, Language::Python), "getX");
  EXPECT_EQ(run_rules(op("getX"), rules, std::nullopt), "getX");
  EXPECT_FALSE(apply_operation_name_rules(op("getX"), rules, Language::Typescript).has_value());
  // The first error ends the call; later rules are not looked at.
  const std::vector<OperationNameRule> two = {regex("[", "x"), regex("(", "y")};
  // The first rule's "[" error is reported; the "(" in the second rule would give a different
  // message.
  auto r = apply_operation_name_rules(op("a"), two, Language::Python);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "invalid configuration: invalid operation-name regex \"[\": "
                                 "missing ]: [");
}

// Each rule appends to the result of the one before, so the output shows which rules ran and in
// what order.
TEST(Rules, LanguageSelection) {
  const std::vector<OperationNameRule> rules = {
      regex("$", "_all"),
      regex("$", "_py", {Language::Python}),
      regex("$", "_ts", {Language::Typescript}),
      regex("$", "_both", {Language::Python, Language::Typescript}),
  };
  // "n" gains "_all", then "_py", then "_both"; the TypeScript-only rule is skipped.
  EXPECT_EQ(run_rules(op("n"), rules, Language::Python), "n_all_py_both");
  EXPECT_EQ(run_rules(op("n"), rules, Language::Typescript), "n_all_ts_both");
  // Without a language only rules that name none apply.
  EXPECT_EQ(run_rules(op("n"), rules, std::nullopt), "n_all");
}

TEST(Rules, EachRuleWorksOnThePreviousResult) {
  const std::vector<OperationNameRule> rules = {
      strip(),
      regex("^read_", "get_"),
      regex("s$", ""),
  };
  // strip turns read_items_items__get into read_items, "^read_" makes get_items, and "s$" makes
  // get_item.
  EXPECT_EQ(run_rules(op("read_items_items__get", "/items/"), rules), "get_item");
}

// The suffix is "_", then the path with each non-alphanumeric character replaced by "_", then "_"
// and the lower-case method. It is removed only when the id ends with it and something comes
// before it. For example, "/items/{item_id}" with GET gives "_items__item_id__get", leaving
// read_item.
TEST(StripFastapiSuffix, Table) {
  struct Case {
    const char* id;
    const char* path;
    HttpMethod method;
    const char* expected;
  };
  const Case cases[] = {
      {"read_items_items__get", "/items/", HttpMethod::Get, "read_items"},
      {"_items__get", "/items/", HttpMethod::Get, "_items__get"},  // equals the suffix
      {"list_users", "/users", HttpMethod::Post, "list_users"},
      {"list_users_users_get", "/users", HttpMethod::Post, "list_users_users_get"},  // wrong method
      {"read_item_items__item_id__get", "/items/{item_id}", HttpMethod::Get, "read_item"},
      {"drop_items__item_id__delete", "/items/{item_id}", HttpMethod::Delete, "drop"},
      {"opt_x_options", "/x", HttpMethod::Options, "opt"},
      {"t_x_trace", "/x", HttpMethod::Trace, "t"},
      {"read_caf\u00e9_get", "/caf\u00e9", HttpMethod::Get, "read"},  // letters kept
      {"read_v\u00b2_get", "/v\u00b2", HttpMethod::Get, "read"},    // numeric kept
      {"read_a_b_get", "/a\u2013b", HttpMethod::Get, "read"},       // en dash: one "_"
      {"read_a__b_get", "/a\u2013b", HttpMethod::Get, "read_a__b_get"},
      {"f_a_b_put", "/a.b", HttpMethod::Put, "f"},
      {"x_get", "", HttpMethod::Get, "x"},  // empty path: suffix "_get"
  };
  // The path and id are streamed on failure because several cases share an id.
  for (const Case& c : cases)
    EXPECT_EQ(run_rules(op(c.id, c.path, c.method), {strip()}), c.expected) << c.id << " " << c.path;
}

// With no rules, only casing acts. SnakeCase treats a capital run as one word ("ByID" becomes
// "by_id") and keeps digits with the word before them ("get2FA" becomes "get2_fa"). CamelCase
// lower-cases an acronym's tail, and Preserve returns the id as is.
TEST(OperationName, CasingAfterRules) {
  struct Case {
    const char* id;
    Language language;
    MethodNaming naming;
    const char* expected;
  };
  const Case cases[] = {
      {"listPetsByID", Language::Python, MethodNaming::SnakeCase, "list_pets_by_id"},
      {"listPetsByID", Language::Typescript, MethodNaming::CamelCase, "listPetsById"},
      {"XML_parser", Language::Typescript, MethodNaming::CamelCase, "xmlParser"},
      {"get2FA", Language::Python, MethodNaming::SnakeCase, "get2_fa"},
      {"listPets", Language::Python, MethodNaming::Preserve, "listPets"},
      {"list_pets", Language::Typescript, MethodNaming::Preserve, "list_pets"},
  };
  for (const Case& c : cases) {
    auto r = operation_name(op(c.id), {}, c.language, c.naming);
    ASSERT_TRUE(r.has_value()) << c.id;
    EXPECT_EQ(*r, c.expected) << c.id;
  }
  // For Python, strip gives read_items and the TypeScript-only rule is skipped. For TypeScript,
  // the rule then gives fetch_items, which CamelCase turns into fetchItems.
  const std::vector<OperationNameRule> rules = {strip(), regex("^read", "fetch", {Language::Typescript})};
  const Operation read = op("read_items_items__get", "/items/");
  EXPECT_EQ(*operation_name(read, rules, Language::Python, MethodNaming::SnakeCase), "read_items");
  EXPECT_EQ(*operation_name(read, rules, Language::Typescript, MethodNaming::CamelCase),
            "fetchItems");
  // A rule error comes through operation_name unchanged, with no casing applied.
  auto bad = operation_name(read, {regex("(", "")}, Language::Python, MethodNaming::SnakeCase);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().display(),
            "invalid configuration: invalid operation-name regex \"(\": missing ): (");
}

// Preserve checks the name against the target's identifier rules. Python accepts soft keywords and
// non-ASCII letters but refuses hard keywords and None. TypeScript also accepts "$" and reserved
// words, which are valid as method names.
TEST(OperationName, PreserveRefusesNamesTheTargetCannotParse) {
  struct Case {
    const char* name;
    Language language;
    bool valid;
  };
  const Case cases[] = {
      {"getItem", Language::Python, true},
      {"_private", Language::Python, true},
      {"\u00f1ame", Language::Python, true},
      {"match", Language::Python, true},  // a soft keyword is a valid name
      {"x-y", Language::Python, false},
      {"2fa", Language::Python, false},
      {"", Language::Python, false},
      {"class", Language::Python, false},
      {"None", Language::Python, false},
      {"$get", Language::Python, false},
      {"get item", Language::Python, false},
      {"getItem", Language::Typescript, true},
      {"$get", Language::Typescript, true},
      {"_x", Language::Typescript, true},
      {"delete", Language::Typescript, true},  // reserved words are valid method names
      {"caf\u00e9", Language::Typescript, true},
      {"x-y", Language::Typescript, false},
      {"2fa", Language::Typescript, false},
      {"", Language::Typescript, false},
      {"a.b", Language::Typescript, false},
  };
  for (const Case& c : cases) {
    auto r = operation_name(op(c.name), {}, c.language, MethodNaming::Preserve);
    // Only names that pass are compared, and they must come back unchanged.
    EXPECT_EQ(r.has_value(), c.valid) << c.name;
    if (r) {
      EXPECT_EQ(*r, c.name);
    }
  }

  auto py = operation_name(op("x-y"), {}, Language::Python, MethodNaming::Preserve);
  ASSERT_FALSE(py.has_value());
  EXPECT_EQ(py.error().display(),
            "invalid configuration: operation \"x-y\": method name \"x-y\" is not a valid Python "
            "identifier (method_naming = \"preserve\")");
  EXPECT_EQ(py.error().exit_code(), 2);

  // The message names the operation and the name the rules produced.
  auto ts = operation_name(op("get\titem"), {regex("\t", "-")}, Language::Typescript,
                           MethodNaming::Preserve);
  ASSERT_FALSE(ts.has_value());
  EXPECT_EQ(ts.error().display(),
            "invalid configuration: operation \"get\\titem\": method name \"get-item\" is not a "
            "valid TypeScript identifier (method_naming = \"preserve\")");
}

// A free base name is returned as is. Otherwise the lowest number from 2 whose base+number is free
// is appended: {"Pet", "Pet3"} gives Pet2. The number is appended, not incremented, so a taken
// "Pet2" becomes "Pet22", and an empty base gives "2".
TEST(UniqueName, Table) {
  using Taken = std::set<std::string, std::less<>>;
  EXPECT_EQ(unique_name("Pet", {}), "Pet");
  EXPECT_EQ(unique_name("Pet", Taken{"Pet", "Pet2"}), "Pet3");
  EXPECT_EQ(unique_name("Pet", Taken{"Pet2"}), "Pet");
  EXPECT_EQ(unique_name("Pet", Taken{"Pet", "Pet3"}), "Pet2");
  EXPECT_EQ(unique_name("Pet2", Taken{"Pet2"}), "Pet22");
  EXPECT_EQ(unique_name("", Taken{""}), "2");
}

}  // namespace
}  // namespace quillmere
