// SPDX-License-Identifier: AGPL-3.0-or-later
// Grey drawing against the BGRA render of the same page, through
// libtovpdf.so like a host: a page loaded once, then drawn again and again
// (the display-list replay that every draw after the page load is).
//
//   grey_bench [--rounds N] [--only KIND] [--fixture NAME | --no-fixtures] [FILE.pdf[:PAGE] ...]
//
// --only KIND (bgra, grey8, ordered4 or diffusion4) draws that kind alone,
// for a profiler; its figures are printed in its own column. --fixture NAME
// keeps that fixture page only, --no-fixtures none of them.
//
// For the fixture pages (text, vector, pictures, transparency, annotated)
// and each FILE (PAGE 0-based, default 0), at zoom 1 and 2: the median wall
// time of Render on white, RenderGrey in 8 bits, and in 4 bits with ordered
// and with error-diffusion dithering, the rounds interleaved, and each grey
// figure's ratio to Render's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/drawing_pages.h"
#include "tests/support/files.h"
#include "tovpdf/tovpdf.h"
#include "tovpdf/tovpdf_epaper.h"

namespace {

struct Doc {
  std::string name;
  std::string path;
  int page = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 40;
  int only = -1;  // all kinds
  std::vector<Doc> docs;
  tovtest::TempDir dir;
  for (const tovtest::DrawingPage& page : tovtest::DrawingPages()) {
    const std::string path = dir.File(std::string(page.name) + ".pdf");
    tovtest::WriteFile(path, page.pdf);
    docs.push_back({page.name, path, 0});
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    if (std::strcmp(argv[i], "--no-fixtures") == 0 || (std::strcmp(argv[i], "--fixture") == 0 && i + 1 < argc)) {
      const std::string keep = argv[i][2] == 'f' ? argv[++i] : "";
      docs.erase(std::remove_if(docs.begin(), docs.end(), [&](const Doc& d) { return d.name != keep; }), docs.end());
      continue;
    }
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      const char* const names[] = {"bgra", "grey8", "ordered4", "diffusion4"};
      const char* kind = argv[++i];
      for (int k = 0; k < 4; ++k)
        if (std::strcmp(kind, names[k]) == 0) only = k;
      if (only < 0) {
        std::fprintf(stderr, "--only: bgra, grey8, ordered4 or diffusion4\n");
        return 2;
      }
      continue;
    }
    std::string arg = argv[i];
    int page = 0;
    const size_t colon = arg.rfind(':');
    if (colon != std::string::npos && arg.find(".pdf", colon) == std::string::npos) {
      page = std::atoi(arg.c_str() + colon + 1);
      arg = arg.substr(0, colon);
    }
    const size_t slash = arg.rfind('/');
    docs.push_back({(slash == std::string::npos ? arg : arg.substr(slash + 1)) + ":" + std::to_string(page), arg, page});
  }
  ITovEpaper* epaper = TovGetEpaper();
  const TovGreyOptions grey8 = {sizeof(TovGreyOptions), 8, 0, TOV_DITHER_NONE, 1.0f};
  const TovGreyOptions ordered4 = {sizeof(TovGreyOptions), 4, 0, TOV_DITHER_ORDERED, 1.0f};
  const TovGreyOptions diffusion4 = {sizeof(TovGreyOptions), 4, 0, TOV_DITHER_DIFFUSION, 1.0f};
  const TovGreyOptions* const kinds[] = {&grey8, &ordered4, &diffusion4};
  std::printf("%-32s %4s %9s %9s %6s %9s %6s %9s %6s\n", "page", "zoom", "bgra ms", "grey8 ms", "ratio",
              "4ord ms", "ratio", "4diff ms", "ratio");
  for (const Doc& d : docs) {
    ITovDocument* doc = nullptr;
    if (TovGetModule()->OpenDocument(tovtest::U16(d.path).c_str(), &doc) != TOV_OK) {
      std::fprintf(stderr, "%s: cannot open\n", d.path.c_str());
      continue;
    }
    ITovPage* page = doc->LoadPage(d.page);
    if (page == nullptr) {
      doc->Release();
      continue;
    }
    for (float zoom : {1.0f, 2.0f}) {
      std::vector<double> times[4];
      for (int r = 0; r <= rounds; ++r) {  // round 0 warms the caches up
        auto t0 = std::chrono::steady_clock::now();
        auto t1 = t0;
        if (only <= 0) {
          ITovBitmap* bgra = page->Render(zoom, 1);
          t1 = std::chrono::steady_clock::now();
          if (bgra != nullptr) bgra->Release();
          if (r > 0) times[0].push_back(Seconds(t0, t1));
        }
        for (int k = 0; k < 3; ++k) {
          if (only >= 0 && only != k + 1) continue;
          ITovGreyBitmap* g = nullptr;
          t0 = std::chrono::steady_clock::now();
          epaper->RenderGrey(page, zoom, kinds[k], &g);
          t1 = std::chrono::steady_clock::now();
          if (g != nullptr) g->Release();
          if (r > 0) times[k + 1].push_back(Seconds(t0, t1));
        }
      }
      const double bgra = only <= 0 ? Median(times[0]) : 1.0;
      std::printf("%-32s %4.1f %9.3f", d.name.c_str(), zoom, bgra * 1e3);
      for (int k = 1; k < 4; ++k) std::printf(" %9.3f %6.2f", Median(times[k]) * 1e3, Median(times[k]) / bgra);
      std::printf("\n");
    }
    page->Release();
    doc->Release();
  }
  return 0;
}
