// SPDX-License-Identifier: AGPL-3.0-or-later
// make_fuzz_seeds DIR: writes a seed corpus for every fuzz target into
// DIR/<target>/, from the same fixture writers that the tests use.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "module/tovpdf_module.h"
#include "notebook/typed_note.h"
#include "tests/support/files.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/records.h"
#include "tovpdf/tovpdf.h"

namespace fs = std::filesystem;

namespace {

// Copies the object's bytes as they lie in memory, so floats and integers in a seed have the byte
// order of the machine that runs this tool. The length is explicit, so zero bytes inside the value
// are kept.
std::string RawBytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// Creating a directory that already exists is not an error, so each call can do it. Names must be
// unique within one directory, since two equal names lead to the same path.
void Seed(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  tovtest::WriteFile((dir / name).string(), bytes);
}

// The counts are not checked against the list: the caller must pass targets first, then sources,
// with the two counts adding up to boxes.size().
std::string Boxes(uint8_t targetCount, uint8_t sourceCount, const std::vector<StextRect>& boxes) {
  std::string out;
  out.push_back(static_cast<char>(targetCount));
  out.push_back(static_cast<char>(sourceCount));
  for (const StextRect& r : boxes) out += RawBytes(&r, sizeof r);
  return out;
}

// Takes the size in bytes from the word count, 4 per word, so a record of 20 words gives 80 bytes.
std::string Words(const std::vector<uint32_t>& words) { return RawBytes(words.data(), 4 * words.size()); }

using tovtest::FloatBits;
using tovtest::InkRecord;

// The record an annotation serializes to.
std::vector<uint32_t> RecordOf(ITovAnnot* annot) {
  // The first call has no buffer and only asks for the size in bytes. A null annotation is given
  // -1, so a failed creation and a failed serialization both end as an empty record, which main
  // skips.
  const int32_t size = annot != nullptr ? annot->Serialize(nullptr, 0) : -1;
  if (size <= 0) return {};
  // The size must be a multiple of 4: the vector is sized in whole words, while the second call is
  // told the full byte size.
  std::vector<uint32_t> r(static_cast<size_t>(size) / 4);
  annot->Serialize(r.data(), static_cast<uint32_t>(size));
  return r;
}

// record_fuzzer input: the size byte, the flags byte, the record.
std::string RecordInput(uint8_t sizeByte, uint8_t flags, const std::vector<uint32_t>& record) {
  std::string out;
  out.push_back(static_cast<char>(sizeByte));
  out.push_back(static_cast<char>(flags));
  return out + Words(record);
}

// Records that the module itself wrote, of annotations made on the
// annotation targets' page: strokes drawn with the pen, strokes from hand-
// built records, and the three kinds of text marks over selections.
std::vector<std::pair<std::string, std::vector<uint32_t>>> ModuleRecords() {
  // Each entry pairs a seed name with its record. An annotation that could not be made still adds
  // an entry, but with an empty record.
  std::vector<std::pair<std::string, std::vector<uint32_t>>> out;
  tovfuzz::AnnotPage fixture(1000);
  ITovPage* page = fixture.Get();
  // Without a page the list stays empty, so main writes no module records but goes on with the
  // hand-built ones.
  if (page == nullptr) return out;
  ITovAnnotManager* m = page->GetAnnotManager();

  const TovPoint line[] = {{72, 200}, {120, 210}, {180, 205}, {240, 230}, {300, 260}, {330, 300}};
  const TovPoint dot[] = {{400, 400}, {401, 400}, {401, 401}};
  const int32_t red[3] = {255, 0, 0};
  out.emplace_back("ink-pen-line", RecordOf(m->AddInk(line, 6, red, 2.5f)));
  out.emplace_back("ink-pen-dot", RecordOf(m->AddInk(dot, 3, nullptr, 4)));
  // The stroke lists have 3, 0, 1 and 2 points, so an empty stroke and a single-point stroke are
  // covered along with ordinary ones.
  const std::vector<uint32_t> strokes =
      InkRecord({{{100, 500}, {150, 520}, {200, 500}}, {}, {{300, 600}}, {{50, 50}, {60, 70}}},
                0x00FF8040u, 3, 3);
  // CreateFromRecord takes its length in bytes, hence the factor 4. RecordOf then serializes the
  // annotation again, so the seed holds what the module writes and not the words built here.
  out.emplace_back("ink-three-strokes", RecordOf(m->CreateFromRecord(strokes.data(), 4 * static_cast<int32_t>(strokes.size()))));
  const std::vector<uint32_t> grey = InkRecord({{{10, 10}, {20, 20}}}, 0x80u, 1, 1);
  out.emplace_back("ink-grey", RecordOf(m->CreateFromRecord(grey.data(), 4 * static_cast<int32_t>(grey.size()))));

  ITovStructuredTextPage* text = page->CreateStructuredTextPage();
  if (text != nullptr) {
    // The line field counts from 0 at kAnnotPageLineTop, and lines is how many text lines the
    // selection spans.
    struct Mark {
      const char* name;
      int line;
      int lines;
      int kind;  // 0 highlight, 1 underline, 2 strike-out
    };
    const Mark marks[] = {{"stext-highlight", 0, 1, 0}, {"stext-underline-two-lines", 2, 2, 1},
                          {"stext-strikeout", 5, 1, 2}};
    const int32_t cmyk[4] = {0, 128, 255, 10};
    for (const Mark& mark : marks) {
      // The start lies 4 units before the position of the chosen line, and the end is lines - 1
      // steps further on. For the two-line underline, y0 is top + 2 * step - 4 and y1 is y0 +
      // step; for a one-line mark both are equal and the selection runs straight from x 80 to 300.
      const float y0 = tovfuzz::kAnnotPageLineTop + tovfuzz::kAnnotPageLineStep * mark.line - 4;
      const float y1 = y0 + tovfuzz::kAnnotPageLineStep * (mark.lines - 1);
      const TovPoint a{80, y0}, b{300, y1};
      ITovStextQuadList* quads = nullptr;
      // Only a result of 1 lets the mark go on, so quads is used solely after a successful
      // selection. Otherwise the mark is left out and the loop tries the next one.
      if (text->SelectText(&a, &b, &quads, nullptr, 0) != 1) continue;
      // The casts give the three branches one common type, which the conditional operator needs.
      // The calls also vary the colour argument: none for the highlight, four components for the
      // underline and three for the strike-out.
      ITovAnnot* made = mark.kind == 0   ? static_cast<ITovAnnot*>(m->AddHighlight(quads, nullptr, 0))
                        : mark.kind == 1 ? static_cast<ITovAnnot*>(m->AddUnderline(quads, cmyk, 4))
                                         : static_cast<ITovAnnot*>(m->AddStrikeOut(quads, red, 3));
      out.emplace_back(mark.name, RecordOf(made));
      quads->Release();
    }
    text->Release();
  }
  // This comes last because page, m and the annotations are no longer needed: the records in out
  // are copies of their own.
  fixture.Renew();
  return out;
}

// stroke_fuzzer input: dot-size index, encoding and flags, hit-test shape
// and pick, the points.
std::string StrokeInput(uint8_t dot, uint8_t mode, uint8_t shape, uint8_t pick, const std::string& points) {
  // The four bytes go out in the order of the parameters, and the points follow with no count, so
  // their number follows from the length of the input.
  std::string out;
  for (uint8_t b : {dot, mode, shape, pick}) out.push_back(static_cast<char>(b));
  return out + points;
}

// Writes each point as its raw in-memory struct, so NaN, infinity and subnormal values reach the
// seed unchanged. An empty list gives an empty string.
std::string FloatPoints(const std::vector<TovPoint>& points) {
  std::string out;
  for (const TovPoint& p : points) out += RawBytes(&p, sizeof p);
  return out;
}

// Each coordinate becomes one signed byte, so only -128 to 127 can be represented; the calls below
// stay within 0 to 60.
std::string BytePoints(const std::vector<std::pair<int, int>>& points) {
  std::string out;
  for (const auto& [x, y] : points) {
    out.push_back(static_cast<char>(static_cast<int8_t>(x)));
    out.push_back(static_cast<char>(static_cast<int8_t>(y)));
  }
  return out;
}

// A document, saved by the module with one stroke added: the file and an
// incremental update.
std::string WithModuleUpdate(const std::string& pdf) {
  // The module works on files, so the bytes go through a scratch file: written, opened, changed,
  // saved in place and read back. If opening or saving fails the result is an empty string, which
  // the callers hand to Seed as it is.
  const std::string path = tovfuzz::ScratchPath("seed-update");
  tovtest::WriteFile(path, pdf);
  ITovDocument* doc = nullptr;
  std::string out;
  if (CTovpdfModule::Instance()->OpenDocument(tovfuzz::Wide(path).c_str(), &doc) == TOV_OK) {
    // The page is released before the document is saved and released. If it does not load, the
    // document is still saved, just without the stroke.
    if (ITovPage* page = doc->LoadPage(0)) {
      const TovPoint stroke[] = {{50, 60}, {90, 100}, {140, 80}, {190, 130}};
      page->GetAnnotManager()->AddInk(stroke, 4, nullptr, 2);
      page->Release();
    }
    // Save gets no path and the result is read from the scratch path, so the file read back is the
    // one that was opened, now with the update in it.
    if (doc->Save(nullptr) == 1) out = tovtest::ReadFile(path);
    doc->Release();
  }
  // Runs on every path, after the document has been released, so the scratch file is not left
  // behind when opening or saving fails.
  std::remove(path.c_str());
  return out;
}

// One page of text whose objects sit in an object stream, found through a
// cross-reference stream (no classic xref table), written byte by byte.
std::string ObjectStreamPdf() {
  // This stream becomes object 4, which stays outside the object stream because PDF does not allow
  // a stream to be packed in one.
  const std::string content = "BT /F1 18 Tf 20 150 Td (Packed objects) Tj ET";
  // Object stream 6 holds objects 1, 2, 3 and 5.
  const int packedNumbers[] = {1, 2, 3, 5};
  const std::string packed[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  // The header collects pairs of object number and offset, and the body collects the objects
  // themselves; they are joined later, header first.
  std::string header, body;
  for (size_t i = 0; i < 4; ++i) {
    // The offset must be taken before the object is appended. Object 1 starts at 0; its text is 33
    // characters plus a newline, so object 2 starts at 34 and object 3 at 76, and the header
    // begins "1 0 2 34 3 76".
    header += std::to_string(packedNumbers[i]) + " " + std::to_string(body.size()) + " ";
    body += packed[i] + "\n";
  }
  std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  // Each offset is read just before its object is appended, so it points at the object number. The
  // two lines above take 15 bytes, so object 4 starts at 15.
  const size_t contentOffset = out.size();
  out += "4 0 obj\n<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
         "\nendstream\nendobj\n";
  const size_t objstmOffset = out.size();
  // /First is the header's size because the object offsets count from the start of the body.
  // /Length covers header and body but not the newline before endstream.
  out += "6 0 obj\n<< /Type /ObjStm /N 4 /First " + std::to_string(header.size()) + " /Length " +
         std::to_string(header.size() + body.size()) + " >>\nstream\n" + header + body +
         "\nendstream\nendobj\n";
  // Used twice: in the table's entry for object 7, which is the cross-reference stream itself, and
  // after startxref, where a reader begins.
  const size_t xrefOffset = out.size();
  // Entries of 1 + 2 + 2 bytes: type, offset or object stream, generation or index.
  std::string table;
  // Writes both values high byte first in two bytes, as /W [1 2 2] declares. Offsets must
  // therefore stay below 65536, which this small file does by far. An offset of 15 becomes the
  // bytes 0 and 15.
  auto entry = [&table](int type, size_t a, size_t b) {
    table.push_back(static_cast<char>(type));
    table.push_back(static_cast<char>((a >> 8) & 0xFF));
    table.push_back(static_cast<char>(a & 0xFF));
    table.push_back(static_cast<char>((b >> 8) & 0xFF));
    table.push_back(static_cast<char>(b & 0xFF));
  };
  // The position of an entry is its object number, so the calls must run from 0 to 7 without a
  // gap. Type 0 is the free entry, type 2 gives the object stream and the index in it, and type 1
  // gives a file offset. Object 5 has index 3, not 4, because object 4 is not packed. Eight
  // entries of 5 bytes make 40 bytes, matching /Size 8.
  entry(0, 0, 65535);
  entry(2, 6, 0);
  entry(2, 6, 1);
  entry(2, 6, 2);
  entry(1, contentOffset, 0);
  entry(2, 6, 3);
  entry(1, objstmOffset, 0);
  entry(1, xrefOffset, 0);
  out += "7 0 obj\n<< /Type /XRef /Size 8 /W [1 2 2] /Root 1 0 R /Length " +
         std::to_string(table.size()) + " >>\nstream\n" + table + "\nendstream\nendobj\nstartxref\n" +
         std::to_string(xrefOffset) + "\n%%EOF\n";
  return out;
}

// Pages that inherit MediaBox, CropBox, Rotate and Resources from the nodes
// above them, two levels deep.
std::string InheritedAttributesPdf() {
  tovtest::PdfBuilder b;
  // Parents and kids refer to each other by number, so the numbers of the upper nodes are reserved
  // first and their contents set once the pages below them exist.
  const int catalog = b.Reserve();
  const int root = b.Reserve();
  const int middle = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
  const int c1 = b.AddStream("", "BT /F1 12 Tf 30 300 Td (Inherited page one) Tj ET");
  const int c2 = b.AddStream("", "BT /F1 12 Tf 30 300 Td (Inherited page two) Tj ET");
  const int c3 = b.AddStream("", "BT /F1 12 Tf 30 30 Td (Own box) Tj ET");
  // Takes everything from above: CropBox from the middle node, and MediaBox, Rotate 90 and
  // Resources from the root.
  const int p1 = b.Add("<< /Type /Page /Parent " + std::to_string(middle) + " 0 R /Contents " + std::to_string(c1) + " 0 R >>");
  // Its own Rotate of 270 replaces the 90 set at the root; the rest is inherited as for the first
  // page.
  const int p2 = b.Add("<< /Type /Page /Parent " + std::to_string(middle) + " 0 R /Contents " + std::to_string(c2) +
                       " 0 R /Rotate 270 >>");
  // Hangs directly from the root, so the middle node's CropBox does not apply. It has a MediaBox
  // of its own but still inherits Rotate 90 and the font.
  const int p3 = b.Add("<< /Type /Page /Parent " + std::to_string(root) + " 0 R /MediaBox [0 0 100 100] /Contents " +
                       std::to_string(c3) + " 0 R >>");
  b.Set(middle, "<< /Type /Pages /Parent " + std::to_string(root) + " 0 R /Kids [" + std::to_string(p1) + " 0 R " +
                    std::to_string(p2) + " 0 R] /Count 2 /CropBox [10 10 390 490] >>");
  // /Count is 3 although /Kids has two entries, because it counts the pages below the node: two
  // through the middle node and one directly.
  b.Set(root, "<< /Type /Pages /Kids [" + std::to_string(middle) + " 0 R " + std::to_string(p3) +
                  " 0 R] /Count 3 /MediaBox [0 0 400 500] /Rotate 90 /Resources << /Font << /F1 " +
                  std::to_string(font) + " 0 R >> >> >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
  return b.Build(catalog);
}

// A page tree whose second kid refers to an object the file lacks, and a
// page whose /Annots is not an array: pages the engine loads but cannot
// create annotations on.
std::string OddPagesPdf() {
  tovtest::PdfBuilder b;
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int content = b.AddStream("", "BT /F1 20 Tf 40 700 Td (Odd pages) Tj ET");
  const int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                         " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                         " 0 R >> >> /Contents " + std::to_string(content) + " 0 R /Annots 5 >>");
  // Reserved but never given content, so /Kids holds a number with no object behind it while
  // /Count still says 2.
  const int missing = b.Reserve();
  b.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R " + std::to_string(missing) +
                   " 0 R] /Count 2 >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  return b.Build(catalog);
}

}  // namespace

// Each block below lays out its bytes in the order its fuzz target reads them. If a target changes
// its input format, the matching block must change too, or the seeds no longer mean what their
// names say.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const fs::path root = argv[1];

  // merge_from: one line of words, a selection touching it, two lines.
  const fs::path merge = root / "merge_from_fuzzer";
  // The first three boxes are targets and the last is the source. It runs from 0 to 50, so it
  // covers the box from 10 to 40, reaches into the one from 45 to 80 and misses the one from 85 to
  // 130.
  Seed(merge, "one-line", Boxes(3, 1, {{10, 40, 100, 112}, {45, 80, 100, 112}, {85, 130, 101, 113}, {0, 50, 100, 112}}));
  Seed(merge, "two-lines", Boxes(2, 2, {{10, 200, 100, 112}, {10, 150, 114, 126}, {5, 60, 101, 111}, {100, 300, 115, 125}}));
  // The boxes share the edge at 10 but have no area in common, which is the border case between
  // overlapping and apart.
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
    // The same spec is reused with one kind of damage switched on at a time.
    spec.brokenXref = true;
    Seed(docs, "broken-xref.pdf", tovtest::MakePdf(spec));
    // Must be reset here, or the next seed would carry both kinds of damage.
    spec.brokenXref = false;
    spec.pages[0].damagedContent = true;
    Seed(docs, "damaged-content.pdf", tovtest::MakePdf(spec));
  }
  Seed(docs, "blank.pdf", tovtest::MakeBlankPdf(2, 200, 300));
  {
    // Inside this block the name text hides the path of the same name used for the text_to_wide
    // seeds.
    const std::string text = tovfuzz::AnnotPagePdf();
    Seed(docs, "annot-page.pdf", text);
    Seed(docs, "incremental-update.pdf", WithModuleUpdate(text));
    Seed(docs, "encrypted-rc4-no-password.pdf", tovtest::EncryptPdf(text, ""));
    Seed(docs, "encrypted-rc4-password.pdf", tovtest::EncryptPdf(text, "secret"));
    Seed(docs, "encrypted-aes256.pdf",
         tovtest::RewritePdf(text, "encrypt=aes-256,owner-password=owner,user-password="));
    Seed(docs, "engine-compressed.pdf", tovtest::RewritePdf(text, "compress=yes,garbage=deduplicate"));
    Seed(docs, "engine-linearized.pdf", tovtest::RewritePdf(text, "linearize=yes,garbage=compact"));
    Seed(docs, "engine-ascii-pretty.pdf", tovtest::RewritePdf(text, "ascii=yes,pretty=yes,compress=yes"));
    const std::string packed = ObjectStreamPdf();
    Seed(docs, "object-stream.pdf", packed);
    // The engine writes the update of a file with an xref stream as an xref stream.
    Seed(docs, "object-stream-update.pdf", WithModuleUpdate(packed));
    Seed(docs, "inherited-attributes.pdf", InheritedAttributesPdf());
    Seed(docs, "odd-pages.pdf", OddPagesPdf());
    // What the reader extension reads: an outline (with a loop), page
    // labels in a tree with kids, links inside and out, a named destination,
    // a hyphenated word, a stamp, and the password the fuzzer tries.
    tovtest::DocSpec spec;
    // Three pages are needed because the page marks below run from @P0@ to @P2@.
    for (int i = 0; i < 3; ++i) {
      tovtest::PageSpec p;
      p.content = tovtest::TextLine(72, 100, 792, 12, "the quick brown fox jumps, again quick-") +
                  tovtest::TextLine(72, 116, 792, 12, "ly the end");
      spec.pages.push_back(p);
    }
    // The first link goes straight to a page, the second to a web address, and the third to a name
    // that has to be looked up in the name tree added by catalogExtra.
    spec.pages[0].annots = {
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Dest [@P2@ /XYZ 50 700 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 560 200 580] /A << /S /URI /URI (https://example.org/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 520 200 540] /Dest (named) >>",
        "<< /Type /Annot /Subtype /Stamp /Rect [300 600 400 700] /Name /Draft >>",
    };
    // Adds objects of its own to the builder it is given and returns text with the extra catalog
    // entries that refer to them.
    spec.catalogExtra = [](tovtest::PdfBuilder& b) {
      // All three numbers are reserved up front because the outline items refer to each other in
      // both directions.
      const int outlines = b.Reserve(), one = b.Reserve(), two = b.Reserve();
      auto R = [](int n) { return std::to_string(n) + " 0 R"; };
      b.Set(outlines, "<< /First " + R(one) + " /Last " + R(two) + " >>");
      // Item two is both the next sibling and the first child of item one, so a reader can reach
      // it by two routes.
      b.Set(one, "<< /Title (One) /Parent " + R(outlines) + " /Next " + R(two) + " /First " + R(two) +
                     " /Count 1 /Dest [@P0@ /XYZ 0 792 0] >>");
      // /Next leads back to item one, which closes the loop one, two, one. A walk that follows
      // /Next without a limit or a record of visited items would not end.
      b.Set(two, "<< /Title <FEFF00540077006F> /Parent " + R(outlines) + " /Next " + R(one) +
                     " /A << /S /GoTo /D (named) >> >>");
      const int names = b.Add("<< /Dests << /Names [(named) [@P1@ /FitH 300]] >> >>");
      // The label ranges start at pages 0, 1 and 2. Page 0 is a lower-case roman "i", page 1 has
      // the prefix and letter number 26, giving "x-Z", and page 2 starts again at decimal "1".
      return "/Outlines " + R(outlines) + " /Names " + R(names) +
             " /PageLabels << /Kids [<< /Limits [0 0] /Nums [0 << /S /r >>] >> "
             "<< /Nums [1 << /S /A /P (x-) /St 26 >> 2 << /S /D >>] >>] >>";
    };
    const std::string reader = tovtest::MakePdf(spec);
    Seed(docs, "reader.pdf", reader);
    // The same password is the user password here and the owner password in the next seed, so
    // trying that one covers both roles.
    Seed(docs, "reader-password.pdf", tovtest::RewritePdf(reader, "encrypt=aes-256,owner-password=o,user-password=fuzz"));
    Seed(docs, "reader-rc4-owner.pdf", tovtest::RewritePdf(reader, "encrypt=rc4-128,owner-password=fuzz,user-password=u"));
  }

  // record: the module's own records, then the size rules and flags on them.
  const fs::path records = root / "record_fuzzer";
  // Each usable record yields six seeds with the same words, differing in the size and flags bytes
  // and, for the last, in four extra bytes.
  for (const auto& [name, record] : ModuleRecords()) {
    if (record.empty()) continue;
    Seed(records, name, RecordInput(0, 0, record));
    Seed(records, name + "-render", RecordInput(0, 2, record));
    Seed(records, name + "-odd-address", RecordInput(0, 1, record));
    // The size byte holds a rule in its low two bits and an amount above them. Here rule 1 with
    // amount 4 gives 17; in the next seed rule 2 with amount 1 gives 6.
    Seed(records, name + "-short-of-length", RecordInput(1 | (4 << 2), 0, record));
    Seed(records, name + "-short", RecordInput(2 | (1 << 2), 0, record));
    std::string declared = RecordInput(3, 0, record);
    // The declared size is in bytes and follows the record, so 20 words would be declared as 80.
    // Size byte 3 selects the rule that goes with it.
    const int32_t size = 4 * static_cast<int32_t>(record.size());
    declared += RawBytes(&size, 4);
    Seed(records, name + "-declared", declared);
  }
  {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Seed(records, "ink-nan", RecordInput(0, 0, InkRecord({{{1, 2}, {nan, 3}}}, 0, 3, 1)));
    // Each coordinate is finite, but the x distance of 6e38 exceeds the float maximum of about
    // 3.4e38. The 1e-40 is subnormal, the other end of the range.
    Seed(records, "ink-huge", RecordInput(0, 2, InkRecord({{{-3e38f, 1e-40f}, {3e38f, 1e30f}}}, 0xFFFFFFFFu, 4, 0xFFFFFFFFu)));
    Seed(records, "ink-bad-colour-count", RecordInput(0, 0, InkRecord({{{1, 2}, {3, 4}}}, 0, 2, 1)));
    // Wider than a float can measure (once drawn for minutes), and nearly so.
    Seed(records, "ink-span-overflow-render",
         RecordInput(0, 2, InkRecord({{{3e38f, 10}, {-1.7e38f, 20}, {330, 301}}}, 0xFF, 3, 2)));
    Seed(records, "ink-span-nearly-render",
         RecordInput(0, 2, InkRecord({{{1.6e38f, 10}, {-1.6e38f, 20}, {330, 301}}}, 0xFF, 3, 2)));
    std::vector<uint32_t> lying = InkRecord({{{1, 2}, {3, 4}}}, 0, 3, 1);
    // Index 6 relies on the word layout that InkRecord produces; if that layout changes, this
    // would overwrite a different field.
    lying[6] = 0xFEF00000u | 0xFFFFFu;  // more points than the record holds
    Seed(records, "ink-stroke-too-long", RecordInput(0, 0, lying));
  }

  // stroke: pen input of every encoding.
  const fs::path strokes = root / "stroke_fuzzer";
  {
    std::vector<TovPoint> wave;
    // The x values run from 10 to 10 + 4 * 59 = 246, and y swings between about 70 and 130.
    for (int i = 0; i < 60; ++i) wave.push_back({10.0f + 4 * i, 100 + 30 * std::sin(i * 0.3f)});
    // The low two bits of the mode byte choose the point encoding: 0 for floats, 1 for bytes, 2
    // for 16-bit integers. The values 4, 8 and 16 are flags, so writing 0 | 8 shows the encoding
    // apart from them.
    Seed(strokes, "wave-floats", StrokeInput(3, 0 | 8, 0x2A, 1, FloatPoints(wave)));
    Seed(strokes, "wave-floats-render", StrokeInput(3, 0 | 8 | 16, 0x2A, 1, FloatPoints(wave)));
    // The x span of 2e38 still fits in a float, but its square does not, so a length computed by
    // squaring in floats becomes infinite.
    Seed(strokes, "huge-render", StrokeInput(2, 0 | 8 | 16, 0x10, 0,
                                           FloatPoints({{1e38f, 10}, {-1e38f, 20}, {330, 301}, {340, 320}})));
    Seed(strokes, "wave-long", StrokeInput(3, 0 | 4, 0x13, 0, FloatPoints(wave)));
    Seed(strokes, "dot-floats", StrokeInput(5, 8, 0, 0, FloatPoints({{200, 200}, {201, 200.5f}, {200.5f, 201}})));
    // The points (0, 0) and (40, 0) each come twice in a row, giving segments of zero length, and
    // the last two points jump back across the zigzag.
    Seed(strokes, "grid-zigzag", StrokeInput(2, 1 | 8, 0x29, 3,
                                           BytePoints({{0, 0}, {0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0},
                                                       {40, 0}, {50, 10}, {60, 0}, {0, 5}, {60, 5}})));
    Seed(strokes, "grid-line", StrokeInput(4, 1, 0x08, 0,
                                         BytePoints({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}})));
    std::string shorts;
    // The largest values are 39 * 80 = 3120 and 6 * 300 = 1800, well within 16 bits. The y value
    // falls back to 0 every seven points.
    for (int i = 0; i < 40; ++i) {
      const int16_t xy[2] = {static_cast<int16_t>(i * 80), static_cast<int16_t>((i % 7) * 300)};
      shorts += RawBytes(xy, 4);
    }
    Seed(strokes, "shorts", StrokeInput(1, 2 | 8, 0x31, 2, shorts));
    // The length is passed because the data has a zero byte after nine others; without it the
    // string would end there.
    Seed(strokes, "specials", StrokeInput(12, 3, 0x20, 5, std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF\xDE\x00\x11", 11)));
    const float inf = std::numeric_limits<float>::infinity();
    Seed(strokes, "inf-floats", StrokeInput(13, 8, 0x10, 0, FloatPoints({{0, 0}, {inf, 1}, {2, -inf}, {3, 3}})));
  }

  // notebook: radius, flags, the stroke's point count, the points.
  const fs::path notebook = root / "notebook_fuzzer";
  {
    // Only the stroke's length is stored, in one byte, so it must be at most 255. The eraser's
    // points are whatever follows the stroke.
    auto input = [](uint8_t radius, uint8_t flags, const std::vector<TovPoint>& stroke,
                    const std::vector<TovPoint>& eraser) {
      return std::string{static_cast<char>(radius), static_cast<char>(flags), static_cast<char>(stroke.size())} +
             FloatPoints(stroke) + FloatPoints(eraser);
    };
    const std::vector<TovPoint> line = {{72, 120}, {300, 125}, {500, 118}};
    // The eraser moves down x = 200 from y 60 to 200 and crosses the stroke at about y 122.8,
    // inside its first segment.
    Seed(notebook, "across-ink-undo", input(5, 2 | 4, line, {{200, 60}, {200, 200}}));
    Seed(notebook, "across-highlighter-undo", input(5, 1 | 2 | 4, line, {{200, 60}, {200, 200}}));
    // The single eraser point lies exactly on the stroke's middle point.
    Seed(notebook, "one-point", input(6, 2 | 4, line, {{300, 125}}));
    // The eraser's first and last segments cross each other at (200, 125), close to the stroke.
    Seed(notebook, "self-crossing", input(3, 2 | 4, line, {{150, 100}, {250, 150}, {250, 100}, {150, 150}}));
    Seed(notebook, "no-eraser", input(5, 2, line, {}));
    Seed(notebook, "nan-radius", input(9, 2, line, {{200, 60}, {200, 200}}));
    Seed(notebook, "huge", input(8, 1 | 2 | 4, {{-3e38f, 120}, {3e38f, 125}}, {{0, -3e38f}, {0, 3e38f}}));
    Seed(notebook, "geometry-only", input(4, 0, line, {{100, 100}, {400, 140}}));
  }

  // lasso: operation, flags, the stroke's point count, two float arguments,
  // the points (the stroke's, then the lasso's).
  const fs::path lasso = root / "lasso_fuzzer";
  {
    // Eleven bytes precede the points: operation, flags and stroke length, then two floats. The
    // loop has no stored count and takes the rest of the input.
    auto input = [](uint8_t op, uint8_t flags, float a, float b, const std::vector<TovPoint>& stroke,
                    const std::vector<TovPoint>& loop) {
      const float args[2] = {a, b};
      return std::string{static_cast<char>(op), static_cast<char>(flags), static_cast<char>(stroke.size())} +
             RawBytes(args, sizeof args) + FloatPoints(stroke) + FloatPoints(loop);
    };
    const std::vector<TovPoint> line = {{72, 120}, {300, 125}, {500, 118}};
    // This loop encloses the whole stroke, whose points lie between x 72 and 500 and y 118 and
    // 125.
    const std::vector<TovPoint> page = {{0, 0}, {612, 0}, {612, 792}, {0, 792}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Seed(lasso, "move-undo", input(0, 1 | 2, 30, -10, line, page));
    Seed(lasso, "move-twice", input(0, 2 | 4, 5, 5, line, page));
    Seed(lasso, "scale-undo", input(1, 1 | 2, 2, 300, line, page));
    Seed(lasso, "colour-grey", input(2, 1, 128, 0, line, page));
    Seed(lasso, "width", input(3, 1 | 2, 7, 0, line, page));
    Seed(lasso, "delete-undo", input(4, 1 | 2, 0, 0, line, page));
    Seed(lasso, "copy-self", input(5, 2, 0, 0, line, page));
    // The two diagonals cross at (306, 396), making a left and a right triangle. Of the stroke's
    // points only (72, 120) lies inside one of them, so the lasso catches part of the stroke.
    Seed(lasso, "bow-tie", input(0, 1 | 2, 1, 1, line, {{0, 0}, {612, 792}, {612, 0}, {0, 792}}));
    // The page outline is traced twice, so points inside have winding number 2: the non-zero rule
    // counts them as inside, the even-odd rule as outside.
    Seed(lasso, "wound-twice", input(6, 2, 0, 0, line, {{0, 0}, {612, 0}, {612, 792}, {0, 792}, {0, 0}, {612, 0},
                                                         {612, 792}, {0, 792}}));
    Seed(lasso, "nan-lasso", input(0, 0, 1, 1, line, {{0, 0}, {nan, 0}, {612, 792}}));
    Seed(lasso, "inf-offset", input(0, 2, inf, 1, line, page));
    // Any stroke coordinate multiplied by 3e38 overflows a float, 72 * 3e38 for one.
    Seed(lasso, "huge-scale", input(1, 2, 3e38f, -1e30f, line, page));
    Seed(lasso, "huge-lasso", input(0, 1, 1, 1, line, {{-3e38f, -3e38f}, {3e38f, -3e38f}, {0, 3e38f}}));
    // Two points enclose no area, and the next seed has no lasso points at all, so its input ends
    // with the stroke.
    Seed(lasso, "two-points", input(4, 0, 0, 0, line, {{0, 0}, {612, 792}}));
    Seed(lasso, "no-lasso", input(4, 0, 0, 0, line, {}));
  }

  // typed notes: flags, the edit, a record.
  const fs::path typed = root / "typed_note_fuzzer";
  {
    // The note passes through EncodeTypedNote, so the record follows that encoder's layout and a
    // change to the format needs no edit here.
    auto input = [](uint8_t flags, uint8_t edit, const tov::notebook::TypedNote& note) {
      const std::vector<uint32_t> record = tov::notebook::EncodeTypedNote(note);
      return std::string{static_cast<char>(flags), static_cast<char>(edit)} +
             std::string(reinterpret_cast<const char*>(record.data()), record.size() * 4);
    };
    tov::notebook::TypedNote sticky;
    sticky.kind = TOV_NOTE_TEXT;
    sticky.rect = StextRect{72, 92, 100, 120};
    sticky.hasPopup = true;
    sticky.popup = StextRect{96, 296, 100, 200};
    sticky.icon = "Comment";
    sticky.colour[0] = sticky.colour[1] = 1;
    sticky.colourCount = 3;
    sticky.flags = 28;
    sticky.props.contents = "Call Ada \xE2\x9C\x93";
    tov::notebook::TypedNote box;
    box.kind = TOV_NOTE_FREE_TEXT;
    box.rect = StextRect{72, 300, 150, 220};
    box.colourCount = 3;
    box.fontSize = 11;
    box.borderWidth = 1;
    box.flags = 4;
    box.props.contents = "Typed \xD0\x9F\xD1\x80\xD0\xB8 \xE4\xBD\xA0\xE5\xA5\xBD, wrapped across the box and cut off";
    // Going by the seed names, edit 0 moves, 1 changes the contents, 2 removes and 3 goes far off.
    // With flags 0, as here, the note is only read.
    Seed(typed, "sticky-read", input(0, 0, sticky));
    Seed(typed, "sticky-move-undo", input(1 | 2 | 4, 0, sticky));
    Seed(typed, "sticky-remove-undo", input(1 | 2 | 4, 2, sticky));
    Seed(typed, "box-contents-undo", input(1 | 2 | 4, 1, box));
    Seed(typed, "box-far", input(1 | 2, 3, box));
    Seed(typed, "box-written", input(1, 0, box));
  }

  std::printf("seeds written to %s\n", root.string().c_str());
  return 0;
}
