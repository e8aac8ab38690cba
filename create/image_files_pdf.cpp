// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/image_files_pdf.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "create/image_pdf_builder.h"
#include "platform/path_text.h"
#include "platform/utf.h"

namespace tov::create {

namespace {

int32_t Build(const tovchar_t* const* files, int32_t count, const tovchar_t* outputPath, uint32_t flags,
              int32_t* pageOfFile) {
  ImagePdfBuilder builder;
  if (!builder.Start()) return TOV_E_OUT_OF_MEMORY;
  builder.SetPageAtResolution((flags & TOV_PICTURES_AT_RESOLUTION) != 0);
  const std::string output = tov::platform::Utf16ToUtf8(outputPath);
  if (output.empty()) return TOV_E_INVALIDARG;
  builder.WriteAsItGoes(output);

  int32_t pages = 0;
  for (int32_t i = 0; i < count; ++i) {
    ImageEntry entry;
    entry.path = files[i] != nullptr ? tov::platform::Utf16ToUtf8(files[i]) : std::string();
    entry.name = tov::platform::LastPathPart(entry.path);
    const bool added = !entry.path.empty() && builder.AddImagePage(entry);
    if (added) ++pages;
    if (pageOfFile != nullptr) pageOfFile[i] = added ? pages : 0;
  }
  // A picture left out for want of memory: nothing is written.
  if (builder.RanOutOfMemory()) return TOV_E_OUT_OF_MEMORY;
  // A document without pages is no PDF that readers open: nothing is
  // written, and an existing file at the path stays.
  if (pages == 0) return 0;
  int error = 0;
  if (builder.Save(output, &error)) return pages;
  if (builder.RanOutOfMemory()) return TOV_E_OUT_OF_MEMORY;
  if (error == ENOSPC) return TOV_E_DISK_FULL;
#ifdef EDQUOT  // no disk quotas on Windows
  if (error == EDQUOT) return TOV_E_DISK_FULL;
#endif
  return TOV_E_WRITE_FAILED;
}

}  // namespace

int32_t CreatePdfFromImageFiles(const tovchar_t* const* files, int32_t count, const tovchar_t* outputPath,
                                uint32_t flags, int32_t* pageOfFile) noexcept {
  if (files == nullptr || count <= 0 || outputPath == nullptr || outputPath[0] == 0) return TOV_E_INVALIDARG;
  int32_t result = TOV_E_WRITE_FAILED;
  try {
    result = Build(files, count, outputPath, flags, pageOfFile);
  } catch (const std::bad_alloc&) {
    result = TOV_E_OUT_OF_MEMORY;
  } catch (...) {
    result = TOV_E_WRITE_FAILED;
  }
  // No file written, no page shows a file (also when the call ended half-way
  // through the list or in the save).
  if (result <= 0 && pageOfFile != nullptr)
    for (int32_t i = 0; i < count; ++i) pageOfFile[i] = 0;
  return result;
}

}  // namespace tov::create
