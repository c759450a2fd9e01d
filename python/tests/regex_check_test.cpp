// The syntax checks of the two regex engines a model can use, held against
// the engines themselves: Pydantic's default engine and Python's re, run
// under the test environment's Python.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/patterns.h"
#include "models/regex_check.h"
#include "models_support.h"
#include "quillmere/core/python_syntax.h"

namespace quillmere::python {
namespace {

// Patterns from specs in the wild, from each engine's syntax (escapes, sets,
// ranges, groups, flags, repetitions, look-around, references) and its
// edges, and patterns near the default engine's size limit.
const char* const kPatterns[] = {
R"~(\0)~",
R"~(\x00)~",
R"~((?<year>\d{4}))~",
R"~((?P<y>a))~",
R"~([^])~",
R"~([\w-.])~",
R"~([a-\d])~",
R"~(a\)~",
R"~(\N{LATIN SMALL LETTER A})~",
R"~(*x)~",
R"~((?<=a+)b)~",
R"~((?<=a)b)~",
R"~(\e)~",
R"~(\z)~",
R"~(\Z)~",
R"~(\A)~",
R"~(\Q)~",
R"~(\/)~",
R"~(\-)~",
R"~(\ )~",
R"~(\#)~",
R"~(\&)~",
R"~(\~)~",
R"~(\<)~",
R"~(\>)~",
R"~(\")~",
R"~(\')~",
R"~(\!)~",
R"~(\@)~",
R"~(\%)~",
R"~(\,)~",
R"~(\:)~",
R"~(\;)~",
R"~(\=)~",
R"~(\_)~",
R"~(\`)~",
R"~([\/])~",
R"~([\ ])~",
R"~([\!])~",
R"~([\<])~",
R"~(a{)~",
R"~(a{1)~",
R"~(a{,3})~",
R"~(a{1,2)~",
R"~({1})~",
R"~(x{2,1})~",
R"~(\w{1,255})~",
R"~(\w{1,100})~",
R"~(\w{1,1000})~",
R"~(\d{1,1000})~",
R"~(.{1,1001})~",
R"~(a{1001})~",
R"~(a{100000})~",
R"~([[a]])~",
R"~([a--b])~",
R"~([a&&b])~",
R"~([a~~b])~",
R"~([a||b])~",
R"~((?i)a)~",
R"~(a(?i)b)~",
R"~((?#c)a)~",
R"~(a**)~",
R"~(a*+)~",
R"~(a*?)~",
R"~(a++)~",
R"~((?>a))~",
R"~((?=a))~",
R"~(\p{L})~",
R"~(\pL)~",
R"~(\p{Greek})~",
R"~(\x{41})~",
R"~(\u0041)~",
R"~(\u{41})~",
R"~(\U00000041)~",
R"~(\1)~",
R"~((a)\1)~",
R"~(\k<n>)~",
R"~([])~",
R"~([]a])~",
R"~([^]a])~",
R"~(())~",
R"~(a|)~",
R"~(|)~",
R"~((?P=n))~",
R"~([[:alpha:]])~",
R"~(\b{start})~",
R"~(\cA)~",
R"~(\012)~",
R"~(\08)~",
R"~(\8)~",
R"~([\b])~",
R"~([\B])~",
R"~(\h)~",
R"~((?s).)~",
R"~((?u)a)~",
R"~((?U)a)~",
R"~((?x)a b)~",
R"~((?m)^a)~",
R"~((?-i)a)~",
R"~((?i-s:a))~",
R"~((?<a>x)(?<a>y))~",
R"~([a-])~",
R"~([-a])~",
R"~([\d-z])~",
R"~([z-a])~",
R"~(\x4)~",
R"~(\u12)~",
R"~([\x00-\x7f])~",
R"~(a{2}{3})~",
R"~((?i:))~",
R"~(^*)~",
R"~($+)~",
R"~(\b+)~",
R"~(a})~",
R"~(])~",
R"~(a])~",
R"~(\é)~",
R"~([[:foo:]])~",
R"~([[:word:]])~",
R"~([[:^alpha:]])~",
R"~(\p{greek})~",
R"~(\p{Is_Greek})~",
R"~(\p{^Greek})~",
R"~(\p{sc=Greek})~",
R"~(\p{Alphabetic})~",
R"~(\p{Foo})~",
R"~((?P<a.b>x))~",
R"~((?P<1a>x))~",
R"~((?P<é>x))~",
R"~(\b{foo})~",
R"~((?a)x)~",
R"~((?)x)~",
R"~((?i-)x)~",
R"~((?ii)x)~",
R"~((?-)x)~",
R"~(\W{1,99})~",
R"~((?i)\w{1,99})~",
R"~(\p{L}{1,99})~",
R"~([^a]{1,99})~",
R"~(\w{1,99}\w{1,99})~",
R"~(\w{1,80}\w{1,80}\w{1,80})~",
R"~((\w{1,10}){1,10})~",
R"~((\w{1,20}){1,20})~",
R"~(.{1,99})~",
R"~(\S{1,99})~",
R"~(\D{1,99})~",
R"~((?i)[a-z]{1,99})~",
R"~(\w{1,99}\W{1,99})~",
R"~([\w\W]{1,99})~",
R"~((?s).{1,99})~",
R"~(\w{50,})~",
R"~(\w{99,})~",
R"~(\w+)~",
R"~([a&&])~",
R"~([&&a])~",
R"~([\x{D800}])~",
R"~(\x{110000})~",
R"~(a{4294967295})~",
R"~(a{4294967296})~",
R"~((?x)a # c)~",
R"~((?x)[ ])~",
R"~(\pN)~",
R"~(\pZ)~",
R"~(\p{Lu})~",
R"~(\p{Han})~",
R"~(\P{L})~",
R"~([\p{L}\d])~",
R"~(a{2,})~",
R"~((a|))~",
R"~($)~",
R"~(^$)~",
R"~(a{1,2}?)~",
R"~(\d{3}-\d{4})~",
R"~([a-b-c])~",
R"~([\w-])~",
R"~([-\w])~",
R"~([\w-a])~",
R"~([a-z-_])~",
R"~([--a])~",
R"~([a--])~",
R"~([---])~",
R"~([a-\])~",
R"~([\d-])~",
R"~([^-a])~",
R"~([a-\x7f])~",
R"~([\x41-\x5a])~",
R"~([a-\n])~",
R"~([\--a])~",
R"~([.-a])~",
R"~([\[])~",
R"~([]-a])~",
R"~([]])~",
R"~([^]])~",
R"~([a[])~",
R"~([a]])~",
R"~([a\]])~",
R"~([\w\-.])~",
R"~([[])~",
R"~([a-[])~",
R"~([\^])~",
R"~([a^])~",
R"~([~~])~",
R"~([a~])~",
R"~([a~~])~",
R"~([a&&&b])~",
R"~([a--b--c])~",
R"~((?:a|b|))~",
R"~((?i:a)*)~",
R"~(()*)~",
R"~((|))~",
R"~((?:)*)~",
R"~(a{0})~",
R"~(a{0,0})~",
R"~(a{ 1})~",
R"~(a{1 })~",
R"~(a{1, 2})~",
R"~(\x{ 41})~",
R"~((?x)a{1, 2})~",
R"~(\b{start-half})~",
R"~(\u00e9)~",
R"~(\U{e9})~",
R"~(\x{0})~",
R"~(\x{00000041})~",
R"~(\x{000000041})~",
R"~((?u:\w))~",
R"~((?-u:\w))~",
R"~((?-u)\xff)~",
R"~((?R)a)~",
R"~(\pL{1,3})~",
R"~(x{1}{2})~",
R"~(x*{2})~",
R"~(x{2}*)~",
R"~((?P<n>a)(?P=n))~",
R"~((?P<n>a)\1)~",
R"~((a)(?(1)b|c))~",
R"~(\18)~",
R"~((a)\18)~",
R"~((a)\10)~",
R"~(\400)~",
R"~(\377)~",
R"~(\181)~",
R"~([\8])~",
R"~([\0])~",
R"~([\07])~",
R"~([\377])~",
R"~([\400])~",
R"~(\N{EM DASH})~",
R"~(\N{em dash})~",
R"~(\N{})~",
R"~(\N)~",
R"~(\N{BOGUS NAME})~",
R"~([\N{EM DASH}])~",
R"~((?i)(?x)a)~",
R"~(a|(?i)b)~",
R"~((?#c)(?i)a)~",
R"~((?a)(?u)x)~",
R"~((?au)x)~",
R"~((?L)x)~",
R"~((?i-i:x))~",
R"~((?<=ab|cd)x)~",
R"~((?<=ab|c)x)~",
R"~((?<=a{2})x)~",
R"~((?<=(a))x)~",
R"~((a)(?<=\1)x)~",
R"~((?<!a)b)~",
R"~((?P<a>x)(?(a)y|z))~",
R"~((?(2)y)(a)(b))~",
R"~((?(3)y)(a)(b))~",
R"~((a)|\1)~",
R"~((a\1))~",
R"~([\N{HYPHEN-MINUS}-\N{EM DASH}])~",
R"~([+--])~",
R"~([\w--\d])~",
R"~(\u00e9+)~",
R"~([é-ü])~",
R"~([ü-é])~",
R"~(\x{1F600})~",
R"~(\U0001F600)~",
R"~(\U00110000)~",
R"~(\b{end}x)~",
R"~((?P<n>a)(?P<n>b))~",
R"~(^(?:[a-z0-9!#$%&\'*+/=?^_`{|}~-]+)@)~",
R"~(^\+?[1-9]\d{1,14}$)~",
R"~(^[A-Za-z0-9+/]*={0,2}$)~",
R"~(^\S+@\S+\.\S+$)~",
R"~(^https?://)~",
R"~(\d{4}-\d{2}-\d{2}T\d{2}:\d{2})~",
R"~(^[^\s@]+@[^\s@]+$)~",
R"~((?i)^[a-f0-9]{32}$)~",
R"~(^\w{1,64}\.\w{1,64}\.\w{1,64}\.\w{1,64}$)~",
R"~(^(\w{1,30}\.){1,10}$)~",    // Rewritten forms.
    R"~((?P<q>['"]).*(?P=q))~", R"~(a[\s\S]b)~", R"~([\w\-.])~", R"~([.\-\d]+)~", R"~((?=x)[\[:alpha:]])~",
    R"~((?=x)[+-\-])~", R"~(a\x00b)~", R"~([\x0a])~",
};

// Patterns a check refuses although its engine takes them: the checks err
// on that side only, where being exact would take the engine's own tables.
// The size estimate; Unicode property names beyond the general categories
// and scripts in their exact spelling; capture names beyond ASCII; turning
// Unicode off; a backreference inside a look-behind.
const std::string_view kRefusedOnTheSafeSide[] = {
    R"~(\w{1,99}\w{1,99})~",  R"~(\w{1,99}\W{1,99})~", R"~(\p{greek})~",  R"~(\p{Is_Greek})~",
    R"~(\p{sc=Greek})~",     R"~(\p{Alphabetic})~",     R"~((?P<é>x))~",   R"~((?-u:\w))~",
    R"~((a)(?<=\1)x)~",
};

TEST(RegexCheck, AgreesWithTheRealEngines) {
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON is not set";
  std::string script = R"PY(
import re, warnings
from pydantic import BaseModel, Field

def rust(p):
    try:
        class M(BaseModel):
            x: str = Field(pattern=p)
        return True
    except Exception:
        return False

def py(p):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            re.compile(p)
        return True
    except Exception:
        return False

bad = []
for pattern, rust_says, py_says, safe_side in CASES:
    real_rust, real_py = rust(pattern), py(pattern)
    if real_py != py_says and not (safe_side and real_py and not py_says):
        bad.append(f"re {pattern!r}: engine {real_py}, check {py_says}")
    if real_rust != rust_says and not (safe_side and real_rust and not rust_says):
        bad.append(f"default {pattern!r}: engine {real_rust}, check {rust_says}")
print("\n".join(bad))
assert not bad
)PY";
  std::string cases = "CASES = [\n";
  for (const char* p : kPatterns) {
    bool safe_side = false;
    for (auto s : kRefusedOnTheSafeSide) safe_side = safe_side || s == p;
    cases += "    (" + string_literal(p) + ", " + (rust_regex_accepts(p) ? "True" : "False") + ", " +
             (python_re_accepts(p) ? "True" : "False") + ", " + (safe_side ? "True" : "False") + "),\n";
  }
  cases += "]\n";
  const auto result = test::run_python(python, {}, "", {}, cases + script);
  EXPECT_EQ(result.status, 0) << result.output;
}

// What a model writes for a pattern: the pattern (maybe rewritten) and its
// engine, or nothing when no engine takes it.
TEST(PyPatterns, EngineChoice) {
  struct Case {
    const char* pattern;
    const char* written;  // nullptr: left out
    bool python_re;
  };
  const Case cases[] = {
      // Each engine keeps what it takes as written.
      {R"(^\d{3}\b)", R"(^\d{3}\b)", false},
      {R"(\p{L}+)", R"(\p{L}+)", false},
      {R"(\x{41}{3})", R"(\x{41}{3})", false},
      {R"(^(?!x)\w+$)", R"(^(?!x)\w+$)", true},
      {R"((a)\1)", R"((a)\1)", true},
      {R"(a{,3})", R"(a{,3})", true},
      {R"(^[\w.]{1,255}$)", R"(^[\w.]{1,255}$)", true},
      // Rewritten where the rewrite keeps the meaning.
      {R"(a\0b)", R"(a\x00b)", false},
      {R"([\012])", R"([\x0a])", false},
      {R"((?<year>\d{4})-(?<m>\d\d))", R"((?P<year>\d{4})-(?P<m>\d\d))", false},
      {R"((?<q>['"]).*\k<q>)", R"((?P<q>['"]).*(?P=q))", true},
      {R"(a[^]b)", R"(a[\s\S]b)", false},
      {R"([\w-.])", R"([\w\-.])", false},
      {R"([.-\d]+)", R"([.\-\d]+)", false},
      // The other engine where only it takes the pattern.
      {R"(a**)", R"(a**)", false},
      {R"(\w{1,80}\w{1,80}\w{1,80})", R"(\w{1,80}\w{1,80}\w{1,80})", true},
      {R"(\N{EM DASH})", R"(\N{EM DASH})", true},
      {R"((?=x)[[:alpha:]])", R"((?=x)[\[:alpha:]])", true},
      {R"((?=x)[+--])", R"((?=x)[+-\-])", true},
      // Neither engine, in any form.
      {R"(a\)", nullptr, false},
      {R"(*x)", nullptr, false},
      {R"((?<=a+)b)", nullptr, false},
      {R"(\N{NO SUCH NAME})", nullptr, false},
      {R"((?=a)\p{L})", nullptr, false},
      {R"([z-a])", nullptr, false},
  };
  for (const auto& c : cases) {
    const auto choice = choose_pattern(c.pattern);
    if (!c.written) {
      EXPECT_FALSE(choice.has_value()) << c.pattern << " -> " << choice->pattern;
      continue;
    }
    ASSERT_TRUE(choice.has_value()) << c.pattern;
    EXPECT_EQ(choice->pattern, c.written) << c.pattern;
    EXPECT_EQ(choice->python_re, c.python_re) << c.pattern;
  }
}

// The rewrites' texts are what the engines check: each written form is taken
// by its engine (the table above holds them to the checks, and the checks
// are held to the engines).
TEST(PyPatterns, PythonFormOfAPattern) {
  EXPECT_EQ(python_re_pattern(R"(\p{L})"), std::nullopt);
  EXPECT_EQ(python_re_pattern(R"(\d+)"), R"(\d+)");
  EXPECT_EQ(python_re_pattern(R"((?<n>a)[[b])"), R"((?P<n>a)[\[b])");
}

}  // namespace
}  // namespace quillmere::python
