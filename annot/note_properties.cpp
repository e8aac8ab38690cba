// SPDX-License-Identifier: AGPL-3.0-or-later
#include "annot/note_properties.h"

#include <new>

#include "annot/multiply_appearance.h"
#include "engine/dictionary_put.h"
#include "engine/engine_call.h"

namespace tov::annot {

namespace {

// The engine's text of a key, as plain pointers: the strings are copied out
// after the engine work (no C++ allocation inside it).
struct RawProperties {
  const char* name = "";
  const char* author = "";
  const char* contents = "";
  const char* created = "";
  const char* modified = "";
  float strokeOpacity = 1.0f, fillOpacity = 1.0f;
  bool hasStroke = false, hasFill = false;
  bool multiply = false;
};

void PutOrDelete(fz_context* ctx, pdf_obj* obj, pdf_obj* key, const std::string& value) {
  if (value.empty()) pdf_dict_del(ctx, obj, key);
  else pdf_dict_put_text_string(ctx, obj, key, value.c_str());
}

}  // namespace

bool ReadNoteProperties(fz_context* ctx, pdf_annot* annot, NoteProperties* out) noexcept {
  if (ctx == nullptr || annot == nullptr || out == nullptr) return false;
  RawProperties raw;
  // The text strings are the engine's own (pdf_dict_get_text_string keeps
  // the decoded text with the object), valid while the annotation lives.
  const int code = EngineTry(ctx, [&] {
    pdf_obj* obj = pdf_annot_obj(ctx, annot);
    raw.name = pdf_to_text_string(ctx, pdf_dict_gets(ctx, obj, "NM"));
    raw.author = pdf_dict_get_text_string(ctx, obj, PDF_NAME(T));
    raw.contents = pdf_dict_get_text_string(ctx, obj, PDF_NAME(Contents));
    raw.created = pdf_dict_get_text_string(ctx, obj, PDF_NAME(CreationDate));
    raw.modified = pdf_dict_get_text_string(ctx, obj, PDF_NAME(M));
    pdf_obj* ca = pdf_dict_get(ctx, obj, PDF_NAME(CA));
    if (pdf_is_number(ctx, ca)) raw.hasStroke = true, raw.strokeOpacity = pdf_to_real(ctx, ca);
    pdf_obj* fill = pdf_dict_get(ctx, obj, PDF_NAME(ca));
    if (pdf_is_number(ctx, fill)) raw.hasFill = true, raw.fillOpacity = pdf_to_real(ctx, fill);
    raw.multiply = HasMultiplyAppearance(ctx, annot);
  });
  if (code != 0) return false;
  try {
    out->name = raw.name;
    out->author = raw.author;
    out->contents = raw.contents;
    out->created = raw.created;
    out->modified = raw.modified;
  } catch (const std::bad_alloc&) {
    return false;
  }
  out->strokeOpacity = raw.strokeOpacity;
  out->fillOpacity = raw.fillOpacity;
  out->hasStrokeOpacity = raw.hasStroke;
  out->hasFillOpacity = raw.hasFill;
  out->multiply = raw.multiply;
  return true;
}

void WriteNoteProperties(fz_context* ctx, pdf_annot* annot, const NoteProperties& props) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  // NM is not among the engine's predefined names.
  if (props.name.empty()) pdf_dict_dels(ctx, obj, "NM");
  else tov::engine::PutsDrop(ctx, obj, "NM", pdf_new_text_string(ctx, props.name.c_str()));
  PutOrDelete(ctx, obj, PDF_NAME(T), props.author);
  PutOrDelete(ctx, obj, PDF_NAME(Contents), props.contents);
  PutOrDelete(ctx, obj, PDF_NAME(CreationDate), props.created);
  PutOrDelete(ctx, obj, PDF_NAME(M), props.modified);
  // Only the opacities change what the annotation looks like: its
  // appearance is made again for them alone (for a long stroke that is most
  // of the cost of writing it).
  const bool hadOpacity = pdf_dict_get(ctx, obj, PDF_NAME(CA)) != nullptr || pdf_dict_get(ctx, obj, PDF_NAME(ca)) != nullptr;
  if (props.hasStrokeOpacity) pdf_dict_put_real(ctx, obj, PDF_NAME(CA), props.strokeOpacity);
  else pdf_dict_del(ctx, obj, PDF_NAME(CA));
  if (props.hasFillOpacity) pdf_dict_put_real(ctx, obj, PDF_NAME(ca), props.fillOpacity);
  else pdf_dict_del(ctx, obj, PDF_NAME(ca));
  if (hadOpacity || props.hasStrokeOpacity || props.hasFillOpacity) pdf_dirty_annot(ctx, annot);
}

}  // namespace tov::annot
