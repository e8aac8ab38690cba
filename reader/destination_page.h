// SPDX-License-Identifier: AGPL-3.0-or-later
// Destinations as the file writes them, looked at before the engine turns
// them into a link URI.
//
// The engine writes every destination inside the document as "#page=N":
// one whose page is null, a reference to an object that does not exist or
// is not one of the document's pages comes out as the first page, and a
// page number out of range raises an error (which, met while reading an
// outline, would end the reading of its chain). These functions find such a
// destination first, so that it leads nowhere (page -1) instead.
#ifndef TOVPDF_READER_DESTINATION_PAGE_H
#define TOVPDF_READER_DESTINATION_PAGE_H

#include <mupdf/pdf.h>

namespace tov::reader {

// The destination of an outline item or a link annotation (dict): its
// /Dest, or else the /D of its /GoTo action; null when it has neither.
// Engine work.
pdf_obj* DestinationOf(fz_context* ctx, pdf_obj* dict);

// A named destination (a name or a string) looked up where the file keeps
// it: the catalog's /Dests dictionary, then its /Names tree (the engine
// looks only in the first when there is one). The destination itself for
// anything else, and for a name found nowhere. Engine work.
pdf_obj* NamedDestination(fz_context* ctx, pdf_document* pdf, pdf_obj* dest);

// True when dest (a destination as DestinationOf gives it; a name is looked
// up) is an explicit one, an array, whose first element names no page of
// the document: null, a reference to a missing object or to one that is not
// a page of the page tree, a page number outside 0 .. count - 1, anything
// else. False for a destination that is no array (the engine's reading
// stands). Engine work.
bool NamesNoPage(fz_context* ctx, pdf_document* pdf, pdf_obj* dest);

}  // namespace tov::reader

#endif
