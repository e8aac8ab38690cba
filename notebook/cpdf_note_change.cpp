// SPDX-License-Identifier: AGPL-3.0-or-later
#include "notebook/cpdf_note_change.h"

#include <string>
#include <unordered_map>

#include "annot/cpdf_ink_annot.h"
#include "engine/engine_call.h"
#include "notebook/written_first_swap.h"

namespace tov::notebook {

namespace {

// The page's listed annotations by /NM (those without one are left out).
std::unordered_map<std::string, ITovAnnot*> NameIndex(CpdfAnnotManager& manager) {
  std::unordered_map<std::string, ITovAnnot*> index;
  fz_context* ctx = manager.Document().Context();
  for (tov::annot::ModuleAnnotation* annot : manager.Annotations()) {
    if (annot->EngineAnnot() == nullptr) continue;
    const char* name = nullptr;
    pdf_annot* engineAnnot = annot->EngineAnnot();
    // A name the engine cannot read drops just this annotation from the index; a swap that needs
    // it then fails at its lookup.
    if (EngineTry(ctx, [&] { name = pdf_to_text_string(ctx, pdf_dict_gets(ctx, pdf_annot_obj(ctx, engineAnnot), "NM")); }) != 0)
      continue;
    // emplace leaves an existing key alone, so of two annotations with the same name the one
    // listed first is found.
    if (name != nullptr && name[0] != 0) index.emplace(name, annot->Interface());
  }
  return index;
}

}  // namespace

bool SwapInk(CpdfAnnotManager& manager, const std::vector<SavedInk>& out, const std::vector<SavedInk>& in) {
  return SwapInk(manager, out, in, nullptr);
}

bool SwapInk(CpdfAnnotManager& manager, const std::vector<SavedInk>& out, const std::vector<SavedInk>& in,
             std::vector<ITovAnnot*>* written, const BeforeTakingOff& ready) {
  if (written != nullptr) written->clear();
  std::vector<ITovAnnot*> found;
  // With nothing to take off, as when a deletion is undone, the page's names are not read at all.
  if (!out.empty()) {
    const auto index = NameIndex(manager);
    for (const SavedInk& saved : out) {
      // A saved note without a name cannot be looked up and counts as not found. The return below
      // comes before any write, so the page is still untouched.
      const auto it = saved.props.name.empty() ? index.end() : index.find(saved.props.name);
      if (it == index.end()) return false;
      found.push_back(it->second);
    }
  }
  return SwapListedInk(manager, found, out, in, written, ready);
}

// Hands SwapWrittenFirst the four steps it needs: write a note, take a written one off, remove old
// note i, and write old note i again. outObjects and out must match index for index, because the
// removal uses outObjects[i] and the restoring uses out[i].
bool SwapListedInk(CpdfAnnotManager& manager, const std::vector<ITovAnnot*>& outObjects,
                   const std::vector<SavedInk>& out, const std::vector<SavedInk>& in,
                   std::vector<ITovAnnot*>* written, const BeforeTakingOff& ready) {
  if (written != nullptr) written->clear();
  std::vector<ITovAnnot*> made;
  // Remove reports nothing: the list says whether each went. A removal of
  // what was written since the last save needs little of the engine's
  // memory.
  const SwapOutcome outcome = SwapWrittenFirst(
      in, outObjects.size(), [&](const SavedInk& saved) { return WriteSavedInk(manager, saved); },
      [&](ITovAnnot* annot) { manager.Remove(annot); },
      [&](size_t i) {
        // Measured anew for each removal: 5 listed before and 4 after means it went, still 5 means
        // it did not.
        const size_t listed = manager.Annotations().size();
        manager.Remove(outObjects[i]);
        return manager.Annotations().size() != listed;
      },
      [&](size_t i) { WriteSavedInk(manager, out[i]); }, ready, &made);
  if (!outcome.swapped) return false;
  // Filled only on success; after a failure the caller's list stays empty, as cleared at the top.
  if (written != nullptr) *written = std::move(made);
  return true;
}

}  // namespace tov::notebook

using tov::notebook::SavedInk;

CpdfNoteChange::CpdfNoteChange(int32_t pageIndex, std::vector<SavedInk> removed, std::vector<SavedInk> added)
    : NoteChangeBase(pageIndex), removedNotes_(std::move(removed)), addedNotes_(std::move(added)) {
  // Reads the members, not the parameters, which were moved from in the initialiser list.
  for (const SavedInk& saved : removedNotes_) removed_.Add(saved.record, saved.id, saved.props.name);
  for (const SavedInk& saved : addedNotes_) added_.Add(saved.record, saved.id, saved.props.name);
}

bool CpdfNoteChange::Swap(CpdfAnnotManager& manager, bool undo) {
  // Undo takes off what was added and writes what was removed; redo is the same swap with the
  // sides exchanged.
  return undo ? tov::notebook::SwapInk(manager, addedNotes_, removedNotes_)
              : tov::notebook::SwapInk(manager, removedNotes_, addedNotes_);
}
