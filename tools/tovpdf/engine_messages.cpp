// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tovpdf/engine_messages.h"

#include <cstdio>
#include <mutex>

namespace cli {

namespace {

std::mutex gMutex;
std::string gSource;

// Called on the host's thread and on the export's worker. The engine's
// errors are the module's own steps that failed ("TOVERR_HAS_PASSWORD",
// "fz_load_page failed"): the command says in plain words what failed, in
// one line of its own, so they are not shown. Its warnings tell what it met
// in the file (a damaged object it repaired, a font it replaced).
void TOVPDF_CALL Show(int32_t level, const char* message, void* /*user*/) {
  if (level == TOV_MESSAGE_ERROR) return;
  std::lock_guard<std::mutex> guard(gMutex);
  std::fprintf(stderr, "tovpdf: %s%swarning: %s\n", gSource.c_str(), gSource.empty() ? "" : ": ", message);
}

void TOVPDF_CALL Drop(int32_t, const char*, void*) {}

}  // namespace

void SetUpEngineMessages(bool quiet) { TovSetMessageCallback(quiet ? Drop : Show, nullptr); }

void SetMessageSource(const std::string& path) {
  std::lock_guard<std::mutex> guard(gMutex);
  gSource = path;
}

}  // namespace cli
