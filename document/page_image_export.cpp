// SPDX-License-Identifier: AGPL-3.0-or-later
#include "document/page_image_export.h"

#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "document/page_image_follow.h"
#include "document/page_image_name.h"
#include "object/strings.h"
#include "platform/utf.h"

namespace tov::document {

namespace {

// Units of the host's buffer for a page-image path, terminator included.
constexpr int kPathUnits = 256;

}  // namespace

PageImageExport::PageImageExport() : control_(std::make_shared<ExportControl>()) {}

PageImageExport::~PageImageExport() { Stop(); }

void PageImageExport::FollowPages(const std::vector<int32_t>& newOfOld, int32_t newCount) {
  tov::document::FollowPages(&record_, newOfOld, newCount);
}

int32_t PageImageExport::Start(const tov::engine::EngineHandle& engine, int32_t pageCount,
                               PageImageCallback callback, void* userData, const tovchar_t* prefix) {
  if (prefix == nullptr) return 0;
  const std::size_t length = tov::platform::Utf16Length(prefix);
  if (length >= static_cast<std::size_t>(PageImageRecord::kPrefixUnits)) return 0;
  fz_context* base = engine.Context();
  if (base == nullptr) return 0;

  std::unique_ptr<PageImageWorker> worker(
      new (std::nothrow) PageImageWorker(engine, pageCount, &record_, control_, callback, userData));
  if (!worker) return 0;
  ExportRun* run = worker->Run();
  // The claim comes first: only the run that gets it changes the prefix and
  // the record.
  switch (control_->Claim(run)) {
    case ExportControl::ClaimResult::kClaimed:
      break;
    case ExportControl::ClaimResult::kBusy:
      return 1;
    case ExportControl::ClaimResult::kClosed:
      return 0;
  }
  // The run's private context, cloned here on the thread that owns the
  // module's context; it shares the engine's store under the engine's locks
  // and gets a glyph cache of its own (PageImageWorker::SetContext).
  fz_context* ctx = fz_clone_context(base);
  if (ctx == nullptr) {
    control_->Unclaim(run);
    return 0;
  }
  worker->SetContext(ctx);
  record_.Restart(prefix, length);
  // The thread owns the worker once it runs.
  PageImageWorker* running = worker.get();
  try {
    std::thread([running] {
      running->Main();
      delete running;
    }).detach();
  } catch (...) {
    control_->Unclaim(run);
    fz_drop_context(ctx);
    return 0;
  }
  worker.release();
  return 1;
}

int32_t PageImageExport::GetPrefix(tovchar_t* dst, int32_t size) {
  if (dst == nullptr) return 0;
  tovchar_t prefix[PageImageRecord::kPrefixUnits];
  record_.CopyPrefix(prefix);
  return CopyWideBounded(dst, size, prefix) ? 1 : 0;
}

int32_t PageImageExport::GetPath(int32_t index, tovchar_t* dst, uint8_t* annotated) {
  if (dst == nullptr) return 0;
  uint8_t flags = 0;
  tovchar_t prefix[PageImageRecord::kPrefixUnits];
  if (!record_.Lookup(index, &flags, prefix)) return 0;
  if ((flags & PageImageRecord::kExists) == 0) return 0;
  const bool isAnnotated = (flags & PageImageRecord::kAnnotated) != 0;
  const std::u16string name = PageImageName(prefix, index, isAnnotated);
  if (name.size() + 1 > static_cast<std::size_t>(kPathUnits)) return 0;
  std::memcpy(dst, name.c_str(), (name.size() + 1) * sizeof(tovchar_t));
  if (annotated != nullptr) *annotated = isAnnotated ? 1 : 0;
  return 1;
}

int32_t PageImageExport::GetAnnotatedCount() { return record_.AnnotatedCount(); }

void PageImageExport::Stop() noexcept { control_->Close(); }

}  // namespace tov::document
