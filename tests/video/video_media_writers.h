// The video tests' own media: short clips encoded by FFmpeg's encoders at test
// time (H.264 through libx264, MPEG-4 part 2 and AAC through libavcodec's
// own encoders), each frame a left and a right half in two flat colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ClipSpec {
  int width = 160;
  int height = 120;
  int milliseconds = 2000;
  int fps = 25;
  bool h264 = true;      // else MPEG-4 part 2
  bool audio = true;     // an AAC track beside the pictures
  std::string muxer = "mp4";  // or "3gp"
  uint8_t left[3] = {0, 200, 0};
  uint8_t right[3] = {0, 0, 200};
};

// The clip's bytes; empty (and *error) when an encoder or the muxer is missing.
std::vector<uint8_t> MakeClip(const ClipSpec& clipSpec, std::string* error);
