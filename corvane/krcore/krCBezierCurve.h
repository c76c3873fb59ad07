// A smooth curve through knots, one cubic Bezier section between each two
// neighbours, sampled at a fixed number of points asked in increasing order.
#pragma once

#include <vector>

#include "krcore/krValueTypes.h"

class krCBezierCurve {
 public:
  krCBezierCurve(const std::vector<krFloatPoint>& knots, s32 pointCount);

  // Point i of the point count; (0, 0) past the last. A curve with fewer than
  // two knots, or of no length, gives its first knot ((0, 0) without one).
  krFloatPoint evenPointGet(s32 index);

 private:
  void segmentLengthsCompute();
  void controlPointsCompute();
  static std::vector<float> firstControlPointsSolve(const std::vector<float>& rhs);

  std::vector<krFloatPoint> mKnots;
  std::vector<krFloatPoint> mFirstControl;
  std::vector<krFloatPoint> mSecondControl;
  std::vector<float> mShares;
  float mTotalLength = 0.0f;
  s32 mCurrentSegment = 0;
  s32 mPointCount;
};
