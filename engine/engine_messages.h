// SPDX-License-Identifier: AGPL-3.0-or-later
// Where the engine's warnings and errors go: to the host's message callback
// (TovSetMessageCallback) when it set one, else to standard error as the
// engine itself writes them ("warning: ...", "error: ..."); or nowhere, for
// a private context whose messages no host is to see. Either way those that
// say the engine ran out of memory are counted (EngineOutOfMemoryMessages).
#ifndef TOVPDF_ENGINE_ENGINE_MESSAGES_H
#define TOVPDF_ENGINE_ENGINE_MESSAGES_H

#include <mupdf/fitz.h>

#include "tovpdf/tovpdf.h"

namespace tov::engine {

// Points ctx's warning and error callbacks at the routing. Called on every
// context the module makes, before it is cloned: a clone keeps the callbacks
// its parent had when it was made, so the routing (not the host's callback)
// is what they hold, and a later TovSetMessageCallback reaches them all.
void RouteEngineMessages(fz_context* ctx) noexcept;

// Points ctx's warning and error callbacks at ones that write nothing but
// count what the routing counts (EngineOutOfMemoryMessages): for a private
// context of the module's whose messages no host is to see. Called before
// the context is cloned, as RouteEngineMessages.
void SilenceEngineMessages(fz_context* ctx) noexcept;

// Purpose: how many warnings and errors saying that memory ran out the
//          engine has given so far, on every thread, in every context whose
//          messages go through here (RouteEngineMessages,
//          SilenceEngineMessages). The engine gives its error message when
//          it raises the error, also for one it catches itself and goes on
//          without (a font, a picture or an annotation left out); this count
//          sees those. A warning the engine gives again right after itself
//          is counted once (the engine holds back repeats).
// Returns: the count; it only grows. Thread-safe.
unsigned long EngineOutOfMemoryMessages() noexcept;

// The host's callback and its user data (null: standard error again).
// Thread-safe; a message already on its way may still reach the old one.
void SetHostMessageCallback(TovMessageCallback callback, void* userData) noexcept;

// Sends one message of the module's own (not the engine's) where the engine's
// go: level is TOV_MESSAGE_WARNING or TOV_MESSAGE_ERROR, text one line of
// UTF-8. Needs no memory. Thread-safe.
void ReportModuleMessage(int32_t level, const char* text) noexcept;

}  // namespace tov::engine

#endif
