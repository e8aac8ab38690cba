// SPDX-License-Identifier: AGPL-3.0-or-later
// The exports beside TovGetModule and TovCreatePdf: an open that says why it
// refuses, where the engine's messages go, and the page boxes and
// permissions, each with the arguments a host may get wrong.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/foreign_document.h"
#include "tests/support/open_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"

namespace {

// Calls the library's free functions with good and bad input and compares the codes they return.
// Output variables are filled with marker values beforehand, which shows whether a refused call
// wrote to them. The message callback is set without naming a document, so its test removes it
// again before the collector it points to goes away.
TEST(OpenDocumentWithReason, SaysWhyItRefuses) {
  tovtest::TempDir dir;
  const std::string good = tovtest::MakeBlankPdf(2);
  tovtest::DocSpec empty;
  empty.emptyPageTree = true;
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file written
    int32_t code;
  } cases[] = {
      {"good.pdf", good, TOV_OK},
      {"missing.pdf", "", TOV_E_OPEN_FAILED},
      {"good.PDF", good, TOV_E_OPEN_FAILED},  // the name, not the bytes
      {"locked.pdf", tovtest::EncryptPdf(good, "secret"), TOV_E_NEEDS_PASSWORD},
      {"empty.pdf", tovtest::MakePdf(empty), TOV_E_NO_PAGES},
      {"damaged.pdf", "%PDF-1.7\nno objects at all\n", TOV_E_OPEN_FAILED},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(c.name);
    if (!c.bytes.empty()) tovtest::WriteFile(path, c.bytes);
    ITovDocument* doc = reinterpret_cast<ITovDocument*>(0x1);  // untouched on failure
    EXPECT_EQ(TovOpenDocumentWithReason(tovtest::U16(path).c_str(), &doc), c.code) << c.name;
    if (c.code == TOV_OK) {
      // Stops the test before the marker address could be used as a document, should the call
      // report success without storing one.
      ASSERT_NE(doc, reinterpret_cast<ITovDocument*>(0x1));
      EXPECT_EQ(doc->GetPageCount(), 2);
      doc->Release();
    } else {
      EXPECT_EQ(doc, reinterpret_cast<ITovDocument*>(0x1)) << c.name;
    }
  }
  ITovDocument* doc = nullptr;
  EXPECT_EQ(TovOpenDocumentWithReason(nullptr, &doc), TOV_E_INVALIDARG);
  EXPECT_EQ(TovOpenDocumentWithReason(TOVPDF_TEXT(""), &doc), TOV_E_INVALIDARG);
  // The loop has already written good.pdf, so the null out pointer is the only reason left to
  // refuse.
  EXPECT_EQ(TovOpenDocumentWithReason(tovtest::U16(dir.File("good.pdf")).c_str(), nullptr), TOV_E_INVALIDARG);
}

// Receives messages through the callback's user pointer. The lock covers calls that arrive on
// another thread; the test reads the list only after the callback is removed.
struct Collected {
  std::mutex mutex;
  std::vector<std::pair<int32_t, std::string>> messages;
};

void TOVPDF_CALL Collect(int32_t level, const char* message, void* user) {
  auto* c = static_cast<Collected*>(user);
  std::lock_guard<std::mutex> guard(c->mutex);
  // Builds a std::string from the text, so nothing depends on the message pointer once the
  // callback returns.
  c->messages.emplace_back(level, message);
}

TEST(MessageCallback, GetsTheEngineWarningsOfADamagedFile) {
  tovtest::TempDir dir;
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.brokenXref = true;
  const std::string path = dir.File("repaired.pdf");
  tovtest::WriteFile(path, tovtest::MakePdf(spec));
  Collected collected;
  // Has to be set before the open, since the repair is reported while the file is being opened.
  TovSetMessageCallback(Collect, &collected);
  ITovDocument* doc = tovtest::OpenPdfFile(TovGetModule(), path);
  // Comes before the assertion, because a failed ASSERT_NE returns at once and would leave the
  // callback pointing at a destroyed collector.
  TovSetMessageCallback(nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  doc->Release();
  bool repairWarning = false;
  for (const auto& [level, text] : collected.messages) {
    EXPECT_TRUE(level == TOV_MESSAGE_WARNING || level == TOV_MESSAGE_ERROR) << level;
    // One warning that mentions the repair is enough; the same text at error level would not
    // count.
    repairWarning = repairWarning || (level == TOV_MESSAGE_WARNING && text.find("repair") != std::string::npos);
  }
  EXPECT_TRUE(repairWarning) << collected.messages.size() << " messages";
  // After the reset nothing more reaches the callback.
  const size_t before = collected.messages.size();
  // The same damaged file is opened again because it is known to cause a message, so an unchanged
  // list means the reset worked.
  doc = tovtest::OpenPdfFile(TovGetModule(), path);
  ASSERT_NE(doc, nullptr);
  doc->Release();
  EXPECT_EQ(collected.messages.size(), before);
}

TEST(PageBoxesAndPermissions, RefuseWhatIsNotTheirs) {
  tovtest::TempDir dir;
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  page.width = 200;
  page.height = 100;
  page.rotate = 270;
  spec.pages = {page};
  ITovDocument* doc = tovtest::OpenPdfBytes(TovGetModule(), dir, "one.pdf", tovtest::MakePdf(spec));
  ASSERT_NE(doc, nullptr);
  TovPageBoxes boxes{};
  ASSERT_EQ(TovGetPageBoxes(doc, 0, &boxes), 1);
  EXPECT_EQ(boxes.rotation, 270);
  // The box is reported unrotated: with a rotation of 270 it still reads 200 by 100, not 100 by
  // 200.
  EXPECT_EQ(boxes.mediaBox[2], 200);
  EXPECT_EQ(boxes.mediaBox[3], 100);
  EXPECT_EQ(boxes.artBox[2], 200);  // missing: the crop box, that is the media box
  EXPECT_EQ(TovGetDocumentPermissions(doc) & TOV_PERMISSION_ANNOTATE, TOV_PERMISSION_ANNOTATE);

  TovPageBoxes untouched{};
  // A page rotation is a multiple of 90, so 77 cannot come from a real page and would reveal any
  // write.
  untouched.rotation = 77;
  // The document has one page, so 1 is the first index out of range.
  EXPECT_EQ(TovGetPageBoxes(doc, 1, &untouched), 0);
  EXPECT_EQ(TovGetPageBoxes(doc, -1, &untouched), 0);
  EXPECT_EQ(TovGetPageBoxes(doc, 0, nullptr), 0);
  EXPECT_EQ(TovGetPageBoxes(nullptr, 0, &untouched), 0);
  // Another implementation of the interface, not a document opened by the library, so both
  // functions must refuse it.
  tovtest::ForeignDocument foreign;
  EXPECT_EQ(TovGetPageBoxes(&foreign, 0, &untouched), 0);
  EXPECT_EQ(untouched.rotation, 77);
  // Refusal is -1 here, unlike the 0 of the page box call.
  EXPECT_EQ(TovGetDocumentPermissions(&foreign), -1);
  EXPECT_EQ(TovGetDocumentPermissions(nullptr), -1);
  doc->Release();
}

}  // namespace
