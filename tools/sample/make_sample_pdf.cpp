// SPDX-License-Identifier: AGPL-3.0-or-later
// make_sample_pdf OUT.pdf: writes the small sample document that the demo
// runs the command-line host on: three pages of text, coloured boxes and one
// highlight.
#include <cstdio>
#include <string>

#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"

namespace {

// 60 lines of 10-point Helvetica, about 100 characters each, filling a page.
std::string DenseTextPdf() {
  const char* words[] = {"structured", "text", "select", "copy", "between", "two",
                         "points", "page", "reader", "pen", "mark", "line",
                         "highlight", "under", "strike", "note", "quad", "box"};
  tovtest::DocSpec spec;
  tovtest::PageSpec page;
  // A fixed seed makes every run produce the same text.
  unsigned next = 7;
  for (int line = 0; line < 60; ++line) {
    std::string text;
    // The length is tested before a word is added: from 99 characters, a space and "structured"
    // give 110, so lines hold 100 to 110.
    while (text.size() < 100) {
      next = next * 1103515245u + 12345u;
      if (!text.empty()) text += ' ';
      // Takes the generator's high bits, because its low bits repeat in short cycles. With 32-bit
      // unsigned, seed 7 steps to 3429651764; shifted that is 52332, modulo 18 words 6, so the
      // text begins with "points".
      text += words[(next >> 16) % (sizeof words / sizeof *words)];
    }
    // The last line stands at 40 + 12 * 59 = 748, still inside the height of 792.
    page.content += tovtest::TextLine(36, 40 + 12.0 * line, 792, 10, text);
  }
  spec.pages.push_back(page);
  return tovtest::MakePdf(spec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--dense-text") {
    tovtest::WriteFile(argv[2], DenseTextPdf());
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_pdf OUT.pdf | make_sample_pdf --dense-text OUT.pdf\n");
    return 2;
  }
  tovtest::DocSpec spec;
  spec.info = {{"Title", "TovPdf sample"}, {"Author", "TovPdf developers"},
               {"Creator", "make_sample_pdf"}};
  const char* lines[] = {
      "TovPdf draws what you write with the pen.",
      "Select text between two points and copy it.",
      "Mark it with a highlight, an underline or a strike-out.",
      "Every note is appended to the file as an incremental update.",
  };
  for (int p = 0; p < 3; ++p) {
    tovtest::PageSpec page;
    page.content = tovtest::TextLine(72, 90, 792, 24, "Page " + std::to_string(p + 1));
    // The bound 4 must match the entries in lines. They stand at 140, 170, 200 and 230, clear of
    // the boxes that start at 300.
    for (int i = 0; i < 4; ++i) page.content += tovtest::TextLine(72, 140 + 30.0 * i, 792, 14, lines[i]);
    page.content += tovtest::FilledRect(72, 300, 200, 100, 792, 1, 0, 0);
    page.content += tovtest::FilledRect(300, 300, 200, 100, 792, 0, 0.4, 1);
    // Annotation coordinates count up from the page's bottom, unlike the text positions above. The
    // first sentence, at 140 from the top, is at 792 - 140 = 652, between the quad's 642 and 658;
    // moving that line means moving both rectangles.
    if (p == 0)
      page.annots.push_back(
          "<< /Type /Annot /Subtype /Highlight /Rect [70 640 370 660] /C [1 0.9 0] "
          "/QuadPoints [72 658 368 658 72 642 368 642] >>");
    spec.pages.push_back(page);
  }
  tovtest::WriteFile(argv[1], tovtest::MakePdf(spec));
  return 0;
}
