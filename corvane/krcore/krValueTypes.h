// The framework's small value types: an integer point, a float point, an RGBA
// colour of floats and a 2D affine transform.
#pragma once

#include "krcore/krStr.h"

struct krPoint {
  krPoint() = default;
  krPoint(s32 xIn, s32 yIn) : x(xIn), y(yIn) {}
  virtual ~krPoint() = default;
  krPoint(const krPoint&) = default;
  krPoint& operator=(const krPoint&) = default;
  krPoint operator-(const krPoint& other) const { return krPoint(x - other.x, y - other.y); }

  s32 x;
  s32 y;
};

struct krFloatPoint {
  float x = 0.0f;
  float y = 0.0f;
};

class krCColour {
 public:
  krCColour() = default;
  krCColour(float red, float green, float blue, float alpha) : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}
  // RRGGBBAA in hexadecimal; another length is reported and read all the same.
  explicit krCColour(const krStr& text);
  virtual ~krCColour() = default;
  krCColour(const krCColour&) = default;
  krCColour& operator=(const krCColour&) = default;

  float redGet() const { return mRed; }
  float greenGet() const { return mGreen; }
  float blueGet() const { return mBlue; }
  float alphaGet() const { return mAlpha; }
  void alphaSet(float alpha) { mAlpha = alpha; }

  // Channels above 1.0 become 1.0.
  krCColour operator+(const krCColour& other) const;
  krCColour operator-(const krCColour& other) const;
  krCColour operator*(s32 n) const;
  krCColour operator/(s32 n) const;

 private:
  float mRed = 1.0f;
  float mGreen = 1.0f;
  float mBlue = 1.0f;
  float mAlpha = 1.0f;
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty); element (row r, column k)
// is field r + 2·k.
class krAffineMtx2d {
 public:
  krAffineMtx2d() = default;
  virtual ~krAffineMtx2d() = default;
  krAffineMtx2d(const krAffineMtx2d&) = default;
  krAffineMtx2d& operator=(const krAffineMtx2d&) = default;

  void identitySet() { *this = krAffineMtx2d(); }
  void elementsSet(float a, float b, float c, float d, float tx, float ty);
  // Scale, then rotate by angle (radians, from +x towards +y), then move.
  void transformBuild(float x, float y, float sx, float sy, float angle);
  void transformBuildFromPoint(const krPoint& translation, float sx, float sy, float angle);
  void pointTransform(const float in[2], float out[2]) const;
  void pointsTransform(const float* in, float* out, s32 count) const;
  // False and (0, 0) when the matrix cannot be inverted.
  bool pointInverseTransform(const float in[2], float out[2]) const;
  // This becomes this ∘ n: n applies first.
  krAffineMtx2d& operator*=(const krAffineMtx2d& n);
  friend krAffineMtx2d operator*(krAffineMtx2d m, const krAffineMtx2d& n) { return m *= n; }

  // Outside the 2 × 3 elements: reported; set writes nothing and get gives 0.
  void set(s32 row, s32 column, float value);
  float get(s32 row, s32 column) const;

 private:
  float* element(s32 row, s32 column, const char* method) const;

  float mElements[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};  // a, b, c, d, tx, ty
};
