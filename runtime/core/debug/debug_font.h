// The built-in font of the debug print.
#pragma once

#include <array>

#include "vkt/vkt_types.h"

using DebugFontTable = std::array<std::array<u8, 7>, 128>;
const DebugFontTable& DebugFontGlyphs();
