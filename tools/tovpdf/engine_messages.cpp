// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/engine_messages.h"

#include <cstdio>
#include <mutex>

namespace cli {

namespace {

std::mutex gMutex;
std::string gSource;

// Called on the host's thread and on the export's worker.
void TOVPDF_CALL Show(int32_t level, const char* message, void* /*user*/) {
  std::lock_guard<std::mutex> guard(gMutex);
  std::fprintf(stderr, "tovpdf: %s%s%s: %s\n", gSource.c_str(), gSource.empty() ? "" : ": ",
               level == TOV_MESSAGE_ERROR ? "engine error" : "engine warning", message);
}

void TOVPDF_CALL Drop(int32_t, const char*, void*) {}

}  // namespace

void SetUpEngineMessages(bool quiet) { TovSetMessageCallback(quiet ? Drop : Show, nullptr); }

void SetMessageSource(const std::string& path) {
  std::lock_guard<std::mutex> guard(gMutex);
  gSource = path;
}

}  // namespace cli
