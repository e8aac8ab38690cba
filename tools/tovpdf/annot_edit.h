// What the annotation commands share: the options of an edit (page, saving,
// a copy, a picture of the result), the session that opens, saves and
// renders, and reading and describing annotations as a host sees them.
#ifndef TOVPDF_TOOLS_ANNOT_EDIT_H
#define TOVPDF_TOOLS_ANNOT_EDIT_H

#include <tovpdf/tovpdf.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "tovpdf/host.h"

namespace cli {

struct EditOptions {
  std::string file;
  int page = 0;
  bool save = false;   // append the change to FILE
  std::string copy;    // --out: copy FILE here first and append the change to the copy
  std::string png;     // -o: a picture of the page after the change
  float zoom = 1.0f;
};

// FILE, --page, --save, --out, -o and --zoom.
void AddEditOptions(CLI::App* cmd, EditOptions* o);

// Opens FILE (after copying it when --out is given) and loads the page;
// Finish saves where the options say and writes the picture.
class EditSession {
 public:
  explicit EditSession(const EditOptions& o);
  ITovDocument* doc() const { return doc_.get(); }
  ITovPage* page() const { return page_.get(); }
  ITovAnnotManager* manager() const { return page_->GetAnnotManager(); }
  // Saves (when asked) and writes the picture (when asked); says what it did.
  void Finish();

 private:
  const EditOptions& o_;
  Ref<ITovDocument> doc_;
  Ref<ITovPage> page_;
};

// "x,y x,y ..." (commas or spaces between the numbers of a point, spaces or
// semicolons between points); exits with a message on anything else.
std::vector<TovPoint> ParsePoints(const std::string& text, const char* what);
// One point "x,y".
TovPoint ParsePoint(const std::string& text, const char* what);
// "R,G,B" of 0..255 (or with --components, as many as given).
std::vector<int32_t> ParseColour(const std::string& text);

// "ink", "underline", "strikeout", "highlight" by the type code.
std::string KindName(int32_t type);
std::string HexId(uint64_t id);

// The annotation's record, read with Serialize; empty when it has none.
std::vector<uint32_t> RecordOf(ITovAnnot* annot);
std::string RecordHex(const std::vector<uint32_t>& record);

}  // namespace cli

#endif
