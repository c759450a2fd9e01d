#include "quillmere/core/case.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/words.h"

namespace quillmere {
namespace {

using Words = std::vector<std::string>;

TEST(SplitWords, CutsAtSeparatorsAndCaseChanges) {
  struct Case {
    const char* input;
    Words words;
  };
  const Case cases[] = {
      {"fooBar", {"foo", "Bar"}},
      {"get2FA", {"get2", "FA"}},
      {"XMLParser", {"XML", "Parser"}},
      {"item2Id", {"item2", "Id"}},
      {"item2Name", {"item2", "Name"}},
      {"ABC123def", {"ABC123def"}},
      {"ABC2Def", {"ABC2", "Def"}},
      {"ABCdef", {"AB", "Cdef"}},
      {"fooBARBaz", {"foo", "BAR", "Baz"}},
      {"listPetsByID", {"list", "Pets", "By", "ID"}},
      {"pet_store", {"pet", "store"}},
      {"__a--b..c__", {"a", "b", "c"}},
      {"2fa", {"2fa"}},
      {"aB", {"a", "B"}},
      {"A", {"A"}},
      {"", {}},
      {"_-_", {}},
      // Unicode letters and digits belong to words; other characters cut.
      {"caféAuLait", {"café", "Au", "Lait"}},
      {"ÉtéÉté", {"Été", "Été"}},
      {"x²y", {"x²y"}},
      {"a—b", {"a", "b"}},
      {"οδόςΚαι", {"οδός", "Και"}},
      // A combining acute accent is neither alphabetic nor numeric.
      {"e\u0301t", {"e", "t"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_words(c.input), c.words) << c.input;
}

TEST(CaseConversions, AllFormsTable) {
  struct Case {
    const char* input;
    const char* snake;
    const char* kebab;
    const char* shouty;
    const char* upper_camel;
    const char* lower_camel;
  };
  const Case cases[] = {
      {"listPetsByID", "list_pets_by_id", "list-pets-by-id", "LIST_PETS_BY_ID", "ListPetsById",
       "listPetsById"},
      {"XML_parser", "xml_parser", "xml-parser", "XML_PARSER", "XmlParser", "xmlParser"},
      {"XMLParser", "xml_parser", "xml-parser", "XML_PARSER", "XmlParser", "xmlParser"},
      {"get2FA", "get2_fa", "get2-fa", "GET2_FA", "Get2Fa", "get2Fa"},
      {"item2Name", "item2_name", "item2-name", "ITEM2_NAME", "Item2Name", "item2Name"},
      {"ABC2Def", "abc2_def", "abc2-def", "ABC2_DEF", "Abc2Def", "abc2Def"},
      {"ABC123def", "abc123def", "abc123def", "ABC123DEF", "Abc123def", "abc123def"},
      {"pet_store", "pet_store", "pet-store", "PET_STORE", "PetStore", "petStore"},
      {"PetStore", "pet_store", "pet-store", "PET_STORE", "PetStore", "petStore"},
      {"--foo--bar--", "foo_bar", "foo-bar", "FOO_BAR", "FooBar", "fooBar"},
      {"HTTPServerError", "http_server_error", "http-server-error", "HTTP_SERVER_ERROR",
       "HttpServerError", "httpServerError"},
      {"", "", "", "", "", ""},
      {"straße", "straße", "straße", "STRASSE", "Straße", "straße"},
      {"ßa", "ßa", "ßa", "SSA", "SSa", "ßa"},
      {"Café au lait", "café_au_lait", "café-au-lait", "CAFÉ_AU_LAIT", "CaféAuLait", "caféAuLait"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_snake_case(c.input), c.snake) << c.input;
    EXPECT_EQ(to_kebab_case(c.input), c.kebab) << c.input;
    EXPECT_EQ(to_shouty_snake_case(c.input), c.shouty) << c.input;
    EXPECT_EQ(to_upper_camel_case(c.input), c.upper_camel) << c.input;
    EXPECT_EQ(to_lower_camel_case(c.input), c.lower_camel) << c.input;
  }
}

TEST(CaseConversions, GreekCapitalSigmaTakesFinalFormAtWordEnd) {
  struct Case {
    const char* input;
    const char* snake;
    const char* upper_camel;
  };
  const Case cases[] = {
      {"ΟΔΟΣ", "οδος", "Οδος"},          // last letter of a word: final form
      {"ΣΑ", "σα", "Σα"},                // first letter: ordinary form
      {"Σ", "σ", "Σ"},                   // no cased letter before it
      {"ΑΣ_ΒΣ", "ας_βς", "ΑςΒς"},        // each word has its own end
      {"ΟΔΟΣ2", "οδος2", "Οδος2"},       // a digit is not a cased letter
      {"ΑΣΑ", "ασα", "Ασα"},             // inside a word
      {"ΟΔΟΣΚαι", "οδος_και", "ΟδοςΚαι"},  // the capitals end a word before "Και"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_snake_case(c.input), c.snake) << c.input;
    EXPECT_EQ(to_upper_camel_case(c.input), c.upper_camel) << c.input;
  }
}

TEST(CaseConversions, FullMappingsMayChangeLength) {
  // U+0130 lower-cases to "i" and a combining dot above in the root locale.
  EXPECT_EQ(to_snake_case("\u0130"), "i\u0307");
  // U+FB03 (ffi ligature) upper-cases to three letters.
  EXPECT_EQ(to_shouty_snake_case("\uFB03x"), "FFIX");
  // Upper case, not title case: U+01C6 becomes U+01C4.
  EXPECT_EQ(to_upper_camel_case("\u01C6emal"), "\u01C4emal");
}

TEST(UpperFirst, ReplacesOnlyTheFirstCharacter) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"pet", "Pet"},   {"item", "Item"}, {"0", "0"},         {"_x", "_x"},
      {"", ""},         {"ß", "SS"},      {"ßx", "SSx"},      {"éclair", "Éclair"},
      {"pET", "PET"},   {"Pet", "Pet"},   {"xml_Parser", "Xml_Parser"},
      {"\xff" "abc", "\xff" "abc"},  // a byte that is not UTF-8 stays as it is
  };
  for (const Case& c : cases) EXPECT_EQ(upper_first(c.input), c.expected) << c.input;
}

TEST(PascalJoin, ConcatenatesUpperFirstOfEachSegment) {
  EXPECT_EQ(pascal_join({"pet", "variant0"}), "PetVariant0");
  EXPECT_EQ(pascal_join({"pet", "1"}), "Pet1");
  EXPECT_EQ(pascal_join({"ListPetsBody", "item", "additional"}), "ListPetsBodyItemAdditional");
  EXPECT_EQ(pascal_join({"straße", "ß"}), "StraßeSS");
  EXPECT_EQ(pascal_join({"a_b", "", "c-d"}), "A_bC-d");
  EXPECT_EQ(pascal_join({}), "");
}

// ASCII names take a path of their own; its conversions must be the ones
// the words of split_words give, over names of letters of both cases,
// digits and separators in every order.
TEST(CaseConversions, AsciiNamesConvertAsTheirWordsSay) {
  const auto lower = [](std::string w) {
    for (char& c : w) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return w;
  };
  const auto upper = [](std::string w) {
    for (char& c : w) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return w;
  };
  const std::string alphabet = "aZb9Y_ -.x0$";
  std::mt19937 random(20261213);
  for (int n = 0; n < 20000; ++n) {
    std::string name;
    const std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) name += alphabet[random() % alphabet.size()];
    std::string snake, kebab, shouty, upper_camel, lower_camel;
    bool first = true;
    for (const std::string& word : split_words(name)) {
      const std::string capitalized = upper(word.substr(0, 1)) + lower(word.substr(1));
      if (!first) {
        snake += '_';
        kebab += '-';
        shouty += '_';
      }
      snake += lower(word);
      kebab += lower(word);
      shouty += upper(word);
      upper_camel += capitalized;
      lower_camel += first ? lower(word) : capitalized;
      first = false;
    }
    ASSERT_EQ(to_snake_case(name), snake) << name;
    ASSERT_EQ(to_kebab_case(name), kebab) << name;
    ASSERT_EQ(to_shouty_snake_case(name), shouty) << name;
    ASSERT_EQ(to_upper_camel_case(name), upper_camel) << name;
    ASSERT_EQ(to_lower_camel_case(name), lower_camel) << name;
  }
}

}  // namespace
}  // namespace quillmere
