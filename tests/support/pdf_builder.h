// SPDX-License-Identifier: AGPL-3.0-or-later
// A tiny writer of PDF files for test fixtures: objects and streams from
// readable source, and a cross-reference table computed from the bytes.
#ifndef TOVPDF_TESTS_SUPPORT_PDF_BUILDER_H
#define TOVPDF_TESTS_SUPPORT_PDF_BUILDER_H

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tovtest {

class PdfBuilder {
 public:
  // The number the next new object gets.
  int Reserve();
  // Adds an object whose body is `body` (for example "<< /Type /Catalog >>").
  int Add(const std::string& body);
  void Set(int number, const std::string& body);
  // Adds a stream; `dict` holds the entries without /Length (it is added).
  int AddStream(const std::string& dict, const std::string& data);
  void SetStream(int number, const std::string& dict, const std::string& data);
  // Replaces every object's body b with edit(b).
  void EditAll(const std::function<std::string(const std::string&)>& edit);

  struct Options {
    std::string version = "1.7";
    std::string trailerExtra;  // more trailer entries, e.g. "/Info 9 0 R"
    bool brokenXref = false;   // every offset wrong: the engine must repair
  };
  // The whole file: header, objects in number order, xref, trailer.
  std::string Build(int root, const Options& options) const;
  std::string Build(int root) const { return Build(root, Options()); }

 private:
  int next_ = 1;
  std::map<int, std::string> objects_;
};

// One page of a fixture.
struct PageSpec {
  double width = 612;
  double height = 792;
  std::string content;                // the page's content stream
  std::vector<std::string> annots;    // annotation dictionaries, "<< ... >>"
  bool damagedContent = false;        // content stream declared Flate but not
  int rotate = 0;
  // Further content streams, each intact, drawn after `content`: /Contents
  // becomes an array of streams when there are any.
  std::vector<std::string> moreContents;
};

struct DocSpec {
  std::vector<PageSpec> pages;
  std::map<std::string, std::string> info;  // Title, Author, Producer, Creator ...
  bool emptyPageTree = false;               // /Kids [] /Count 0, pages ignored
  bool brokenXref = false;
  // Characters beyond WinAnsi (Cyrillic, CJK, characters beyond U+FFFF ...)
  // that the font /F3 carries: mappedChars[i] is shown by the byte 0x80 + i,
  // which the font's ToUnicode map turns into that character. At most 128.
  // Empty: the pages have no /F3.
  std::u32string mappedChars;
  // More entries of the catalog ("/Outlines 9 0 R /PageLabels << ... >>"),
  // made after the pages; it may add objects to the builder. In its result
  // and in the pages' annotation dictionaries, "@P3@" stands for a reference
  // to page 3's object (0-based). With either in use the page objects are
  // numbered before their contents.
  std::function<std::string(PdfBuilder& builder)> catalogExtra;
};

// "n 0 R": a reference to object n.
inline std::string Ref(int n) { return std::to_string(n) + " 0 R"; }

// Replaces every "@P<i>@" in text with a reference to pageObjects[i].
std::string WithPageRefs(const std::string& text, const std::vector<int>& pageObjects);

// A PDF whose pages use /F1 (Helvetica, WinAnsiEncoding) and /F2 (Courier),
// and /F3 when spec.mappedChars is not empty: Helvetica, WinAnsi for ASCII,
// and every mapped character drawn with the glyph (and width) of "a" but
// read back through the font's ToUnicode map (see MappedTextLine).
std::string MakePdf(const DocSpec& spec);
// Shorthand: n blank pages of the given size.
std::string MakeBlankPdf(int pages, double width = 612, double height = 792);
// A content stream that writes `text` at (x, y) in page space (y down from the
// top of a page of height pageHeight) in Helvetica of the given size. The text
// is written as a PDF literal string (escaped); bytes are WinAnsi.
std::string TextLine(double x, double yTop, double pageHeight, double size, const std::string& text);
// The same in /F3: ASCII characters stand for themselves, every other
// character of text must be one of mappedChars (the document's
// DocSpec::mappedChars) and is written as its byte. Throws
// std::invalid_argument for a character the font does not carry.
std::string MappedTextLine(double x, double yTop, double pageHeight, double size,
                           const std::u32string& text, const std::u32string& mappedChars);
// A filled rectangle in page space (top-left origin) in an RGB colour.
std::string FilledRect(double x, double yTop, double w, double h, double pageHeight,
                       double r, double g, double b);

// The same document encrypted (RC4 128) with a user password, through MuPDF.
std::string EncryptPdf(const std::string& pdf, const std::string& userPassword);

// The same document written whole again by MuPDF with the options of its
// PDF writer, in the engine's option-string form (e.g.
// "compress=yes,garbage=deduplicate" for renumbered objects and deflated
// streams, "linearize=yes", "encrypt=aes-256,user-password=x"). Throws
// std::runtime_error when the engine fails.
std::string RewritePdf(const std::string& pdf, const std::string& writerOptions);

}  // namespace tovtest

#endif
