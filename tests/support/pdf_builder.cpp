// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/pdf_builder.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tests/support/files.h"

namespace tovtest {

// Assembles PDF files from object bodies kept as text, and builds the test documents on top of
// that. Numbers can be reserved before their bodies exist, which lets objects refer to each other
// in both directions; Build then writes the bodies and a cross-reference table from the offsets it
// noted. MakePdf reserves the catalog and page tree first and fills them in last, once the pages
// are known. EncryptPdf and RewritePdf take finished bytes, load them into MuPDF and save them
// anew through a temporary file.
int PdfBuilder::Reserve() { return next_++; }

int PdfBuilder::Add(const std::string& body) {
  const int n = Reserve();
  Set(n, body);
  return n;
}

// A second call for the same number replaces the body. A number past the reserved ones moves next_
// along, so that a later Reserve cannot hand it out again.
void PdfBuilder::Set(int number, const std::string& body) {
  objects_[number] = body;
  if (number >= next_) next_ = number + 1;
}

int PdfBuilder::AddStream(const std::string& dict, const std::string& data) {
  const int n = Reserve();
  SetStream(n, dict, data);
  return n;
}

void PdfBuilder::SetStream(int number, const std::string& dict, const std::string& data) {
  // /Length counts the data alone, not the line break before endstream. It is added here, so dict
  // must not bring its own.
  Set(number, "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                  "\nendstream");
}

void PdfBuilder::EditAll(const std::function<std::string(const std::string&)>& edit) {
  // The edit receives the whole text of an object, for a stream its data and the /Length already
  // written.
  for (auto& entry : objects_) entry.second = edit(entry.second);
}

std::string PdfBuilder::Build(int root, const Options& options) const {
  // The four bytes above 0x7F in the comment mark the file as binary. Offsets count from the very
  // first byte, so this header is part of them.
  std::string out = "%PDF-" + options.version + "\n%\xE2\xE3\xCF\xD3\n";
  const int size = next_;
  // -1 stands for a number that was reserved but got no body.
  std::vector<long> offsets(static_cast<size_t>(size), -1);
  for (const auto& [num, body] : objects_) {
    offsets[static_cast<size_t>(num)] = static_cast<long>(out.size());
    out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
  }
  const long xref = static_cast<long>(out.size());
  out += "xref\n0 " + std::to_string(size) + "\n";
  char line[32];
  // Each table entry must be exactly 20 bytes, as readers find entries by multiplication: 10 + 1 +
  // 5 + 1 + 1 and the two-byte line end. Object 0 heads the free list with generation 65535.
  std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, 65535);
  out += line;
  for (int i = 1; i < size; ++i) {
    long ofs = offsets[static_cast<size_t>(i)];
    if (ofs < 0) {
      // A number without a body still needs its line, or the entries after it would belong to the
      // wrong objects.
      std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, 0);
    } else {
      if (options.brokenXref) ofs += 7;  // points into the middle of nowhere
      std::snprintf(line, sizeof line, "%010ld %05d n\r\n", ofs, 0);
    }
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(root) + " 0 R " +
         options.trailerExtra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

namespace {

std::string Num(double v) {
  // Enough digits for sizes like 612.0005 (the stream's default of six
  // would write 612); short numbers come out as before.
  std::ostringstream s;
  s.precision(10);
  s << v;
  return s.str();
}

std::string PdfLiteral(const std::string& text) {
  std::string out = "(";
  // Unsigned, because where char is signed a byte such as 0x80 would reach the octal format as a
  // negative number.
  for (unsigned char c : text) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char esc[8];
      // Three octal digits are written each time, so a digit that follows is not read as part of
      // the escape: byte 0x80 before '1' gives \2001.
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

// A ToUnicode CMap that maps byte 0x80 + i to chars[i].
std::string ToUnicodeCMap(const std::u32string& chars) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  // At most 100 entries per bfchar block.
  for (size_t start = 0; start < chars.size(); start += 100) {
    // 128 characters make a block of 100 and one of 28.
    const size_t end = std::min(chars.size(), start + 100);
    out += std::to_string(end - start) + " beginbfchar\n";
    for (size_t i = start; i < end; ++i) {
      char line[48];
      const char32_t c = chars[i];
      if (c > 0xFFFF) {
        // Characters beyond 0xFFFF are written as a UTF-16 surrogate pair: U+1F600 leaves v =
        // 0xF600, which gives D83D and DE00.
        const unsigned v = static_cast<unsigned>(c) - 0x10000u;
        std::snprintf(line, sizeof line, "<%02X> <%04X%04X>\n", static_cast<unsigned>(0x80 + i),
                      0xD800u + (v >> 10), 0xDC00u + (v & 0x3FFu));
      } else {
        std::snprintf(line, sizeof line, "<%02X> <%04X>\n", static_cast<unsigned>(0x80 + i),
                      static_cast<unsigned>(c));
      }
      out += line;
    }
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

}  // namespace

std::string MappedTextLine(double x, double yTop, double pageHeight, double size,
                           const std::u32string& text, const std::u32string& mappedChars) {
  // mappedChars must be the string the document was made with, since a character's position there
  // is its code: the first one is byte 0x80. Printable ASCII keeps its own code and is not looked
  // up.
  std::string bytes;
  for (char32_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      bytes += static_cast<char>(c);
      continue;
    }
    const size_t i = mappedChars.find(c);
    if (i == std::u32string::npos || i >= 128)
      throw std::invalid_argument("MappedTextLine: a character that /F3 does not carry");
    bytes += static_cast<char>(0x80 + i);
  }
  return "BT /F3 " + Num(size) + " Tf " + Num(x) + " " + Num(pageHeight - yTop) + " Td " +
         PdfLiteral(bytes) + " Tj ET\n";
}

std::string TextLine(double x, double yTop, double pageHeight, double size, const std::string& text) {
  // yTop is the baseline in page space (from the top).
  return "BT /F1 " + Num(size) + " Tf " + Num(x) + " " + Num(pageHeight - yTop) + " Td " +
         PdfLiteral(text) + " Tj ET\n";
}

std::string FilledRect(double x, double yTop, double w, double h, double pageHeight, double r,
                       double g, double b) {
  // The re operator takes the lower-left corner: a rectangle 20 high at yTop 100 on a 792-point
  // page starts at 792 - 100 - 20 = 672.
  return Num(r) + " " + Num(g) + " " + Num(b) + " rg " + Num(x) + " " + Num(pageHeight - yTop - h) +
         " " + Num(w) + " " + Num(h) + " re f\n";
}

// Replaces each marker @Pn@ by a reference to page n, counted from 0: with page objects 5 and 9,
// "[@P1@ /Fit]" becomes "[9 0 R /Fit]". An index past the last page throws.
std::string WithPageRefs(const std::string& text, const std::vector<int>& pageObjects) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t open = text.find("@P", at);
    const size_t close = open == std::string::npos ? open : text.find('@', open + 2);
    if (close == std::string::npos) break;
    const std::string digits = text.substr(open + 2, close - open - 2);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
      // Only the "@P" is passed over, not the closing '@', because that may open the next marker:
      // in "@Px@P0@" the second one is still found.
      out += text.substr(at, open + 2 - at);
      at = open + 2;
      continue;
    }
    const size_t index = std::stoul(digits);
    if (index >= pageObjects.size()) throw std::invalid_argument("WithPageRefs: no page " + digits);
    out += text.substr(at, open - at) + std::to_string(pageObjects[index]) + " 0 R";
    at = close + 1;
  }
  return out + text.substr(at);
}

std::string MakePdf(const DocSpec& spec) {
  PdfBuilder b;
  const int catalog = b.Reserve();
  const int pages = b.Reserve();
  const int font1 = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int font2 = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
  std::string font3Entry;
  if (!spec.mappedChars.empty()) {
    if (spec.mappedChars.size() > 128)
      throw std::invalid_argument("MakePdf: more than 128 mapped characters");
    const int toUnicode = b.AddStream("", ToUnicodeCMap(spec.mappedChars));
    // The codes from 128 on all draw the glyph "a"; only the ToUnicode map tells the characters
    // apart. The limit of 128 keeps the last code at 255.
    std::string differences = "128";
    for (size_t i = 0; i < spec.mappedChars.size(); ++i) differences += " /a";
    const int font3 = b.Add(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
        "/BaseEncoding /WinAnsiEncoding /Differences [" + differences +
        "] >> /ToUnicode " +
        std::to_string(toUnicode) + " 0 R >>");
    font3Entry = " /F3 " + std::to_string(font3) + " 0 R";
  }
  std::string kids;
  int count = 0;
  // With markers about, all page numbers are reserved before any page is written, so an annotation
  // on the first page can point to the last. A catalogExtra function counts as a marker because
  // its text is not known yet. Otherwise each page takes its number as its turn comes.
  bool pageRefs = static_cast<bool>(spec.catalogExtra);
  for (const PageSpec& page : spec.pages)
    for (const std::string& a : page.annots) pageRefs = pageRefs || a.find("@P") != std::string::npos;
  std::vector<int> pageObjects;
  if (pageRefs && !spec.emptyPageTree)
    for (size_t i = 0; i < spec.pages.size(); ++i) pageObjects.push_back(b.Reserve());
  if (!spec.emptyPageTree) {
    for (const PageSpec& page : spec.pages) {
      const int pageNum = pageRefs ? pageObjects[static_cast<size_t>(count)] : b.Reserve();
      int contents;
      if (page.damagedContent) {
        // The stream claims to be deflated but holds plain text, so decoding it fails.
        contents = b.AddStream("/Filter /FlateDecode", page.content + "\x01\x02 not deflate data");
      } else {
        contents = b.AddStream("", page.content);
      }
      std::string contentsRef = std::to_string(contents) + " 0 R";
      if (!page.moreContents.empty()) {
        for (const std::string& more : page.moreContents)
          contentsRef += " " + std::to_string(b.AddStream("", more)) + " 0 R";
        contentsRef = "[" + contentsRef + "]";
      }
      std::string annots;
      for (const std::string& a : page.annots) {
        // Each annotation gets /P to its page unless it has one.
        std::string dict = pageRefs ? WithPageRefs(a, pageObjects) : a;
        // The space in "/P " keeps keys such as /Popup from matching. The entry goes in at
        // position 2, right behind the opening "<<", so an annotation's text must start with
        // exactly that.
        if (dict.find("/P ") == std::string::npos && dict.size() > 2)
          dict.insert(2, " /P " + std::to_string(pageNum) + " 0 R ");
        annots += std::to_string(b.Add(dict)) + " 0 R ";
      }
      std::string body = "<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 " +
                         Num(page.width) + " " + Num(page.height) + "] /Resources << /Font << /F1 " +
                         std::to_string(font1) + " 0 R /F2 " + std::to_string(font2) +
                         " 0 R" + font3Entry + " >> >> /Contents " + contentsRef;
      if (!annots.empty()) body += " /Annots [" + annots + "]";
      if (page.rotate != 0) body += " /Rotate " + std::to_string(page.rotate);
      body += " >>";
      b.Set(pageNum, body);
      kids += std::to_string(pageNum) + " 0 R ";
      ++count;
    }
  }
  b.Set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  // The function runs after the pages are written and may add objects of its own to the builder.
  // Its returned text is resolved here because the catalog is set only after EditAll has gone over
  // the bodies.
  const std::string extra = spec.catalogExtra ? WithPageRefs(spec.catalogExtra(b), pageObjects) : "";
  // The objects that catalogExtra added may refer to pages too.
  if (spec.catalogExtra) b.EditAll([&](const std::string& body) { return WithPageRefs(body, pageObjects); });
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R" +
                     (extra.empty() ? "" : " " + extra) + " >>");
  PdfBuilder::Options options;
  options.brokenXref = spec.brokenXref;
  if (!spec.info.empty()) {
    std::string info = "<<";
    for (const auto& [key, value] : spec.info) info += " /" + key + " " + PdfLiteral(value);
    info += " >>";
    // The information dictionary is reached from the trailer, not the catalog, so it has to be
    // added before Build writes the trailer.
    options.trailerExtra = "/Info " + std::to_string(b.Add(info)) + " 0 R";
  }
  return b.Build(catalog, options);
}

std::string MakeBlankPdf(int pages, double width, double height) {
  DocSpec spec;
  for (int i = 0; i < pages; ++i) {
    PageSpec p;
    p.width = width;
    p.height = height;
    spec.pages.push_back(p);
  }
  return MakePdf(spec);
}

namespace {

// Opens pdf with the engine and writes it whole again with the options,
// through a temporary file (linearising seeks in its output).
std::string WriteThroughEngine(const std::string& pdf, const pdf_write_options& opts) {
  // mkstemp creates the file to claim a unique name; the descriptor is closed at once because the
  // engine opens the path itself.
  char path[] = "/tmp/tovpdf-fixture-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("no temporary file");
  close(fd);
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  if (ctx == nullptr) {
    std::remove(path);
    throw std::runtime_error("no engine context");
  }
  fz_buffer* in = nullptr;
  fz_stream* stm = nullptr;
  pdf_document* doc = nullptr;
  bool ok = true;
  // fz_try rests on setjmp, so without fz_var these pointers could have lost their values by the
  // time the cleanup runs after an error.
  fz_var(in);
  fz_var(stm);
  fz_var(doc);
  fz_try(ctx) {
    in = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(pdf.data()),
                                        pdf.size());
    stm = fz_open_buffer(ctx, in);
    doc = pdf_open_document_with_stream(ctx, stm);
    // The save call wants options it may write to, while opts is const, hence the copy.
    pdf_write_options written = opts;
    pdf_save_document(ctx, doc, path, &written);
  }
  fz_always(ctx) {
    // Runs after success and failure alike; the drop functions accept null for whatever was not
    // yet opened.
    pdf_drop_document(ctx, doc);
    fz_drop_stream(ctx, stm);
    fz_drop_buffer(ctx, in);
  }
  // The error is only noted here. The C++ exception waits until the context is dropped and the
  // temporary file removed, so neither is left behind.
  fz_catch(ctx) { ok = false; }
  fz_drop_context(ctx);
  std::string out;
  if (ok) out = ReadFile(path);
  std::remove(path);
  if (!ok) throw std::runtime_error("writing the fixture through the engine failed");
  return out;
}

}  // namespace

std::string EncryptPdf(const std::string& pdf, const std::string& userPassword) {
  pdf_write_options opts = pdf_default_write_options;
  opts.do_encrypt = PDF_ENCRYPT_RC4_128;
  // fz_strlcpy cuts a password that does not fit the field and still ends it with a zero byte.
  fz_strlcpy(opts.upwd_utf8, userPassword.c_str(), sizeof opts.upwd_utf8);
  fz_strlcpy(opts.opwd_utf8, "owner", sizeof opts.opwd_utf8);
  // -1 sets all permission bits, so the encrypted file forbids nothing.
  opts.permissions = -1;
  return WriteThroughEngine(pdf, opts);
}

std::string RewritePdf(const std::string& pdf, const std::string& writerOptions) {
  pdf_write_options opts = pdf_default_write_options;
  // This context serves only to parse the option string; WriteThroughEngine makes its own.
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (ctx == nullptr) throw std::runtime_error("no engine context");
  bool ok = true;
  fz_try(ctx) { pdf_parse_write_options(ctx, &opts, writerOptions.c_str()); }
  fz_catch(ctx) { ok = false; }
  fz_drop_context(ctx);
  if (!ok) throw std::runtime_error("bad writer options");
  return WriteThroughEngine(pdf, opts);
}

}  // namespace tovtest
