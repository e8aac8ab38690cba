// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf save FILE [--page PAGE] [--record HEX ...] [-o COPY.pdf]: recreates
// annotations from their records on a page and appends them to the file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"
#include "tovpdf/options.h"

namespace cli {

namespace {

// Turns the record strings into word lists, has an EditSession's manager make an annotation from
// each, and calls the session's Finish only when none was refused. AddSaveCommand hands the
// addresses of these fields to the parser, which fills them before the callback passes them to
// RunSave.
struct SaveOptions {
  EditOptions edit;
  std::vector<std::string> records;
};

// A record as `tovpdf annots` prints it: 32-bit words in hex, separated by
// spaces (or given as separate arguments).
std::vector<uint32_t> ParseRecord(const std::string& text) {
  std::vector<uint32_t> words;
  std::string token;
  // An empty token is skipped, so a run of separators yields no word: "696e6b61, 0000000e" gives
  // two words, though both the comma and the space call this.
  auto flush = [&] {
    if (token.empty()) return;
    char* end = nullptr;
    const unsigned long v = std::strtoul(token.c_str(), &end, 16);
    // strtoul takes a sign and stops quietly at the first bad character, hence the tests for both.
    // The limit of 8 characters keeps the value within 32 bits, so the cast below loses nothing.
    if (end == nullptr || *end != 0 || token.size() > 8 || token[0] == '-' || token[0] == '+')
      UsageError("--record takes 32-bit words in hex (up to 8 digits each), and '" + token + "' is not one");
    words.push_back(static_cast<uint32_t>(v));
    token.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\n') flush();
    else token.push_back(c);
  }
  // The last word has no separator after it and would be lost without this call.
  flush();
  return words;
}

void RunSave(SaveOptions& o) {
  // Without an output name the file itself is the target. This has to be set before the session is
  // built from the options.
  if (o.edit.output.empty()) o.edit.save = true;
  std::vector<std::vector<uint32_t>> records;
  // All records are parsed before the session exists, so a malformed word in the last one stops
  // the run before any annotation is made.
  for (const std::string& text : o.records) records.push_back(ParseRecord(text));
  EditSession session(o.edit);
  ITovAnnotManager* m = session.manager();
  std::FILE* report = MessageStream();
  for (size_t i = 0; i < records.size(); ++i) {
    // The size is worked out in 64 bits and checked before it is narrowed: 14 words give 56 bytes.
    // An empty record gives 0 and is refused like one that the manager turns down.
    const int64_t bytes = static_cast<int64_t>(records[i].size()) * 4;
    ITovAnnot* annot = bytes > 0 && bytes < INT32_MAX
                           ? m->CreateFromRecord(records[i].data(), static_cast<int32_t>(bytes))
                           : nullptr;
    if (annot == nullptr)
      Fail("record " + std::to_string(i + 1) +
           " was refused (it does not hold together, or selects no text on this page): nothing written");
    std::fprintf(report, "%s %s recreated on page %d\n", KindName(annot->GetType()).c_str(),
                 HexId(m->GetId(annot)).c_str(), session.PageNumber());
  }
  if (o.records.empty()) std::fprintf(report, "no records given: only changes already made would be saved\n");
  session.Finish();
}

}  // namespace

void AddSaveCommand(CLI::App& app) {
  auto o = std::make_shared<SaveOptions>();
  CLI::App* cmd = AddCommand(
      app, {"save", "Recreate annotations from their records and append them to the file.",
            "Each --record is an annotation's record in hex words, as `tovpdf annots` prints it: an\n"
            "ink record draws its strokes again, a text-mark record selects the text between its two\n"
            "points again and marks it. The result is appended to FILE as an incremental update, or\n"
            "with -o written to a changed copy. A document without changes is not written.",
            "tovpdf save book.pdf --page 3 --record \"696e6b61 0000000e ...\""});
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--record", o->records, "an annotation's record in hex words (may be given several times)")
      ->type_name("HEX");
  // The lambda holds its own share of the options, which keeps them alive after this function
  // returns.
  cmd->callback([o] { RunSave(*o); });
}

}  // namespace cli
