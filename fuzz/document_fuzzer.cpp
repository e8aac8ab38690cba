// SPDX-License-Identifier: AGPL-3.0-or-later
// The whole document path on arbitrary file bytes, through the host
// interface: open, read the metadata, load every page, render at a small
// zoom, make the structured text, select and copy, go through the page's
// annotations (ids, records and their recreation, the ink hit test, removing
// one), add an ink stroke and a highlight, save the update onto the file,
// and reopen it; and the reader extension: the open with a password, the
// outline, page labels, links, the page text, page search, drawing with every
// annotation and widget, and the background search (stopped from its own
// callback after a few pages). The background page-image export runs
// meanwhile, over the pages being edited and the file being saved, until
// the document's release stops it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "module/cpdf_reader.h"
#include "module/tovpdf_module.h"
#include "document/cpdf_document.h"
#include "summary/cpdf_note_summary.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_reader.h"

namespace {

using tovfuzz::Wide;

constexpr int kMaxPages = 8;
// Pages are drawn as a host draws a thumbnail: fitted into this many pixels
// (a fixed zoom on a page whose box is millions of points wide would ask
// for a bitmap of gigabytes, as it would in any host).
constexpr float kThumbnailPixels = 64.0f;

float ThumbnailZoom(ITovPage* page) {
  StextRect b{};
  page->GetBounds(&b);
  const float longer = std::max(std::fabs(b.right - b.left), std::fabs(b.bottom - b.top));
  return longer > 1.0f ? kThumbnailPixels / longer : 1.0f;
}
// Annotations of a page that are looked at one by one.
constexpr int kMaxAnnots = 16;

// The annotations that the file brought: ids find them, their records make
// annotations again, a stroke across the page hits what it hits, and the
// first one is removed.
void ExerciseAnnotations(ITovPage* page, const StextRect& bounds) {
  ITovAnnotManager* m = page->GetAnnotManager();
  ITovAnnot* annots[kMaxAnnots];
  const int n = m->GetAll(annots, kMaxAnnots);
  std::vector<uint32_t> record;
  for (int i = 0; i < n; ++i) {
    ITovAnnot* a = annots[i];
    if (ITovAnnot* found = m->FindById(m->GetId(a))) found->Release();
    const int32_t size = a->Serialize(nullptr, 0);
    if (size > 0 && size <= (1 << 20)) {
      record.assign(static_cast<size_t>(size) / 4 + 1, 0);
      if (a->Serialize(record.data(), static_cast<uint32_t>(size)) == size) {
        if (ITovAnnot* again = m->CreateFromRecord(record.data(), size)) m->Remove(again);
      }
    }
  }
  const TovPoint across[] = {{bounds.left, bounds.top}, {bounds.right, bounds.bottom},
                             {bounds.left, bounds.bottom}, {bounds.right, bounds.top}};
  ITovAnnot* hit[kMaxAnnots];
  const int hits = m->HitTestInk(across, 4, hit, kMaxAnnots);
  for (int i = 0; i < hits; ++i) hit[i]->Release();
  if (n > 0) m->Remove(annots[0]);
  for (int i = 0; i < n; ++i) annots[i]->Release();
}

// The reader's view of a page: text, links, hits, every annotation drawn.
void ExerciseReaderPage(ITovPage* page) {
  ITovPageReader* reader = CpdfReader::Instance()->GetPageReader(page);
  if (reader == nullptr) return;
  if (ITovText* text = reader->LoadText()) text->Release();
  if (ITovLinkList* links = reader->LoadLinks()) {
    TovLink link;
    for (int32_t i = 0; i < links->GetCount(); ++i) {
      links->GetLink(i, &link);
      links->GetUri(i);
    }
    links->Release();
  }
  if (ITovSearchHits* hits = reader->Search(TOVPDF_TEXT("the e"))) {
    TovQuad quad;
    for (int32_t h = 0; h < hits->GetHitCount(); ++h)
      for (int32_t q = 0; q < hits->GetQuadCount(h); ++q) hits->GetQuad(h, q, &quad);
    hits->Release();
  }
  if (ITovBitmap* bitmap = reader->RenderAll(ThumbnailZoom(page), 1, TOV_RENDER_WIDGETS)) bitmap->Release();
  reader->Release();
}

void ExercisePage(ITovPage* page) {
  ExerciseReaderPage(page);
  StextRect bounds{};
  page->GetBounds(&bounds);
  if (ITovBitmap* bitmap = page->Render(ThumbnailZoom(page), 1)) bitmap->Release();
  ExerciseAnnotations(page, bounds);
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

// The background search stops itself after a few pages (CancelSearch from
// its own callback); the end callback says when it is over.
struct SearchWait {
  ITovDocumentReader* reader;
  std::atomic<bool> ended{false};
};

void TOVPDF_CALL OnSearchPage(int32_t page, ITovSearchHits* hits, void* user) {
  if (hits != nullptr) hits->GetHitCount();
  if (page + 1 >= kMaxPages) static_cast<SearchWait*>(user)->reader->CancelSearch();
}

void TOVPDF_CALL OnSearchEnd(int32_t, int32_t, void* user) { static_cast<SearchWait*>(user)->ended = true; }

// The reader's view of the document: outline, labels, a background search.
void ExerciseReaderDocument(ITovDocument* doc) {
  ITovDocumentReader* reader = CpdfReader::Instance()->GetDocumentReader(doc);
  if (reader == nullptr) return;
  if (ITovOutline* outline = reader->LoadOutline()) {
    TovOutlineItem item;
    for (int32_t i = 0; i < outline->GetCount(); ++i) {
      outline->GetItem(i, &item);
      outline->GetTitle(i);
      outline->GetUri(i);
    }
    outline->Release();
  }
  reader->HasPageLabels();
  tovchar_t label[16];
  const int pages = doc->GetPageCount() < kMaxPages ? doc->GetPageCount() : kMaxPages;
  for (int i = 0; i < pages; ++i) reader->GetPageLabel(i, label, 16);
  reader->FindPageByLabel(TOVPDF_TEXT("iv"));
  SearchWait wait{reader};
  if (reader->StartSearch(TOVPDF_TEXT("the"), OnSearchPage, OnSearchEnd, &wait) == TOV_DONE)
    while (!wait.ended) std::this_thread::yield();
  reader->Release();
}

// The summary of every note, in both forms, as the document is in memory.
void ExerciseSummary(ITovDocument* doc) {
  ITovNoteSummary* summary = nullptr;
  if (tov::summary::LoadNoteSummary(static_cast<CpdfDocument*>(doc), nullptr, &summary) != TOV_DONE) return;
  if (summary == nullptr) __builtin_trap();
  for (int32_t format : {TOV_SUMMARY_JSON, TOV_SUMMARY_MARKDOWN}) {
    const int32_t size = summary->Write(format, nullptr, 0);
    if (size < 0) __builtin_trap();
    std::string text(static_cast<size_t>(size), '\0');
    if (summary->Write(format, text.data(), size) != size) __builtin_trap();
  }
  TovSummaryNote note;
  for (int32_t i = 0; i < summary->GetNoteCount(); ++i) {
    summary->GetNote(i, &note);
    for (int32_t field = 0; field <= TOV_SUMMARY_FIELD_SUBTYPE; ++field)
      if (summary->GetNoteText(i, field) == nullptr) __builtin_trap();
  }
  summary->Release();
}

void TOVPDF_CALL OnPageImage(int32_t, void*) {}

// Removes the page images that a run with this prefix wrote (and any file
// one left under a temporary name).
void RemovePageImages(const std::string& prefix) {
  const std::filesystem::path p(prefix);
  const std::string stem = p.filename().string();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), error))
    if (entry.path().filename().string().rfind(stem, 0) == 0) std::filesystem::remove(entry.path(), error);
}

void Exercise(const std::string& path, bool edit) {
  ITovDocument* doc = nullptr;
  // Through the reader's open (a password that most inputs do not need) the
  // first time, through the module's after the save.
  if (edit) {
    if (CpdfReader::Instance()->OpenDocument(Wide(path).c_str(), TOVPDF_TEXT("fuzz"), &doc) != 0) return;
    ExerciseReaderDocument(doc);
  } else {
    ITovModule* module = CTovpdfModule::Instance();
    if (module->OpenDocument(Wide(path).c_str(), &doc) != 0) return;
  }
  const std::string images = tovfuzz::ScratchPath("img-");
  if (edit) doc->StartPageImageExport(OnPageImage, nullptr, Wide(images).c_str());
  static const char* const kKeys[] = {"format", "encryption", "info:Title", "info:Producer"};
  char value[64];
  for (const char* key : kKeys) doc->GetMetadata(key, value, sizeof value);
  const int pages = doc->GetPageCount() < kMaxPages ? doc->GetPageCount() : kMaxPages;
  for (int i = 0; i < pages; ++i) {
    ITovPage* page = doc->LoadPage(i);
    if (page == nullptr) continue;
    if (edit) ExercisePage(page);
    else if (ITovBitmap* bitmap = page->Render(ThumbnailZoom(page), 0)) bitmap->Release();
    page->Release();
  }
  if (edit) ExerciseSummary(doc);
  if (edit) doc->Save(nullptr);
  // Stops the export (its -1 comes before the release returns).
  doc->Release();
  if (edit) RemovePageImages(images);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovfuzz::QuietEngine();
  const std::string path = tovfuzz::ScratchPath("in");
  if (!tovfuzz::WriteBytes(path, data, size)) return 0;
  Exercise(path, true);
  // The saved file (the input with an update appended) opens again.
  Exercise(path, false);
  std::remove(path.c_str());
  return 0;
}
