// SPDX-License-Identifier: AGPL-3.0-or-later
// The reader faces of the module's documents and pages, for the reader
// extension's entry point.
#ifndef TOVPDF_READER_READER_FACES_H
#define TOVPDF_READER_READER_FACES_H

#include "tovpdf/tovpdf_reader.h"

namespace tov::reader {

// The reader face of document, with one reference added to the document;
// null unless document is a live document of this module (the pointer is
// looked up, never read through, before it is found: see
// object/live_objects.h). Throws std::bad_alloc.
ITovDocumentReader* DocumentReaderOf(ITovDocument* document);

// The same for a live page of this module.
ITovPageReader* PageReaderOf(ITovPage* page);

class DocumentExtension;
// The extension state of a live document of this module (made on first
// use), without a reference; null for anything else. Throws std::bad_alloc.
DocumentExtension* DocumentExtensionOf(ITovDocument* document);

}  // namespace tov::reader

#endif
