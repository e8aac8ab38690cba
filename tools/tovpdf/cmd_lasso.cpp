// SPDX-License-Identifier: AGPL-3.0-or-later
// tovpdf lasso FILE --points "x,y ..." (--move DX,DY | --scale S --about X,Y
// | --color R,G,B | --width W | --delete | --copy-to PAGE): selects the
// notes a closed line holds and changes them together.
#include <tovpdf/tovpdf_notes.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovpdf/annot_edit.h"
#include "tovpdf/commands.h"
#include "tovpdf/host.h"
#include "tovpdf/json_output.h"
#include "tovpdf/options.h"
#include "tovpdf/values.h"

namespace cli {

namespace {

// Every value is kept as the text typed, and an empty string means the option was not given.
// RunLasso counts on that to tell which operation was asked for, so a new operation needs a field
// whose empty or false state is "not given".
struct LassoOptions {
  EditOptions edit;
  std::string points;
  std::string move;
  std::string scale;
  std::string about;
  std::string color;
  std::string width;
  bool remove = false;
  std::string copyTo;
  bool json = false;
};

// The one operation asked for, its values read (and refused) before
// anything is opened.
struct Operation {
  enum Kind { kMove, kScale, kColour, kWidth, kDelete, kCopy } kind = kMove;
  TovPoint by{0, 0};  // kMove; kScale: about
  float value = 0;    // kScale: factor; kWidth
  // One, three or four components. RunOperation hands their number over with the data, so the
  // length alone tells grey from R,G,B or C,M,Y,K.
  std::vector<int32_t> colour;
  // Points at a string literal, so it stays valid however the Operation is copied. It ends up in
  // the text report, the JSON and the refusal message.
  const char* verb = "";
};

// Relies on RunLasso having checked that exactly one operation is set: with none the last branch
// would take it for a copy, and with two the first one tested would win.
Operation ReadOperation(const LassoOptions& o) {
  Operation op;
  if (!o.move.empty()) {
    op.kind = Operation::kMove;
    op.by = ParsePoint(o.move, "--move");
    op.verb = "moved";
  } else if (!o.scale.empty()) {
    op.kind = Operation::kScale;
    // Zero itself is refused and 1000 is accepted, as the help for --scale says; --width below
    // follows the same pattern up to 100.
    op.value = static_cast<float>(ParseNumber(o.scale, "--scale", {0, 1000, false}));
    op.by = ParsePoint(o.about, "--about");
    op.verb = "scaled";
  } else if (!o.color.empty()) {
    op.kind = Operation::kColour;
    op.colour = ParseColour(o.color, "--color", {1, 3, 4});
    op.verb = "recoloured";
  } else if (!o.width.empty()) {
    op.kind = Operation::kWidth;
    op.value = static_cast<float>(ParseNumber(o.width, "--width", {0, 100, false}));
    op.verb = "width set";
  } else if (o.remove) {
    op.kind = Operation::kDelete;
    op.verb = "deleted";
  } else {
    // The page of --copy-to is not read here, because turning it into an index takes the open
    // document; RunLasso does that once the session exists.
    op.kind = Operation::kCopy;
    op.verb = "copied";
  }
  return op;
}

// Returns what the selection's method returns: the number of notes changed, or a negative code.
// Only kCopy uses target, which is null for the other kinds.
int32_t RunOperation(const Operation& op, ITovNoteSelection* sel, ITovPage* page, ITovPage* target,
                     ITovNoteChange** change) {
  switch (op.kind) {
    case Operation::kMove:
      return sel->Move(page, op.by.x, op.by.y, change);
    case Operation::kScale:
      return sel->Scale(page, op.value, op.by.x, op.by.y, change);
    case Operation::kColour:
      return sel->SetColor(page, op.colour.data(), static_cast<int32_t>(op.colour.size()), change);
    case Operation::kWidth:
      return sel->SetWidth(page, op.value, change);
    case Operation::kDelete:
      return sel->Delete(page, change);
    case Operation::kCopy:
      return sel->CopyTo(page, target, change);
  }
  // Each kind returns inside the switch, so this is reached only by a value outside the enum;
  // RunLasso then reports it as a change that cannot be made.
  return TOV_E_INVALIDARG;
}

void RunLasso(const LassoOptions& o) {
  // Each test counts as 0 or 1, so the sum is the number of operations given: --move with --delete
  // makes 2 and none at all makes 0, and both are refused.
  const int operations = !o.move.empty() + !o.scale.empty() + !o.color.empty() + !o.width.empty() + o.remove +
                         !o.copyTo.empty();
  if (operations != 1)
    UsageError("give one of --move, --scale, --color, --width, --delete, --copy-to");
  // Unequal means one was given without the other. This also catches --about beside another
  // operation: with --move and --about the count above is 1, but scale is empty and about is not.
  if (o.scale.empty() != o.about.empty()) UsageError("--scale and --about go together");
  const std::vector<TovPoint> points = ParsePoints(ValueOrFileContents(o.points, "--points"), "--points");
  if (points.size() < 3) UsageError("--points needs at least three points (the lasso, a closed line)");
  // The count is cast to int32_t for TovSelectNotes, so anything above the largest int32_t has to
  // stop here.
  if (points.size() > 0x7FFFFFFFu) UsageError("--points: too many points");
  // The JSON and the PDF would be mixed in one stream.
  if (o.json && o.edit.output == "-") UsageError("--json and -o - both write to standard output");
  const Operation op = ReadOperation(o);
  ITovNotebook* notebook = TovGetNotebook();
  if (notebook == nullptr) Fail("the module cannot start its engine");

  EditSession session(o.edit);
  // Declared outside the branch so that the target page stays held until the operation has run; it
  // stays null unless --copy-to is given.
  Ref<ITovPage> target;
  int32_t targetIndex = -1;
  if (!o.copyTo.empty()) {
    targetIndex = PageIndexOrExit(session.doc(), o.copyTo, "--copy-to");
    // PageNumber counts from 1 and targetIndex from 0: on page 3, a --copy-to of 3 gives index 2,
    // which equals 3 - 1 and is refused.
    if (targetIndex == session.PageNumber() - 1) UsageError("--copy-to: another page than --page");
    target = LoadPageOrExit(session.doc(), targetIndex);
  }
  ITovNoteSelection* selected = nullptr;
  const int32_t count = TovSelectNotes(session.page(), points.data(), static_cast<int32_t>(points.size()), &selected);
  if (count == TOV_E_INVALIDARG) UsageError("--points: the lasso must be finite");
  Ref<ITovNoteSelection> selection(selected);
  // Only a negative count is a failure. A lasso that holds nothing gives 0 and goes on to the
  // operation and the report.
  if (count < 0 || selected == nullptr) Fail("the selection failed");
  // Read before the operation runs, in selection order, so that each copy can be matched with its
  // source by position afterwards.
  std::vector<std::string> oldIds;
  for (int32_t i = 0; i < count; ++i) oldIds.push_back(HexId(selected->GetId(i)));

  ITovNoteChange* change = nullptr;
  const char* verb = op.verb;
  const int32_t changed = RunOperation(op, selection.get(), session.page(), target.get(), &change);
  // Takes over the reference for release at the end of the function; the raw pointer is still read
  // below, and may be null.
  Ref<ITovNoteChange> changeHeld(change);
  if (changed == TOV_E_INVALIDARG) UsageError(std::string("the notes cannot be ") + verb + " so far: nothing changed");
  if (changed < 0) Fail("the change failed: the page is as it was");
  Json removed = Json::array(), added = Json::array();
  if (change != nullptr) {
    for (int32_t i = 0; i < change->GetRemovedCount(); ++i)
      removed.push_back({{"id", HexId(change->GetRemovedId(i))}, {"name", ToU8(change->GetRemovedName(i))}});
    for (int32_t i = 0; i < change->GetAddedCount(); ++i) {
      Json entry = {{"id", HexId(change->GetAddedId(i))}, {"name", ToU8(change->GetAddedName(i))}};
      // A copy's source is selected annotation i; any other change's is removed one i.
      if (!o.copyTo.empty() && static_cast<size_t>(i) < oldIds.size()) entry["from"] = oldIds[static_cast<size_t>(i)];
      else if (i < change->GetRemovedCount()) entry["from"] = HexId(change->GetRemovedId(i));
      // When neither case above applies the entry has no "from" key, and the text report prints
      // "-" in its place.
      added.push_back(entry);
    }
  }
  // A copy changes the target page, not the one the lasso was drawn on; the index is turned back
  // into a page number, so index 4 is reported as page 5.
  const int32_t changedPage = o.copyTo.empty() ? session.PageNumber() : targetIndex + 1;
  if (o.json) {
    // Keeps the session's own messages off standard output, which must hold the JSON alone.
    session.ReportTo(stderr);
    Json out = JsonDocument();
    out["page"] = session.PageNumber();
    out["selected"] = count;
    out["operation"] = verb;
    out["changed"] = changed;
    out["changedPage"] = changedPage;
    out["removed"] = removed;
    out["added"] = added;
    PrintJson(out);
  } else {
    std::FILE* report = MessageStream();
    for (const auto& a : added)
      std::fprintf(report, "%s %s -> %s %s\n", verb, a.contains("from") ? a["from"].get<std::string>().c_str() : "-",
                   a["id"].get<std::string>().c_str(), a["name"].get<std::string>().c_str());
    // Removed ids get lines of their own only when nothing was added, as for a deletion; otherwise
    // they already stand left of the arrows above.
    if (added.empty())
      for (const auto& r : removed) std::fprintf(report, "%s %s\n", verb, r["id"].get<std::string>().c_str());
    // Three notes copied from page 2 to page 5 give "3 selected on page 2, 3 copied to page 5";
    // other operations end after the verb.
    std::fprintf(report, "%d selected on page %d, %d %s%s\n", count, session.PageNumber(), changed, verb,
                 o.copyTo.empty() ? "" : (" to page " + std::to_string(changedPage)).c_str());
  }
  // Comes last, so every failure above ends the command before the session is finished.
  session.Finish();
}

}  // namespace

// The options object is shared with the callback because parsing fills its fields, and RunLasso
// reads them, after this function has returned. Only --points is marked required here; the choice
// of one operation and the pairing of --scale with --about are checked in RunLasso.
void AddLassoCommand(CLI::App& app) {
  auto o = std::make_shared<LassoOptions>();
  CLI::App* cmd = AddCommand(
      app, {"lasso", "Select the notes a closed line holds and move, scale, recolour, delete or copy them.",
            "The lasso is a closed line in points from the page's top-left corner (the last point\n"
            "is joined to the first). It holds an ink stroke when every segment of its paths lies\n"
            "inside, and a highlight, underline, strike-out, sticky note or text box when its\n"
            "rectangles do (even-odd: what the line winds around twice is outside). One operation\n"
            "changes all of them as one change: --move by an offset, --scale by a factor about a\n"
            "point (widths too), --color, --width of the strokes, --delete, or --copy-to another\n"
            "page at the same place. The new ids are reported old -> new. The change is kept only\n"
            "with --save or -o.",
            "tovpdf lasso book.pdf --page 2 --points \"50,50 300,50 300,200 50,200\" --move 20,-10 -o moved.pdf\n"
            "tovpdf lasso book.pdf --points @lasso.txt --scale 1.5 --about 100,100 --json --save"});
  AddEditOptions(cmd, &o->edit);
  cmd->add_option("--points", o->points, "the lasso: x,y pairs separated by spaces, or @FILE, or @-")
      ->required()
      ->type_name("POINTS");
  cmd->add_option("--move", o->move, "move what it holds by DX,DY points")->type_name("DX,DY");
  cmd->add_option("--scale", o->scale, "scale it by S (more than 0, at most 1000) about --about")->type_name("S");
  cmd->add_option("--about", o->about, "the point that --scale keeps in place")->type_name("X,Y");
  cmd->add_option("--color", o->color, "set the colour: grey, R,G,B or C,M,Y,K from 0 to 255")->type_name("C");
  cmd->add_option("--width", o->width, "set the strokes' width: more than 0, at most 100")->type_name("W");
  cmd->add_flag("--delete", o->remove, "delete what it holds");
  cmd->add_option("--copy-to", o->copyTo, "copy what it holds onto another page (from 1; N: the last)")
      ->type_name("PAGE");
  cmd->add_flag("--json", o->json, "report the change as JSON on standard output");
  cmd->callback([o] { RunLasso(*o); });
}

}  // namespace cli
