// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/image_folder_pdf.h"

#include <string>

#include "create/image_pdf_builder.h"
#include "engine/engine_messages.h"
#include "platform/utf.h"

namespace tov::create {

ImageFolderPdfResult CreatePdfFromImageFolder(const tovchar_t* folder, const tovchar_t* outputPath) {
  ImageFolderPdfResult result;
  if (folder == nullptr || outputPath == nullptr) return result;
  ImagePdfBuilder builder;
  if (!builder.Start()) return result;
  const std::string output = tov::platform::Utf16ToUtf8(outputPath);
  builder.WriteAsItGoes(output);
  builder.ScanFolder(tov::platform::Utf16ToUtf8(folder));
  result.candidates = builder.entries().size();
  result.pages = builder.AddPages();
  // A picture left out for want of memory: nothing is written.
  if (builder.RanOutOfMemory()) {
    tov::engine::ReportModuleMessage(TOV_MESSAGE_ERROR, "TovCreatePdf: out of memory, no PDF written");
    result.pages = 0;
    return result;
  }
  // A document without pages is no PDF that readers (the module among them)
  // open: nothing is written, and an existing file at the path stays.
  if (result.pages == 0) return result;
  result.saved = builder.Save(output);
  if (builder.RanOutOfMemory())
    tov::engine::ReportModuleMessage(TOV_MESSAGE_ERROR, "TovCreatePdf: out of memory, no PDF written");
  return result;
}

}  // namespace tov::create
