// The whole document path on arbitrary file bytes, through the host
// interface: open, load every page, render at a small zoom, make the
// structured text, select and copy, add an ink stroke and a highlight, save
// to a copy, and reopen the copy.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "module/tovpdf_module.h"
#include "tovpdf/tovpdf.h"

namespace {

constexpr int kMaxPages = 8;

std::string TempPath(const char* tag) {
  return "/dev/shm/tovpdf-fuzz-" + std::to_string(getpid()) + "-" + tag + ".pdf";
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A small zoom whose bitmap stays within 1000 pixels on either side, so that
// a page with an absurd media box (billions of points) exercises the drawing
// without needing gigabytes for the bitmap.
float SmallZoom(const StextRect& b) {
  const float side = std::max(b.right - b.left, b.bottom - b.top);
  return side > 20000.0f ? 1000.0f / side : 0.05f;
}

void ExercisePage(ITovPage* page) {
  StextRect bounds{};
  page->GetBounds(&bounds);
  if (ITovBitmap* bitmap = page->Render(SmallZoom(bounds), 1)) bitmap->Release();
  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  if (text != nullptr) {
    const TovPoint a{bounds.left, bounds.top};
    const TovPoint b{bounds.right, bounds.bottom};
    ITovStextQuadList* quads = nullptr;
    ITovAnnotList* marks = nullptr;
    if (text->SelectText(&a, &b, &quads, &marks, 1) == 1) {
      tovchar_t buf[256];
      const StextRect r{a.x, b.x, a.y, b.y};
      text->CopyText(&r, buf, 256);
      ITovAnnotManager* manager = page->GetAnnotManager();
      manager->AddHighlight(quads, nullptr, 3);
      quads->Release();
      if (marks != nullptr) marks->Release();
    }
    text->Release();
  }
  const TovPoint stroke[] = {{bounds.left + 10, bounds.top + 10}, {bounds.left + 40, bounds.top + 25},
                             {bounds.left + 80, bounds.top + 12}, {bounds.left + 90, bounds.top + 60}};
  page->GetAnnotManager()->AddInk(stroke, 4, nullptr, 2.0f);
}

void Exercise(const std::string& path, bool edit) {
  ITovModule* module = CTovpdfModule::Instance();
  ITovDocument* doc = nullptr;
  if (module->OpenDocument(Wide(path).c_str(), &doc) != 0) return;
  const int pages = doc->GetPageCount() < kMaxPages ? doc->GetPageCount() : kMaxPages;
  for (int i = 0; i < pages; ++i) {
    ITovPage* page = doc->LoadPage(i);
    if (page == nullptr) continue;
    if (edit) ExercisePage(page);
    else {
      StextRect bounds{};
      page->GetBounds(&bounds);
      if (ITovBitmap* bitmap = page->Render(SmallZoom(bounds), 0)) bitmap->Release();
    }
    page->Release();
  }
  if (edit) doc->Save(nullptr);
  doc->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = TempPath("in");
  if (!WriteBytes(path, data, size)) return 0;
  Exercise(path, true);
  // The saved file (the input with an update appended) opens again.
  Exercise(path, false);
  std::remove(path.c_str());
  return 0;
}
