// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/support/peer_readers.h"

#include "tests/support/files.h"
#include "tests/support/oracles.h"

namespace tovtest {

namespace {

// Runs Node scripts on one page of a PDF: listings come back as JSON on standard output, drawings
// as a PPM file that is read back. The public functions below pick the script and leave the rest
// to two helpers, which pass page + 1, so page 0 here is 1 to the script.
nlohmann::json RunListing(const char* script, const std::string& pdfPath, int page) {
  int status = -1;
  const std::string text = RunCapture("node " + ShellQuote(PeerScriptsDir() + "/" + script) + " " +
                                          ShellQuote(pdfPath) + " " + std::to_string(page + 1),
                                      &status);
  if (status != 0) return nullptr;
  // Exceptions are off: malformed output yields a discarded value, distinct from the null of a
  // failed run.
  return nlohmann::json::parse(text, nullptr, false);
}

RgbImage RunDrawing(const char* script, const std::string& pdfPath, int page, int dpi) {
  TempDir dir;
  const std::string out = dir.File("page.ppm");
  const std::string cmd = "node " + ShellQuote(PeerScriptsDir() + "/" + script) + " " + ShellQuote(pdfPath) +
                          " " + std::to_string(page + 1) + " " + std::to_string(dpi) + " " + ShellQuote(out);
  // Checked before reading, so a failed script's partial file is not taken for a page.
  if (RunQuiet(cmd) != 0) return RgbImage();
  return ReadPpm(out);
}

}  // namespace

std::string PeerScriptsDir() { return TOVPDF_PEERS_DIR; }

bool HavePeerReaders() {
  // Probed once per process. The cd lets node resolve the packages from that folder; one failed
  // import makes the exit status nonzero.
  static const bool have =
      RunQuiet("cd " + ShellQuote(PeerScriptsDir()) +
               " && node -e 'import(\"@hyzyla/pdfium\").then(() => import(\"pdfjs-dist/legacy/build/pdf.mjs\"))"
               ".then(() => import(\"@napi-rs/canvas\"))'") == 0;
  return have;
}

RgbImage RenderWithPdfium(const std::string& pdfPath, int page, int dpi) {
  return RunDrawing("pdfium_draw.mjs", pdfPath, page, dpi);
}

RgbImage RenderWithPdfjs(const std::string& pdfPath, int page, int dpi) {
  return RunDrawing("pdfjs_draw.mjs", pdfPath, page, dpi);
}

nlohmann::json PdfjsAnnotations(const std::string& pdfPath, int page) {
  return RunListing("pdfjs_annots.mjs", pdfPath, page);
}

nlohmann::json PdfiumAnnotations(const std::string& pdfPath, int page) {
  return RunListing("pdfium_annots.mjs", pdfPath, page);
}

}  // namespace tovtest
