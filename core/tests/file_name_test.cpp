#include "quillmere/core/file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

TEST(BoundedFileStem, ShortStemsStayLongOnesGetAPrefixAndAHash) {
  EXPECT_EQ(bounded_file_stem("pet", '_'), "pet");
  const std::string exact(kMaxFileStemBytes, 'a');
  EXPECT_EQ(bounded_file_stem(exact, '_'), exact);

  const std::string long_a = std::string(300, 'a') + "_x";
  const std::string long_b = std::string(300, 'a') + "_y";
  const std::string a = bounded_file_stem(long_a, '_');
  EXPECT_EQ(a.size(), kMaxFileStemBytes);
  EXPECT_EQ(a.substr(0, 91), std::string(91, 'a'));
  EXPECT_EQ(a[91], '_');
  EXPECT_NE(a, bounded_file_stem(long_b, '_'));
  EXPECT_EQ(a, bounded_file_stem(long_a, '_'));

  // The cut never splits a code point: "é" is two bytes.
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "\xc3\xa9";
  const std::string cut = bounded_file_stem(accented, '_');
  EXPECT_EQ(cut.substr(0, 90), accented.substr(0, 90));
  EXPECT_EQ(cut[90], '_');
  EXPECT_EQ(cut.size(), 99u);

  // No doubled separator where the cut falls after one; another separator
  // and bound where a language wants them.
  const std::string dashed = std::string(90, 'a') + "-" + std::string(50, 'b');
  const std::string d = bounded_file_stem(dashed, '-', 100);
  EXPECT_EQ(d.substr(0, 91), std::string(90, 'a') + "-");
  EXPECT_NE(d[89], '-');
  EXPECT_EQ(bounded_file_stem(std::string(150, 'c'), '-', 120).size(), 120u);
}

}  // namespace
}  // namespace quillmere
