#pragma once

#include <cstdint>
#include <vector>

std::vector<int16_t> ToneSamples(int rate, int milliseconds);
// A mono 16-bit WAV file of a 440 Hz tone.
std::vector<uint8_t> MakeWav(int rate, int milliseconds);
// The same tone as a raw MP3 stream (MPEG-1 layer III frames); empty without an MP3 encoder.
std::vector<uint8_t> MakeMp3(int rate, int milliseconds);
