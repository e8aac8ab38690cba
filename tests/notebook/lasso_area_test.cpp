// SPDX-License-Identifier: AGPL-3.0-or-later
// The inside of a lasso by the even-odd rule: a table of lassos (convex,
// concave, crossing themselves, wound twice, huge) with points whose side
// follows from the geometry, segments that leave a concave lasso, and a many-sided circle against the distance
// from its centre (the bands must not lose an edge).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "notebook/lasso_area.h"

namespace {

using tov::notebook::LassoArea;
using Line = std::vector<fz_point>;

struct Probe {
  double x, y;
  // The expected side comes from counting crossings on a ray. In the U, going right from (50, 20)
  // meets x = 70 and x = 100, an even count, so outside; from (50, 85) it meets only x = 100, so
  // inside.
  bool inside;
};

struct AreaCase {
  const char* what;
  // Corners in drawing order. The last joins back to the first without being repeated, so four
  // points make a square.
  Line lasso;
  std::vector<Probe> probes;
};

// Close to the float maximum of about 3.4e38: a side from -kHuge to kHuge is 6e38 long, which
// overflows to infinity if subtracted in float.
const float kHuge = 3e38f;

// In the ring case the closing side runs back along the bridge from (0, 0) to (30, 30). The bridge
// is thus crossed twice or not at all and cannot change which side a point is on.
const AreaCase kCases[] = {
    {"a square",
     {{10, 10}, {110, 10}, {110, 110}, {10, 110}},
     {{60, 60, true}, {11, 109, true}, {5, 60, false}, {115, 60, false}, {60, 200, false}}},
    {"a U: the notch between the arms is outside",
     {{0, 0}, {30, 0}, {30, 70}, {70, 70}, {70, 0}, {100, 0}, {100, 100}, {0, 100}},
     {{15, 20, true}, {85, 20, true}, {50, 20, false}, {50, 85, true}}},
    {"a bow tie crossing itself: both wings in, above and below the crossing out",
     {{0, 0}, {100, 100}, {100, 0}, {0, 100}},
     {{10, 50, true}, {90, 50, true}, {50, 10, false}, {50, 90, false}}},
    {"a pentagram: the points in, the centre (wound twice) out",
     {{50, 0}, {79.4, 90.5}, {2.4, 34.5}, {97.6, 34.5}, {20.6, 90.5}},
     {{50, 15, true}, {50, 55, false}, {50, -5, false}}},
    {"a square wound twice is empty inside",
     {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {100, 0}, {100, 100}, {0, 100}},
     {{50, 50, false}}},
    {"a square inside a square, one line: the ring in, the hole out",
     {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {30, 30}, {30, 70}, {70, 70}, {70, 30}, {30, 30}},
     {{10, 50, true}, {50, 50, false}, {90, 90, true}}},
    {"huge coordinates",
     {{-kHuge, -kHuge}, {kHuge, -kHuge}, {kHuge, kHuge}, {-kHuge, kHuge}},
     {{0, 0, true}, {1e38, -1e38, true}, {3.3e38, 0, false}}},
    {"all on one line: nothing inside",
     {{0, 0}, {50, 50}, {100, 100}},
     {{50, 50, false}, {25, 25, false}}},
    {"repeated points only: nothing inside",
     {{5, 5}, {5, 5}, {5, 5}},
     {{5, 5, false}}},
};

TEST(LassoArea, EvenOddInsideOfEveryShape) {
  for (const AreaCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // The flat and repeated-point lassos must pass here too: their empty inside has to come from
    // the even-odd rule, not from being refused.
    ASSERT_TRUE(LassoArea::IsUsable(c.lasso));
    const LassoArea area(c.lasso);
    for (const Probe& p : c.probes) EXPECT_EQ(area.Contains(p.x, p.y), p.inside) << p.x << "," << p.y;
  }
}

struct SegmentCase {
  const char* what;
  Line lasso;
  fz_point a, b;
  // True needs more than two ends inside: (15, 20) and (85, 20) both lie in arms of the U, yet the
  // segment between them crosses the notch.
  bool inside;
};

// Keep both lassos above kSegments, which copies them: objects in one file that are built at
// start-up are built in order of definition.
const Line kU = {{0, 0}, {30, 0}, {30, 70}, {70, 70}, {70, 0}, {100, 0}, {100, 100}, {0, 100}};
// A square with a level slit cut in from its right side (y 45..55, x 40..100).
const Line kSlit = {{0, 0}, {100, 0}, {100, 45}, {40, 45}, {40, 55}, {100, 55}, {100, 100}, {0, 100}};

const SegmentCase kSegments[] = {
    {"within an arm of the U", kU, {10, 10}, {20, 60}, true},
    {"from arm to arm across the notch", kU, {15, 20}, {85, 20}, false},
    {"from arm to arm below the notch", kU, {15, 85}, {85, 85}, true},
    {"across the slit: only its level edges are crossed", kSlit, {70, 20}, {70, 80}, false},
    {"beside the slit", kSlit, {20, 20}, {20, 80}, true},
    {"one end out", kU, {50, 20}, {50, 90}, false},
    {"one point", kU, {10, 10}, {10, 10}, true},
};

TEST(LassoArea, ASegmentIsInsideWhenItNeverLeaves) {
  for (const SegmentCase& c : kSegments) {
    SCOPED_TRACE(c.what);
    const LassoArea area(c.lasso);
    EXPECT_EQ(area.ContainsSegment(c.a, c.b), c.inside);
    // Swapping the ends must not change the answer.
    EXPECT_EQ(area.ContainsSegment(c.b, c.a), c.inside);
  }
}

TEST(LassoArea, HostilePolylinesAndPointsHoldNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Line square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  // Too few points (none, one, two), then three points with a NaN or an infinite coordinate.
  const Line refused[] = {{}, {{1, 1}}, {{1, 1}, {2, 2}}, {{0, 0}, {fnan, 0}, {0, 100}}, {{0, 0}, {inf, 0}, {0, 100}}};
  for (const Line& lasso : refused) {
    EXPECT_FALSE(LassoArea::IsUsable(lasso)) << lasso.size();
    const LassoArea area(lasso);  // constructed anyway: holds nothing
    EXPECT_FALSE(area.Contains(0.5, 0.5));
  }
  // A usable lasso with (50, 50) inside, so each false below is due to the bad coordinate alone.
  const LassoArea area(square);
  EXPECT_FALSE(area.Contains(nan, 50));
  EXPECT_FALSE(area.Contains(50, nan));
  EXPECT_FALSE(area.Contains(INFINITY, 50));
  EXPECT_FALSE(area.ContainsSegment({50, 50}, {fnan, 50}));
  EXPECT_FALSE(area.ContainsSegment({50, 50}, {50, -inf}));
}

TEST(LassoArea, ManySidedCircleAgreesWithTheDistanceFromItsCentre) {
  // 2,000 sides of radius 100 about (300, 400): the polygon lies between
  // the circle and the circle through its sides' middles (r cos(pi/n)).
  const int n = 2000;
  const double pi = std::acos(-1.0);
  Line circle;
  // 2 * pi * i is already a double when divided by n, so the angle is not cut to a whole number.
  for (int i = 0; i < n; ++i)
    circle.push_back({static_cast<float>(300 + 100 * std::cos(2 * pi * i / n)),
                      static_cast<float>(400 + 100 * std::sin(2 * pi * i / n))});
  const LassoArea area(circle);
  // The grid covers 180..420 by 280..520, 20 units past the circle on each side, so both answers
  // are tested.
  for (int iy = 0; iy <= 240; ++iy)
    for (int ix = 0; ix <= 240; ++ix) {
      const double x = 180 + ix, y = 280 + iy;
      const double d = std::hypot(x - 300, y - 400);
      // The sides dip inside the circle by at most 100 * (1 - cos(pi / 2000)), about 0.00012, and
      // float rounding of the corners adds less than that. The margin of 0.01 covers both, and
      // skips grid points exactly on the circle such as (360, 480).
      if (std::fabs(d - 100) < 0.01) continue;  // on the line: either side
      ASSERT_EQ(area.Contains(x, y), d < 100) << x << "," << y;
    }
}

}  // namespace
