// SPDX-License-Identifier: AGPL-3.0-or-later
// Running engine work from C++.
//
// The engine reports errors with setjmp/longjmp: an error jumps from deep
// inside the engine straight back to the nearest fz_try of the thread's
// context and skips every frame in between without running destructors. So
// every operation that calls the engine does it through EngineTry, which
// keeps the setjmp in a frame of its own:
//
//   int code = EngineTry(ctx, [&] { page = fz_load_page(ctx, doc, i); });
//   if (code != 0) ...                 // the engine's error code, or -1
//
// Rules for the work (and for the `always` part):
//  * Call the engine and touch plain data only. Create no C++ object with a
//    destructor there and call nothing of ours that owns one; allocate C++
//    state before the call and hand the engine plain pointers.
//  * Never let a C++ exception start inside (no std::vector growth, no new):
//    EngineTry is noexcept, so one would end the process rather than travel
//    through the engine's C frames.
//  * The work's locals live in the caller's frame and are reached by
//    reference; because the setjmp is in EngineTry's own (never inlined)
//    frame, values the work stored before an error are still there after it,
//    with no need for fz_var.
#ifndef TOVPDF_ENGINE_ENGINE_CALL_H
#define TOVPDF_ENGINE_ENGINE_CALL_H

#include <mupdf/fitz.h>

#include "engine/status.h"

// The code the module's own checks raise (with a short message naming the step).
constexpr int kModuleErrorCode = -1;

// Runs work inside one engine try block. Returns 0 when it ran through, the
// engine's error code when an error was raised.
template <class Work>
__attribute__((noinline)) int EngineTry(fz_context* ctx, Work&& work) noexcept {
  int code = 0;
  fz_try(ctx) { work(); }
  fz_catch(ctx) { code = fz_caught(ctx); }
  return code;
}

// As above, with an `always` part that runs whether or not work raised an
// error (for dropping what the work made).
template <class Work, class Always>
__attribute__((noinline)) int EngineTry(fz_context* ctx, Work&& work, Always&& always) noexcept {
  int code = 0;
  fz_try(ctx) { work(); }
  fz_always(ctx) { always(); }
  fz_catch(ctx) { code = fz_caught(ctx); }
  return code;
}

// The status of an engine error code that EngineTry returned: success for 0,
// kNoMemory for the engine's out-of-memory error, kEngine for any other.
inline tov::engine::Status EngineStatus(int code) noexcept {
  if (code == 0) return tov::engine::Status::Ok();
  if (code == FZ_ERROR_MEMORY) return tov::engine::Status(tov::engine::StatusCode::kNoMemory, "out of memory");
  return tov::engine::Status(tov::engine::StatusCode::kEngine, "the engine failed");
}

// Raises an engine error with the module's code and message; only from inside
// EngineTry work.
[[noreturn]] inline void EngineFail(fz_context* ctx, const char* message) {
  fz_throw(ctx, kModuleErrorCode, "%s", message);
}

#endif
