// SPDX-License-Identifier: AGPL-3.0-or-later
// The reader extension's whole-document search as a host runs it: open a
// PDF, start the background search, wait for its end callback. Prints the
// milliseconds from the start of the search to its end (best of ROUNDS) and
// the number of hits. Public header and exports only.
//   search_bench FILE.pdf NEEDLE [ROUNDS]
#include <tovpdf/tovpdf.h>
#include <tovpdf/tovpdf_reader.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

struct Wait {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  int32_t hits = 0;
  int32_t pages = 0;
};

void TOVPDF_CALL OnPage(int32_t, ITovSearchHits*, void* user) { ++static_cast<Wait*>(user)->pages; }

void TOVPDF_CALL OnEnd(int32_t, int32_t hits, void* user) {
  Wait* w = static_cast<Wait*>(user);
  std::lock_guard<std::mutex> g(w->m);
  w->hits = hits;
  w->done = true;
  w->cv.notify_all();
}

std::u16string Wide(const char* s) {
  std::u16string w;
  for (; *s != 0; ++s) w.push_back(static_cast<unsigned char>(*s));
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: search_bench FILE.pdf NEEDLE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  ITovReader* reader = TovGetReader();
  ITovDocument* doc = nullptr;
  const std::u16string path = Wide(argv[1]);
  if (reader == nullptr || reader->OpenDocument(reinterpret_cast<const tovchar_t*>(path.c_str()), nullptr, &doc) != TOV_OK) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  ITovDocumentReader* dr = reader->GetDocumentReader(doc);
  const std::u16string needle = Wide(argv[2]);
  double best = 1e300;
  int32_t hits = 0, pages = 0;
  for (int r = 0; r < rounds; ++r) {
    Wait wait;
    const auto t0 = std::chrono::steady_clock::now();
    if (dr->StartSearch(reinterpret_cast<const tovchar_t*>(needle.c_str()), OnPage, OnEnd, &wait) != TOV_DONE) return 1;
    std::unique_lock<std::mutex> g(wait.m);
    wait.cv.wait(g, [&] { return wait.done; });
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ms < best) best = ms;
    hits = wait.hits;
    pages = wait.pages;
  }
  std::printf("search %.3f ms %d hits %d pages\n", best, hits, pages);
  dr->Release();
  doc->Release();
  return 0;
}
