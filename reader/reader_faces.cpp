// SPDX-License-Identifier: AGPL-3.0-or-later
#include "reader/reader_faces.h"

#include "document/cpdf_document.h"
#include "object/live_objects.h"
#include "page/cpdf_page.h"
#include "reader/cpdf_document_reader.h"
#include "reader/cpdf_page_reader.h"

namespace tov::reader {

namespace {

// Made under the list's lock, for an object that is live: the casts are to
// the classes that registered these addresses.
tov::live::Extension* MakeDocumentExtension(const void* object) {
  // The cast goes through ITovDocument, the type the address had when it became a void pointer;
  // going straight to CpdfDocument would skip any offset between the interface and the class.
  auto* document = static_cast<CpdfDocument*>(static_cast<ITovDocument*>(const_cast<void*>(object)));
  return new DocumentExtension(document);
}

tov::live::Extension* MakePageExtension(const void* object) {
  auto* page = static_cast<CpdfPage*>(static_cast<ITovPage*>(const_cast<void*>(object)));
  return new PageExtension(page);
}

}  // namespace

DocumentExtension* DocumentExtensionOf(ITovDocument* document) {
  if (document == nullptr) return nullptr;
  // The cast is unchecked, so kind and factory must belong to the same extension type; the page
  // factory here would pass a PageExtension off as a DocumentExtension.
  return static_cast<DocumentExtension*>(
      tov::live::AttachedTo(document, tov::live::Kind::kDocument, MakeDocumentExtension));
}

ITovDocumentReader* DocumentReaderOf(ITovDocument* document) {
  if (document == nullptr) return nullptr;
  auto* extension = static_cast<DocumentExtension*>(
      tov::live::AttachedTo(document, tov::live::Kind::kDocument, MakeDocumentExtension));
  if (extension == nullptr) return nullptr;
  // Without this reference the caller's Release would drop one that somebody else holds. It is
  // taken after the null test, so a failed lookup leaves the count alone.
  extension->reader.AddRef();
  return &extension->reader;
}

ITovPageReader* PageReaderOf(ITovPage* page) {
  if (page == nullptr) return nullptr;
  auto* extension =
      static_cast<PageExtension*>(tov::live::AttachedTo(page, tov::live::Kind::kPage, MakePageExtension));
  if (extension == nullptr) return nullptr;
  extension->reader.AddRef();
  return &extension->reader;
}

}  // namespace tov::reader
