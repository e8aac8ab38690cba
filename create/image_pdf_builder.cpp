// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/image_pdf_builder.h"

#include "create/image_page_content.h"
#include "create/load_picture.h"
#include "create/picture_resolution.h"

#include <cerrno>
#include "engine/engine_allocator.h"
#include "engine/engine_call.h"
#include "engine/engine_messages.h"
#include "engine/page_object.h"
#include "engine/xref_mend.h"
#include "platform/temp_file.h"

namespace tov::create {

namespace {

// Room the engine reserves in the new dictionaries and the content buffer.
constexpr int kResourceDictSize = 2;
constexpr int kXObjectDictSize = 10;
constexpr size_t kContentBufferSize = 1024;

// pdf_insert_page's position for "after the last page".
constexpr int kAtEnd = -1;

}  // namespace

ImagePdfBuilder::~ImagePdfBuilder() {
  if (ctx_ == nullptr) return;
  if (doc_ != nullptr) {
    fz_context* ctx = ctx_;
    pdf_document* doc = doc_;
    EngineTry(ctx, [&] { pdf_drop_document(ctx, doc); });
    doc_ = nullptr;
  }
  fz_drop_buffer(ctx_, reuse_);
  reuse_ = nullptr;
  DropEarlyFile();
  fz_flush_warnings(ctx_);
  fz_drop_context(ctx_);
  ctx_ = nullptr;
}

bool ImagePdfBuilder::Start() noexcept {
  if (ctx_ != nullptr) return doc_ != nullptr;
  fz_context* ctx = tov::engine::NewEngineContext(nullptr, FZ_STORE_UNLIMITED, ledger_.Allocator());
  if (ctx == nullptr) return false;
  tov::engine::RouteEngineMessages(ctx);
  ctx_ = ctx;
  pdf_document* doc = nullptr;
  const int code = EngineTry(ctx, [&] { doc = pdf_create_document(ctx); });
  doc_ = doc;  // also on failure, so that the destructor drops it
  return code == 0 && doc_ != nullptr;
}

void ImagePdfBuilder::ScanFolder(const std::string& utf8Folder) {
  entries_.clear();
  entries_ = tov::create::ScanFolder(utf8Folder);
}

bool ImagePdfBuilder::AddImagePage(const ImageEntry& entry) {
  if (doc_ == nullptr) return false;
  // Everything with a destructor is made before the engine work, which sees
  // only plain pointers.
  const std::string token = PdfNameToken(entry.name);
  const char* name = entry.name.c_str();
  const char* tokenText = token.c_str();
  const bool atResolution = atResolution_;
  StreamFromFile fromFile;
  fromFile.path = entry.path;
  fromFiles_.reserve(fromFiles_.size() + 1);  // the push below cannot fail
  bool asItIs = false;
  fz_buffer** reuse = &reuse_;

  fz_context* ctx = ctx_;
  pdf_document* doc = doc_;
  int firstNewObject = 0;
  pdf_obj* resources = nullptr;
  fz_buffer* content = nullptr;
  fz_image* image = nullptr;
  fz_buffer* noBytes = nullptr;
  pdf_obj* imageObject = nullptr;
  pdf_obj* page = nullptr;
  char* text = nullptr;
  PictureParts parts;
  PicturePlacement placement;
  const tov::engine::ShortfallWatch memory;
  const int code = EngineTry(
      ctx,
      [&] {
        firstNewObject = pdf_xref_len(ctx, doc);
        resources = pdf_new_dict(ctx, doc, kResourceDictSize);
        content = fz_new_buffer(ctx, kContentBufferSize);
        // Raises when the file is no picture; never null.
        image = LoadPicture(ctx, entry, &parts, &placement, reuse);
        if (image->w <= 0 || image->h <= 0) EngineFail(ctx, "image without pixels");
        float w = static_cast<float>(image->w);
        float h = static_cast<float>(image->h);
        if (atResolution) {
          // The page in points: pixels at the picture's own dots per inch.
          unsigned char* bytes = nullptr;
          const size_t size = parts.file != nullptr ? fz_buffer_storage(ctx, parts.file, &bytes) : 0;
          const PictureResolution dpi = ReadPictureResolution(bytes, size);
          w = static_cast<float>(image->w * 72.0 / dpi.x);
          h = static_cast<float>(image->h * 72.0 / dpi.y);
        }

        pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        if (xobjects == nullptr)
          xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), kXObjectDictSize);
        // A JPEG keeps its bytes (DCTDecode), and so does a plain PNG
        // (FlateDecode with the PNG predictor); other pictures are decoded
        // into pixels, which the save deflates.
        imageObject = pdf_add_image(ctx, doc, image);
        if (parts.jpegAsItIs) {
          // The bytes stay in the file until the save writes them.
          noBytes = fz_new_buffer(ctx, 1);
          pdf_update_stream(ctx, doc, imageObject, noBytes, 1);
          fromFile.object = pdf_to_num(ctx, imageObject);
          fromFile.facts = parts.facts;
          asItIs = true;
        }
        if (placement.invertedCmyk) {
          pdf_obj* decode = pdf_dict_put_array(ctx, imageObject, PDF_NAME(Decode), 8);
          for (int i = 0; i < 4; ++i) {
            pdf_array_push_int(ctx, decode, 1);
            pdf_array_push_int(ctx, decode, 0);
          }
        }
        pdf_dict_puts(ctx, xobjects, name, imageObject);

        // No fixed buffer: the text is as long as the name makes it.
        const bool mirrored = placement.mirrored;
        const int length = FormatDrawImageText(nullptr, 0, w, h, tokenText, mirrored);
        if (length < 0) EngineFail(ctx, "cannot format the drawing text");
        text = static_cast<char*>(fz_malloc(ctx, static_cast<size_t>(length) + 1));
        FormatDrawImageText(text, static_cast<size_t>(length) + 1, w, h, tokenText, mirrored);
        fz_append_data(ctx, content, text, static_cast<size_t>(length));

        // The media box is the picture as stored; a picture stored turned
        // (EXIF orientation) turns the page back upright.
        page = tov::engine::AddPageObject(ctx, doc, fz_make_rect(0, 0, w, h), placement.rotate, resources, content);
        pdf_insert_page(ctx, doc, kAtEnd, page);
      },
      [&] {
        fz_free(ctx, text);
        pdf_drop_obj(ctx, page);
        pdf_drop_obj(ctx, imageObject);
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, noBytes);
        DropPictureParts(ctx, &parts);
        fz_drop_buffer(ctx, content);
        pdf_drop_obj(ctx, resources);
      });
  if (code == FZ_ERROR_MEMORY || memory.RanShort()) ranOutOfMemory_ = true;
  if (code != 0) {
    // A picture that fails half-way (a PNG whose header reads but whose
    // pixels do not) has already added its image object: take it out again,
    // so that the file holds no object that no page uses.
    tov::engine::MendFailedChange(ctx_, doc_);
    if (firstNewObject > 0) DeleteObjectsFrom(firstNewObject);
    return false;
  }
  if (asItIs) {
    if (!earlyTarget_.empty() && !earlyFailed_) WriteEarly(&fromFile);
    fromFiles_.push_back(std::move(fromFile));
  }
  return true;
}

void ImagePdfBuilder::WriteEarly(StreamFromFile* fromFile) noexcept {
  fz_context* ctx = ctx_;
  pdf_document* doc = doc_;
  // A write that fails here fails the save as it would have failed there.
  const auto fail = [&](int code, int systemError) {
    if (code == FZ_ERROR_MEMORY) ranOutOfMemory_ = true;
    earlyFailed_ = true;
    earlyError_ = systemError;
    DropEarlyFile();
  };
  if (reuse_ == nullptr || reuse_->len != static_cast<size_t>(fromFile->facts.size)) return;  // left to the save
  const tov::engine::ShortfallWatch memory;
  if (earlyTemp_.empty()) {
    int64_t size = 0;
    std::string temp;
    errno = 0;
    try {
      temp = tov::platform::CreateTempFileBeside(earlyTarget_);
    } catch (...) {
      return fail(FZ_ERROR_MEMORY, 0);
    }
    if (temp.empty()) return fail(0, errno);
    earlyTemp_ = std::move(temp);
    if (!tov::platform::OpenExistingForUpdate(earlyTemp_.c_str(), &earlyFile_, &size)) return fail(0, errno);
    int writeError = 0;
    tov::platform::FileHandle file = earlyFile_;
    int64_t end = 0;
    const int code = EngineTry(ctx, [&] { end = WritePdfHeader(ctx, doc, file, &writeError); });
    if (code != 0 || memory.RanShort()) return fail(memory.RanShort() ? FZ_ERROR_MEMORY : code, writeError);
    earlyEnd_ = end;
  }
  const unsigned char* bytes = reuse_->data;
  const size_t size = reuse_->len;
  const int num = fromFile->object;
  const int64_t at = earlyEnd_;
  tov::platform::FileHandle file = earlyFile_;
  int writeError = 0;
  int64_t end = 0;
  const int code =
      EngineTry(ctx, [&] { end = WriteImageObject(ctx, doc, num, bytes, size, file, at, &writeError); });
  if (code != 0 || memory.RanShort()) return fail(memory.RanShort() ? FZ_ERROR_MEMORY : code, writeError);
  fromFile->writtenAt = at;
  earlyEnd_ = end;
}

void ImagePdfBuilder::DropEarlyFile() noexcept {
  if (earlyFile_.IsOpen()) tov::platform::CloseFile(&earlyFile_);
  if (!earlyTemp_.empty()) tov::platform::RemoveFile(earlyTemp_.c_str());
  earlyTemp_.clear();
  earlyEnd_ = 0;
}

void ImagePdfBuilder::DeleteObjectsFrom(int first) noexcept {
  fz_context* ctx = ctx_;
  pdf_document* doc = doc_;
  EngineTry(ctx, [&] {
    const int end = pdf_xref_len(ctx, doc);
    for (int num = first; num < end; ++num) pdf_delete_object(ctx, doc, num);
  });
}

int ImagePdfBuilder::AddPages() {
  int added = 0;
  for (const auto& entry : entries_) {
    if (AddImagePage(*entry)) ++added;
  }
  return added;
}

bool ImagePdfBuilder::Save(const std::string& utf8OutputPath, int* error) {
  if (error != nullptr) *error = 0;
  if (doc_ == nullptr || utf8OutputPath.empty()) return false;
  // The file that WriteAsItGoes began, when it is for this path; else a
  // new one, written whole.
  if (utf8OutputPath == earlyTarget_ && earlyFailed_) {
    if (error != nullptr) *error = earlyError_;
    return false;
  }
  if (!earlyTemp_.empty() && utf8OutputPath != earlyTarget_) DropEarlyFile();
  std::string temp;
  tov::platform::FileHandle file;
  int64_t start = 0;
  if (!earlyTemp_.empty()) {
    temp = std::move(earlyTemp_);
    file = earlyFile_;
    start = earlyEnd_;
    earlyTemp_.clear();
    earlyFile_ = tov::platform::FileHandle();
  } else {
    errno = 0;
    temp = tov::platform::CreateTempFileBeside(utf8OutputPath);
    if (temp.empty()) {
      if (error != nullptr) *error = errno;
      return false;
    }
    int64_t size = 0;
    if (!tov::platform::OpenExistingForUpdate(temp.c_str(), &file, &size)) {
      if (error != nullptr) *error = errno;
      tov::platform::RemoveFile(temp.c_str());
      return false;
    }
  }
  const char* tempPath = temp.c_str();
  fz_context* ctx = ctx_;
  pdf_document* doc = doc_;
  const std::vector<StreamFromFile>* fromFiles = &fromFiles_;
  fz_buffer** reuse = &reuse_;
  int writeError = 0;
  int64_t end = 0;
  const tov::engine::ShortfallWatch memory;
  const int code = EngineTry(
      ctx, [&] { WritePicturePdf(ctx, doc, *fromFiles, file, start, reuse, &writeError, &end); });
  if (code == FZ_ERROR_MEMORY || memory.RanShort()) ranOutOfMemory_ = true;
  errno = 0;
  const bool closed = tov::platform::CloseFile(&file);
  const int closeError = errno;
  if (code != 0 || !closed || ranOutOfMemory_ || !tov::platform::ReplaceFile(tempPath, utf8OutputPath.c_str())) {
    if (error != nullptr) *error = code != 0 ? writeError : !closed ? closeError : errno;
    tov::platform::RemoveFile(tempPath);
    return false;
  }
  return true;
}

}  // namespace tov::create
