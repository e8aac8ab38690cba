// SPDX-License-Identifier: AGPL-3.0-or-later
// Saving damaged files: the first save appends the whole document as the
// engine reads it, so that the file then opens without repair everywhere,
// shows what it showed plus the change, and later sessions append only what
// they change.
#include <unistd.h>

#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "document/cpdf_document.h"
#include "module/tovpdf_module.h"
#include "tests/support/files.h"
#include "tests/support/module_document.h"
#include "tests/support/oracles.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/poppler.h"

using tovtest::OpenDoc;
using tovtest::ReadFile;
using tovtest::RunQuiet;
using tovtest::TempDir;
using tovtest::U16;
using tovtest::WriteFile;

namespace {

// qpdf --check's exit status: 0 clean, 2 errors, 3 warnings only.
int QpdfCheck(const std::string& path) { return RunQuiet("qpdf --check " + path); }

constexpr double kPageHeight = 792;

// One page: two lines of text and a blue box, drawn from one content stream.
std::string IntactPdf() {
  tovtest::DocSpec spec;
  spec.pages.resize(1);
  spec.pages[0].content = tovtest::TextLine(72, 100, kPageHeight, 16, "Repaired books keep their text.") +
                          tovtest::TextLine(72, 130, kPageHeight, 12, "Second line, 0123456789.") +
                          tovtest::FilledRect(72, 400, 120, 60, kPageHeight, 0, 0, 0.8);
  return tovtest::MakePdf(spec);
}

// Replaces the first `from` in bytes (which must be there).
std::string Replace(std::string bytes, const std::string& from, const std::string& to) {
  const size_t at = bytes.find(from);
  if (at == std::string::npos) return "";
  return bytes.replace(at, from.size(), to);
}

std::string WithoutTrailer(const std::string& pdf) {
  const size_t from = pdf.rfind("trailer");
  const size_t to = pdf.rfind("startxref");
  if (from == std::string::npos || to == std::string::npos) return "";
  return pdf.substr(0, from) + pdf.substr(to);
}

std::string WrongStartXref(const std::string& pdf) {
  const size_t at = pdf.rfind("startxref\n");
  if (at == std::string::npos) return "";
  const size_t digits = at + 10;
  const long offset = std::stol(pdf.substr(digits));
  return pdf.substr(0, digits) + std::to_string(offset + 13) + "\n%%EOF\n";
}

std::string WithoutXref(const std::string& pdf) {
  const size_t at = pdf.rfind("xref\n0 ");
  return at == std::string::npos ? "" : pdf.substr(0, at) + "%%EOF\n";
}

// The content stream declares more bytes than it holds.
std::string WrongLength(const std::string& pdf) {
  const size_t stream = pdf.find("stream\n");
  const size_t length = pdf.rfind("/Length ", stream);
  if (stream == std::string::npos || length == std::string::npos) return "";
  const size_t digits = length + 8;
  size_t end = digits;
  while (end < pdf.size() && pdf[end] >= '0' && pdf[end] <= '9') ++end;
  const long declared = std::stol(pdf.substr(digits, end - digits));
  return pdf.substr(0, digits) + std::to_string(declared + 40) + pdf.substr(end);
}

// Every stream's data runs straight into "endstream" (its /Length is right).
std::string NoEndOfLineBeforeEndstream(std::string pdf) {
  for (size_t at; (at = pdf.find("\nendstream")) != std::string::npos;) pdf.erase(at, 1);
  // The offsets moved: the engine has to rebuild the table.
  return pdf;
}

// Objects packed into an object stream (qpdf), behind a cross-reference
// stream that the last startxref misses: the repair must read the object
// stream to find the page.
std::string PackedWithWrongStartXref(const TempDir& dir) {
  const std::string in = dir.File("loose.pdf");
  const std::string out = dir.File("packed.pdf");
  WriteFile(in, IntactPdf());
  if (RunQuiet("qpdf --object-streams=generate " + in + " " + out) != 0) return "";
  return WrongStartXref(ReadFile(out));
}

// The table points 7 bytes past the page's content stream: the file opens
// cleanly, and the engine repairs it only when the page is first drawn.
std::string WrongContentOffset(const std::string& pdf) {
  const size_t stream = pdf.find("stream\n");
  const size_t obj = pdf.rfind(" 0 obj", stream);
  const size_t numberStart = pdf.rfind('\n', obj) + 1;
  if (stream == std::string::npos || obj == std::string::npos) return "";
  const int number = std::stoi(pdf.substr(numberStart, obj - numberStart));
  const size_t table = pdf.rfind("xref\n0 ");
  if (table == std::string::npos) return "";
  const size_t firstEntry = pdf.find('\n', table + 5) + 1;  // after "xref\n0 N"
  const size_t entry = firstEntry + static_cast<size_t>(number) * 20;
  char offset[24];
  std::snprintf(offset, sizeof offset, "%010ld", std::stol(pdf.substr(entry, 10)) + 7);
  std::string out = pdf;
  return out.replace(entry, 10, offset);
}

std::string DamagedHeader(const std::string& pdf) { return Replace(pdf, "%PDF-", "%PDX-"); }

struct Damage {
  const char* name;
  std::function<std::string(const TempDir&)> make;
  // The engine cannot read the file's header however it is saved: it
  // repairs every opening of such a file (the module reads it with the
  // header the engine wants, so it saves plain updates; other readers take
  // the file with a warning).
  bool headerStaysDamaged = false;
  // What qpdf --check says of the saved file: 0 (clean), or 3 (checked,
  // with warnings) where the damage lies in bytes that every reader still
  // reads after the save: the header, and a stream whose wrong /Length the
  // engine mends as it reads (it gives a warning, no repair), so that the
  // revision holding it stays the document's base.
  int qpdfAfter = 0;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const Damage kDamages[] = {
    {"NoTrailerDictionary", [](const TempDir&) { return WithoutTrailer(IntactPdf()); }},
    {"WrongStartXref", [](const TempDir&) { return WrongStartXref(IntactPdf()); }},
    {"MissingXref", [](const TempDir&) { return WithoutXref(IntactPdf()); }},
    {"WrongStreamLength", [](const TempDir&) { return WrongLength(IntactPdf()); }, false, 3},
    {"NoEndOfLineBeforeEndstream", [](const TempDir&) { return NoEndOfLineBeforeEndstream(IntactPdf()); }},
    {"ObjectStreamFoundByRepair", [](const TempDir& dir) { return PackedWithWrongStartXref(dir); }},
    {"ContentOffsetWrongRepairedLater", [](const TempDir&) { return WrongContentOffset(IntactPdf()); }},
    {"DamagedHeader", [](const TempDir&) { return DamagedHeader(IntactPdf()); }, true, 3},
};

// ---------------------------------------------------------------------------

// What the host sees of page 0: its copied text and its pixels (BGRA,
// zoom 1, on white).
struct PageView {
  std::u16string text;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

PageView ViewPage(CpdfDocument* doc) {
  PageView view;
  ITovPage* page = doc->LoadPage(0);
  if (page == nullptr) return view;
  const StextRect all = {0, 612, 0, 792};
  std::vector<tovchar_t> text(4096);
  if (page->CopySelectionText(&all, text.data(), static_cast<int32_t>(text.size())) == 1)
    view.text = text.data();
  if (ITovBitmap* bitmap = page->Render(1.0f, 1)) {
    view.width = bitmap->GetWidth();
    view.height = bitmap->GetHeight();
    const uint8_t* p = bitmap->GetPixels();
    if (p != nullptr) view.pixels.assign(p, p + static_cast<size_t>(view.width) * view.height * 4);
    bitmap->Release();
  }
  page->Release();
  return view;
}

// The stroke that each session adds: a short red diagonal from (x, y).
constexpr float kStrokeLength = 60;
bool AddStroke(CpdfDocument* doc, float x, float y) {
  ITovPage* page = doc->LoadPage(0);
  if (page == nullptr) return false;
  std::vector<TovPoint> points;
  for (int i = 0; i <= 30; ++i) points.push_back(TovPoint{x + i * kStrokeLength / 30, y + i * 1.0f});
  const int32_t red[3] = {255, 0, 0};
  const bool ok = page->GetAnnotManager()->AddInk(points.data(), static_cast<int32_t>(points.size()),
                                                  red, 3.0f) != nullptr;
  page->Release();
  return ok;
}

// A stroke drawn and erased at once (its objects are freed before the save).
bool DrawAndErase(CpdfDocument* doc) {
  ITovPage* page = doc->LoadPage(0);
  if (page == nullptr) return false;
  std::vector<TovPoint> points;
  for (int i = 0; i <= 30; ++i) points.push_back(TovPoint{300 + i * 2.0f, 650 + i * 1.0f});
  ITovInkAnnot* ink = page->GetAnnotManager()->AddInk(points.data(), 31, nullptr, 3.0f);
  if (ink != nullptr) page->GetAnnotManager()->Remove(ink);
  page->Release();
  return ink != nullptr;
}

// Pixels that differ between two views outside the box [x0, x1) x [y0, y1).
int DifferencesOutside(const PageView& a, const PageView& b, int x0, int y0, int x1, int y1) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
      const size_t i = (static_cast<size_t>(y) * a.width + x) * 4;
      for (int c = 0; c < 4; ++c)
        if (a.pixels[i + c] != b.pixels[i + c]) {
          ++n;
          break;
        }
    }
  return n;
}

// Whether a fresh MuPDF opening of the file needs repair; -1 when it fails.
int MuPdfRepairs(const std::string& path) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
  int result = -1;
  pdf_document* doc = nullptr;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, path.c_str());
    if (pdf_count_pages(ctx, doc) > 0) result = doc->repair_attempted ? 1 : 0;
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  fz_catch(ctx) {}
  fz_drop_context(ctx);
  return result;
}

// The bytes one session appends with one stroke to an intact file.
size_t OneStrokeUpdateSize(const TempDir& dir) {
  const std::string path = dir.File("intact.pdf");
  WriteFile(path, IntactPdf());
  const size_t before = ReadFile(path).size();
  OpenDoc doc(path);
  if (!doc.ok || !AddStroke(doc.doc, 300, 500) || doc->Save(nullptr) != 1) return 0;
  return ReadFile(path).size() - before;
}

class SaveDamaged : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    // The engine reports every repair; these files are damaged on purpose.
    fz_context* ctx = CTovpdfModule::Instance()->Context();
    fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
    fz_set_error_callback(ctx, [](void*, const char*) {}, nullptr);
  }
  TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Damages, SaveDamaged, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(SaveDamaged, FirstSaveMakesTheFileWholeAndLaterSessionsAppendTheirChange) {
  const std::string path = dir_.File("damaged.pdf");
  const std::string damaged = GetParam().make(dir_);
  ASSERT_FALSE(damaged.empty());
  WriteFile(path, damaged);

  // First session: what the page showed, then one stroke, saved.
  PageView before;
  {
    OpenDoc doc(path);
    ASSERT_TRUE(doc.ok);
    before = ViewPage(doc.doc);
    ASSERT_FALSE(before.text.empty());
    ASSERT_TRUE(DrawAndErase(doc.doc));
    ASSERT_TRUE(AddStroke(doc.doc, 100, 250));
    ASSERT_EQ(doc->Save(nullptr), 1);
  }
  const std::string saved = ReadFile(path);
  ASSERT_EQ(saved.compare(0, damaged.size(), damaged), 0) << "earlier bytes changed";

  // Every reader takes the saved file as it is.
  EXPECT_EQ(MuPdfRepairs(path), GetParam().headerStaysDamaged ? 1 : 0);
  EXPECT_EQ(QpdfCheck(path), GetParam().qpdfAfter);
  const tovtest::RgbImage poppler = tovtest::RenderWithPoppler(path, 0);
  ASSERT_TRUE(poppler.ok());
  EXPECT_GT(poppler.Count(100, 245, 165, 285, 255, 0, 0), 30) << "Poppler shows no stroke";
  EXPECT_GT(poppler.Count(72, 400, 192, 460, 0, 0, 204), 1000) << "Poppler lost the box";

  // The module shows the same text and the same pixels apart from the stroke.
  {
    OpenDoc doc(path);
    ASSERT_TRUE(doc.ok);
    const PageView after = ViewPage(doc.doc);
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(DifferencesOutside(before, after, 95, 240, 170, 290), 0);
    EXPECT_GT(DifferencesOutside(before, after, 0, 0, 0, 0), 30) << "no stroke drawn";
  }

  // A second session appends about what its stroke needs, as on an intact file.
  const size_t oneStroke = OneStrokeUpdateSize(dir_);
  ASSERT_GT(oneStroke, 0u);
  {
    OpenDoc doc(path);
    ASSERT_TRUE(doc.ok);
    ASSERT_TRUE(AddStroke(doc.doc, 300, 500));
    ASSERT_EQ(doc->Save(nullptr), 1);
  }
  const size_t second = ReadFile(path).size() - saved.size();
  EXPECT_LT(second, oneStroke * 3 / 2) << "the second session wrote " << second
                                       << " bytes; one stroke takes " << oneStroke;
  EXPECT_EQ(MuPdfRepairs(path), GetParam().headerStaysDamaged ? 1 : 0);
  EXPECT_EQ(QpdfCheck(path), GetParam().qpdfAfter);
}

}  // namespace
