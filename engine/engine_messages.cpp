// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/engine_messages.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace {

std::atomic<unsigned long> gOutOfMemory{0};

// Whether the engine's message says that memory ran out. The wording is this
// engine version's (1.21), the one place that knows it: its allocator's
// errors "malloc of N bytes failed", "calloc (N x M bytes) failed",
// "realloc (N bytes) failed"; "out of memory" (its hash tables, FreeType's
// error text); "Insufficient memory" (libjpeg's, whose allocations the
// engine makes without raising an error). An allocation refused because its
// size does not fit in size_t ("... failed (size_t overflow)") is the
// file's doing, not a shortage: a run with memory enough meets it too.
// Whether text holds lower (lower-case ASCII) in any case. (strcasestr is
// GNU's, not the Windows C library's.)
bool HoldsAnyCase(std::string_view text, std::string_view lower) {
  return std::search(text.begin(), text.end(), lower.begin(), lower.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         }) != text.end();
}

bool SaysOutOfMemory(const char* message) {
  if (message == nullptr) return false;
  if (HoldsAnyCase(message, "out of memory") || HoldsAnyCase(message, "insufficient memory")) return true;
  return strstr(message, "alloc") != nullptr && strstr(message, " failed") != nullptr &&
         strstr(message, "overflow") == nullptr;
}

void Count(const char* message) {
  if (SaysOutOfMemory(message)) gOutOfMemory.fetch_add(1, std::memory_order_relaxed);
}

// The callbacks of a silenced context.
void Drop(void*, const char* message) { Count(message); }

struct HostCallback {
  TovMessageCallback callback = nullptr;
  void* userData = nullptr;
};

std::mutex gMutex;
HostCallback gHost;

// Called with the level as its user pointer, on whatever
// thread met the message (the host's or the export's worker). The host's
// callback is called outside the mutex, so that it may set another one.
void Deliver(void* level, const char* message) {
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

// The callbacks of a routed context.
void Route(void* level, const char* message) {
  Count(message);
  Deliver(level, message);
}

}  // namespace

namespace tov::engine {

void RouteEngineMessages(fz_context* ctx) noexcept {
  fz_set_warning_callback(ctx, Route, reinterpret_cast<void*>(static_cast<intptr_t>(TOV_MESSAGE_WARNING)));
  fz_set_error_callback(ctx, Route, reinterpret_cast<void*>(static_cast<intptr_t>(TOV_MESSAGE_ERROR)));
}

void SilenceEngineMessages(fz_context* ctx) noexcept {
  fz_set_warning_callback(ctx, Drop, nullptr);
  fz_set_error_callback(ctx, Drop, nullptr);
}

unsigned long EngineOutOfMemoryMessages() noexcept { return gOutOfMemory.load(std::memory_order_relaxed); }

void ReportModuleMessage(int32_t level, const char* text) noexcept {
  Deliver(reinterpret_cast<void*>(static_cast<intptr_t>(level)), text != nullptr ? text : "");
}

void SetHostMessageCallback(TovMessageCallback callback, void* userData) noexcept {
  std::lock_guard<std::mutex> guard(gMutex);
  gHost.callback = callback;
  gHost.userData = userData;
}

}  // namespace tov::engine
