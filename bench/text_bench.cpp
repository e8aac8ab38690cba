// SPDX-License-Identifier: AGPL-3.0-or-later
// text_bench FILE PAGE ITERATIONS: times the module's structured text of one
// page, as a host sees it (public header and library only):
//   text    CreateStructuredTextPage + SelectText of the whole page
//   +load   the same with LoadPage and the page's release in every round
// and prints milliseconds per round, best of three runs of ITERATIONS rounds.
#include <tovpdf/tovpdf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::u16string Utf16Ascii(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out.push_back(static_cast<char16_t>(c));
  return out;
}

// One round of structured text on a loaded page; false when it fails.
bool SelectAll(ITovPage* page) {
  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  if (text == nullptr) return false;
  StextRect bounds{};
  page->GetBounds(&bounds);
  const TovPoint a{bounds.left, bounds.top}, b{bounds.right, bounds.bottom};
  ITovStextQuadList* quads = nullptr;
  ITovAnnotList* marks = nullptr;
  const bool done = text->SelectText(&a, &b, &quads, &marks, 1) == 1 && quads->GetCount() > 0;
  if (quads != nullptr) quads->Release();
  if (marks != nullptr) marks->Release();
  text->Release();
  return done;
}

template <class Round>
double BestMsPerRound(int iterations, Round round) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i)
      if (!round()) {
        std::fprintf(stderr, "text_bench: a round failed\n");
        std::exit(1);
      }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (took.count() / iterations < best) best = took.count() / iterations;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: text_bench FILE.pdf PAGE ITERATIONS\n");
    return 2;
  }
  const int index = std::atoi(argv[2]);
  const int iterations = std::atoi(argv[3]);
  ITovDocument* doc = nullptr;
  if (TovGetModule()->OpenDocument(reinterpret_cast<const tovchar_t*>(Utf16Ascii(argv[1]).c_str()),
                                   &doc) != TOV_OK) {
    std::fprintf(stderr, "text_bench: cannot open %s\n", argv[1]);
    return 1;
  }
  ITovPage* page = doc->LoadPage(index);
  if (page == nullptr) {
    std::fprintf(stderr, "text_bench: cannot load page %d\n", index);
    return 1;
  }
  const double text = BestMsPerRound(iterations, [&] { return SelectAll(page); });
  const double withLoad = BestMsPerRound(iterations, [&] {
    ITovPage* fresh = doc->LoadPage(index);
    if (fresh == nullptr) return false;
    const bool done = SelectAll(fresh);
    fresh->Release();
    return done;
  });
  std::printf("text %.4f\n+load %.4f\n", text, withLoad);
  page->Release();
  doc->Release();
  return 0;
}
