// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf note FILE --at X,Y --text TEXT: a sticky note; tovpdf textbox FILE
// --rect L,T,R,B --text TEXT [--size PT]: a text box. Both through the
// typed-note extension (tovpdf_notes.h).
#include <tovpdf/tovpdf_notes.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

// Serves both commands, each with an instance of its own. A field marked for one command is not
// registered by the other, so it stays empty there.
struct NoteOptions {
  EditOptions edit;
  std::string at;      // note: the icon's top-left corner
  std::string rect;    // textbox: L,T,R,B
  std::string text;
  std::string icon;    // note
  std::string color;
  std::string size;    // textbox: font size
  std::string border;  // textbox: border width
  bool json = false;
};

// Both commands call this with their session already open, and use the result without a null check
// of their own.
ITovTypedNotes* TypedNotesOrExit() {
  ITovTypedNotes* typed = TovGetTypedNotes();
  if (typed == nullptr) Fail("the module cannot start its engine");
  return typed;
}

// Where the new note is in ListNotes' order: the last one that is not its
// pop-up.
int32_t NewNoteIndex(ITovPage* page, const tovchar_t* name) {
  // Matches by name, since the change gives no index. The result counts from 0, and is -1 when the
  // engine or the list is missing or no name matches.
  ITovNotebook* notebook = TovGetNotebook();
  ITovNoteList* list = notebook != nullptr ? notebook->ListNotes(page) : nullptr;
  int32_t index = -1;
  const std::string wanted = ToU8(name);
  // There is no break on a match, so a later one replaces an earlier one: for the names A, B, B
  // and a wanted B the index is 2.
  for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i)
    if (ToU8(list->GetNoteText(i, TOV_NOTE_FIELD_NAME)) == wanted) index = i;
  // The list is a raw pointer with no Ref around it, so it has to be released by hand on the way
  // out.
  if (list != nullptr) list->Release();
  return index;
}

// Reports the new note (JSON with --json) and finishes the session.
void Report(EditSession& session, ITovNoteChange* change, const char* kind, bool json) {
  // The first call, without a buffer, only asks for the size in bytes. The record is held in
  // 32-bit words, so 48 bytes make 12 words; a size of zero or less leaves it empty and skips the
  // second call.
  const int32_t size = change->GetAddedRecord(0, nullptr, 0);
  std::vector<uint32_t> record(size > 0 ? static_cast<size_t>(size) / 4 : 0);
  if (!record.empty()) change->GetAddedRecord(0, record.data(), static_cast<uint32_t>(size));
  const std::string name = ToU8(change->GetAddedName(0));
  // Lists the page as it is after the change, so this has to run while the session still holds the
  // page, before Finish.
  const int32_t index = NewNoteIndex(session.page(), change->GetAddedName(0));
  if (json) {
    // Standard output is left to the JSON; the session's own messages go to stderr.
    session.ReportTo(stderr);
    Json out = JsonDocument();
    out["page"] = session.PageNumber();
    out["kind"] = kind;
    out["index"] = index;
    out["name"] = name;
    out["record"] = RecordHex(record);
    PrintJson(out);
  } else {
    std::fprintf(MessageStream(), "%s %s on page %d (annotation %d)\n", kind, name.c_str(), session.PageNumber(),
                 index);
  }
  // Report takes over the caller's reference: the change must not be touched after this call, and
  // whatever is needed from it has been copied out above.
  change->Release();
  session.Finish();
}

// Reads the values and the text before opening the session, so a bad point or colour ends the
// command with the document untouched. Report then prints the new note and finishes the session.
void RunNote(const NoteOptions& o) {
  if (o.json && o.edit.output == "-") UsageError("--json and -o - both write to standard output");
  const TovPoint at = ParsePoint(o.at, "--at");
  std::vector<int32_t> colour;
  // Exactly three components are accepted, because AddStickyNote gets a bare pointer with no count
  // beside it.
  if (!o.color.empty()) colour = ParseColour(o.color, "--color", {3});
  const std::u16string text = ToU16(ValueOrFileContents(o.text, "--text"));
  EditSession session(o.edit);
  ITovNoteChange* change = nullptr;
  const int32_t result =
      TypedNotesOrExit()->AddStickyNote(session.page(), at, text.c_str(), o.icon.empty() ? nullptr : o.icon.c_str(),
                                        colour.empty() ? nullptr : colour.data(), &change);
  if (result == TOV_E_INVALIDARG) UsageError("--icon: 1 to 32 letters (Note, Comment, Key, Help, ...)");
  // A null change is refused even when the result is TOV_DONE, since Report reads from it without
  // checking.
  if (result != TOV_DONE || change == nullptr) Fail("the module refused the note: nothing written");
  Report(session, change, "note", o.json);
}

// Works as RunNote does: all values are read first, then the session is opened, the box added and
// the result handed to Report.
void RunTextBox(const NoteOptions& o) {
  if (o.json && o.edit.output == "-") UsageError("--json and -o - both write to standard output");
  // Four numbers separated by commas (or spaces).
  std::vector<float> sides;
  // A copy, as the commas are overwritten. Once they are spaces, the stream splits "72,90,300,140"
  // and "72 90 300 140" into the same four words.
  std::string rest = o.rect;
  for (char& c : rest)
    if (c == ',') c = ' ';
  std::istringstream words(rest);
  for (std::string word; words >> word;)
    sides.push_back(static_cast<float>(ParseNumber(word, "--rect", {-1e6, 1e6})));
  // Tested after the loop, so too few and too many numbers are both caught here, before sides is
  // indexed.
  if (sides.size() != 4) UsageError("--rect: left,top,right,bottom");
  // The fields of StextRect run left, right, top, bottom, while the option gives left, top, right,
  // bottom, hence the swapped middle: 72,90,300,140 becomes {72, 300, 90, 140}.
  const StextRect rect{sides[0], sides[2], sides[1], sides[3]};
  // Equal sides are refused too, so the box always has some width and height. Written as negated
  // comparisons, the test would also refuse a NaN.
  if (!(rect.left < rect.right) || !(rect.top < rect.bottom))
    UsageError("--rect: left below right and top above bottom (y grows downward)");
  // Starts from the defaults the help promises: 12 points, black, a border of 1. Each option below
  // replaces only its own part.
  TovTextBoxStyle style{12.0f, {0, 0, 0}, 1.0f};
  if (!o.size.empty()) style.fontSize = static_cast<float>(ParseNumber(o.size, "--size", {0, 144, false}));
  // Zero is allowed here, unlike for --size, because it means no border.
  if (!o.border.empty()) style.borderWidth = static_cast<float>(ParseNumber(o.border, "--border", {0, 12}));
  if (!o.color.empty()) {
    const std::vector<int32_t> colour = ParseColour(o.color, "--color", {3});
    // The style has room for three components, and ParseColour was told to accept no other number
    // of them, so the index stays in range.
    for (int k = 0; k < 3; ++k) style.color[k] = colour[static_cast<size_t>(k)];
  }
  const std::u16string text = ToU16(ValueOrFileContents(o.text, "--text"));
  EditSession session(o.edit);
  ITovNoteChange* change = nullptr;
  const int32_t result = TypedNotesOrExit()->AddTextBox(session.page(), &rect, text.c_str(), &style, &change);
  if (result == TOV_E_INVALIDARG) UsageError("--rect: a finite rectangle on the page");
  if (result != TOV_DONE || change == nullptr) Fail("the module refused the text box: nothing written");
  Report(session, change, "textbox", o.json);
}

}  // namespace

// Registers two commands, each with its own options object kept alive by its callback. The
// variable cmd is reused, so everything that belongs to the sticky note has to be added before the
// second AddCommand.
void AddTypedNoteCommands(CLI::App& app) {
  auto note = std::make_shared<NoteOptions>();
  CLI::App* cmd = AddCommand(
      app, {"note", "Put a sticky note on a page.",
            "A sticky note is a Text annotation: an icon 20 points square whose top-left corner is\n"
            "--at (points from the page's top-left corner, y growing downward), with a pop-up that\n"
            "readers open to show --text (UTF-8; @FILE or @- read it). It carries a name, dates and\n"
            "the author like every note of the module. The change is kept only with --save or -o.",
            "tovpdf note book.pdf --page 2 --at 72,90 --text \"Call Ada\" -o notes.pdf\n"
            "tovpdf note book.pdf --at 300,40 --text @note.txt --icon Comment --json --save"});
  AddEditOptions(cmd, &note->edit);
  cmd->add_option("--at", note->at, "the icon's top-left corner")->required()->type_name("X,Y");
  cmd->add_option("--text", note->text, "the note's text (UTF-8), or @FILE, or @-")->required()->type_name("WORDS");
  cmd->add_option("--icon", note->icon, "Note (default), Comment, Key, Help, NewParagraph, Paragraph, Insert")
      ->type_name("NAME");
  cmd->add_option("--color", note->color, "the icon's red, green and blue from 0 to 255 (default a yellow)")
      ->type_name("R,G,B");
  cmd->add_flag("--json", note->json, "the new note as JSON (index, name, record)");
  cmd->callback([note] { RunNote(*note); });

  auto box = std::make_shared<NoteOptions>();
  cmd = AddCommand(
      app, {"textbox", "Put a text box on a page.",
            "A text box is a FreeText annotation over --rect (points from the page's top-left\n"
            "corner, y growing downward) that shows --text (UTF-8; @FILE or @- read it) wrapped at\n"
            "the box's width, in --size points (default 12), inside a border of --border points\n"
            "(default 1; 0 for none), in --color (default black). It has an appearance that every\n"
            "reader draws; text beyond Latin-1 is drawn with a system font that has it. The change\n"
            "is kept only with --save or -o.",
            "tovpdf textbox book.pdf --page 2 --rect 72,90,300,140 --text \"Typed by hand\" -o notes.pdf\n"
            "tovpdf textbox book.pdf --rect 40,40,200,80 --text @box.txt --size 9 --border 0 --json --save"});
  AddEditOptions(cmd, &box->edit);
  cmd->add_option("--rect", box->rect, "the box: left,top,right,bottom")->required()->type_name("L,T,R,B");
  cmd->add_option("--text", box->text, "the box's text (UTF-8), or @FILE, or @-")->required()->type_name("WORDS");
  cmd->add_option("--size", box->size, "the font size in points, more than 0 and at most 144 (default 12)")
      ->type_name("PT");
  cmd->add_option("--border", box->border, "the border's width in points, 0 to 12 (default 1)")->type_name("W");
  cmd->add_option("--color", box->color, "the text's and border's red, green and blue from 0 to 255 (default black)")
      ->type_name("R,G,B");
  cmd->add_flag("--json", box->json, "the new text box as JSON (index, name, record)");
  // Captures box, not note: the two commands share the options type, so mixing them up would still
  // compile.
  cmd->callback([box] { RunTextBox(*box); });
}

}  // namespace cli
