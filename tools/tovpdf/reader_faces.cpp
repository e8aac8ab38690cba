// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/reader_faces.h"

#include "tovpdf/exit_status.h"

namespace cli {

// Fetches the reader extension's interface for a document or a page, ending the command when the
// module hands back none, and describes link targets as JSON or as text. JsonTarget and TargetText
// test a target in the same order, external flag first and negative page index second, so both
// outputs agree on what kind of target it is.
Ref<ITovDocumentReader> DocumentReaderOrExit(ITovDocument* doc) {
  Ref<ITovDocumentReader> reader(TovGetReader()->GetDocumentReader(doc));
  if (!reader) Fail("the module's reader extension refused the document");
  return reader;
}

Ref<ITovPageReader> PageReaderOrExit(ITovPage* page) {
  Ref<ITovPageReader> reader(TovGetReader()->GetPageReader(page));
  if (!reader) Fail("the module's reader extension refused the page");
  return reader;
}

Json JsonTarget(const TovTarget& target, const tovchar_t* uri) {
  if ((target.flags & TOV_TARGET_EXTERNAL) != 0) return Json{{"uri", ToU8(uri)}};
  if (target.pageIndex < 0) return nullptr;
  // Page indexes count from 0, so index 2 is written as page 3.
  Json j{{"page", target.pageIndex + 1}};
  if ((target.flags & TOV_TARGET_HAS_X) != 0) j["x"] = JsonNumber(target.x);
  if ((target.flags & TOV_TARGET_HAS_Y) != 0) j["y"] = JsonNumber(target.y);
  return j;
}

std::string TargetText(const TovTarget& target, const tovchar_t* uri) {
  if ((target.flags & TOV_TARGET_EXTERNAL) != 0) return ToU8(uri);
  if (target.pageIndex < 0) return "no target";
  std::string text = "page " + std::to_string(target.pageIndex + 1);
  const bool x = (target.flags & TOV_TARGET_HAS_X) != 0, y = (target.flags & TOV_TARGET_HAS_Y) != 0;
  // A missing coordinate shows as a dash: only y = 90 gives "(-, 90)".
  if (x || y)
    text += " (" + (x ? FloatText(target.x) : std::string("-")) + ", " + (y ? FloatText(target.y) : std::string("-")) + ")";
  return text;
}

}  // namespace cli
