// SPDX-License-Identifier: AGPL-3.0-or-later
// Writing the pictures' document to its file, one object after another.
//
// The engine's writer wants every stream in memory, so a folder of photos
// would stay in memory whole until the save (and every photo would cost the
// system fresh pages). A JPEG that goes into the PDF as it is has no bytes in
// the document instead: its image object keeps an empty stream. The object
// is written while its bytes are at hand, as its page is added
// (WriteImageObject), or else the writer reads the file again when it
// writes that object, into one buffer that serves every picture; the file
// must then still be what it was when its page was added and its marker
// structure was checked (the same file, size and last write), or the write
// fails.
#ifndef TOVPDF_CREATE_PICTURE_PDF_WRITER_H
#define TOVPDF_CREATE_PICTURE_PDF_WRITER_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/folder.h"

namespace tov::create {

// An image object whose stream is a picture file's bytes, as they are.
struct StreamFromFile {
  int object = 0;                  // the image object's number
  std::string path;                // UTF-8
  tov::platform::FileFacts facts;  // the file when its page was added
  int64_t writtenAt = -1;          // where WriteImageObject put the object, if it did
};

// Purpose: starts the PDF in the open, empty file: its header.
// Returns: the offset after it. Engine work, as WritePicturePdf.
int64_t WritePdfHeader(fz_context* ctx, pdf_document* doc, tov::platform::FileHandle file, int* writeError);

// Purpose: writes image object num at offset in the file, with the bytes
//          of its stream (its dictionary gets their /Length), while a
//          caller has them at hand.
// Returns: the offset after it. Engine work, as WritePicturePdf.
int64_t WriteImageObject(fz_context* ctx, pdf_document* doc, int num, const unsigned char* bytes, size_t size,
                         tov::platform::FileHandle file, int64_t offset, int* writeError);

// Purpose: writes the whole document to the open file: the header (when
//          start is 0), every object in number order that is not written
//          yet, the cross-reference table and the trailer. Streams without
//          a filter are deflated; the streams of fromFiles (in increasing
//          object order) are their files' bytes.
// Params:  fromFiles - image objects whose streams come from files; with
//          start above 0, those with writtenAt set are in the file already.
//          start - where the file's written part ends (0: nothing written).
//          *end - receives where the file ends.
//          reuse - the buffer the files are read into (see
//          ReadPictureFileInto).
//          *writeError - receives the system's error number of a write
//          that failed (ENOSPC for a full disk), else is left alone.
// Engine work: raises when a write fails or a file is no longer what it was.
void WritePicturePdf(fz_context* ctx, pdf_document* doc, const std::vector<StreamFromFile>& fromFiles,
                     tov::platform::FileHandle file, int64_t start, fz_buffer** reuse, int* writeError,
                     int64_t* end);

}  // namespace tov::create

#endif
