// tovpdf save FILE [--page N] [--record HEX ...] [--out COPY]: recreates
// annotations from their records on a page and appends them to the file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"

namespace cli {

namespace {

struct SaveOptions {
  EditOptions edit;
  std::vector<std::string> records;
};

// A record as `tovpdf annots` prints it: 32-bit words in hex, separated by
// spaces (or given as separate arguments).
std::vector<uint32_t> ParseRecord(const std::string& text) {
  std::vector<uint32_t> words;
  std::string token;
  auto flush = [&] {
    if (token.empty()) return;
    char* end = nullptr;
    const unsigned long v = std::strtoul(token.c_str(), &end, 16);
    if (end == nullptr || *end != 0 || token.size() > 8) Fail("not a record word: " + token);
    words.push_back(static_cast<uint32_t>(v));
    token.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '\t') flush();
    else token.push_back(c);
  }
  flush();
  return words;
}

void RunSave(SaveOptions& o) {
  o.edit.save = true;
  EditSession session(o.edit);
  ITovAnnotManager* m = session.manager();
  for (const std::string& text : o.records) {
    const std::vector<uint32_t> record = ParseRecord(text);
    const int64_t bytes = static_cast<int64_t>(record.size()) * 4;
    ITovAnnot* annot = bytes > 0 && bytes < INT32_MAX
                           ? m->CreateFromRecord(record.data(), static_cast<int32_t>(bytes))
                           : nullptr;
    if (annot == nullptr) Fail("the record was refused (or selects no text on this page): " + text);
    std::printf("%s %s recreated on page %d\n", KindName(annot->GetType()).c_str(),
                HexId(m->GetId(annot)).c_str(), o.edit.page);
  }
  if (o.records.empty()) std::printf("no records given: only changes would be saved\n");
  session.Finish();
}

}  // namespace

void AddSaveCommand(CLI::App& app) {
  auto o = std::make_shared<SaveOptions>();
  CLI::App* cmd = app.add_subcommand(
      "save", "Recreate annotations from their records and append them to the file");
  cmd->footer(
      "Each --record is an annotation record in hex words as `tovpdf annots` prints it;\n"
      "ink records redraw the strokes, text-mark records select the text between their\n"
      "two points again. The result is appended to FILE as an incremental update (or,\n"
      "with --out COPY, to a byte-for-byte copy of FILE). A document without changes is\n"
      "not written at all.\n"
      "Example: tovpdf save book.pdf --page 2 --record \"696e6b61 0000000e ...\"");
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--record", o->records, "an annotation record in hex (repeatable)");
  cmd->callback([o] { RunSave(*o); });
}

}  // namespace cli
