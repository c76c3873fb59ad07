// Points, colours, affine transforms, Bezier curves and graphs.
#include <gtest/gtest.h>

#include <cmath>

#include "framework_fixture.h"
#include "krcore/krCBezierCurve.h"
#include "krcore/krCGraph.h"
#include "krcore/krValueTypes.h"

namespace {

using frameworktest::DebugOutput;
using frameworktest::Framework;

bool Reported(const std::string& message) {
  for (const std::string& text : DebugOutput())
    if (text.find(message) != std::string::npos) return true;
  return false;
}

// Compares with the few-ulp tolerance of EXPECT_FLOAT_EQ, because sums and divisions by 255 are
// rarely exact.
void ExpectColour(const krCColour& c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.redGet(), r);
  EXPECT_FLOAT_EQ(c.greenGet(), g);
  EXPECT_FLOAT_EQ(c.blueGet(), b);
  EXPECT_FLOAT_EQ(c.alphaGet(), a);
}

using ValueTypes = Framework;

TEST_F(ValueTypes, PointsAndColours) {
  krPoint d = krPoint(5, 7) - krPoint(2, 10);
  EXPECT_EQ(d.x, 3);
  EXPECT_EQ(d.y, -3);

  ExpectColour(krCColour(), 1, 1, 1, 1);
  // Sums stop at 1: red would be 1.3 and alpha 1.5.
  ExpectColour(krCColour(0.8f, 0.5f, 0.2f, 1.0f) + krCColour(0.5f, 0.6f, 0.1f, 0.5f), 1.0f, 1.0f, 0.3f, 1.0f);
  // Differences are not limited at 0, so negative components come through.
  ExpectColour(krCColour(0.2f, 0.5f, 0.3f, 0.0f) - krCColour(0.5f, 0.6f, 0.1f, 0.5f), -0.3f, -0.1f, 0.2f, -0.5f);
  // The digits are red, green, blue and alpha, two each, divided by 255; hex 80 is 128.
  ExpectColour(krCColour(krStr("FF800000")), 1.0f, 128 / 255.0f, 0, 0);
  ExpectColour(krCColour(krStr("00ff0080")), 0, 1.0f, 0, 128 / 255.0f);
  EXPECT_TRUE(DebugOutput().empty());
  // Too short, so it is reported but still read as the number 00012345, which puts the digits in
  // the low components.
  ExpectColour(krCColour(krStr("12345")), 0, 1 / 255.0f, 0x23 / 255.0f, 0x45 / 255.0f);
  EXPECT_TRUE(Reported("Expected an 8 character hex string when creating an krCColour from a string (12345).\n"));
  // No hex digit at all reads as 0, which makes every component 0.
  ExpectColour(krCColour(krStr("zz")), 0, 0, 0, 0);
  ExpectColour(krCColour(krStr("1234567890")), 1, 1, 1, 1);  // past 32 bits: saturated
}

TEST_F(ValueTypes, TransformsComposeInvertAndStayInsideTheMatrix) {
  krAffineMtx2d parent, child;
  parent.transformBuild(10, 0, 1, 1, 0);
  child.transformBuild(100, 50, 2, 2, 0);
  // The right-hand matrix applies first: 3 * 2 + 100 + 10 = 116 and 4 * 2 + 50 = 58.
  krAffineMtx2d world = parent * child;
  float local[2] = {3, 4}, out[2], back[2];
  world.pointTransform(local, out);
  EXPECT_FLOAT_EQ(out[0], 116);
  EXPECT_FLOAT_EQ(out[1], 58);
  ASSERT_TRUE(world.pointInverseTransform(out, back));
  EXPECT_FLOAT_EQ(back[0], 3);
  EXPECT_FLOAT_EQ(back[1], 4);

  krAffineMtx2d turn;
  turn.transformBuild(0, 0, 1, 1, 3.14159265f / 2);
  float x[2] = {1, 0};
  turn.pointTransform(x, out);
  EXPECT_NEAR(out[0], 0, 1e-6f);
  EXPECT_NEAR(out[1], 1, 1e-6f);

  krAffineMtx2d move, scale;
  move.transformBuild(10, 0, 1, 1, 0);
  scale.transformBuild(0, 0, 2, 2, 0);
  float one[2] = {1, 1};
  (move * scale).pointTransform(one, out);
  // Scaled, then moved: 1 * 2 + 10 = 12. The other order moves first: (1 + 10) * 2 = 22.
  EXPECT_FLOAT_EQ(out[0], 12);
  (scale * move).pointTransform(one, out);
  EXPECT_FLOAT_EQ(out[0], 22);
  EXPECT_FLOAT_EQ(out[1], 2);

  krAffineMtx2d flat;
  // An x scale of 0 leaves no inverse. The output is set to zero, whereas a node's posWorldToLocal
  // keeps the caller's value.
  flat.transformBuild(5, 5, 0, 1, 0);
  EXPECT_FALSE(flat.pointInverseTransform(one, out));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);

  krAffineMtx2d m;
  // The elements are given row by row, so row 1, column 2 is the sixth.
  m.elementsSet(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(m.get(1, 2), 6);
  m.set(0, 1, 9);
  EXPECT_EQ(m.get(0, 1), 9);
  krAffineMtx2d before = m;
  // Indices outside the two rows and three columns are reported and write nothing; the comparison
  // with the copy below proves it.
  m.set(2, 0, 7);
  m.set(0, 3, 7);
  m.set(-1, -1, 7);
  EXPECT_EQ(m.get(5, 5), 0);
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.get(r, k), before.get(r, k));
  EXPECT_TRUE(Reported("ERROR(krAffineMtx2d::set) krAffineMtx2d only has 2 rows.\n"));
  EXPECT_TRUE(Reported("ERROR(krAffineMtx2d::set) krAffineMtx2d only has 3 columns.\n"));
  EXPECT_TRUE(Reported("ERROR(krAffineMtx2d::get) krAffineMtx2d only has 2 rows.\n"));
}

TEST_F(ValueTypes, BezierCurvesSampleThroughTheirKnots) {
  krCBezierCurve line({{0, 0}, {300, 0}}, 4);
  // Four samples divide the 300 units into steps of 75 and start at 0, so the end knot itself is
  // not among them.
  const float expected[] = {0, 75, 150, 225};
  for (int i = 0; i < 4; ++i) {
    krFloatPoint p = line.evenPointGet(i);
    EXPECT_NEAR(p.x, expected[i], 1e-3f) << i;
    EXPECT_NEAR(p.y, 0, 1e-4f);
  }
  // One past the last index gives 0, not the end knot's 300.
  EXPECT_EQ(line.evenPointGet(4).x, 0);

  krCBezierCurve arch({{0, 0}, {100, 100}, {200, 0}}, 100);
  krFloatPoint start = arch.evenPointGet(0);
  EXPECT_NEAR(start.x, 0, 1e-4f);
  // Half of 100 samples on a symmetric arch is exactly its middle knot.
  krFloatPoint middle = arch.evenPointGet(50);
  EXPECT_NEAR(middle.x, 100, 1e-3f);
  EXPECT_NEAR(middle.y, 100, 1e-3f);
  // The last index stops one step short of the end, hence the wide tolerance.
  krFloatPoint late = arch.evenPointGet(99);
  EXPECT_NEAR(late.x, 200, 5.0f);

  // Forward only: after index 60 the curve stays on its second section, so
  // index 10 is worked out there and not where a fresh curve puts it.
  krCBezierCurve forward({{0, 0}, {100, 100}, {200, 0}}, 100);
  // Never asked for a later index, so it gives the reference value for index 10.
  krCBezierCurve fresh({{0, 0}, {100, 100}, {200, 0}}, 100);
  forward.evenPointGet(60);
  krFloatPoint early = forward.evenPointGet(10), expected10 = fresh.evenPointGet(10);
  EXPECT_GT(std::fabs(early.y - expected10.y), 1.0f) << early.y << " " << expected10.y;

  // Degenerate curves give their first knot instead of dividing by zero.
  krCBezierCurve single({{7, 8}}, 10);
  EXPECT_EQ(single.evenPointGet(3).x, 7);
  krCBezierCurve none({}, 10);
  EXPECT_EQ(none.evenPointGet(3).x, 0);
  // All knots coincide, so the curve has no length to divide by.
  krCBezierCurve still({{4, 4}, {4, 4}, {4, 4}}, 10);
  krFloatPoint p = still.evenPointGet(5);
  EXPECT_EQ(p.x, 4);
  EXPECT_FALSE(std::isnan(p.y));
}

TEST_F(ValueTypes, GraphsInterpolateBetweenTheirPoints) {
  krCGraph<float> fade;
  // A graph without points gives 0.
  EXPECT_EQ(fade.valueGet(10), 0.0f);
  fade.dataAdd(0, 1.0f);
  // The first argument is the time since the previous point, not an absolute time.
  fade.dataAdd(1000, 0.0f);
  EXPECT_FLOAT_EQ(fade.valueGet(0), 1.0f);
  // A quarter of the way from 1 to 0. Times outside the graph, below, give the nearest end's
  // value.
  EXPECT_FLOAT_EQ(fade.valueGet(250), 0.75f);
  EXPECT_FLOAT_EQ(fade.valueGet(1000), 0.0f);
  EXPECT_FLOAT_EQ(fade.valueGet(5000), 0.0f);
  EXPECT_FLOAT_EQ(fade.valueGet(-10), 1.0f);
  EXPECT_TRUE(DebugOutput().empty());

  krCGraph<float> late;
  late.dataAdd(500, 2.0f);
  EXPECT_TRUE(Reported("ERROR(krCGraph<float>::dataAdd) First value must have a duration of 0.\n"));
  // The wrong duration is reported, but the value is kept.
  EXPECT_FLOAT_EQ(late.valueGet(0), 2.0f);

  krCGraph<float> steps;
  steps.dataAdd(0, 1);
  steps.dataAdd(100, 2);
  // A duration of 0 puts a second point at time 100, which makes a jump from 2 to 3.
  steps.dataAdd(0, 3);
  EXPECT_FLOAT_EQ(steps.valueGet(100), 3);
  steps.dataAdd(100, 4);
  // With a further point at 200 the graph no longer ends at 100, and the first of the two points
  // there now gives the value.
  EXPECT_FLOAT_EQ(steps.valueGet(100), 2);

  // The value passed here is the point at time 0, so the first dataAdd may have a duration.
  krCGraph<krCColour> tint{krCColour()};
  tint.dataAdd(100, krCColour(0, 0, 0, 0));
  ExpectColour(tint.valueGet(50), 0.5f, 0.5f, 0.5f, 0.5f);
}

}  // namespace
