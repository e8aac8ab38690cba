// SPDX-License-Identifier: AGPL-3.0-or-later
// The drawing text of a picture page and the name token in it.
#include "create/image_page_content.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"

using tov::create::FormatDrawImageText;
using tov::create::PdfNameToken;

namespace {

std::string Draw(float w, float h, const std::string& token) {
  const int n = FormatDrawImageText(nullptr, 0, w, h, token.c_str());
  EXPECT_GE(n, 0);
  std::vector<char> text(static_cast<size_t>(n) + 1);
  EXPECT_EQ(FormatDrawImageText(text.data(), text.size(), w, h, token.c_str()), n);
  return std::string(text.data(), static_cast<size_t>(n));
}

TEST(PdfNameToken, EscapesEveryByteThatIsNotARegularNameCharacter) {
  struct Case {
    std::string name, token;
  } cases[] = {
      {"a.png", "a.png"},
      {"my photo.jpg", "my#20photo.jpg"},
      {"50%#1.jpg", "50#25#231.jpg"},
      {"(a)<b>[c]{d}/e.png", "#28a#29#3Cb#3E#5Bc#5D#7Bd#7D#2Fe.png"},
      {"tab\tnl\n.png", "tab#09nl#0A.png"},
      {"del\x7F.png", "del#7F.png"},
      {"caf\xC3\xA9.jpg", "caf#C3#A9.jpg"},  // UTF-8 bytes, one escape each
      {"!~\"'*+,-:;=?@\\^_`|.png", "!~\"'*+,-:;=?@\\^_`|.png"},  // regular, kept
  };
  for (const Case& c : cases) EXPECT_EQ(PdfNameToken(c.name), c.token) << c.name;
}

TEST(DrawImageText, IsTheFiveLinesThatScaleTheImageOverThePage) {
  EXPECT_EQ(Draw(640, 480, "a.png"),
            "% Draw an image.\nq\n640.000000 0 0 480.000000 0 0 cm\n/a.png Do\nQ\n");
  EXPECT_EQ(Draw(1, 65535, PdfNameToken("my photo.jpg")),
            "% Draw an image.\nq\n1.000000 0 0 65535.000000 0 0 cm\n/my#20photo.jpg Do\nQ\n");
  // A size that is no whole number still reads as "%f" writes it.
  EXPECT_EQ(Draw(2.5f, 0.125f, "x"), "% Draw an image.\nq\n2.500000 0 0 0.125000 0 0 cm\n/x Do\nQ\n");
}

TEST(DrawImageText, MirroredTheImageIsDrawnRightToLeftOverTheSameArea) {
  char text[128];
  const int length = tov::create::FormatDrawImageText(text, sizeof text, 640, 480, "a.jpg", true);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)),
            "% Draw an image.\nq\n-640.000000 0 0 480.000000 640.000000 0 cm\n/a.jpg Do\nQ\n");
}

TEST(DrawImageText, ALongNameIsNeverCut) {
  // Far beyond any fixed line buffer: a name of spaces triples in the token.
  const std::string token = PdfNameToken(std::string(400, ' ') + ".jpg");
  ASSERT_EQ(token.size(), 400u * 3 + 4);
  const std::string text = Draw(10, 20, token);
  EXPECT_EQ(text, "% Draw an image.\nq\n10.000000 0 0 20.000000 0 0 cm\n/" + token + " Do\nQ\n");
  // A buffer that is too small gets the needed length back, like snprintf.
  char small[16];
  EXPECT_EQ(FormatDrawImageText(small, sizeof small, 10, 20, token.c_str()),
            static_cast<int>(text.size()));
}

// Sets LC_NUMERIC to a locale with a decimal comma: an installed one, or else
// one compiled into dir with localedef (from the locale sources of Debian's
// `locales`) and found through LOCPATH. Gives the name set, or null.
const char* SetDecimalCommaLocale(const tovtest::TempDir& dir) {
  const char* wanted[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  for (const char* name : wanted) {
    if (const char* set = std::setlocale(LC_NUMERIC, name)) return set;
  }
  const std::string command = "localedef -i de_DE -f UTF-8 '" + dir.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return nullptr;
  setenv("LOCPATH", dir.File("").c_str(), 1);
  const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  unsetenv("LOCPATH");
  return set;
}

TEST(DrawImageText, DoesNotFollowADecimalCommaLocale) {
  tovtest::TempDir dir;
  if (SetDecimalCommaLocale(dir) == nullptr) GTEST_SKIP() << "no locale with a decimal comma is available";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  const std::string text = Draw(640, 480, "a.png");
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_STREQ(probe, "1,5") << "the locale set does not use a decimal comma";
  EXPECT_EQ(text, "% Draw an image.\nq\n640.000000 0 0 480.000000 0 0 cm\n/a.png Do\nQ\n");
}

}  // namespace
