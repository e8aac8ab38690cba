// SPDX-License-Identifier: AGPL-3.0-or-later
// How the module's engine contexts decode pictures, so that a page draws the
// same in one band or in many, on one thread or on several.
//
// Whole pictures. Left to itself the engine decodes only the part of a
// picture that the area being drawn needs (unless that is 90 % of it or
// more) and caches that part: a band of a page would then decode and sample
// a part of its own, from another grid than the page's, and skipping the
// rows above a part goes through a scratch buffer that the engine shares
// between all threads. The module's contexts decode every picture whole, at
// the reduced resolution the drawing needs, and every band and thread finds
// that one decoded picture in the engine's store.
//
// One decoder at a time where decoders share state. The JBIG2 decoder of
// Debian 12 (jbig2dec) keeps the symbols of a /JBIG2Globals stream in a
// context that every picture using those globals shares, and two pictures
// decoded at once through it free its symbol images twice. Every drawing of
// such a picture in the module goes through WithPictureDecoding, which runs it
// under one lock for the process.
#ifndef TOVPDF_ENGINE_IMAGE_DECODING_H
#define TOVPDF_ENGINE_IMAGE_DECODING_H

#include <mupdf/fitz.h>

namespace tov::engine {

// Makes ctx (and every context cloned from it afterwards, which shares its
// tuning) decode pictures whole.
// Params:  ctx, a root context the module made, before any drawing.
void DecodeWholePictures(fz_context* ctx) noexcept;

// Whether drawing image may run its decoder over state that other pictures
// share (JBIG2 with /JBIG2Globals).
bool SharesDecoderState(fz_context* ctx, fz_image* image) noexcept;

// The lock under which pictures that share decoder state are drawn; taken
// around the whole device call that draws one (decoding, scaling, painting).
void LockSharedDecoding() noexcept;
void UnlockSharedDecoding() noexcept;

// Runs draw() (engine work that draws image through a device) under the
// shared-decoding lock when image needs it, else straight away. Engine work:
// raises what draw raises, the lock released first.
template <class Draw>
void WithPictureDecoding(fz_context* ctx, fz_image* image, Draw&& draw) {
  if (!SharesDecoderState(ctx, image)) {
    draw();
    return;
  }
  LockSharedDecoding();
  fz_try(ctx) { draw(); }
  fz_always(ctx) { UnlockSharedDecoding(); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace tov::engine

#endif
