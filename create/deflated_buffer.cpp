// SPDX-License-Identifier: AGPL-3.0-or-later
#include "create/deflated_buffer.h"

#include <zlib.h>

#include <climits>

namespace tov::create {

namespace {

voidpf EngineZAlloc(voidpf opaque, uInt items, uInt size) {
  return fz_calloc_no_throw(static_cast<fz_context*>(opaque), items, size);
}

void EngineZFree(voidpf opaque, voidpf address) { fz_free(static_cast<fz_context*>(opaque), address); }

}  // namespace

fz_buffer* DeflatedBuffer(fz_context* ctx, const unsigned char* data, std::size_t size) {
  // One call of deflate takes at most UINT_MAX bytes either way; a picture
  // that large is beyond what the engine decodes anyway.
  if (size > UINT_MAX / 2) fz_throw(ctx, FZ_ERROR_GENERIC, "stream too large to deflate");
  const uLong bound = compressBound(static_cast<uLong>(size));
  fz_buffer* out = fz_new_buffer(ctx, bound);
  z_stream z{};
  z.zalloc = EngineZAlloc;
  z.zfree = EngineZFree;
  z.opaque = ctx;
  int code = deflateInit(&z, Z_DEFAULT_COMPRESSION);
  if (code == Z_OK) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out->data;
    z.avail_out = static_cast<uInt>(bound);
    code = deflate(&z, Z_FINISH);  // the bound leaves room for all of it
    out->len = bound - z.avail_out;
    deflateEnd(&z);
    if (code == Z_STREAM_END) return out;
  }
  fz_drop_buffer(ctx, out);
  if (code == Z_MEM_ERROR) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while deflating a stream");
  fz_throw(ctx, FZ_ERROR_GENERIC, "cannot deflate a stream (zlib: %d)", code);
}

}  // namespace tov::create
