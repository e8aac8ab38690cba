// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine's UTF-8 text as UTF-16: always decoded as UTF-8, whatever the
// text's length or first bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/holders.h"
#include "text/text_to_wide.h"

namespace {

TEST(TextToWide, DecodesEveryTextAsUtf8) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string expected;
  };
  // Some literals are split because a hex escape takes every hex digit after it: without the
  // break, \xFF followed by b would be read as one escape. In the last three cases a whole bad
  // sequence of two or three bytes gives a single U+FFFD, not one per byte.
  const std::vector<Case> cases = {
      {"empty", "", u""},
      {"ASCII", "plain", u"plain"},
      {"one accented letter, two bytes", "\xC3\xA9", u"\u00E9"},
      {"two accented letters and a letter", "\xC3\xA9\xC3\xA8" "a", u"\u00E9\u00E8" "a"},
      {"starting with +/v", "+/v8-", u"+/v8-"},
      {"beyond U+FFFF: a surrogate pair", "\xF0\x9D\x84\x9E", u"\xD834\xDD1E"},
      {"a byte-order mark stays", "\xEF\xBB\xBFok", u"\uFEFFok"},
      {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
      {"a byte that is never UTF-8", "a\xFF" "b", u"a\uFFFD" "b"},
      {"a stray continuation byte", "\x80" "x", u"\uFFFD" "x"},
      {"a sequence cut short at the end", "ab\xE2\x82", u"ab\uFFFD"},
      {"a sequence cut short by ASCII", "\xC3" "a", u"\uFFFD" "a"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"an overlong slash", "\xC0\xAF", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cmmDeletePtr<tovchar_t> wide;
    // Starts at -1 so that even the empty text, whose count is 0, shows whether the count was
    // written.
    int32_t units = -1;
    ASSERT_TRUE(TextToWide(c.utf8.c_str(), wide, &units));
    ASSERT_NE(wide.Get(), nullptr);
    // Reading up to the terminator checks that there is one; the count leaves it out, so the
    // surrogate pair gives 2.
    EXPECT_EQ(std::u16string(wide.Get()), c.expected);
    EXPECT_EQ(units, static_cast<int32_t>(c.expected.size()));
  }
}

TEST(TextToWide, NoTextGivesNoString) {
  // A filled holder and a count of 7 make it visible that both are reset.
  cmmDeletePtr<tovchar_t> wide(new tovchar_t[2]{'x', 0});
  int32_t units = 7;
  EXPECT_FALSE(TextToWide(nullptr, wide, &units));
  EXPECT_EQ(wide.Get(), nullptr);
  EXPECT_EQ(units, 0);
}

}  // namespace
