// SPDX-License-Identifier: AGPL-3.0-or-later
// Cutting a stroke where the eraser went: a table of strokes and erasers
// with the runs that must survive, worked out by hand from the geometry
// (the area is every point within the radius of the eraser's polyline).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "notebook/stroke_cut.h"

namespace {

using tov::notebook::CutResult;
using tov::notebook::CutStroke;
using tov::notebook::Eraser;
using tov::notebook::IsUsableEraser;

using Line = std::vector<fz_point>;

// Checks nothing, so the test of refused erasers can build ones with no points, NaN coordinates or
// a negative radius.
Eraser MakeEraser(Line points, double radius) {
  Eraser e;
  e.points = std::move(points);
  e.radius = radius;
  return e;
}

// Text for failure messages: a run from (0,100) to (95,100) reads "[ (0.000000,100.000000)
// (95.000000,100.000000) ]".
std::string Show(const std::vector<Line>& runs) {
  std::string s;
  for (const Line& run : runs) {
    s += "[";
    for (const fz_point& p : run) s += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    s += " ]";
  }
  return s;
}

// Two results have no runs and must be told apart by touched: false means the eraser missed and
// the caller keeps its stroke as it is, true means nothing of the stroke is left.
TEST(StrokeCut, Table) {
  struct Case {
    const char* what;
    Line stroke;
    Eraser eraser;
    bool touched;
    std::vector<Line> runs;  // expected, to within 1e-3
  };
  // Cuts lie where the stroke is exactly one radius from the eraser. An upright eraser at x 100
  // with radius 5 cuts a level stroke at 95 and 105; one that ends at y 95 reaches y 100 in a
  // single point, which takes no length and so does not count as touching. In the self-crossing
  // case both slanted passes meet the stroke at x 50 at 45 degrees, so the half gap is the radius
  // times the square root of 2, about 1.414, while the upright pass at x 60 cuts at 59 and 61.
  const Case cases[] = {
      {"an eraser across a straight stroke cuts it in two, the gap twice the radius",
       {{0, 100}, {200, 100}},
       MakeEraser({{100, 50}, {100, 150}}, 5),
       true,
       {{{0, 100}, {95, 100}}, {{105, 100}, {200, 100}}}},
      {"an eraser along the stroke takes its length and the radius at each end",
       {{0, 100}, {200, 100}},
       MakeEraser({{50, 100}, {150, 100}}, 3),
       true,
       {{{0, 100}, {47, 100}}, {{153, 100}, {200, 100}}}},
      {"an eraser that misses by a little more than the radius leaves the stroke alone",
       {{0, 100}, {200, 100}},
       MakeEraser({{100, 50}, {100, 94.9f}}, 5),
       false,
       {}},
      {"an eraser whose end only touches the stroke leaves it whole",
       {{0, 100}, {200, 100}},
       MakeEraser({{100, 50}, {100, 95}}, 5),
       false,
       {}},
      {"a two-point stroke and an eraser of one point: a disc cut out of the middle",
       {{0, 0}, {10, 0}},
       MakeEraser({{5, 0}}, 1),
       true,
       {{{0, 0}, {4, 0}}, {{6, 0}, {10, 0}}}},
      {"an eraser of one point over a vertex: both segments cut, the vertex gone",
       {{0, 0}, {10, 0}, {10, 10}},
       MakeEraser({{10, 0}}, 2),
       true,
       {{{0, 0}, {8, 0}}, {{10, 2}, {10, 10}}}},
      {"a thin eraser through a sparse stroke cuts it between its samples",
       {{0, 0}, {1000, 0}},
       MakeEraser({{500, -10}, {500, 10}}, 0.5),
       true,
       {{{0, 0}, {499.5f, 0}}, {{500.5f, 0}, {1000, 0}}}},
      {"a stroke that leaves and re-enters the eraser is cut at each crossing",
       {{0, 0}, {100, 0}, {100, 20}, {0, 20}},
       MakeEraser({{50, -10}, {50, 30}}, 2),
       true,
       {{{0, 0}, {48, 0}}, {{52, 0}, {100, 0}, {100, 20}, {52, 20}}, {{48, 20}, {0, 20}}}},
      {"a stroke wholly inside vanishes",
       {{10, 10}, {12, 11}, {11, 12}},
       MakeEraser({{11, 11}}, 5),
       true,
       {}},
      {"a cut at the stroke's start keeps only what follows",
       {{0, 0}, {100, 0}},
       MakeEraser({{0, -5}, {0, 5}}, 10),
       true,
       {{{10, 0}, {100, 0}}}},
      {"a stroke of one point inside is erased",
       {{3, 3}},
       MakeEraser({{0, 0}, {10, 10}}, 1),
       true,
       {}},
      {"a stroke of one point outside stays",
       {{3, 9}},
       MakeEraser({{0, 0}, {10, 10}}, 1),
       false,
       {}},
      {"repeated samples inside the area are erased with it",
       {{0, 0}, {50, 0}, {50, 0}, {100, 0}},
       MakeEraser({{50, -5}, {50, 5}}, 1),
       true,
       {{{0, 0}, {49, 0}}, {{51, 0}, {100, 0}}}},
      {"a self-crossing eraser: its two passes over one place cut once",
       {{0, 0}, {100, 0}},
       MakeEraser({{40, -10}, {60, 10}, {60, -10}, {40, 10}}, 1),
       true,
       {{{0, 0}, {50 - std::sqrt(2.0f), 0}}, {{50 + std::sqrt(2.0f), 0}, {59, 0}}, {{61, 0}, {100, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CutResult r = CutStroke(c.stroke.data(), static_cast<int32_t>(c.stroke.size()), c.eraser);
    EXPECT_EQ(r.touched, c.touched);
    // This and the size check below have to stop the test, because the loops index the result by
    // the expected sizes and would read past its end.
    ASSERT_EQ(r.runs.size(), c.runs.size()) << Show(r.runs);
    for (size_t i = 0; i < c.runs.size(); ++i) {
      ASSERT_EQ(r.runs[i].size(), c.runs[i].size()) << Show(r.runs);
      for (size_t k = 0; k < c.runs[i].size(); ++k) {
        // Cut points are computed and may be rounded, as at 50 minus the square root of 2, so they
        // are compared with a tolerance and not for equality.
        EXPECT_NEAR(r.runs[i][k].x, c.runs[i][k].x, 1e-3) << Show(r.runs);
        EXPECT_NEAR(r.runs[i][k].y, c.runs[i][k].y, 1e-3) << Show(r.runs);
      }
    }
  }
}

// First erasers that must be refused, then one that is extreme but valid and must be cut with.
TEST(StrokeCut, HostileErasersAreRefusedOrHandled) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Refused {
    const char* what;
    Eraser eraser;
  };
  const Refused refused[] = {
      {"no point", MakeEraser({}, 5)},
      {"a NaN coordinate", MakeEraser({{0, nan}, {1, 1}}, 5)},
      {"an infinite coordinate", MakeEraser({{inf, 0}}, 5)},
      {"a NaN radius", MakeEraser({{0, 0}}, nan)},
      {"an infinite radius", MakeEraser({{0, 0}}, inf)},
      {"a radius of 0", MakeEraser({{0, 0}}, 0)},
      {"a negative radius", MakeEraser({{0, 0}}, -1)},
  };
  const Line stroke = {{0, 0}, {10, 0}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(IsUsableEraser(r.eraser));
    // CutStroke is called even though the eraser was refused: it has to hold out by itself and
    // report the stroke as untouched, not rely on its caller having asked IsUsableEraser.
    const CutResult cut = CutStroke(stroke.data(), 2, r.eraser);
    EXPECT_FALSE(cut.touched);
  }
  // Huge but finite coordinates, a radius as large as a float goes, and a
  // stroke of huge points: no overflow into NaN, every point finite.
  const float big = std::numeric_limits<float>::max();
  // The first segment is twice the largest float long, so its length, or a square of a coordinate,
  // is infinite in float arithmetic, and a difference of two infinities is NaN.
  const Line hugeStroke = {{-big, 0}, {big, 0}, {big, big}};
  // The radius of 1e30 is tiny beside coordinates of about 3.4e38, so this eraser does not simply
  // swallow the stroke.
  const Eraser hugeEraser = MakeEraser({{0, -big}, {0, big}, {-big, big}}, 1e30);
  ASSERT_TRUE(IsUsableEraser(hugeEraser));
  const CutResult cut = CutStroke(hugeStroke.data(), 3, hugeEraser);
  // The eraser's first leg runs along x 0 and crosses the stroke's first segment at the origin, so
  // a miss here would mean the arithmetic broke down.
  EXPECT_TRUE(cut.touched);
  // Where the cuts fall is not checked at this scale, just that each coordinate left is finite.
  for (const Line& run : cut.runs)
    for (const fz_point& p : run) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
