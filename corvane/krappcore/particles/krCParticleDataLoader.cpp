/*
 * Reads a particle file's text, a run of commands in the form name=value;, into a new
 * krCParticleData. The main loop cuts a name off the front of the text, and the matching reader
 * consumes its value through the closing ';', so the next pass starts at the next command. The
 * number readers bring out-of-range values to a bound and report them rather than give up on the
 * file. mFileName and mCommand hold the current place for those reports, so they are set before a
 * reader runs.
 */
#include "krappcore/particles/krCParticleDataLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "krcore/debug/krDebugReport.h"
#include "krcore/src/krNCoreUtils.h"

namespace {

// Spreads are kept as whole 1/2048ths.
constexpr float kRangeScale = 2048.0f;

// Every number a particle file gives lies within these bounds; a value beyond
// them is reported with the file and brought to the nearer bound.
// Any number: its spread times 2048 still fits 32 bits.
constexpr float kNumberLimit = 1000000.0f;
// Particles an emitter keeps, each a sprite of its own.
constexpr s32 kMaxParticlesLimit = 10000;
// Lifetimes and colour-graph times in ms: about eleven days, far from the
// 32-bit end that particle ages and emitter clocks add up to.
constexpr s32 kDurationLimitMs = 1000000000;
// The time an emitter runs ahead at its start, in 32 ms steps over every particle.
constexpr s32 kPrerunLimitMs = 60000;

// Degrees to radians with pi as the nearest float, the quotient in double.
float radians(float degrees) {
  // Multiplying in double and rounding once at the end makes 180 degrees come out as exactly the
  // float 3.1415927.
  return static_cast<float>(degrees * (static_cast<double>(3.1415927f) / 180.0));
}

bool startsWith(const krStr& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

}  // namespace

// The caller owns the returned object. Settings the file does not name keep the defaults of
// krCParticleData, and an empty text returns them all unchanged.
krCParticleData* krCParticleDataLoader::particleDataCreateFromFile(const krCResourceName& file) {
  krCFileReports reports("krCParticleDataLoader::particleDataCreateFromFile", file.pathGet());
  auto* data = new krCParticleData();
  krStr text = krNCoreUtils::strGetFromFile(file);
  mFileName = file.pathGet();
  while (!text.empty()) {
    mCommand = text.chunk();
    const krStr& c = mCommand;
    if (c == "imageFileName") {
      data->imageLoad(krCResourceName(stringValueGet(text), 0));
    } else if (c == "animFileName") {
      data->animationLoad(krCResourceName(stringValueGet(text), 0));
    } else if (c == "alphaMode") {
      alphaValueInitialise(*data, stringValueGet(text));
    } else if (c == "linkToEmitter") {
      linkModeInitialise(*data, stringValueGet(text));
    } else if (c == "maxParticles") {
      data->mMaxParticles = atMost(s32ValueGet(text), kMaxParticlesLimit);
    } else if (c == "particleLifeMs") {
      data->mParticleLifeMs = atMost(s32ValueGet(text), kDurationLimitMs);
    } else if (c == "emitterLifeMs") {
      data->mEmitterLifeMs = atMost(s32ValueGet(text), kDurationLimitMs);
    } else if (c == "emitSpeed") {
      data->mEmitSpeed = f32ValueGet(text);
      // f32Get accepts a minus sign, unlike s32Get, so a negative speed has to be caught here.
      if (data->mEmitSpeed < 0.0f) {
        krError("krCParticleDataLoader::particleDataCreateFromFile",
                "emitSpeed %g in particle file %s is below 0; 0 is used.\n", static_cast<double>(data->mEmitSpeed),
                mFileName.c_str());
        data->mEmitSpeed = 0.0f;
      }
    } else if (c == "emitPosXY") {
      vec2dValueWithRangeSet(text, data->mEmitPos, data->mEmitPosRange);
    } else if (c == "velocityXY") {
      vec2dValueWithRangeSet(text, data->mVelocity, data->mVelocityRange);
    } else if (c == "velocityDeltaXY") {
      vec2dValueWithRangeSet(text, data->mAcceleration, data->mAccelerationRange);
    } else if (c == "scale") {
      f32ValueWithRangeSet(text, data->mScale, data->mScaleRange);
    } else if (c == "scaleDelta") {
      f32ValueWithRangeSet(text, data->mScaleDelta, data->mScaleDeltaRange);
    } else if (c == "angle") {
      angleValueInitialise(*data, text, data->mAngle, data->mAngleRange);
    } else if (c == "angleDelta") {
      angleValueInitialise(*data, text, data->mAngleDelta, data->mAngleDeltaRange);
    } else if (c == "colour") {
      colourInitialise(*data, text);
    } else if (c == "colourGraph") {
      colourGraphInitialise(*data, text);
    } else if (c == "prerun") {
      data->mPrerun = atMost(s32ValueGet(text), kPrerunLimitMs);
    } else if (!c.empty() || !text.empty()) {
      // An unknown name, or none before a stray "=": its value is dropped
      // through the next ";" so that reading always moves on.
      krError("krCParticleDataLoader::particleDataCreateFromFile", "Unknown particle command:%s in particle file %s\n",
              c.c_str(), mFileName.c_str());
      text.tokenGet(";");
    }
  }
  return data;
}

// Removes one expected separator and the blanks on both sides of it, so a number can be read
// straight after. When another character stands there it is reported and removed all the same: ':
// 5;' read for '=' still leaves '5;'. Empty text is reported and left empty.
void krCParticleDataLoader::charStrip(krStr& text, const char* character) {
  text.trimLeft();
  if (!text.empty() && text[0] == character[0]) {
    text.erase(0, 1);
  } else {
    krError("krCParticleDataLoader::charStrip", "Expected to find a '%s' after command %s in particle file %s\n",
            character, mCommand.c_str(), mFileName.c_str());
    if (!text.empty()) text.erase(0, 1);
  }
  text.trimLeft();
}

// Takes digits from the very front, so the caller has to strip blanks first. A sign is not a
// digit: '-5' is reported, gives 0 and stays in the text for the caller to drop.
s32 krCParticleDataLoader::s32Get(krStr& text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) {
    krError("krCParticleDataLoader::s32Get", "Expected a number value after command %s in particle file %s",
            mCommand.c_str(), mFileName.c_str());
    return 0;
  }
  const krStr number(text.data(), digits);
  text.erase(0, digits);
  s64 value = 0;
  for (char digit : number) {
    value = value * 10 + (digit - '0');
    // Checked after each digit, so a long run of digits returns here well before the s64 could
    // overflow. The digits were erased from the text beforehand, so reading goes on behind the
    // whole number.
    if (value > INT32_MAX) {
      krError("krCParticleDataLoader::s32Get",
              "Value %s after command %s in particle file %s is above 2147483647; 2147483647 is used.\n",
              number.c_str(), mCommand.c_str(), mFileName.c_str());
      return INT32_MAX;
    }
  }
  return static_cast<s32>(value);
}

s32 krCParticleDataLoader::atMost(s32 value, s32 limit) {
  if (value <= limit) return value;
  krError("krCParticleDataLoader::particleDataCreateFromFile", "%s %d in particle file %s is above %d; %d is used.\n",
          mCommand.c_str(), value, mFileName.c_str(), limit, limit);
  return limit;
}

float krCParticleDataLoader::f32Get(krStr& text) {
  size_t length = 0;
  // Exponents and plus signs are not part of a number here: '1e3' reads as 1 and leaves 'e3' in
  // the text for the caller.
  while (length < text.size() &&
         ((text[length] >= '0' && text[length] <= '9') || text[length] == '.' || text[length] == '-'))
    ++length;
  if (length == 0) {
    krError("krCParticleDataLoader::f32Get", "Expected a number value after command %s in particle file %s\n",
            mCommand.c_str(), mFileName.c_str());
    return 0.0f;
  }
  const krStr number(text.data(), length);
  text.erase(0, length);
  const float value = number.floatGet();
  if (std::fabs(value) <= kNumberLimit) return value;
  // Digits alone never read as "not a number"; a long run reads as infinite.
  const float used = value < 0.0f ? -kNumberLimit : kNumberLimit;
  krError("krCParticleDataLoader::f32Get",
          "Value %s after command %s in particle file %s is outside -1000000 to 1000000; %g is used.\n",
          number.c_str(), mCommand.c_str(), mFileName.c_str(), static_cast<double>(used));
  return used;
}

// Common start of the number and string values: strips the '=' and looks ahead for a ';' without
// consuming up to it. The caller passes its own name so that the report points to the right
// reader.
void krCParticleDataLoader::valueBegin(krStr& text, const char* method) {
  charStrip(text, "=");
  if (text.find(';') == krStr::npos)
    krError(method, "Expected to find a ';' at the end of command %s in particle file %s\n",
            mCommand.c_str(), mFileName.c_str());
}

krStr krCParticleDataLoader::stringValueGet(krStr& text) {
  valueBegin(text, "krCParticleDataLoader::stringValueGet");
  return text.tokenGet(";");
}

s32 krCParticleDataLoader::s32ValueGet(krStr& text) {
  valueBegin(text, "krCParticleDataLoader::s32ValueGet");
  const s32 value = s32Get(text);
  text.tokenGet(";");
  return value;
}

float krCParticleDataLoader::f32ValueGet(krStr& text) {
  valueBegin(text, "krCParticleDataLoader::f32ValueGet");
  const float value = f32Get(text);
  text.tokenGet(";");
  return value;
}

void krCParticleDataLoader::f32ValueWithRangeSet(krStr& text, float& value, s32& range) {
  valueBegin(text, "krCParticleDataLoader::f32ValueWithRangeSet");
  value = f32Get(text);
  text.trimLeft();
  if (text.size() >= 8 && startsWith(text, "rndRange")) {
    text.tokenGet("rndRange");
    text.trimLeft();
    charStrip(text, "=");
    const float spread = f32Get(text);
    // The value is lowered by the spread so that an offset from 0 upward covers both sides.
    // 'scale=1 rndRange=0.25;' stores 0.75 and 512; in krCParticleData::rangeOffsetGet a draw of
    // 256 then adds 0.25 and gives 1 again.
    value -= spread;
    range = static_cast<s32>(spread * kRangeScale);
  }
  text.tokenGet(";");
}

void krCParticleDataLoader::angleValueInitialise(krCParticleData&, krStr& text, float& value, s32& range) {
  valueBegin(text, "krCParticleDataLoader::angleValueInitialise");
  value = radians(f32Get(text));
  text.trimLeft();
  if (text.size() >= 8 && startsWith(text, "rndRange")) {
    text.tokenGet("rndRange");
    text.trimLeft();
    charStrip(text, "=");
    // The spread is turned into radians before it is scaled, so value and range share a unit. For
    // 'angle=180 rndRange=90;' the value becomes about 1.5708 and the range 1.5708 * 2048, cut to
    // 3216.
    const float spread = radians(f32Get(text));
    value -= spread;
    range = static_cast<s32>(spread * kRangeScale);
  }
  text.tokenGet(";");
}

void krCParticleDataLoader::vec2dValueWithRangeSet(krStr& text, krVec2d& value, krPoint& range) {
  valueBegin(text, "krCParticleDataLoader::vec2dValueWithRangeSet");
  value.x = f32Get(text);
  charStrip(text, ",");
  value.y = f32Get(text);
  text.trimLeft();
  if (text.size() >= 10 && startsWith(text, "rndRangeXY")) {
    text.tokenGet("rndRangeXY");
    text.trimLeft();
    charStrip(text, "=");
    // Pair spreads are whole units.
    const s32 spreadX = static_cast<s32>(f32Get(text));
    charStrip(text, ",");
    const s32 spreadY = static_cast<s32>(f32Get(text));
    // 'velocityXY=10,-20 rndRangeXY=4,6;' gives the value 6,-26 and the range 8192,12288.
    // Fractions of a spread were cut off above, 2.7 counting as 2. The products below fit s32
    // because f32Get keeps a spread within 1000000: 1000000 * 2048 = 2048000000.
    value.x -= static_cast<float>(spreadX);
    value.y -= static_cast<float>(spreadY);
    range = krPoint(spreadX * 2048, spreadY * 2048);
  }
  text.tokenGet(";");
}

// Reports a wrong length and nothing more; the callers go on to build the colour from the text
// they have.
void krCParticleDataLoader::colourCheck(const krStr& colour, const char* method, const char* where) {
  if (colour.size() != 8)
    krError(method,
            "Expected colour values to be 8 characters long, eg 'ff7300c8' in a %s, in particle file %s\n", where,
            mFileName.c_str());
}

void krCParticleDataLoader::colourInitialise(krCParticleData& data, krStr& text) {
  charStrip(text, "=");
  krStr colour = text.tokenGet(";");
  colour.trimRight();
  colourCheck(colour, "krCParticleDataLoader::colourInitialise", "colour setting");
  data.mColour = krCColour(colour);
}

// Reads a first colour, then pairs of a colour and a duration. 'ff0000ff, 00ff00ff, 500, 0000ffff,
// 250;' starts the graph at ff0000ff, then adds 00ff00ff with 500 and 0000ffff with 250, time
// ending at 750.
void krCParticleDataLoader::colourGraphInitialise(krCParticleData& data, krStr& text) {
  charStrip(text, "=");
  // The first colour ends at the first "," wherever it stands.
  krStr first = text.tokenGet(",");
  first.trimRight();
  colourCheck(first, "krCParticleDataLoader::colourGraphInitialise", "colourGraph");
  data.mColourGraph = std::make_unique<krCGraph<krCColour>>(krCColour(first));
  text.trimLeft();
  krStr pairs = text.tokenGet(";");
  // Gives the last duration a closing comma like the others, so the loop needs no special end
  // case. It has to happen before the view below is taken, as growing the string can move its
  // buffer.
  pairs += ",";
  // The pairs are walked with a view rather than cut off the front of the
  // text one by one, which took time in the square of a long graph's length.
  std::string_view rest(pairs);
  const auto trimLeft = [&rest] {
    while (!rest.empty() && krStr::isWhitespace(rest.front())) rest.remove_prefix(1);
  };
  s32 time = 0;  // the last key's time: keys stay within kDurationLimitMs
  // A pass removes at least one character, up to a comma or the whole rest, so the loop ends even
  // on malformed text.
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    if (comma == std::string_view::npos)
      krError("krCParticleDataLoader::colourGraphInitialise",
              "Expected a ',' between colour values and durations in a colourGraph, in particle file %s\n",
              mFileName.c_str());
    // The colour runs to the comma (a zero byte before it ends it), or is the whole rest.
    krStr colour(rest.data(), comma == std::string_view::npos
                                  ? rest.size()
                                  : std::min(comma, std::string_view(rest.data(), comma).find('\0')));
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    colour.trimRight();
    colourCheck(colour, "krCParticleDataLoader::colourGraphInitialise", "colourGraph");
    trimLeft();
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // s32Get erases from the string it is given, so it works on a copy of the digits while the
    // view is moved on separately.
    krStr number(rest.data(), digits);
    rest.remove_prefix(digits);
    s32 duration = s32Get(number);
    // Compared by subtraction because time + duration could overflow s32: a duration may be as
    // large as 2147483647. At time 999999000 a duration of 5000 is cut to 1000; once time reaches
    // the limit, later durations become 0.
    if (duration > kDurationLimitMs - time) {
      krError("krCParticleDataLoader::colourGraphInitialise",
              "Duration %d after time %d ms in a colourGraph in particle file %s ends past %d ms; %d is used.\n",
              duration, time, mFileName.c_str(), kDurationLimitMs, kDurationLimitMs - time);
      duration = kDurationLimitMs - time;
    }
    time += duration;
    comma = rest.find(',');
    if (comma == std::string_view::npos)
      krError("krCParticleDataLoader::colourGraphInitialise",
              "Expected a ',' between colour values and durations in a colourGraph, in particle file %s\n",
              mFileName.c_str());
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    trimLeft();
    data.mColourGraph->dataAdd(duration, krCColour(colour));
  }
}

void krCParticleDataLoader::alphaValueInitialise(krCParticleData& data, const krStr& text) {
  if (text == "add") {
    data.mAlphaMode = 2;
  } else if (text == "subtract") {
    data.mAlphaMode = 3;
  } else if (text == "none") {
    data.mAlphaMode = 0;
  } else if (text == "normal") {
    data.mAlphaMode = 4;
  } else {
    krError("krCParticleDataLoader::alphaValueInitialise",
            "Unknown alphaMode %s in particle file %s. Use none, normal, add or subtract.\n", text.c_str(),
            mFileName.c_str());
    // Same mode as 'normal', which is also the default of mAlphaMode.
    data.mAlphaMode = 4;
  }
}

// With false, startStateGet adds the emitter's position to a particle's start; with true it leaves
// the start relative to the emitter. Other words are reported and count as false.
void krCParticleDataLoader::linkModeInitialise(krCParticleData& data, const krStr& text) {
  if (text == "true" || text == "false") {
    data.mLinkToEmitter = text == "true";
    return;
  }
  krError("krCParticleDataLoader::linkModeInitialise",
          "Expect a value of 'true' or 'false' for linkToEmitter in particle file %s.\n", mFileName.c_str());
  data.mLinkToEmitter = false;
}
