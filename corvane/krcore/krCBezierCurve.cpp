/*
 * Builds a smooth chain of cubic sections through the knots and samples it by distance between
 * knots. The constructor measures the sections, then solves for their control points. evenPointGet
 * turns an index into a share of the total length, finds the section it falls in and evaluates
 * that cubic. The section found is remembered between calls, so indices must not go backwards.
 */
#include "krcore/krCBezierCurve.h"

#include <cmath>

krCBezierCurve::krCBezierCurve(const std::vector<krFloatPoint>& knots, s32 pointCount)
    : mKnots(knots), mPointCount(pointCount) {
  if (mKnots.size() < 2) return;
  segmentLengthsCompute();
  if (mTotalLength > 0.0f) controlPointsCompute();
}

void krCBezierCurve::segmentLengthsCompute() {
  size_t n = mKnots.size() - 1;
  mShares.resize(n);
  mTotalLength = 0.0f;
  for (size_t s = 0; s < n; ++s) {
    float dx = mKnots[s + 1].x - mKnots[s].x, dy = mKnots[s + 1].y - mKnots[s].y;
    mShares[s] = std::sqrt(dx * dx + dy * dy);
    mTotalLength += mShares[s];
  }
  if (mTotalLength > 0.0f)
    for (float& share : mShares) share /= mTotalLength;
}

// Solves a system whose neighbours weigh 1 and whose diagonal is 2, then 4s, then 3.5, by one
// forward pass and one back-substitution. The right side must not be empty. For knots 0, 3, 6 it
// is {6, 15}: forward gives 3 and 4, back gives 1 and 4.
std::vector<float> krCBezierCurve::firstControlPointsSolve(const std::vector<float>& rhs) {
  size_t n = rhs.size();
  std::vector<float> x(n), tmp(n);
  float b = 2.0f;
  x[0] = rhs[0] * 0.5f;
  for (size_t i = 1; i < n; ++i) {
    tmp[i] = 1.0f / b;
    b = (i < n - 1 ? 4.0f : 3.5f) - tmp[i];
    x[i] = (rhs[i] - x[i - 1]) / b;
  }
  for (size_t i = 1; i < n; ++i) x[n - i - 1] -= tmp[n - i] * x[n - i];
  return x;
}

void krCBezierCurve::controlPointsCompute() {
  size_t n = mKnots.size() - 1;
  mFirstControl.resize(n);
  mSecondControl.resize(n);
  const std::vector<krFloatPoint>& k = mKnots;
  if (n == 1) {
    // A single section becomes a straight line with controls at its thirds: knots 0 and 3 give 1
    // and 2.
    mFirstControl[0] = {(2.0f * k[0].x + k[1].x) / 3.0f, (2.0f * k[0].y + k[1].y) / 3.0f};
    mSecondControl[0] = {2.0f * mFirstControl[0].x - k[0].x, 2.0f * mFirstControl[0].y - k[0].y};
    return;
  }
  for (int axis = 0; axis < 2; ++axis) {
    auto at = [axis](const krFloatPoint& p) { return axis == 0 ? p.x : p.y; };
    std::vector<float> rhs(n);
    for (size_t i = 1; i + 1 < n; ++i) rhs[i] = 4.0f * at(k[i]) + 2.0f * at(k[i + 1]);
    rhs[0] = at(k[0]) + 2.0f * at(k[1]);
    rhs[n - 1] = (8.0f * at(k[n - 1]) + at(k[n])) * 0.5f;
    std::vector<float> first = firstControlPointsSolve(rhs);
    for (size_t s = 0; s < n; ++s) {
      // Each inner knot is the midpoint of the controls around it, so the direction does not jump
      // there. The last section ends without curvature.
      float second = s + 1 < n ? 2.0f * at(k[s + 1]) - first[s + 1] : (at(k[n]) + first[n - 1]) * 0.5f;
      (axis == 0 ? mFirstControl[s].x : mFirstControl[s].y) = first[s];
      (axis == 0 ? mSecondControl[s].x : mSecondControl[s].y) = second;
    }
  }
}

krFloatPoint krCBezierCurve::evenPointGet(s32 index) {
  if (index >= mPointCount) return {};
  if (mKnots.empty()) return {};
  // No control points exist in these cases, so the code below would index empty vectors.
  if (mKnots.size() < 2 || !(mTotalLength > 0.0f)) return mKnots[0];
  float f = static_cast<float>(index) / static_cast<float>(mPointCount);
  // Takes off the sections already passed. With 4 points and shares 0.25 and 0.75, index 2 starts
  // at 0.5, leaves 0.25 after the first section, and gives t = 1/3 in the second.
  for (s32 s = 0; s < mCurrentSegment; ++s) f -= mShares[s];
  const s32 last = static_cast<s32>(mShares.size()) - 1;
  while (f > mShares[mCurrentSegment] && mCurrentSegment < last) f -= mShares[mCurrentSegment++];
  const s32 s = mCurrentSegment;
  // A section of no length between two equal knots is passed at its start.
  float t = mShares[s] > 0.0f ? f / mShares[s] : 0.0f;
  float u = 1.0f - t;
  auto cubic = [&](float k0, float p1, float p2, float k1) {
    return u * u * u * k0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + t * t * t * k1;
  };
  return {cubic(mKnots[s].x, mFirstControl[s].x, mSecondControl[s].x, mKnots[s + 1].x),
          cubic(mKnots[s].y, mFirstControl[s].y, mSecondControl[s].y, mKnots[s + 1].y)};
}
