// SPDX-License-Identifier: AGPL-3.0-or-later
// The state of one image-folder export: a private engine context, the new
// document, the folder's picture entries and the JPEG files whose bytes the
// save copies (picture_pdf_writer.h). It lives on the call's stack and releases all of it when it goes, also when running
// out of memory ends the call with an exception.
#ifndef TOVPDF_CREATE_IMAGE_PDF_BUILDER_H
#define TOVPDF_CREATE_IMAGE_PDF_BUILDER_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>
#include <utility>
#include <vector>

#include "create/picture_pdf_writer.h"
#include "create/scan_folder.h"
#include "engine/block_ledger.h"

namespace tov::create {

class ImagePdfBuilder {
 public:
  ImagePdfBuilder() = default;
  ~ImagePdfBuilder();
  ImagePdfBuilder(const ImagePdfBuilder&) = delete;
  ImagePdfBuilder& operator=(const ImagePdfBuilder&) = delete;

  // Creates the private context (no lock functions: only the calling thread
  // uses it; unlimited store) and the empty document. False when the engine cannot start; nothing else works then.
  bool Start() noexcept;

  // Replaces the entries by the pictures of the UTF-8 folder, oldest first
  // (see scan_folder.h).
  void ScanFolder(const std::string& utf8Folder);

  // Adds one page showing the entry's picture at the end of the document.
  // False when the file cannot be read as a picture: the document is then as
  // it was before the call.
  bool AddImagePage(const ImageEntry& entry);

  // AddImagePage for every entry in order; returns the number of pages added.
  int AddPages();

  // Replaces the entries by the given ones (in page order), for a list of
  // files instead of a folder.
  void SetEntries(ImageEntries entries) { entries_ = std::move(entries); }

  // With true, the pages that AddImagePage adds are as large as their
  // pictures at the resolution each records (picture_resolution.h), as
  // img2pdf makes them; with false (the default) one pixel is one point.
  void SetPageAtResolution(bool atResolution) { atResolution_ = atResolution; }

  // Names the UTF-8 path that Save will write, before the pages are added:
  // the image object of each JPEG that goes in as it is is then written to
  // the temporary file beside it as soon as its page is added, while its
  // bytes are at hand (the disk can take them while the next pictures are
  // read, and the save reads no file again). A write that fails there
  // fails the save to that path (out of memory: RanOutOfMemory). The
  // temporary file goes when the builder does, unless Save put it in place.
  void WriteAsItGoes(const std::string& utf8OutputPath) { earlyTarget_ = utf8OutputPath; }

  // Writes the whole document to the UTF-8 path: to a new temporary file
  // beside it, which then replaces the path. False when nothing was written
  // (the folder does not exist, the engine failed to save, ...); the path is
  // then untouched and no temporary file is left.
  // *error (when given) receives the system's error number of a write that
  // failed (ENOSPC for a full disk), or 0 when it is not known.
  bool Save(const std::string& utf8OutputPath, int* error = nullptr);

  // Whether memory ran out in an AddImagePage or a Save (the engine's, or
  // the engine ran short of it while it decoded a picture): the document
  // then lacks a picture it should have, and is not to be written.
  bool RanOutOfMemory() const noexcept { return ranOutOfMemory_; }

  const ImageEntries& entries() const { return entries_; }
  fz_context* context() const { return ctx_; }
  pdf_document* document() const { return doc_; }

 private:
  // Deletes the objects from number first on (what a failed page left).
  void DeleteObjectsFrom(int first) noexcept;
  // Writes the image object of the JPEG just added (its bytes in reuse_)
  // to the temporary file of WriteAsItGoes, opening that first; on failure
  // it drops that file and notes why, for the save.
  void WriteEarly(StreamFromFile* fromFile) noexcept;
  // Closes and removes the temporary file of WriteAsItGoes.
  void DropEarlyFile() noexcept;

  // Every block of the private context, also those the engine loses on a
  // failed save (block_ledger.h): given back after the context goes.
  tov::engine::BlockLedger ledger_;
  fz_context* ctx_ = nullptr;
  pdf_document* doc_ = nullptr;
  ImageEntries entries_;
  // The one buffer that every picture file is read into, in turn.
  fz_buffer* reuse_ = nullptr;
  // The image objects whose streams are their files' bytes, in object order.
  std::vector<StreamFromFile> fromFiles_;
  // WriteAsItGoes: the target, its temporary file (open while in use), the
  // end of what is written there, and whether (and with which system
  // error) a write there failed.
  std::string earlyTarget_;
  std::string earlyTemp_;
  tov::platform::FileHandle earlyFile_;
  int64_t earlyEnd_ = 0;
  bool earlyFailed_ = false;
  int earlyError_ = 0;
  bool atResolution_ = false;
  bool ranOutOfMemory_ = false;
};

}  // namespace tov::create

#endif
