// SPDX-License-Identifier: AGPL-3.0-or-later
// The engine's messages that memory ran out: counted by the contexts' routed
// and silenced callbacks alike, so that a ShortfallWatch sees an error the
// engine raised and caught itself; an allocation too large for size_t and
// other errors are not counted, and the routed messages still reach the
// host's callback.
#include "engine/engine_messages.h"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <string>
#include <vector>

#include "engine/engine_allocator.h"

namespace {

std::vector<std::string> gDelivered;

void TOVPDF_CALL Collect(int32_t, const char* message, void*) { gDelivered.emplace_back(message); }

struct Case {
  bool warning;         // given by fz_warn, else raised by fz_throw and caught
  const char* message;  // as this engine version words it
  bool outOfMemory;
};

const Case kCases[] = {
    {false, "malloc of 4096 bytes failed", true},
    {false, "calloc (16 x 256 bytes) failed", true},
    {false, "realloc (8192 bytes) failed", true},
    {false, "hash table resize failed; out of memory (1024 entries)", true},
    {true, "FT_New_Memory_Face(Times-Roman): out of memory", true},
    {true, "jpeg error: Insufficient memory (case 4)", true},
    {false, "calloc (4294967296 x 4294967296 bytes) failed (size_t overflow)", false},
    {false, "cannot find object in xref (12 0 R)", false},
    {true, "ignoring broken object (5 0 R)", false},
};

// Gives the message the way the engine gives it: an error it raises and
// catches itself, or a warning.
void Give(fz_context* ctx, const Case& c) {
  if (c.warning) {
    fz_warn(ctx, "%s", c.message);
    fz_flush_warnings(ctx);
    return;
  }
  fz_try(ctx) { fz_throw(ctx, FZ_ERROR_GENERIC, "%s", c.message); }
  fz_catch(ctx) {}
}

TEST(EngineMessages, AWatchSeesEveryMessageThatMemoryRanOut) {
  tov::engine::SetHostMessageCallback(Collect, nullptr);
  for (const bool routed : {true, false}) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    ASSERT_NE(ctx, nullptr);
    if (routed)
      tov::engine::RouteEngineMessages(ctx);
    else
      tov::engine::SilenceEngineMessages(ctx);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(routed ? "routed: " : "silenced: ") + c.message);
      gDelivered.clear();
      const tov::engine::ShortfallWatch watch;
      Give(ctx, c);
      EXPECT_EQ(watch.RanShort(), c.outOfMemory);
      // A routed context's message reaches the host; a silenced one's none.
      if (routed) {
        ASSERT_EQ(gDelivered.size(), 1u);
        EXPECT_EQ(gDelivered[0], c.message);
      } else {
        EXPECT_TRUE(gDelivered.empty());
      }
    }
    fz_drop_context(ctx);
  }
  tov::engine::SetHostMessageCallback(nullptr, nullptr);
}

// The module's own messages (a failure it reports) are no sign of the
// engine's running short.
TEST(EngineMessages, TheModulesOwnMessagesAreNotCounted) {
  tov::engine::SetHostMessageCallback(Collect, nullptr);
  const unsigned long before = tov::engine::EngineOutOfMemoryMessages();
  tov::engine::ReportModuleMessage(TOV_MESSAGE_ERROR, "TovCreatePdf: out of memory, no PDF written");
  EXPECT_EQ(tov::engine::EngineOutOfMemoryMessages(), before);
  tov::engine::SetHostMessageCallback(nullptr, nullptr);
}

}  // namespace
