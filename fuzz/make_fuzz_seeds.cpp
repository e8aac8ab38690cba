// make_fuzz_seeds DIR: writes a seed corpus for every fuzz target into
// DIR/<target>/, from the same fixture writers that the tests use.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tovpdf/tovpdf.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

void Seed(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  tovtest::WriteFile((dir / name).string(), bytes);
}

std::string Boxes(uint8_t targetCount, uint8_t sourceCount, const std::vector<StextRect>& boxes) {
  std::string out;
  out.push_back(static_cast<char>(targetCount));
  out.push_back(static_cast<char>(sourceCount));
  for (const StextRect& r : boxes) out += Bytes(&r, sizeof r);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const fs::path root = argv[1];

  // merge_from: one line of words, a selection touching it, two lines.
  const fs::path merge = root / "merge_from_fuzzer";
  Seed(merge, "one-line", Boxes(3, 1, {{10, 40, 100, 112}, {45, 80, 100, 112}, {85, 130, 101, 113}, {0, 50, 100, 112}}));
  Seed(merge, "two-lines", Boxes(2, 2, {{10, 200, 100, 112}, {10, 150, 114, 126}, {5, 60, 101, 111}, {100, 300, 115, 125}}));
  Seed(merge, "touching", Boxes(1, 1, {{0, 10, 0, 10}, {10, 20, 0, 10}}));

  // text_to_wide: the encodings a page's text may hold.
  const fs::path text = root / "text_to_wide_fuzzer";
  Seed(text, "ascii", "Hello, world");
  Seed(text, "accent", "\xC3\xA9");
  Seed(text, "utf7-look", "+/v8 not UTF-7");
  Seed(text, "emoji", "a\xF0\x9F\x98\x80z");
  Seed(text, "bom", "\xEF\xBB\xBF" "text");
  Seed(text, "cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
  Seed(text, "invalid", "a\x80\xFF\xC0\xAF\xED\xA0\x80z");

  // document: small PDFs of every kind the tests use.
  const fs::path docs = root / "document_fuzzer";
  {
    tovtest::DocSpec spec;
    tovtest::PageSpec page;
    page.content = tovtest::TextLine(72, 100, 792, 14, "Hello fuzzing world") +
                   tovtest::FilledRect(100, 200, 50, 50, 792, 1, 0, 0);
    page.annots.push_back(
        "<< /Type /Annot /Subtype /Highlight /Rect [70 680 250 700] /C [1 1 0] "
        "/QuadPoints [72 698 248 698 72 682 248 682] >>");
    page.annots.push_back(
        "<< /Type /Annot /Subtype /Ink /Rect [90 590 210 660] /C [0 0 1] "
        "/InkList [[100 600 150 650 200 610]] >>");
    spec.pages.push_back(page);
    spec.pages.push_back(tovtest::PageSpec());
    Seed(docs, "text-and-marks.pdf", tovtest::MakePdf(spec));
    spec.brokenXref = true;
    Seed(docs, "broken-xref.pdf", tovtest::MakePdf(spec));
    spec.brokenXref = false;
    spec.pages[0].damagedContent = true;
    Seed(docs, "damaged-content.pdf", tovtest::MakePdf(spec));
  }
  Seed(docs, "blank.pdf", tovtest::MakeBlankPdf(2, 200, 300));

  std::printf("seeds written to %s\n", root.string().c_str());
  return 0;
}
