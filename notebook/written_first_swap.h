// SPDX-License-Identifier: AGPL-3.0-or-later
// SwapWrittenFirst: the order in which every swap of a page's notes (ink
// through the core manager, typed notes through the engine) replaces old
// notes by new ones, so that memory running out at any step leaves the page
// as it was: the new notes are written first and the old ones taken off
// after. A failure while writing leaves only what was written to take off
// again, which needs no more memory than the engine has left.
#ifndef TOVPDF_NOTEBOOK_WRITTEN_FIRST_SWAP_H
#define TOVPDF_NOTEBOOK_WRITTEN_FIRST_SWAP_H

#include <cstddef>
#include <functional>
#include <new>
#include <vector>

namespace tov::notebook {

// How a swap ended.
struct SwapOutcome {
  bool swapped = false;  // every new note written, every old one gone
  size_t removed = 0;    // old notes that went before the swap stopped
};

// Purpose: replaces outCount old notes of a page by the notes of `in`, all
//          or nothing: every note of `in` is written and `ready` asked
//          before the old notes are removed, first to last. A write that
//          fails, or ready's false, takes off what was written; an old note
//          that does not go takes off what was written and writes the old
//          ones that went before it again.
// Params:  in - the new notes; outCount - how many old notes go;
//          write(note) - writes one new note, giving its handle, or a null
//          one when nothing was written (may throw std::bad_alloc);
//          takeOff(handle) - takes one written note off again;
//          remove(i) - removes old note i, true when it went;
//          rewrite(i) - writes old note i again (std::bad_alloc stops the
//          rewriting); ready - asked with what was written before anything
//          old goes, false to stop (may be empty; may throw std::bad_alloc);
//          made - receives what was written, when swapped.
// Returns: whether it swapped, and how many old notes went before it
//          stopped (outCount when swapped).
// Throws std::bad_alloc before anything changed (the room for `made`).
template <class Handle, class Note, class Write, class TakeOff, class Remove, class Rewrite>
SwapOutcome SwapWrittenFirst(const std::vector<Note>& in, size_t outCount, Write write, TakeOff takeOff,
                             Remove remove, Rewrite rewrite,
                             const std::function<bool(const std::vector<Handle>&)>& ready,
                             std::vector<Handle>* made) {
  made->clear();
  made->reserve(in.size());  // before anything changes: it may throw
  const auto takeOffMade = [&] {
    for (Handle handle : *made) takeOff(handle);
  };
  bool complete = true;
  try {
    for (const Note& note : in) {
      Handle handle = write(note);
      if (handle == nullptr) {
        complete = false;
        break;
      }
      made->push_back(handle);  // room was made
    }
    if (complete && ready) complete = ready(*made);
  } catch (const std::bad_alloc&) {
    complete = false;
  }
  if (!complete) {
    takeOffMade();
    return SwapOutcome{};
  }
  size_t removed = 0;
  while (removed < outCount && remove(removed)) ++removed;
  if (removed < outCount) {
    // Taken back: what was written goes, what was removed comes again.
    takeOffMade();
    try {
      for (size_t i = 0; i < removed; ++i) rewrite(i);
    } catch (const std::bad_alloc&) {
    }
    return SwapOutcome{false, removed};
  }
  return SwapOutcome{true, removed};
}

}  // namespace tov::notebook

#endif
