// A piecewise-linear value over an integer key (a time in ms): points each
// placed a duration after the one before.
#pragma once

#include <cstdint>
#include <vector>

#include "krcore/debug/krDebugReport.h"
#include "krcore/krValueTypes.h"

template <typename T>
struct krCGraphNames;
template <>
struct krCGraphNames<float> {
  static constexpr const char* dataAdd = "krCGraph<float>::dataAdd";
};
template <>
struct krCGraphNames<krCColour> {
  static constexpr const char* dataAdd = "krCGraph<class krCColour>::dataAdd";
};

template <typename T>
class krCGraph {
 public:
  krCGraph() = default;
  explicit krCGraph(const T& first) { mPoints.push_back({0, first}); }

  void dataAdd(s32 duration, const T& value) {
    if (mPoints.empty()) {
      if (duration != 0) krReport(krCGraphNames<T>::dataAdd, "First value must have a duration of 0.\n");
      mPoints.push_back({0, value});
      return;
    }
    // Keys stay within 32 bits: a sum past either end stops at that end.
    const s64 key = s64(mPoints.back().key) + duration;
    mPoints.push_back({Narrow(key), value});
  }

  // An empty graph gives the type's empty value (0 for floats).
  T valueGet(s32 key) const {
    if (mPoints.empty()) return T();
    if (key >= mPoints.back().key) return mPoints.back().value;
    size_t at = 0;
    while (at < mPoints.size() && mPoints[at].key < key) ++at;
    if (at == 0 || mPoints[at].key == key) return mPoints[at].value;
    const Point& p = mPoints[at - 1];
    const Point& q = mPoints[at];
    // Keys in file order may fall as well as rise; the differences are wide.
    return Interpolate(p.value, q.value, s64(q.key) - p.key, s64(key) - p.key);
  }

 private:
  struct Point {
    s32 key;
    T value;
  };
  static float Interpolate(float p, float q, s64 span, s64 offset) {
    return p + ((q - p) / static_cast<float>(span)) * static_cast<float>(offset);
  }
  static krCColour Interpolate(const krCColour& p, const krCColour& q, s64 span, s64 offset) {
    return p + ((q - p) / Narrow(span)) * Narrow(offset);
  }
  static s32 Narrow(s64 value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<s32>(value);
  }

  std::vector<Point> mPoints;
};
