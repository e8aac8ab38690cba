// SPDX-License-Identifier: AGPL-3.0-or-later
// Changes of the core's own edits: the work behind ITovNotebook::TrackAdded
// and RemoveTracked.
#ifndef TOVPDF_NOTEBOOK_TRACKED_CHANGE_H
#define TOVPDF_NOTEBOOK_TRACKED_CHANGE_H

#include <cstdint>

#include "tovpdf/tovpdf_notes.h"

class CpdfPage;

namespace tov::notebook {

// The change that added annot (remove false) or, having removed annot, the
// change that removed it (remove true); out is not null. Results as
// TrackAdded says. Takes the document lock.
int32_t TrackChange(CpdfPage& page, ITovAnnot* annot, bool remove, ITovNoteChange** out) noexcept;

}  // namespace tov::notebook

#endif
