// SPDX-License-Identifier: AGPL-3.0-or-later
// notes_bench REPS BOOK.pdf: two ratios, each against its peer in the same
// run, the two measured in turn on fresh copies:
//
//   insert_ms MEDIAN       InsertPage (a ruled page after the middle page)
//                          + Save, through the page editor
//   stroke_ms MEDIAN       the Save after one 50-sample pen stroke on the
//                          middle page: the one-stroke save of the same book
//   stroke_whole_ms MEDIAN that with the page's load and the stroke
//   summary_ms MEDIAN      open + TovLoadNoteSummary + Write (JSON) of the
//                          book with NOTES notes on its pages
//   text_ms MEDIAN         open + the text of every annotated page, as plain
//                          MuPDF in this process extracts it (load the page,
//                          structured text of the page with its annotations)
//   notes N, pages P       the notes made, the pages they are on
//
// The notes: on page i % P, note i is a highlight over one line of the
// page's text (a selection of the line's first box) or, every third note, a
// pen stroke. bench/notes.sh runs it and prints the ratios.
#include <fcntl.h>
#include <mupdf/fitz.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/pen_stroke.h"
#include "tests/support/files.h"
#include "tovpdf/tovpdf_pages.h"
#include "tovpdf/tovpdf_summary.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "notes_bench: %s\n", what.c_str());
  std::exit(1);
}

ITovDocument* Open(const std::string& path) {
  ITovDocument* doc = nullptr;
  if (TovGetModule()->OpenDocument(tovtest::U16(path).c_str(), &doc) != TOV_OK) Fail("cannot open " + path);
  return doc;
}

void Copy(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  const int fd = open(to.c_str(), O_WRONLY);
  if (fd < 0 || fsync(fd) != 0) Fail("cannot flush " + to);
  close(fd);
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Stroke(ITovPage* page, float shift) {
  std::vector<TovPoint> points;
  for (const tovbench::PenPoint& p : tovbench::MakePenStroke(50, shift)) points.push_back(TovPoint{p.x, p.y});
  const int32_t blue[3] = {0, 0, 255};
  if (page->GetAnnotManager()->AddInk(points.data(), static_cast<int32_t>(points.size()), blue, 2.0f) == nullptr)
    Fail("AddInk failed");
}

// A highlight over box `k` of the page's whole selection (its lines, in
// order); a stroke when the page has no such box.
void Note(ITovPage* page, int k) {
  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  if (text == nullptr) Fail("no structured text");
  StextRect bounds{};
  page->GetBounds(&bounds);
  TovPoint a{bounds.left, bounds.top}, b{bounds.right, bounds.bottom};
  ITovStextQuadList* all = nullptr;
  bool marked = false;
  if (k % 3 != 2 && text->SelectText(&a, &b, &all, nullptr, 0) == 1) {
    StextRect box{};
    if (k < all->GetCount()) {
      all->GetRect(k, &box);
      const float middle = (box.top + box.bottom) / 2;
      a = TovPoint{box.left + 0.5f, middle};
      b = TovPoint{box.right - 0.5f, middle};
      ITovStextQuadList* line = nullptr;
      if (text->SelectText(&a, &b, &line, nullptr, 0) == 1) {
        marked = page->GetAnnotManager()->AddHighlight(line, nullptr, 0) != nullptr;
        line->Release();
      }
    }
    all->Release();
  }
  text->Release();
  if (!marked) Stroke(page, static_cast<float>(k));
}

// Plain MuPDF: the text of each annotated page (a fresh context and
// document, as the module's summary opens the file too).
void MupdfText(const std::string& path, const std::vector<int>& pages) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_set_warning_callback(ctx, [](void*, const char*) {}, nullptr);
  fz_register_document_handlers(ctx);
  fz_document* doc = fz_open_document(ctx, path.c_str());
  size_t chars = 0;
  for (int i : pages) {
    fz_page* page = fz_load_page(ctx, doc, i);
    fz_stext_page* text = fz_new_stext_page_from_page(ctx, page, nullptr);
    for (fz_stext_block* b = text->first_block; b != nullptr; b = b->next) ++chars;
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, page);
  }
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
  if (chars == 0) Fail("no text");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: notes_bench REPS BOOK.pdf [NOTES]\n");
    return 2;
  }
  const int reps = std::max(1, std::atoi(argv[1]));
  const std::string book = argv[2];
  // The book's links to pages it no longer has warn on every load: quiet.
  TovSetMessageCallback([](int32_t, const char*, void*) {}, nullptr);
  const int wanted = argc > 3 ? std::atoi(argv[3]) : 1000;
  tovtest::TempDir dir;
  const std::string copy = dir.File("copy.pdf");

  // Insert + save against a one-stroke save, alternated on fresh copies.
  std::vector<double> insert, stroke, strokeWhole;
  for (int r = 0; r < reps; ++r) {
    for (int kind = 0; kind < 2; ++kind) {
      Copy(book, copy);
      ITovDocument* doc = Open(copy);
      const int middle = doc->GetPageCount() / 2;
      const Clock::time_point t0 = Clock::now();
      if (kind == 0) {
        ITovPageEditor* editor = TovGetPageEditor(doc);
        const TovPageTemplate ruled = {TOV_PAGE_RULED, 24.0f, 0.0f, 0.0f};
        if (editor == nullptr || editor->InsertPage(middle, &ruled) != TOV_DONE) Fail("InsertPage failed");
        if (doc->Save(nullptr) != 1) Fail("Save failed");
        insert.push_back(Ms(t0, Clock::now()));
        editor->Release();
      } else {
        ITovPage* page = doc->LoadPage(middle);
        if (page == nullptr) Fail("LoadPage failed");
        Stroke(page, 0);
        page->Release();
        const Clock::time_point t1 = Clock::now();
        if (doc->Save(nullptr) != 1) Fail("Save failed");
        const Clock::time_point t2 = Clock::now();
        stroke.push_back(Ms(t1, t2));
        strokeWhole.push_back(Ms(t0, t2));
      }
      doc->Release();
    }
  }
  std::printf("insert_ms %.3f\nstroke_ms %.3f\nstroke_whole_ms %.3f\n", Median(insert), Median(stroke),
              Median(strokeWhole));

  // The annotated book.
  const std::string annotated = dir.File("annotated.pdf");
  Copy(book, annotated);
  std::vector<int> pages;
  {
    ITovDocument* doc = Open(annotated);
    const int count = doc->GetPageCount();
    for (int p = 0; p < std::min(count, wanted); ++p) {
      ITovPage* page = doc->LoadPage(p);
      if (page == nullptr) Fail("LoadPage failed");
      for (int i = p; i < wanted; i += count) Note(page, i / count);
      page->Release();
      pages.push_back(p);
    }
    if (doc->Save(nullptr) != 1) Fail("Save failed");
    doc->Release();
  }
  std::vector<double> summary, text;
  int32_t notes = 0;
  for (int r = 0; r < reps; ++r) {
    Clock::time_point t0 = Clock::now();
    ITovDocument* doc = Open(annotated);
    ITovNoteSummary* s = nullptr;
    if (TovLoadNoteSummary(doc, nullptr, &s) != TOV_DONE) Fail("TovLoadNoteSummary failed");
    const int32_t size = s->Write(TOV_SUMMARY_JSON, nullptr, 0);
    std::string json(static_cast<size_t>(size), '\0');
    s->Write(TOV_SUMMARY_JSON, json.data(), size);
    notes = s->GetNoteCount();
    s->Release();
    doc->Release();
    summary.push_back(Ms(t0, Clock::now()));
    t0 = Clock::now();
    MupdfText(annotated, pages);
    text.push_back(Ms(t0, Clock::now()));
  }
  std::printf("summary_ms %.3f\ntext_ms %.3f\nnotes %d\npages %zu\n", Median(summary), Median(text), notes,
              pages.size());
  return 0;
}
