/*
 * Checks that each LineWriter indent guard adds one indent unit until it leaves scope, and that
 * lines() splits text on newlines while empty lines, whether from lines() or line(""), get no
 * indent.
 */
#include "quillmere/core/line_writer.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(LineWriter, IndentGuardsNestAndRestore) {
  LineWriter w("    ");
  w.line("class A:");
  {
    auto body = w.indent();
    w.line("def f(self):");
    {
      auto inner = w.indent();
      w.lines("x = 1\n\nreturn x\n");
    }
    w.line("");
    w.line("y = 2");
  }
  w.line("z = 3");
  EXPECT_EQ(w.take(),
            "class A:\n"
            "    def f(self):\n"
            "        x = 1\n"
            "\n"
            "        return x\n"
            "\n"
            "    y = 2\n"
            "z = 3\n");
}

}  // namespace
}  // namespace quillmere
