// MP3 through libavcodec's encoder: a plain stream of MPEG audio frames, no
// tags and no container, so the bytes depend on the samples only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demogen {

// Encodes mono 16-bit samples; throws std::runtime_error when no MP3 encoder
// is available or encoding fails.
std::string Mp3Encode(const std::vector<int16_t>& samples, int rate, int kbps);

}  // namespace demogen
