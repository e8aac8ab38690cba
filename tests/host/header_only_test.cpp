// SPDX-License-Identifier: AGPL-3.0-or-later
// A host that includes nothing of the module but its public header.
#include <tovpdf/tovpdf.h>

#include <gtest/gtest.h>

#include <string>

// Checks that a program including only the public headers can obtain the core module and its
// reader, e-paper, notebook and typed-note extensions through their entry points. Each entry point
// must return the same non-null object on every call, and calls given null arguments must be
// refused with an error code or a null result. The objects are shared by all tests in the process,
// so a test that changes a reference count must restore it. Record sizes are checked at compile
// time, so a layout change stops the build.
TEST(HeaderOnlyHost, ReachesTheModule) {
  ITovModule* module = TovGetModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(TovGetModule(), module);
  EXPECT_EQ(module->Reserved4(), 1);
  EXPECT_EQ(std::u16string(module->GetFormatName(0)), u"PDF");
  EXPECT_EQ(std::u16string(module->GetFormatName(1)), u"");
  EXPECT_EQ(std::u16string(module->GetFormatName(-1)), u"");
  EXPECT_EQ(std::u16string(module->GetClassName()), u"CTovpdfModule");
  EXPECT_TRUE(module->IsClass(module->GetClassName()));
  // The address 0x1 is a marker that is only compared, not dereferenced. Finding it unchanged
  // afterwards shows that a refused open does not write to the out pointer.
  ITovDocument* doc = reinterpret_cast<ITovDocument*>(0x1);
  EXPECT_EQ(module->OpenDocument(nullptr, &doc), TOV_E_INVALIDARG);
  EXPECT_EQ(doc, reinterpret_cast<ITovDocument*>(0x1));
}

TEST(HeaderOnlyHost, ModuleSurvivesAHostThatReleasesItTooOften) {
  // The counts below hold only if the shared module enters with one reference: 1, then 2, 1, 0,
  // and 1 again after the last AddRef.
  ITovModule* module = TovGetModule();
  // The count stays at its one creation reference across AddRef/Release pairs.
  EXPECT_EQ(module->AddRef(), 2);
  EXPECT_EQ(module->Release(), 1);
  // A host that drops the last reference must not destroy the module.
  EXPECT_EQ(module->Release(), 0);
  EXPECT_EQ(TovGetModule(), module);
  EXPECT_EQ(module->Reserved4(), 1);
  module->AddRef();  // back to 1 for the other tests
}

TEST(HeaderOnlyHost, RecordsHaveTheirBinaryLayout) {
  static_assert(sizeof(StextRect) == 16, "four floats");
  // A 4-byte index plus 8 bytes gives 12 only without padding; a member aligned to 8 would round
  // the size up to 16.
  static_assert(sizeof(PageLocation) == 12, "index and 8 bytes");
  static_assert(sizeof(TovPoint) == 8, "two floats");
  static_assert(sizeof(TovQuad) == 32, "four points");
  static_assert(sizeof(TovReserved16) == 16, "16 bytes");
  // wchar_t has 4 bytes on Linux, so it could not stand in for this type there.
  static_assert(sizeof(tovchar_t) == 2, "UTF-16 units");
  SUCCEED();
}

// The reader extension's header, alone beside the core one: its records and
// its entry point.
#include <tovpdf/tovpdf_reader.h>

TEST(HeaderOnlyHost, ReachesTheReaderExtension) {
  static_assert(sizeof(TovTarget) == 16, "index, flags, two floats");
  // Five 4-byte integers and the 16-byte target: 20 + 16 = 36.
  static_assert(sizeof(TovOutlineItem) == 36, "five integers and a target");
  static_assert(sizeof(TovLink) == 32, "a box and a target");
  ITovReader* reader = TovGetReader();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(TovGetReader(), reader);
  EXPECT_EQ(reader->GetVersion(), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reader->GetClassName())), u"CpdfReader");
  ITovDocument* doc = reinterpret_cast<ITovDocument*>(0x1);
  EXPECT_EQ(reader->OpenDocument(nullptr, nullptr, &doc), TOV_E_INVALIDARG);
  EXPECT_EQ(doc, reinterpret_cast<ITovDocument*>(0x1));
  EXPECT_EQ(reader->GetDocumentReader(nullptr), nullptr);
  EXPECT_EQ(reader->GetPageReader(nullptr), nullptr);
}

// The e-paper extension's header: its record and its entry point.
#include <tovpdf/tovpdf_epaper.h>

TEST(HeaderOnlyHost, ReachesTheEpaperExtension) {
  static_assert(sizeof(TovGreyOptions) == 20, "size, bits, flags, dither, gamma");
  ITovEpaper* epaper = TovGetEpaper();
  ASSERT_NE(epaper, nullptr);
  EXPECT_EQ(TovGetEpaper(), epaper);
  EXPECT_EQ(epaper->GetVersion(), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(epaper->GetClassName())), u"CpdfEpaper");
  ITovGreyBitmap* out = reinterpret_cast<ITovGreyBitmap*>(0x1);
  EXPECT_EQ(epaper->RenderGrey(nullptr, 1.0f, nullptr, &out), TOV_E_INVALIDARG);
  // Unlike the refused opens above, a refused render clears its out pointer, so the marker must be
  // gone.
  EXPECT_EQ(out, nullptr);
  StextRect box{};
  // The box is valid here, so the null page alone causes the refusal.
  EXPECT_EQ(epaper->GetContentBox(nullptr, &box), TOV_E_INVALIDARG);
}

// The notebook extension's header, alone beside the core one.
#include <tovpdf/tovpdf_notes.h>

TEST(HeaderOnlyHost, ReachesTheNotebookExtension) {
  static_assert(sizeof(TovNoteInfo) == 72, "kind, flags, box, colour, count, opacity, two dates, an id");
  ITovNotebook* notebook = TovGetNotebook();
  ASSERT_NE(notebook, nullptr);
  EXPECT_EQ(TovGetNotebook(), notebook);
  EXPECT_EQ(notebook->GetVersion(), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(notebook->GetClassName())), u"CpdfNotebook");
  // This call returns an object rather than a code, so null is its only sign of refusal.
  EXPECT_EQ(notebook->ListNotes(nullptr), nullptr);
  EXPECT_EQ(notebook->RemoveNote(nullptr, 0), TOV_E_INVALIDARG);
}

TEST(HeaderOnlyHost, ReachesTheTypedNoteExtension) {
  // Five 4-byte values: 4 + 3 * 4 + 4 = 20.
  static_assert(sizeof(TovTextBoxStyle) == 20, "font size, three colour components, border width");
  ITovTypedNotes* typed = TovGetTypedNotes();
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(TovGetTypedNotes(), typed);
  EXPECT_EQ(typed->GetVersion(), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(typed->GetClassName())), u"CpdfTypedNotes");
  EXPECT_EQ(typed->HitTest(nullptr, TovPoint{0, 0}), TOV_E_INVALIDARG);
}
