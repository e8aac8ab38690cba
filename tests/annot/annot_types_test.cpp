// SPDX-License-Identifier: AGPL-3.0-or-later
#include <gtest/gtest.h>

#include "annot/annot_types.h"

namespace {

// Checks that the annotation type codes and the engine's enum map onto each other in both
// directions, and pins the enum's numeric values so that a change in the engine's header is
// noticed.
TEST(AnnotTypes, CodesAndEngineTypes) {
  const struct {
    int32_t code;
    enum pdf_annot_type engine;
    int32_t engineValue;
  } cases[] = {
      {TOV_ANNOT_INK, PDF_ANNOT_INK, 15},
      {TOV_ANNOT_UNDERLINE, PDF_ANNOT_UNDERLINE, 9},
      {TOV_ANNOT_STRIKEOUT, PDF_ANNOT_STRIKE_OUT, 11},
      {TOV_ANNOT_HIGHLIGHT, PDF_ANNOT_HIGHLIGHT, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EngineAnnotType(c.code), c.engine) << c.code;
    EXPECT_EQ(static_cast<int32_t>(c.engine), c.engineValue) << c.code;
    EXPECT_EQ(AnnotTypeCode(c.engine), c.code) << c.code;
  }
  EXPECT_EQ(EngineAnnotType(0), PDF_ANNOT_UNKNOWN);
  EXPECT_EQ(EngineAnnotType(5), PDF_ANNOT_UNKNOWN);
  // Squiggly and circle exist in the engine but have no code here, so they give 0 just as unknown
  // does.
  EXPECT_EQ(AnnotTypeCode(PDF_ANNOT_SQUIGGLY), 0);
  EXPECT_EQ(AnnotTypeCode(PDF_ANNOT_CIRCLE), 0);
  EXPECT_EQ(AnnotTypeCode(PDF_ANNOT_UNKNOWN), 0);
  EXPECT_TRUE(IsTextMarkupTypeCode(TOV_ANNOT_UNDERLINE));
  EXPECT_TRUE(IsTextMarkupTypeCode(TOV_ANNOT_HIGHLIGHT));
  EXPECT_FALSE(IsTextMarkupTypeCode(TOV_ANNOT_INK));
  EXPECT_EQ(AnnotTypeCodeBits(0x104), TOV_ANNOT_HIGHLIGHT);
  EXPECT_EQ(ColourComponentFromInt(255), 1.0f);
  // The division is done in double and narrowed once; dividing in float may differ in the last
  // bit, and this comparison is exact.
  EXPECT_EQ(ColourComponentFromInt(229), static_cast<float>(229 / 255.0));
}

}  // namespace
