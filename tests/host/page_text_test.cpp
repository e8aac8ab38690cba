// SPDX-License-Identifier: AGPL-3.0-or-later
// Structured text through the host interface: the slots of the structured-text
// page and the page's text slots, as a host compiled against the header calls
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"

namespace {

TEST(HostPageText, SelectAndCopyThroughTheSlots) {
  tovtest::TempDir dir;
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = tovtest::TextLine(72, 100, 792, 12, "Hello brave new world") +
                          tovtest::TextLine(72, 130, 792, 12, "Caf\xE9 au lait");
  ITovDocument* doc = tovtest::OpenPdfBytes(TovGetModule(), dir, "text.pdf", tovtest::MakePdf(spec));
  ASSERT_NE(doc, nullptr);
  ITovPage* page = doc->LoadPage(0);
  ASSERT_NE(page, nullptr);
  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text->GetClassName()), u"CpdfStextPage");
  EXPECT_TRUE(text->IsClass(text->GetClassName()));

  const TovPoint a{103, 96}, b{136, 126};  // from "brave" to the end of line 1
  ITovStextQuadList* quads = nullptr;
  ITovAnnotList* marks = nullptr;
  ASSERT_EQ(text->SelectText(&a, &b, &quads, &marks, 1), 1);
  EXPECT_EQ(std::u16string(quads->GetClassName()), u"CpdfStextQuadsList");
  EXPECT_EQ(std::u16string(marks->GetClassName()), u"CpdfdAnnotList");
  ASSERT_EQ(quads->GetCount(), 2);
  TovPoint start{}, end{};
  quads->GetStartPoint(&start);
  quads->GetEndPoint(&end);
  EXPECT_NEAR(start.x, 102.67, 0.05);

  const StextRect ends{start.x, end.x, start.y, end.y};
  const int32_t n = text->CopyText(&ends, nullptr, 0);
  std::vector<tovchar_t> buffer(static_cast<size_t>(n) + 1);
  EXPECT_EQ(text->CopyText(&ends, buffer.data(), n + 1), n);
  EXPECT_EQ(std::u16string(buffer.data()), u"brave new world\nCaf\u00E9 au lait");

  std::vector<tovchar_t> direct(64);
  EXPECT_EQ(page->CopySelectionText(&ends, direct.data(), 64), 1);
  EXPECT_EQ(std::u16string(direct.data()), std::u16string(buffer.data()));

  // The lists outlive the structured text, which holds the page.
  EXPECT_EQ(text->Release(), 0);
  EXPECT_EQ(quads->GetCount(), 2);
  quads->Release();
  marks->Release();
  EXPECT_EQ(page->Release(), 0);
  doc->Release();
}

}  // namespace
