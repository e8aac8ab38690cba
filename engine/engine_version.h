// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine version that the engine layer was written and checked against.
//
// Every file of this folder that reaches past the engine's public functions
// (structure fields, the order of its inner steps, its known faults)
// includes this header, so that a build against another version stops here
// instead of behaving differently at run time.
#ifndef TOVPDF_ENGINE_ENGINE_VERSION_H
#define TOVPDF_ENGINE_ENGINE_VERSION_H

#include <mupdf/fitz/version.h>

#if FZ_VERSION_MAJOR != 1 || FZ_VERSION_MINOR != 21
#error "The engine layer was written against MuPDF 1.21. Before building with another version, re-check against its source: the fields that saving sets and reads (engine/incremental_save.cpp: pdf_document's repair_attempted, file, file_size, startxref, xref_base, disallow_new_increments, save_in_progress, num_incremental_sections, xref_sections, which of them pdf_write_document changes before a write can fail, and that its full writer appends at the output's position), the header view (engine/file_stream.h: that the engine repairs every file whose first bytes are not \"%PDF-\" and leaves its file_size at 0 then), the freeing of removed annotations (engine/annotation_removal.cpp: that pdf_delete_annot leaves the annotation's objects, what pdf_delete_object does to a pending entry, and that the incremental writer skips entries of type 0), the annotation-creation guard (engine/annotation_creation.cpp: when pdf_create_annot_raw raises and whether pdf_create_annot still drops an unset pointer then), the page-tree guard (engine/engine_page_load.cpp: the steps of pdf_lookup_page_loc, fwd_page_map, file_reading_linearly), the page count (engine/page_tree_count.cpp: whether the count still comes from the root /Count alone), the cross-reference mends (engine/xref_mend.cpp: that pdf_resize_xref grows the section before xref_index, and that pdf_xref_ensure_incremental_object copies the old entry into the new one before it deep-copies the old object), and the lock rule (engine/engine_locks.h); then change this check."
#endif

#endif
