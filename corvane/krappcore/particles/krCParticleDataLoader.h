// Reads a particle file: commands of the form name "=" value ";", in any
// order, "#" starting a comment where a command is expected. Every reader
// takes the rest of the file's text and consumes its value from the front.
// Faults are reported with the command and the file and reading goes on, so
// every file is read to its end. A loader serves one file.
#pragma once

#include "krappcore/particles/krCParticleData.h"
#include "krcore/krStr.h"

class krCParticleDataLoader {
 public:
  krCParticleDataLoader() = default;
  virtual ~krCParticleDataLoader() = default;

  // A new description, all defaults where the file says nothing; never null.
  krCParticleData* particleDataCreateFromFile(const krCResourceName& file);

  // Expects the character next (blanks before and after are dropped); without
  // it, reports and drops one byte in its place.
  void charStrip(krStr& text, const char* character);
  // Leading digits (no sign); 0, reported, without any. Above 2147483647,
  // reported, 2147483647.
  s32 s32Get(krStr& text);
  // Leading run of digits, "." and "-"; 0, reported, without any. Outside
  // -1000000 to 1000000, reported, the nearer of the two.
  float f32Get(krStr& text);
  krStr stringValueGet(krStr& text);
  s32 s32ValueGet(krStr& text);
  float f32ValueGet(krStr& text);
  void f32ValueWithRangeSet(krStr& text, float& value, s32& range);
  void angleValueInitialise(krCParticleData& data, krStr& text, float& value, s32& range);
  void vec2dValueWithRangeSet(krStr& text, krVec2d& value, krPoint& range);
  void colourInitialise(krCParticleData& data, krStr& text);
  void colourGraphInitialise(krCParticleData& data, krStr& text);
  void alphaValueInitialise(krCParticleData& data, const krStr& text);
  void linkModeInitialise(krCParticleData& data, const krStr& text);

 private:
  // The "=" and the check that the value ends with a ";".
  void valueBegin(krStr& text, const char* method);
  void colourCheck(const krStr& colour, const char* method, const char* where);
  // The value, or the limit (reported with the command and the file) above it.
  s32 atMost(s32 value, s32 limit);

  krStr mFileName;
  krStr mCommand;
};
