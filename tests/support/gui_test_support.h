// Small makers of the files GUI tests put in a data folder: the bytes of a
// file on disk, a solid PNG, and a square-wave WAV.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine_image/image_file_writers.h"

namespace guitest {

// The whole file; empty when it cannot be read (the test then fails on the
// missing data, not here).
inline std::string FileRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A PNG of one colour all over, with its alpha channel.
inline std::string SolidPng(u32 width, u32 height, Rgba colour) {
  const Bytes bytes = WritePngRgb(MakeSolid(width, height, colour), true);
  return std::string(bytes.begin(), bytes.end());
}

// A mono 16-bit PCM WAV of a square wave: `frames` samples at `rate`,
// flipping between +amplitude and -amplitude every `halfPeriod` samples.
inline std::string SquareWav(uint32_t frames, int amplitude, uint32_t halfPeriod, uint32_t rate = 22050) {
  std::string out;
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  out += "RIFF";
  put(36 + frames * 2, 4);
  out += "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  out += "data";
  put(frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) put(static_cast<uint16_t>((i / halfPeriod) % 2 ? amplitude : -amplitude), 2);
  return out;
}

// The click the GUI's buttons play: a tenth of a second at 22050 Hz.
inline std::string ClickWav(int amplitude = 6000) { return SquareWav(2205, amplitude, 20); }

}  // namespace guitest
