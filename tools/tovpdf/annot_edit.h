// SPDX-License-Identifier: AGPL-3.0-or-later
// What the annotation commands share: the options of an edit (the page,
// where the changed PDF goes, a picture of the result), the session that
// opens, saves and renders, and reading and describing annotations as a host
// sees them.
#ifndef TOVPDF_TOOLS_ANNOT_EDIT_H
#define TOVPDF_TOOLS_ANNOT_EDIT_H

#include <tovpdf/tovpdf.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/host.h"
#include "tovpdf/output_file.h"

namespace cli {

struct EditOptions {
  std::string file;
  std::string page;
  bool save = false;   // --save: append the change to FILE itself
  std::string output;  // -o: the changed PDF: FILE's bytes and the change appended
  std::string png;     // --png: a picture of the page after the change
  std::string zoom;    // of the picture
};

// FILE, --page, --save, -o, --png and --zoom.
void AddEditOptions(CLI::App* cmd, EditOptions* o);

// One edit, safe for every file: the constructor checks the options, makes
// the temporary output files and opens FILE and the page; the command
// changes the page through the manager; Finish writes what the options ask
// for and only then puts each output in place. A command that fails before
// Finish returns leaves FILE and every output as they were.
class EditSession {
 public:
  explicit EditSession(const EditOptions& o);
  ITovDocument* doc() const { return doc_.get(); }
  ITovPage* page() const { return page_.get(); }
  // The page's number from 1, for messages.
  int32_t PageNumber() const { return index_ + 1; }
  ITovAnnotManager* manager() const { return page_->GetAnnotManager(); }
  // Writes the picture, saves, puts the outputs in place; says what it did.
  void Finish();
  // Where Finish says what it did (default: the message stream); a command
  // that prints a JSON document sends it to standard error instead.
  void ReportTo(std::FILE* stream) { report_ = stream; }

 private:
  const EditOptions& o_;
  std::FILE* report_ = nullptr;
  float zoom_ = 1.0f;
  std::unique_ptr<OutputFile> copy_;
  std::unique_ptr<OutputFile> png_;
  Ref<ITovDocument> doc_;
  int32_t index_ = 0;
  Ref<ITovPage> page_;
};

// "ink", "underline", "strikeout", "highlight" by the type code.
std::string KindName(int32_t type);
std::string HexId(uint64_t id);

// The annotation's record, read with Serialize; empty when it has none.
std::vector<uint32_t> RecordOf(ITovAnnot* annot);
std::string RecordHex(const std::vector<uint32_t>& record);

}  // namespace cli

#endif
