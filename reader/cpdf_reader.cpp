/*
 * Opens documents, with a password if one is given, and hands out the reader faces of documents
 * and pages. OpenDocument() checks the arguments, the name and the kind of path before it makes a
 * document, so these refusals have codes of their own. A face is a member of an extension state
 * that AttachedTo() ties to its document or page, using the factory function passed to it. The
 * getters add a reference before they return a face.
 */
#include "reader/cpdf_reader.h"

#include <cstring>
#include <new>

#include "document/cpdf_document.h"
#include "module/holders.h"
#include "module/live_objects.h"
#include "page/cpdf_page.h"
#include "platform/path_kind.h"
#include "platform/secrets.h"
#include "platform/utf.h"
#include "reader/cpdf_document_reader.h"
#include "reader/cpdf_page_reader.h"
#include "reader/engine_access.h"

namespace {

// The same rule as ITovModule::OpenDocument: the text from the path's last
// "." on is exactly ".pdf".
bool HasPdfExtension(const tovchar_t* path) {
  // Each dot replaces the one before: "a.pdf.txt" leaves ".txt" and fails, and "a.PDF" fails
  // because case counts.
  const tovchar_t* dot = nullptr;
  for (const tovchar_t* p = path; *p != 0; ++p)
    if (*p == TOVPDF_TEXT('.')) dot = p;
  if (dot == nullptr) return false;
  static const tovchar_t kExt[] = TOVPDF_TEXT(".pdf");
  // Five units are the four of ".pdf" and the ending zero, so ".pdfx" fails at the last one. A
  // shorter ending such as ".p" differs at its own zero, so nothing after that is read.
  for (int i = 0; i < 5; ++i)
    if (dot[i] != kExt[i]) return false;
  return true;
}

// A password as UTF-8 in a buffer of its own that is wiped when it goes
// (never in a std::string, whose growth would leave copies behind).
class SecretUtf8 {
 public:
  // A null text leaves bytes_ null, so Get() tells "no password" (null) from an empty password (a
  // buffer with just the ending zero).
  explicit SecretUtf8(const tovchar_t* text) {
    if (text == nullptr) return;
    size_t units = 0;
    while (text[units] != 0) ++units;
    size_ = units * 3 + 1;  // a unit gives at most 3 bytes (a pair gives 4 for 2)
    // Allocated once for the worst case, so it never grows: 2 units get 7 bytes, of which a
    // surrogate pair uses 4 and the ending zero 1.
    bytes_ = new char[size_];
    size_t n = 0;
    for (size_t i = 0; i < units; ++i) {
      uint32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
        // Steps over the low half, which would otherwise come round again as a lone surrogate.
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;  // a lone surrogate
      }
      if (c < 0x80) {
        bytes_[n++] = static_cast<char>(c);
      } else if (c < 0x800) {
        // Two bytes, 5 and 6 bits: U+00E9 becomes C3 A9.
        bytes_[n++] = static_cast<char>(0xC0 | (c >> 6));
        bytes_[n++] = static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        // Three bytes, 4, 6 and 6 bits: the U+FFFD put in for a lone surrogate becomes EF BF BD.
        bytes_[n++] = static_cast<char>(0xE0 | (c >> 12));
        bytes_[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes_[n++] = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        // Four bytes, 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
        bytes_[n++] = static_cast<char>(0xF0 | (c >> 18));
        bytes_[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes_[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes_[n++] = static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    bytes_[n] = 0;
  }
  ~SecretUtf8() {
    // Must come before the delete, and covers the whole buffer rather than just the bytes used.
    // WipeMemory() does nothing for the null buffer of a missing password.
    tov::platform::WipeMemory(bytes_, size_);
    delete[] bytes_;
  }
  // A copy would share bytes_, and the buffer would be wiped and deleted twice.
  SecretUtf8(const SecretUtf8&) = delete;
  SecretUtf8& operator=(const SecretUtf8&) = delete;
  const char* Get() const noexcept { return bytes_; }

 private:
  char* bytes_ = nullptr;
  size_t size_ = 0;
};

// Goes back through ITovDocument*, the type GetDocumentReader() passes in: a cast straight from
// void* to CpdfDocument* could not adjust the address for the base class.
tov::live::Extension* MakeDocumentExtension(const void* object) {
  auto* document = static_cast<CpdfDocument*>(static_cast<ITovDocument*>(const_cast<void*>(object)));
  return new tov::reader::DocumentExtension(document);
}

// Casts in two steps for the same reason, here through ITovPage*.
tov::live::Extension* MakePageExtension(const void* object) {
  auto* page = static_cast<CpdfPage*>(static_cast<ITovPage*>(const_cast<void*>(object)));
  return new tov::reader::PageExtension(page);
}

}  // namespace

// The context is asked for at each call, so a null result is not remembered and a later call can
// still succeed.
CpdfReader* CpdfReader::Instance() {
  // The module (and its engine context) first: the reader is of no use
  // without it.
  if (tov::reader::HostContext() == nullptr) return nullptr;
  // A static local is set up once even when threads race for the first call. As it is a plain
  // pointer, no destructor runs for the object at exit.
  static CpdfReader* reader = [] {
    CpdfReader* r = new CpdfReader();  // not heap-owned: no Release destroys it
    return r;
  }();
  return reader;
}

int32_t CpdfReader::GetVersion() { return 1; }

// Sets *out only on TOV_OK; on failure the host's pointer is left as it was.
int32_t CpdfReader::OpenDocument(const tovchar_t* path, const tovchar_t* password, ITovDocument** out) {
  if (path == nullptr || path[0] == 0 || out == nullptr) return TOV_E_INVALIDARG;
  if (!HasPdfExtension(path)) return TOV_E_NOT_PDF_NAME;
  try {
    switch (tov::platform::KindOfPath(tov::platform::Utf16ToUtf8(path).c_str())) {
      case tov::platform::PathKind::kMissing:
        return TOV_E_FILE_NOT_FOUND;
      case tov::platform::PathKind::kNotAFile:
        return TOV_E_NOT_A_FILE;
      case tov::platform::PathKind::kUnreadable:
        return TOV_E_CANNOT_READ;
      case tov::platform::PathKind::kFile:
        break;
    }
    // Lives for the open alone: its destructor wipes the password on success, on an error code and
    // on an exception.
    const SecretUtf8 secret(password);
    cmmReleasePtr<CpdfDocument> document(NewObject<CpdfDocument>());
    const int32_t result = CpdfDocument::OpenWithPassword(document.Get(), path, secret.Get());
    // Negative codes go to the host as they are, while a positive one becomes TOV_FAILED. The
    // holder releases the unopened document.
    if (result != 0) return result < 0 ? result : TOV_FAILED;
    *out = document.Detach();
    return TOV_OK;
  } catch (const std::bad_alloc&) {
    return TOV_FAILED;
  }
}

ITovDocumentReader* CpdfReader::GetDocumentReader(ITovDocument* document) {
  if (document == nullptr) return nullptr;
  try {
    // The downcast relies on the pairing of kind and factory: for kDocument the factory given here
    // makes a DocumentExtension. Keep the two in step.
    auto* extension = static_cast<tov::reader::DocumentExtension*>(
        tov::live::AttachedTo(document, tov::live::Kind::kDocument, MakeDocumentExtension));
    if (extension == nullptr) return nullptr;
    // The face shares the document's count, so this reference keeps the document alive until the
    // caller releases the face.
    extension->reader.AddRef();
    return &extension->reader;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Works as GetDocumentReader() does, with the page's kind and factory; the reference added keeps
// the page alive.
ITovPageReader* CpdfReader::GetPageReader(ITovPage* page) {
  if (page == nullptr) return nullptr;
  try {
    auto* extension = static_cast<tov::reader::PageExtension*>(
        tov::live::AttachedTo(page, tov::live::Kind::kPage, MakePageExtension));
    if (extension == nullptr) return nullptr;
    extension->reader.AddRef();
    return &extension->reader;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
