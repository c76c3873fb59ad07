/*
 * Provides arithmetic on colours with float channels, and 2D affine transforms for points. A
 * matrix is six floats stored column by column: elements 0 and 1 hold the image of the x axis, 2
 * and 3 that of the y axis, 4 and 5 the translation. Building, multiplying, transforming and
 * indexed access share this layout, so a change to it must reach them all.
 */
#include "krcore/krValueTypes.h"

#include <cmath>
#include <cstdlib>

#include "krcore/debug/krDebugReport.h"

krCColour::krCColour(const krStr& text) {
  // A wrong length is reported but parsing goes on: "FF" reads as 0x000000FF, giving alpha 1 and
  // the other channels 0.
  if (text.characterCountGet() != 8)
    krError("krCColour::krCColour",
            "Expected an 8 character hex string when creating an krCColour from a string (%s).\n", text.c_str());
  // As a formatted hexadecimal input reads it; a number past 32 bits saturates.
  unsigned long long value = std::strtoull(text.c_str(), nullptr, 16);
  u32 word = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(value);
  // Red sits in the top byte and alpha in the lowest: "FF800040" gives red 1, green about 0.502,
  // blue 0 and alpha about 0.251.
  mRed = static_cast<float>((word >> 24) & 0xFF) / 255.0f;
  mGreen = static_cast<float>((word >> 16) & 0xFF) / 255.0f;
  mBlue = static_cast<float>((word >> 8) & 0xFF) / 255.0f;
  mAlpha = static_cast<float>(word & 0xFF) / 255.0f;
}

namespace {
// Holds only the upper end; a negative channel passes through.
float Capped(float channel) { return channel > 1.0f ? 1.0f : channel; }
}  // namespace

krCColour krCColour::operator+(const krCColour& o) const {
  return krCColour(Capped(mRed + o.mRed), Capped(mGreen + o.mGreen), Capped(mBlue + o.mBlue), Capped(mAlpha + o.mAlpha));
}
krCColour krCColour::operator-(const krCColour& o) const {
  return krCColour(mRed - o.mRed, mGreen - o.mGreen, mBlue - o.mBlue, mAlpha - o.mAlpha);
}
krCColour krCColour::operator*(s32 n) const {
  float f = static_cast<float>(n);
  return krCColour(mRed * f, mGreen * f, mBlue * f, mAlpha * f);
}
krCColour krCColour::operator/(s32 n) const {
  float f = static_cast<float>(n);
  return krCColour(mRed / f, mGreen / f, mBlue / f, mAlpha / f);
}

void krAffineMtx2d::elementsSet(float a, float b, float c, float d, float tx, float ty) {
  float values[6] = {a, b, c, d, tx, ty};
  for (int i = 0; i < 6; ++i) mElements[i] = values[i];
}

// Scales first, then rotates, then translates. With sx 2, a quarter turn and translation (10, 20),
// the point (1, 0) lands on about (10, 22).
void krAffineMtx2d::transformBuild(float x, float y, float sx, float sy, float angle) {
  float s = std::sin(-angle);
  float c = std::cos(-angle);
  elementsSet(c * sx, -s * sx, s * sy, c * sy, x, y);
}

void krAffineMtx2d::transformBuildFromPoint(const krPoint& translation, float sx, float sy, float angle) {
  transformBuild(static_cast<float>(translation.x), static_cast<float>(translation.y), sx, sy, angle);
}

void krAffineMtx2d::pointTransform(const float in[2], float out[2]) const {
  const float* m = mElements;
  // Both inputs are read before the output is written, so in and out may be the same array.
  float x = in[0], y = in[1];
  out[0] = m[0] * x + m[2] * y + m[4];
  out[1] = m[1] * x + m[3] * y + m[5];
}

void krAffineMtx2d::pointsTransform(const float* in, float* out, s32 count) const {
  for (s32 i = 0; i < count; ++i) pointTransform(in + 2 * i, out + 2 * i);
}

bool krAffineMtx2d::pointInverseTransform(const float in[2], float out[2]) const {
  const float* m = mElements;
  float det = m[0] * m[3] - m[2] * m[1];
  // A zero determinant, as a zero scale gives, has no inverse, so the output becomes (0, 0) and
  // the result is false.
  if (det == 0.0f) {
    out[0] = out[1] = 0.0f;
    return false;
  }
  float inv = 1.0f / det;
  float u = (in[0] - m[4]) * inv;
  float v = (in[1] - m[5]) * inv;
  out[0] = u * m[3] - m[2] * v;
  out[1] = v * m[0] - u * m[1];
  return true;
}

// The result applies n first and this matrix second. The products are computed before elementsSet
// stores them, so a matrix can be multiplied by itself.
krAffineMtx2d& krAffineMtx2d::operator*=(const krAffineMtx2d& n) {
  const float a = mElements[0], b = mElements[1], c = mElements[2], d = mElements[3], tx = mElements[4],
              ty = mElements[5];
  const float* o = n.mElements;
  elementsSet(a * o[0] + c * o[1], b * o[0] + d * o[1], a * o[2] + c * o[3], b * o[2] + d * o[3],
              a * o[4] + c * o[5] + tx, b * o[4] + d * o[5] + ty);
  return *this;
}

float* krAffineMtx2d::element(s32 row, s32 column, const char* method) const {
  if (row < 0 || row > 1) {
    krReport(method, "krAffineMtx2d only has 2 rows.\n");
    return nullptr;
  }
  if (column < 0 || column > 2) {
    krReport(method, "krAffineMtx2d only has 3 columns.\n");
    return nullptr;
  }
  // Row 1, column 2 is element 5, the y translation.
  return const_cast<float*>(&mElements[row + 2 * column]);
}

void krAffineMtx2d::set(s32 row, s32 column, float value) {
  if (float* at = element(row, column, "krAffineMtx2d::set")) *at = value;
}

float krAffineMtx2d::get(s32 row, s32 column) const {
  const float* at = element(row, column, "krAffineMtx2d::get");
  return at ? *at : 0.0f;
}
