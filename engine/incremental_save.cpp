#include "engine/incremental_save.h"

#include <cstring>

#include "engine/engine_version.h"

namespace tov::engine {

namespace {

// The offset named by the file's last "startxref" when a cross-reference
// section (a table, or an object holding a stream) starts there; 0 otherwise.
// Engine work.
int64_t ParseableStartXref(fz_context* ctx, fz_stream* file, int64_t fileSize) {
  unsigned char tail[1024];
  const int64_t from = fileSize > (int64_t)sizeof tail ? fileSize - (int64_t)sizeof tail : 0;
  fz_seek(ctx, file, from, SEEK_SET);
  const size_t n = fz_read(ctx, file, tail, (size_t)(fileSize - from));
  int64_t offset = 0;
  for (size_t i = n; i-- > 9;) {
    if (memcmp(tail + i - 9, "startxref", 9) != 0) continue;
    size_t k = i;
    while (k < n && (tail[k] == ' ' || tail[k] == '\r' || tail[k] == '\n')) ++k;
    while (k < n && tail[k] >= '0' && tail[k] <= '9' && offset < fileSize)
      offset = offset * 10 + (tail[k++] - '0');
    break;
  }
  if (offset <= 0 || offset >= fileSize) return 0;
  unsigned char head[32] = {0};
  fz_seek(ctx, file, offset, SEEK_SET);
  const size_t got = fz_read(ctx, file, head, sizeof head - 1);
  if (got >= 4 && memcmp(head, "xref", 4) == 0) return offset;
  // "n g obj" of a cross-reference stream
  size_t k = 0;
  int fields = 0;
  while (k < got && fields < 2) {
    if (head[k] < '0' || head[k] > '9') break;
    while (k < got && head[k] >= '0' && head[k] <= '9') ++k;
    while (k < got && head[k] == ' ') ++k;
    ++fields;
  }
  return (fields == 2 && k + 3 <= got && memcmp(head + k, "obj", 3) == 0) ? offset : 0;
}

}  // namespace

bool HasCrossReferenceSection(const pdf_document* pdf) noexcept {
  return pdf != nullptr && pdf->xref_sections != nullptr && pdf->num_xref_sections >= 1;
}

int32_t NewestSectionObjectCount(const pdf_document* pdf) noexcept {
  return pdf->xref_sections[0].num_objects;
}

fz_stream* DocumentFile(const pdf_document* pdf) noexcept { return pdf->file; }

int64_t DocumentFileSize(const pdf_document* pdf) noexcept { return pdf->file_size; }

bool WasRepaired(const pdf_document* pdf) noexcept { return pdf->repair_attempted != 0; }

void PrepareCompleteUpdate(fz_context* ctx, pdf_document* pdf) {
  const int count = pdf_xref_len(ctx, pdf);
  for (int num = 1; num < count; ++num) {
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, pdf, num);
    if (entry == nullptr || (entry->type != 'n' && entry->type != 'o')) continue;
    pdf_drop_obj(ctx, pdf_load_object(ctx, pdf, num));
    pdf_xref_ensure_incremental_object(ctx, pdf, num);
  }
  if (pdf->startxref == 0) pdf->startxref = ParseableStartXref(ctx, pdf->file, pdf->file_size);
  pdf->repair_attempted = 0;
}


int64_t HideFileFromComparison(pdf_document* pdf) noexcept {
  const int64_t size = pdf->file_size;
  pdf->file_size = 0;
  return size;
}

void RestoreFileSize(pdf_document* pdf, int64_t size) noexcept { pdf->file_size = size; }

void RetireWrittenSection(pdf_document* pdf) noexcept {
  if (pdf->num_incremental_sections > 0) pdf->num_incremental_sections = 0;
}

}  // namespace tov::engine
