// SPDX-License-Identifier: AGPL-3.0-or-later
// Writing the pictures' document to its file, one object after another.
//
// The engine's writer wants every stream in memory, so a folder of photos
// would stay in memory whole until the save (and every photo would cost the
// system fresh pages). A JPEG that goes into the PDF as it is has no bytes in
// the document instead: its image object keeps an empty stream, and the
// writer reads the file again when it writes that object, into one buffer
// that serves every picture. The file must still be what it was when its
// page was added and its marker structure was checked (the same file, size
// and last write); otherwise the write fails.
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
};

// Purpose: writes the whole document to the open, empty file: the header,
//          every object in number order, the cross-reference table and the
//          trailer. Streams without a filter are deflated; the streams of
//          fromFiles (in increasing object order) are their files' bytes.
// Params:  fromFiles - image objects whose streams come from files.
//          reuse - the buffer the files are read into (see
//          ReadPictureFileInto).
//          *writeError - receives the system's error number of a write
//          that failed (ENOSPC for a full disk), else is left alone.
// Engine work: raises when a write fails or a file is no longer what it was.
void WritePicturePdf(fz_context* ctx, pdf_document* doc, const std::vector<StreamFromFile>& fromFiles,
                     tov::platform::FileHandle file, fz_buffer** reuse, int* writeError);

}  // namespace tov::create

#endif
