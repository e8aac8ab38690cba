// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/engine_messages.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace {

struct HostCallback {
  TovMessageCallback callback = nullptr;
  void* userData = nullptr;
};

std::mutex gMutex;
HostCallback gHost;

// The engine calls this with the level as its user pointer, on whatever
// thread met the message (the host's or the export's worker). The host's
// callback is called outside the mutex, so that it may set another one.
void Route(void* level, const char* message) {
  HostCallback host;
  {
    std::lock_guard<std::mutex> guard(gMutex);
    host = gHost;
  }
  const int32_t kind = static_cast<int32_t>(reinterpret_cast<intptr_t>(level));
  if (host.callback != nullptr) {
    host.callback(kind, message, host.userData);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", kind == TOV_MESSAGE_ERROR ? "error" : "warning", message);
}

}  // namespace

namespace tov::engine {

void RouteEngineMessages(fz_context* ctx) noexcept {
  fz_set_warning_callback(ctx, Route, reinterpret_cast<void*>(static_cast<intptr_t>(TOV_MESSAGE_WARNING)));
  fz_set_error_callback(ctx, Route, reinterpret_cast<void*>(static_cast<intptr_t>(TOV_MESSAGE_ERROR)));
}

void ReportModuleMessage(int32_t level, const char* text) noexcept {
  Route(reinterpret_cast<void*>(static_cast<intptr_t>(level)), text != nullptr ? text : "");
}

void SetHostMessageCallback(TovMessageCallback callback, void* userData) noexcept {
  std::lock_guard<std::mutex> guard(gMutex);
  gHost.callback = callback;
  gHost.userData = userData;
}

}  // namespace tov::engine
