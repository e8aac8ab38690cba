// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>

using tov::platform::Utf16String;
using tov::platform::Utf16ToUtf8;
using tov::platform::Utf8ToUtf16;

namespace {

// Checks the conversions between UTF-8 and UTF-16, first with one table of input and expected
// output for each direction, then with separate tests for null pointers, round trips and single
// code points. A table row travels as a test parameter into the one body that converts and
// compares it, so a new case needs only a new row. Malformed input is expected to come out as
// U+FFFD, with the good characters around it kept.
struct Utf8Case {
  const char* name;
  std::string utf8;
  Utf16String utf16;
};

class Utf8ToUtf16Test : public ::testing::TestWithParam<Utf8Case> {};

// Passes the size explicitly, so the row with a NUL inside is compared to its full three units
// instead of ending at the NUL.
TEST_P(Utf8ToUtf16Test, Converts) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(Utf8ToUtf16(c.utf8.data(), c.utf8.size()), c.utf16) << c.name;
}

// A bad sequence yields one U+FFFD as a whole, not one for each byte: ED A0 80 followed by z gives
// two units. Some literals are split, as in "\x80" "b", because a hex escape would otherwise
// swallow the following b as another digit. Tests are named by index, since GoogleTest allows no
// spaces in parameter names.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToUtf16Test,
    ::testing::Values(
        Utf8Case{"empty", "", u""},
        Utf8Case{"ascii", "Hello", u"Hello"},
        Utf8Case{"two-byte", "\xC3\xA9", u"\u00E9"},
        Utf8Case{"three-byte", "\xE2\x82\xAC", u"\u20AC"},
        Utf8Case{"four-byte becomes a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        Utf8Case{"bom kept", "\xEF\xBB\xBF" "a", u"\uFEFF" u"a"},
        Utf8Case{"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        Utf8Case{"stray continuation", "a\x80" "b", u"a\uFFFD" u"b"},
        Utf8Case{"latin-1 byte", "caf\xE9", u"caf\uFFFD"},
        Utf8Case{"truncated at end", "ab\xE2\x82", u"ab\uFFFD"},
        Utf8Case{"truncated before ascii", "\xE2\x82" "A", u"\uFFFD" u"A"},
        Utf8Case{"overlong slash", "\xC0\xAF", u"\uFFFD"},
        Utf8Case{"encoded surrogate", "\xED\xA0\x80" "z", u"\uFFFD" u"z"},
        Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        Utf8Case{"invalid lead FF", "\xFF" "x", u"\uFFFD" u"x"},
        Utf8Case{"nul inside", std::string("a\0b", 3), Utf16String(u"a\0b", 3)}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::to_string(info.index); });

struct Utf16Case {
  const char* name;
  Utf16String utf16;
  std::string utf8;
};

class Utf16ToUtf8Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8Test, Converts) {
  const Utf16Case& c = GetParam();
  EXPECT_EQ(Utf16ToUtf8(c.utf16.data(), c.utf16.size()), c.utf8) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf16ToUtf8Test,
    ::testing::Values(
        Utf16Case{"empty", u"", ""},
        Utf16Case{"ascii", u"/tmp/a.pdf", "/tmp/a.pdf"},
        Utf16Case{"bmp", u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD"},
        Utf16Case{"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        Utf16Case{"last bmp unit", u"\uFFFF", "\xEF\xBF\xBF"},
        Utf16Case{"lone high at end", Utf16String(u"a") + char16_t(0xD83D), "a\xEF\xBF\xBD"},
        Utf16Case{"lone high before ascii", Utf16String(1, char16_t(0xD83D)) + u"b", "\xEF\xBF\xBD" "b"},
        Utf16Case{"lone low", Utf16String(1, char16_t(0xDE00)) + u"c", "\xEF\xBF\xBD" "c"},
        Utf16Case{"reversed pair", Utf16String{char16_t(0xDE00), char16_t(0xD83D)},
                  "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<Utf16Case>& info) { return std::to_string(info.index); });

TEST(Utf, NullAndTerminatedForms) {
  EXPECT_EQ(Utf16ToUtf8(nullptr), "");
  EXPECT_EQ(Utf8ToUtf16(nullptr), u"");
  EXPECT_EQ(Utf16ToUtf8(u"x\u00E9"), "x\xC3\xA9");
  EXPECT_EQ(Utf8ToUtf16("x\xC3\xA9"), u"x\u00E9");
  EXPECT_EQ(tov::platform::Utf16Length(u"abc"), 3u);
  EXPECT_EQ(tov::platform::Utf16Length(nullptr), 0u);
}

// The points lie on both sides of the steps in UTF-8 length (7F/80, 7FF/800) and of the surrogate
// range (D7FF/E000).
TEST(Utf, RoundTripsEveryPlaneBoundary) {
  const char32_t points[] = {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0x10000, 0x10FFFF};
  for (char32_t cp : points) {
    Utf16String s;
    if (cp >= 0x10000) {
      // The pair is worked out here, independently of the library: 0x10FFFF less 0x10000 is
      // 0xFFFFF, whose upper and lower ten bits give DBFF and DFFF.
      s.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      s.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      s.push_back(static_cast<char16_t>(cp));
    }
    const std::string utf8 = Utf16ToUtf8(s.data(), s.size());
    EXPECT_EQ(Utf8ToUtf16(utf8.data(), utf8.size()), s) << std::hex << static_cast<uint32_t>(cp);
  }
}

TEST(Utf, AppendCodePointWritesOneCharacterOrTheReplacement) {
  struct Case {
    int c;
    Utf16String units;
  };
  const Case cases[] = {
      {0x41, u"A"},
      {0xFFFF, u"\uFFFF"},
      {0x10000, u"\U00010000"},
      {0x1F600, u"\U0001F600"},
      {0x10FFFF, u"\U0010FFFF"},
      {0xD800, u"\uFFFD"},   // a surrogate is no character
      {0xDFFF, u"\uFFFD"},
      {0x110000, u"\uFFFD"},  // above the last character
      {-1, u"\uFFFD"},
  };
  for (const Case& c : cases) {
    // Starting from a non-empty string shows that the call appends and leaves the earlier text
    // alone.
    Utf16String text = u"x";
    tov::platform::AppendCodePoint(&text, c.c);
    EXPECT_EQ(text, u"x" + c.units) << std::hex << c.c;
  }
}

TEST(Utf, WholeStringFormMatchesTheCountedForm) {
  // The lone high surrogate stands directly before a real pair, so three surrogates follow one
  // another.
  const Utf16String text = Utf16String(u"a\u00E9") + char16_t(0xD83D) + u"\U0001F600";
  EXPECT_EQ(Utf16ToUtf8(text), Utf16ToUtf8(text.data(), text.size()));
  EXPECT_EQ(Utf16ToUtf8(Utf16String()), "");
}

}  // namespace
