// SPDX-License-Identifier: AGPL-3.0-or-later
#include "text/stext_copy.h"

#include "engine/engine_call.h"
#include "text/text_to_wide.h"

namespace {

// A text that the engine allocated, freed with the engine's free.
class EngineString {
 public:
  EngineString(fz_context* ctx, char* s) noexcept : ctx_(ctx), s_(s) {}
  ~EngineString() {
    if (s_ != nullptr) fz_free(ctx_, s_);
  }
  EngineString(const EngineString&) = delete;
  EngineString& operator=(const EngineString&) = delete;
  const char* Get() const noexcept { return s_; }

 private:
  fz_context* ctx_;
  char* s_;
};

}  // namespace

bool CopyStextSelection(fz_context* ctx, fz_stext_page* text, const StextRect& r,
                        cmmDeletePtr<tovchar_t>& out, int32_t* units) {
  out.Reset();
  *units = 0;
  if (ctx == nullptr || text == nullptr) return false;
  const fz_point a = fz_make_point(r.left, r.top);
  const fz_point b = fz_make_point(r.right, r.bottom);
  char* s = nullptr;
  // The engine reports errors by jumping out of the lambda, so it only assigns a raw pointer
  // declared outside. The final 0 asks for a bare line feed between lines, not a carriage return
  // pair.
  const int code = EngineTry(ctx, [&] { s = fz_copy_selection(ctx, text, a, b, 0); });
  // Takes ownership before any return, so the engine's string is freed on every path, even when
  // TextToWide throws std::bad_alloc.
  const EngineString copied(ctx, s);
  if (code != 0 || copied.Get() == nullptr) return false;
  return TextToWide(copied.Get(), out, units);
}
