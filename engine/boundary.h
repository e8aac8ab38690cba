// SPDX-License-Identifier: AGPL-3.0-or-later
// The module's boundary: what a slot or an export does when a C++ exception
// reaches it.
//
// No exception may leave the module: a host is compiled against plain slot
// tables and C exports, and an exception thrown through them ends the host's
// process (or worse, unwinds through frames that were never built for it).
// So every slot and every export that does more than read a member is a
// function-try-block whose one handler is AtBoundary:
//
//   ITovPage* CpdfDocument::LoadPage(int32_t index) try {
//     ...
//   } catch (...) {
//     return tov::engine::AtBoundary(__func__, nullptr);
//   }
//
// AtBoundary names the exception in one error message (through the host's
// message callback, where the engine's messages go) and gives the slot's
// documented failure value. Slots that only read members are noexcept
// instead.
#ifndef TOVPDF_ENGINE_BOUNDARY_H
#define TOVPDF_ENGINE_BOUNDARY_H

#include "engine/status.h"

namespace tov::engine {

// What the exception in flight is (called only from inside a catch handler):
// kNoMemory for std::bad_alloc, kFileSystem for a file-system error, kInternal
// for anything else. Sends "where: what" to the message callback as an error.
// Never throws.
StatusCode ReportCaughtException(const char* where) noexcept;

// The handler of a slot or an export. Reports the exception in flight (see
// ReportCaughtException) and returns failure, the slot's documented failure
// value. Call only from inside a catch handler.
//   where:   the slot's or export's name (__func__)
//   failure: what the slot returns when it fails (null, 0, -1, an open code)
template <class R>
R AtBoundary(const char* where, R failure) noexcept {
  ReportCaughtException(where);
  return failure;
}

// The same for a slot or export that returns nothing.
inline void AtBoundary(const char* where) noexcept { ReportCaughtException(where); }

}  // namespace tov::engine

#endif
