// SPDX-License-Identifier: AGPL-3.0-or-later
// Pen-stroke geometry: the growable arrays, stroke preparation (duplicates,
// thinning, the dot rule, B-spline smoothing) and the segment hit test.
#include <gtest/gtest.h>

#include <math.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "annot/stroke.h"

namespace {

using Points = std::vector<fz_point>;

void Fill(InkStroke* stroke, const Points& points) {
  for (const fz_point& p : points) ASSERT_GE(stroke->Append(p), 0);
}

Points PointsOf(const InkStroke& stroke) {
  return Points(stroke.Points(), stroke.Points() + stroke.Count());
}

std::string Show(const Points& points) {
  std::string s;
  for (const fz_point& p : points) s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
  return s;
}

Points Prepared(const Points& input, float tolerance, float dotSize) {
  InkStroke stroke;
  Fill(&stroke, input);
  PrepareStroke(&stroke, tolerance, dotSize);
  return PointsOf(stroke);
}

// --- the growable arrays ---------------------------------------------------

TEST(InkStrokeArray, GrowsBy128AndInsertsAtAnIndex) {
  InkStroke stroke;
  EXPECT_EQ(stroke.Capacity(), 0);
  EXPECT_EQ(stroke.Append(fz_make_point(1, 1)), 0);
  EXPECT_EQ(stroke.Capacity(), 128);
  EXPECT_EQ(stroke.InsertAt(0, fz_make_point(0, 0)), 0);
  EXPECT_EQ(stroke.InsertAt(99, fz_make_point(2, 2)), 2);   // beyond the count: appends
  EXPECT_EQ(stroke.InsertAt(-3, fz_make_point(3, 3)), 3);   // below 0: appends
  EXPECT_EQ(stroke.InsertAt(1, fz_make_point(9, 9)), 1);
  const Points expected = {{0, 0}, {9, 9}, {1, 1}, {2, 2}, {3, 3}};
  ASSERT_EQ(stroke.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(stroke.At(i).x, expected[i].x) << i;
  for (int i = 5; i < 129; ++i) stroke.Append(fz_make_point(i, i));
  EXPECT_EQ(stroke.Count(), 129);
  EXPECT_EQ(stroke.Capacity(), 256);
}

TEST(InkStrokeArray, RemovalShrinksOnlyWhenWellUnderFilled) {
  InkStroke stroke;
  for (int i = 0; i < 300; ++i) stroke.Append(fz_make_point(i, 0));
  EXPECT_EQ(stroke.Capacity(), 384);
  // count - 1 < capacity - 192 and count < capacity * 3 / 4, count before the
  // removal: at 384, the first count to shrink at is 192.
  while (stroke.Count() > 192) ASSERT_TRUE(stroke.RemoveAt(0));
  EXPECT_EQ(stroke.Capacity(), 384);
  ASSERT_TRUE(stroke.RemoveAt(500));  // count 192: shrinks to 256, removes the last
  EXPECT_EQ(stroke.Capacity(), 256);
  EXPECT_EQ(stroke.Count(), 191);
  EXPECT_EQ(stroke.At(0).x, 108.0f);
  EXPECT_EQ(stroke.At(190).x, 298.0f);
  while (stroke.Count() > 65) ASSERT_TRUE(stroke.RemoveAt(-1));
  EXPECT_EQ(stroke.Capacity(), 256);
  ASSERT_TRUE(stroke.RemoveAt(-1));  // count 65: 64 < 64 fails, no shrink
  EXPECT_EQ(stroke.Capacity(), 256);
  ASSERT_TRUE(stroke.RemoveAt(-1));  // count 64
  EXPECT_EQ(stroke.Capacity(), 128);
  while (stroke.Count() > 0) ASSERT_TRUE(stroke.RemoveAt(0));
  EXPECT_EQ(stroke.Capacity(), 128);  // never below what 192 of slack allows
  EXPECT_FALSE(stroke.RemoveAt(0));
}

TEST(InkStrokeArray, StrokeListGrowsBy16AndOwnsItsStrokes) {
  InkStrokeList list;
  for (int i = 0; i < 17; ++i) ASSERT_NE(list.AppendNew(), nullptr);
  EXPECT_EQ(list.Count(), 17);
  EXPECT_EQ(list.Capacity(), 32);
  InkStroke* front = new InkStroke;
  EXPECT_EQ(list.InsertAt(0, front), 0);
  EXPECT_EQ(list.At(0), front);
}

// --- preparation -----------------------------------------------------------

Points Repeat(fz_point p, int n) { return Points(static_cast<size_t>(n), p); }

Points Collinear(int n) {
  Points points;
  for (int i = 0; i < n; ++i) points.push_back(fz_make_point(10.0f * i, 5.0f * i));
  return points;
}

Points Zigzag(float high) {
  Points points;
  for (int i = 0; i < 12; ++i) points.push_back(fz_make_point(10.0f * i, i % 2 == 1 ? high : 0.0f));
  return points;
}

const Points kClosedLoop = {{0, 0}, {1, 1}, {2, 0}, {1, -1}, {0.5f, -0.5f}, {0.2f, 0.1f}, {0, 0}};

struct PrepareCase {
  const char* name;
  Points input;
  float dotSize;
  size_t count;          // points after preparation
  Points exact;          // when not empty: the whole result
  fz_point first, last;  // checked when exact is empty
};

TEST(PrepareStroke, CasesOfPenInput) {
  const std::vector<PrepareCase> cases = {
      {"ten identical points, W = 2: a dash", Repeat({50, 60}, 10), 2, 2, {{51, 60}, {49, 60}}, {}, {}},
      {"ten identical points, W = 0: framed point", Repeat({50, 60}, 10), 0, 2, {{50, 59}, {50, 61}}, {}, {}},
      {"twenty collinear points: nothing thinned, 69 samples + 2", Collinear(20), 2, 71, {},
       {0, -1}, {190, 96}},
      // The zigzag (10i, 2) / (10i, 0) thins to (0, 0), (10, 2), (30, 2),
      // (50, 2), (70, 2), (90, 2), (100, 0), (110, 2): five windows, 21
      // samples, framed.
      {"zigzag of 2: eight points left, 23 after smoothing", Zigzag(2), 2, 23, {}, {0, -1}, {110, 3}},
      {"zigzag of 5: nothing thinned, 9 windows", Zigzag(5), 2, 4 * 9 + 3, {}, {0, -1}, {110, 6}},
      // (2, 0) and (0.5, -0.5) go; the five left have coinciding ends: a dash.
      {"closed loop: a dash", kClosedLoop, 2, 2, {{1, 0}, {-1, 0}}, {}, {}},
      {"one point, W = 0", {{3, 4}}, 0, 2, {{3, 3}, {3, 5}}, {}, {}},
      {"two far points: framed", {{0, 0}, {100, 0}}, 2, 2, {{0, -1}, {100, 1}}, {}, {}},
  };
  for (const PrepareCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Points out = Prepared(c.input, 3.0f, c.dotSize);
    ASSERT_EQ(out.size(), c.count) << Show(out);
    if (!c.exact.empty()) {
      for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].x, c.exact[i].x) << i;
        EXPECT_EQ(out[i].y, c.exact[i].y) << i;
      }
    } else {
      EXPECT_EQ(out.front().x, c.first.x);
      EXPECT_EQ(out.front().y, c.first.y);
      EXPECT_EQ(out.back().x, c.last.x);
      EXPECT_EQ(out.back().y, c.last.y);
    }
  }
}

TEST(PrepareStroke, ThinningKeepsTheRightPoints) {
  struct Case {
    const char* name;
    Points input;
    bool inner;  // the preparation's range (1, count - 2), else (0, count - 1)
    Points expected;
  };
  const std::vector<Case> cases = {
      {"zigzag of 2", Zigzag(2), true,
       {{0, 0}, {10, 2}, {30, 2}, {50, 2}, {70, 2}, {90, 2}, {100, 0}, {110, 2}}},
      {"zigzag of 5", Zigzag(5), true, Zigzag(5)},
      {"closed loop", kClosedLoop, true, {{0, 0}, {1, 1}, {1, -1}, {0.2f, 0.1f}, {0, 0}}},
      // Coinciding chord ends: every term of the distance is 0, so every
      // distance is 0 / 0 and no point counts.
      {"chord with coinciding ends", kClosedLoop, false, kClosedLoop},
      {"a point 10 off the chord stays", {{0, 0}, {50, 10}, {100, 0}}, false, {{0, 0}, {50, 10}, {100, 0}}},
      {"a point 1 off the chord goes", {{0, 0}, {50, 1}, {100, 0}}, false, {{0, 0}, {100, 0}}},
      {"exactly 3 off stays (strict)", {{0, 0}, {50, 3}, {100, 0}}, false, {{0, 0}, {50, 3}, {100, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkStroke stroke;
    Fill(&stroke, c.input);
    if (c.inner) ThinStrokeRange(&stroke, 1, stroke.Count() - 2, 3.0f);
    else ThinStrokeRange(&stroke, 0, stroke.Count() - 1, 3.0f);
    const Points out = PointsOf(stroke);
    ASSERT_EQ(out.size(), c.expected.size()) << Show(out);
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].x, c.expected[i].x) << i;
      EXPECT_EQ(out[i].y, c.expected[i].y) << i;
    }
  }
}

TEST(PrepareStroke, ShortStrokeWithCloseEndsBecomesADash) {
  // Five points after thinning whose ends lie within W on both axes.
  const Points out = Prepared({{0, 0}, {1, 1}, {1, -1}, {0.5f, -0.5f}, {0.5f, 0.5f}}, 3.0f, 2.0f);
  ASSERT_EQ(out.size(), 2u) << Show(out);
  EXPECT_EQ(out[0].x, 1.0f);
  EXPECT_EQ(out[0].y, 0.0f);
  EXPECT_EQ(out[1].x, -1.0f);
  EXPECT_EQ(out[1].y, 0.0f);
}

TEST(PrepareStroke, SmoothedSamplesAreTheSplinesPoints) {
  // Four points: one window, five samples, framed.
  const Points out = Prepared({{0, 0}, {60, 0}, {60, 60}, {0, 60}}, 3.0f, 2.0f);
  ASSERT_EQ(out.size(), 7u) << Show(out);
  // t = 0: (P0 + 4 P1 + P2) / 6.
  EXPECT_NEAR(out[1].x, (0 + 4 * 60 + 60) / 6.0f, 1e-4);
  EXPECT_NEAR(out[1].y, (0 + 0 + 60) / 6.0f, 1e-4);
  // t = 1: (P1 + 4 P2 + P3) / 6.
  EXPECT_NEAR(out[5].x, (60 + 4 * 60 + 0) / 6.0f, 1e-4);
  EXPECT_NEAR(out[5].y, (0 + 4 * 60 + 60) / 6.0f, 1e-4);
}

TEST(PrepareStroke, EmptyStrokeStaysEmpty) {
  InkStroke stroke;
  PrepareStroke(&stroke, 3.0f, 2.0f);
  EXPECT_EQ(stroke.Count(), 0);
}

// --- thinning without recursion equals the recursive rule ------------------

// The rule as written, recursion and all, on a plain vector whose points
// move down as points are removed.
void ThinRecursive(Points& p, int first, int last, float t) {
  while (first + 1 < last) {
    const fz_point f = p[first], l = p[last];
    float best = 0;
    int c = -1;
    for (int i = first + 1; i < last; ++i) {
      const float d = fabsf((l.y - f.y) * p[i].x + (f.x - l.x) * p[i].y + (f.y * l.x - f.x * l.y)) /
                      sqrtf((f.x - l.x) * (f.x - l.x) + (l.y - f.y) * (l.y - f.y));
      if (d > best) {
        best = d;
        c = i;
      }
    }
    if (c < 0) return;
    if (best < t) {
      p.erase(p.begin() + c);
      --last;
    }
    if (c < last) ThinRecursive(p, c, last, t);
    last = c;
  }
}

// Thins a copy of points both ways and expects the same points, bit for
// bit (NaN coordinates included).
void ExpectThinnedAsTheRecursiveRule(const Points& points, int first, int last, float tolerance,
                                     const std::string& label) {
  Points expected = points;
  ThinRecursive(expected, first, last, tolerance);
  InkStroke stroke;
  Fill(&stroke, points);
  ThinStrokeRange(&stroke, first, last, tolerance);
  const Points out = PointsOf(stroke);
  ASSERT_EQ(out.size(), expected.size()) << label;
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(std::memcmp(&out[i], &expected[i], sizeof(fz_point)), 0)
        << label << " point " << i << ": " << Show({out[i]}) << "instead of " << Show({expected[i]});
}

TEST(ThinStrokeRange, EqualsTheRecursiveRuleOnRandomStrokes) {
  std::mt19937 random(20240607);
  for (int round = 0; round < 400; ++round) {
    const int n = 2 + static_cast<int>(random() % 300);
    const float step = 1.0f + static_cast<float>(random() % 8);
    Points points;
    float x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
      // A random walk on a grid (repeats and exact collinear runs happen)
      // or with fractions.
      const int kind = static_cast<int>(random() % 3);
      if (kind == 0) {
        x += static_cast<float>(static_cast<int>(random() % 5) - 2);
        y += static_cast<float>(static_cast<int>(random() % 5) - 2);
      } else {
        x += step * (static_cast<float>(random() % 1000) / 500.0f - 1.0f);
        y += step * (static_cast<float>(random() % 1000) / 500.0f - 1.0f);
      }
      points.push_back(fz_make_point(x, y));
    }
    if (random() % 5 == 0) points.back() = points.front();  // closed strokes too
    const float tolerance = static_cast<float>(random() % 6) + 0.5f;
    const int first = static_cast<int>(random() % 3) % n;
    const int last = n - 1;

    ExpectThinnedAsTheRecursiveRule(points, first, last, tolerance, "round " + std::to_string(round));
  }
}

TEST(ThinStrokeRange, EqualsTheRecursiveRuleWithExtremeCoordinates) {
  // Coordinates that no pen gives but a host may pass: NaN and infinite
  // ones, values whose squares overflow (an infinite chord length) or
  // vanish (a chord of length 0 between distinct points), and runs of one
  // point repeated. Each case is a winding walk long enough for whole groups
  // of points and a few left over, with the odd values put in at some steps.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float scale;      // of the walk
    float odd;        // a coordinate put in every `every` points (0: none)
    int every;
  };
  const Case cases[] = {
      {"NaN x now and then", 1.0f, nan, 7},
      {"infinite now and then", 1.0f, inf, 11},
      {"huge walk", 1e30f, 0, 0},
      {"tiny walk", 1e-30f, 0, 0},
      {"huge walk with NaN", 1e30f, nan, 5},
      {"one point repeated", 0.0f, 0, 0},
  };
  std::mt19937 random(77);
  for (const Case& c : cases) {
    for (int round = 0; round < 40; ++round) {
      const int n = 3 + static_cast<int>(random() % 120);
      Points points;
      float x = 0, y = 0;
      for (int i = 0; i < n; ++i) {
        x += c.scale * (static_cast<float>(random() % 1000) / 250.0f - 2.0f);
        y += c.scale * (static_cast<float>(random() % 1000) / 250.0f - 2.0f);
        fz_point p = fz_make_point(x, y);
        if (c.every > 0 && i % c.every == c.every - 1) (random() % 2 == 0 ? p.x : p.y) = c.odd;
        points.push_back(p);
      }
      ExpectThinnedAsTheRecursiveRule(points, 0, n - 1, 3.0f * (c.scale > 0 ? c.scale : 1.0f),
                                      std::string(c.name) + " round " + std::to_string(round));
    }
  }
}

TEST(ThinStrokeRange, LongWindingStrokeNeedsNoDeepRecursion) {
  // A spiral of 200,000 points: each split leaves almost the whole rest to
  // thin, which the recursive rule would take one stack frame per split for.
  const int n = 200000;
  InkStroke stroke;
  ASSERT_TRUE(stroke.Reserve(n));
  for (int i = 0; i < n; ++i) {
    const float a = i * 0.05f;
    const float r = 10.0f + i * 0.01f;
    stroke.Append(fz_make_point(r * cosf(a), r * sinf(a)));
  }
  ThinStrokeRange(&stroke, 0, n - 1, 3.0f);
  EXPECT_GT(stroke.Count(), 2);
  EXPECT_LT(stroke.Count(), n);
}

// --- hit test ----------------------------------------------------------------

TEST(SegmentsMeet, CrossingTouchingAndApart) {
  struct Case {
    const char* name;
    fz_point a, b, e, g;
    bool meet;
  };
  const std::vector<Case> cases = {
      {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
      {"touching an end point", {0, 0}, {5, 5}, {5, 5}, {10, 0}, true},
      {"end on the other segment", {5, 0}, {5, 5}, {0, 5}, {10, 5}, true},
      {"parallel apart", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
      {"boxes apart", {0, 0}, {1, 1}, {5, 5}, {6, 6}, false},
      {"boxes overlap, lines miss", {0, 0}, {10, 10}, {6, 0}, {10, 3}, false},
      {"collinear overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentsMeet(c.a, c.b, c.e, c.g), c.meet) << c.name;
}

TEST(HitTestStrokes, FirstStrokeOfTheEarliestSegment) {
  InkStrokeList strokes;
  Fill(strokes.AppendNew(), {{0, 0}, {100, 0}});      // 0: y = 0
  Fill(strokes.AppendNew(), {{50, 50}});              // 1: one point, no segment
  Fill(strokes.AppendNew(), {{0, 20}, {100, 20}});    // 2: y = 20
  Fill(strokes.AppendNew(), {{0, -20}, {100, -20}});  // 3: y = -20
  const TovPoint down[] = {{50, 10}, {50, 30}, {50, -30}};
  EXPECT_EQ(HitTestStrokes(strokes, down, 3), 2);  // the first segment meets stroke 2 only
  const TovPoint onPoint[] = {{49, 49}, {51, 51}};
  EXPECT_EQ(HitTestStrokes(strokes, onPoint, 2), -1);
  const TovPoint touchEnd[] = {{100, 20}, {120, 40}};
  EXPECT_EQ(HitTestStrokes(strokes, touchEnd, 2), 2);
  EXPECT_EQ(HitTestStrokes(strokes, down, 1), -1);
  EXPECT_EQ(HitTestStrokes(strokes, nullptr, 3), -1);
}

}  // namespace
