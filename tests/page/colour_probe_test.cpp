// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether a page's drawing holds colour: found while the page is recorded
// and by a replay of its list, the same answer both ways, for marks of
// every kind in grey and in colour.
#include <gtest/gtest.h>

#include <string>

#include "module/tovpdf_module.h"
#include "page/colour_probe.h"
#include "page/cpdf_page.h"
#include "tests/support/colour_pages.h"
#include "tests/support/files.h"
#include "tests/support/open_pdf.h"

namespace {

// Each case becomes a one-page PDF of its own, and both ways of asking must give the expected
// answer, so a disagreement between recording and replay fails even when one of them is right.
TEST(ColourProbe, TellsColourFromGreyForEveryKindOfMark) {
  struct Case {
    const char* name;
    const char* content;
    bool colour;
  };
  // Kept in a named string because the table below holds only its c_str() pointer, which must stay
  // valid until the loop ends.
  const std::string everyGrey = tovtest::GreyOfEveryKind();
  // What is painted decides, not the operator: equal RG components count as grey, while 0.5 0.5
  // 0.51, about 2.5 steps of 255 apart, counts as colour. A red that only sets up a clip (W n)
  // leaves no mark.
  const Case cases[] = {
      {"nothing", "", false},
      {"grey fill", "0.5 g 10 10 100 100 re f", false},
      {"equal RGB stroke", "0.4 0.4 0.4 RG 2 w 10 10 m 100 100 l S", false},
      {"grey text", "0.2 g BT /F1 12 Tf 10 10 Td (Grey) Tj ET", false},
      {"grey picture", "q 100 0 0 100 10 10 cm /ImG Do Q", false},
      {"grey image mask", "0.3 g q 100 0 0 100 10 10 cm /Mask Do Q", false},
      {"grey shading", "/ShG sh", false},
      {"multiplied grey", "/Mul gs 0.5 g 10 10 100 100 re f", false},
      {"grey of every kind", everyGrey.c_str(), false},
      {"colour inside a soft mask only", "/SMc gs 0 g 10 10 100 100 re f", false},
      {"clipped, not painted, in colour", "1 0 0 rg 10 10 100 100 re W n", false},
      {"red fill", "1 0 0 rg 10 10 100 100 re f", true},
      {"nearly grey fill", "0.5 0.5 0.51 rg 10 10 100 100 re f", true},
      {"blue text", "0 0 1 rg BT /F1 12 Tf 10 10 Td (Blue) Tj ET", true},
      {"colour stroke", "0.2 0.5 0.7 RG 2 w 10 10 m 100 100 l S", true},
      {"RGB picture of grey samples", "q 100 0 0 100 10 10 cm /ImC Do Q", true},
      {"red image mask", "1 0 0 rg q 100 0 0 100 10 10 cm /Mask Do Q", true},
      {"RGB shading", "/ShC sh", true},
      {"grey under a luminosity blend", "/Lum gs 0.5 g 10 10 100 100 re f", true},
      {"colour after grey", "0 g 10 10 50 50 re f 0 1 0 rg 70 70 50 50 re f", true},
  };
  tovtest::TempDir dir;
  fz_context* ctx = CTovpdfModule::Instance()->Context();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter gives every case its own file, 1.pdf, 2.pdf and so on, in the one shared
    // directory.
    ITovDocument* doc = tovtest::OpenPdfBytes(CTovpdfModule::Instance(), dir, std::to_string(++n) + ".pdf",
                                              tovtest::ColourProbePage(c.content));
    ASSERT_NE(doc, nullptr);
    // The cast is needed for GreyContentsWay and ContentsList, which are called on the concrete
    // page class.
    auto* page = static_cast<CpdfPage*>(doc->LoadPage(0));
    ASSERT_NE(page, nullptr);
    // The recording's answer, then the replay's.
    EXPECT_EQ(page->GreyContentsWay().colour, c.colour);
    EXPECT_EQ(tov::page::PaintsColour(ctx, page->ContentsList()), c.colour);
    page->Release();
    doc->Release();
  }
  // A null list is accepted and counts as no colour.
  EXPECT_FALSE(tov::page::PaintsColour(ctx, nullptr));
}

}  // namespace
