// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/tracked_change.h"

#include <new>

#include "annot/cpdf_ink_annot.h"
#include "annot/note_stamp.h"
#include "engine/dictionary_put.h"
#include "engine/engine_call.h"
#include "notebook/cpdf_note_change.h"
#include "notebook/saved_ink.h"
#include "page/cpdf_page.h"

namespace tov::notebook {

// Turns one annotation of the page into a change object. It looks annot up in the manager's list,
// saves it as ink or as a mark, makes sure the saved copy has a name, and hands that copy to a
// CpdfNoteChange: in the first list for a removal, in the second for an addition. The document
// lock is held throughout, and out stays null unless the result is TOV_DONE.
int32_t TrackChange(CpdfPage& page, ITovAnnot* annot, bool remove, ITovNoteChange** out) noexcept {
  *out = nullptr;
  CpdfAnnotManager& manager = page.AnnotManager();
  try {
    cmmAutoLock lock(manager.Document().Lock());
    fz_context* ctx = manager.Document().Context();
    tov::annot::ModuleAnnotation* listed = nullptr;
    for (tov::annot::ModuleAnnotation* a : manager.Annotations())
      if (annot != nullptr && a->Interface() == annot) listed = a;
    // A null annot and a pointer that is not in this page's list both end here. The search only
    // compares addresses, so annot is not called through before it is found.
    if (listed == nullptr) return TOV_E_INVALIDARG;
    if (ctx == nullptr || listed->EngineAnnot() == nullptr) return TOV_FAILED;
    SavedInk saved;
    const bool ok = annot->AsInk() != nullptr
                        ? SaveInk(manager, *static_cast<CpdfInkAnnot*>(annot->AsInk()), &saved)
                        : SaveMark(manager, *listed, &saved);
    if (!ok) return TOV_FAILED;
    // Found again by name: one written elsewhere without one gets one now.
    if (saved.props.name.empty()) {
      char name[40];
      tov::annot::NewNoteName(name);
      saved.props.name = name;
      pdf_annot* engineAnnot = listed->EngineAnnot();
      if (EngineTry(ctx, [&] {
            tov::engine::PutsDrop(ctx, pdf_annot_obj(ctx, engineAnnot), "NM", pdf_new_text_string(ctx, name));
          }) != 0)
        return TOV_FAILED;
      // The name was written into the document itself, so the page counts as changed even when
      // annot was only tracked.
      manager.Document().MarkModified(manager.PageIndex());
    }
    std::vector<SavedInk> one;
    one.push_back(std::move(saved));
    if (remove) {
      // The change first: a removal whose change cannot be made could not
      // be undone.
      CpdfNoteChange* change = NewObject<CpdfNoteChange>(page.PageIndex(), std::move(one), std::vector<SavedInk>());
      // The list's length shows whether Remove worked: the same length afterwards means the
      // annotation is still there.
      const size_t listedBefore = manager.Annotations().size();
      manager.Remove(annot);
      if (manager.Annotations().size() == listedBefore) {
        change->Release();  // not removed: nothing changed
        return TOV_FAILED;
      }
      *out = change;
    } else {
      *out = NewObject<CpdfNoteChange>(page.PageIndex(), std::vector<SavedInk>(), std::move(one));
    }
    return TOV_DONE;
  } catch (const std::bad_alloc&) {
    return TOV_FAILED;
  }
}

}  // namespace tov::notebook
