#include "document/export_control.h"

namespace tov::document {

bool ExportControl::Enter() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (closed_) return false;
  ++inside_;
  return true;
}

void ExportControl::Leave() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    --inside_;
  }
  changed_.notify_all();
}

bool ExportControl::BeginCallback() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (closed_) return false;
  --inside_;
  ++callbacks_;
  callbackThread_ = std::this_thread::get_id();
  changed_.notify_all();
  return true;
}

bool ExportControl::EndCallback() {
  bool open;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    --callbacks_;
    open = !closed_;
    if (open) ++inside_;
  }
  changed_.notify_all();
  return open;
}

void ExportControl::Close() {
  std::unique_lock<std::mutex> guard(mutex_);
  closed_ = true;
  const std::thread::id self = std::this_thread::get_id();
  changed_.wait(guard, [&] {
    const bool otherCallback = callbacks_ > 0 && callbackThread_ != self;
    return inside_ == 0 && !otherCallback;
  });
}

bool ExportControl::IsClosed() {
  std::lock_guard<std::mutex> guard(mutex_);
  return closed_;
}

}  // namespace tov::document
