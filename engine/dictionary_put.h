// SPDX-License-Identifier: AGPL-3.0-or-later
// Putting a value into a dictionary under a key given as text.
//
// The engine's pdf_dict_puts_drop makes the key's name first and loses the
// value when that fails (memory running out): the value is never dropped.
// PutsDrop drops it whatever happens.
#ifndef TOVPDF_ENGINE_DICTIONARY_PUT_H
#define TOVPDF_ENGINE_DICTIONARY_PUT_H

#include <mupdf/pdf.h>

namespace tov::engine {

// Purpose: dict[key] = val, taking val's reference (pdf_dict_puts_drop).
// Params:  dict - a dictionary; key - the key's text; val - a new reference
//          (null puts nothing, as the engine's).
// Engine work (inside EngineTry): raises on failure, val dropped then too.
void PutsDrop(fz_context* ctx, pdf_obj* dict, const char* key, pdf_obj* val);

}  // namespace tov::engine

#endif
