#include "ir/operation/unique_names.h"

#include <gtest/gtest.h>

#include "quillmere/core/naming.h"

namespace quillmere {
namespace {

// claim() must hand out exactly what unique_name over the growing set would,
// also when names are inserted behind its back between claims.
TEST(UniqueNames, AgreesWithUniqueName) {
  UniqueNames names{"Body", "Body3"};
  std::set<std::string, std::less<>> reference{"Body", "Body3"};
  const char* steps[] = {"Body", "Body", "+Body5", "Body", "Body", "Pet", "Pet", "+Pet3", "Pet", "Body"};
  for (std::string step : steps) {
    if (step[0] == '+') {
      names.insert(step.substr(1));
      reference.insert(step.substr(1));
      continue;
    }
    const std::string expected = unique_name(step, reference);
    reference.insert(expected);
    EXPECT_EQ(names.claim(step), expected) << step;
  }
  EXPECT_TRUE(names.contains("Body7"));
}

// Many operations sharing one id lift many schemas under one base name; each
// claim must not start counting from 2 again.
TEST(UniqueNames, OnePopularNameStaysLinear) {
  UniqueNames names;
  std::string last;
  for (int i = 0; i < 200000; ++i) last = names.claim("SameBody");
  EXPECT_EQ(last, "SameBody200000");
}

}  // namespace
}  // namespace quillmere
