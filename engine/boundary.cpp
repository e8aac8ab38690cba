// SPDX-License-Identifier: AGPL-3.0-or-later
#include "engine/boundary.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

#include "engine/engine_messages.h"

namespace tov::engine {

StatusCode ReportCaughtException(const char* where) noexcept {
  if (where == nullptr) where = "call";
  // Stays as the result for the last two handlers, which set no code.
  StatusCode code = StatusCode::kInternal;
  // Fixed room: a message about running out of memory must not need memory.
  char line[512];
  try {
    // Rethrows the exception the caller is handling so that the clauses below can sort it by type;
    // with none in flight this ends the process through std::terminate.
    throw;
  } catch (const std::bad_alloc&) {
    code = StatusCode::kNoMemory;
    std::snprintf(line, sizeof line, "%s: out of memory", where);
  } catch (const std::filesystem::filesystem_error& e) {
    // Must be tested before std::exception, its base class, which would otherwise catch it and
    // leave kInternal.
    code = StatusCode::kFileSystem;
    std::snprintf(line, sizeof line, "%s: %s", where, e.what());
  } catch (const std::exception& e) {
    std::snprintf(line, sizeof line, "%s: %s", where, e.what());
  } catch (...) {
    std::snprintf(line, sizeof line, "%s: unknown exception", where);
  }
  // line holds its own copy of the text, cut to 511 bytes if longer.
  ReportModuleMessage(TOV_MESSAGE_ERROR, line);
  return code;
}

}  // namespace tov::engine
