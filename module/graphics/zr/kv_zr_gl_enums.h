// GL numbers the renderer uses beyond those of the GL layer's list.
#pragma once

#include "graphics/gl/kv_gl_enums.h"

namespace kvzr {
constexpr GLenum GL_MAX_TEXTURE_SIZE = 0x0D33;
constexpr GLenum GL_SHORT = 0x1402;
constexpr GLenum GL_UNSIGNED_SHORT = 0x1403;
constexpr GLenum GL_CLAMP_TO_EDGE = 0x812F;
constexpr GLenum GL_NEAREST_MIPMAP_NEAREST = 0x2700;
constexpr GLenum GL_LINEAR_MIPMAP_NEAREST = 0x2701;
constexpr GLenum GL_LINEAR_MIPMAP_LINEAR = 0x2703;
constexpr GLenum GL_ONE_MINUS_SRC_COLOR = 0x0301;
constexpr GLenum GL_NOTEQUAL = 0x0205;
constexpr GLenum GL_GEQUAL = 0x0206;
constexpr GLenum GL_DOT3_RGB = 0x86AE;
constexpr GLenum GL_SRC1_RGB = 0x8581;
constexpr GLenum GL_OPERAND1_RGB = 0x8591;
constexpr GLenum GL_SRC_ALPHA_OPERAND = 0x0302;
constexpr GLenum GL_BLEND_ENV = 0x0BE2;  // GL_BLEND as a texture-environment mode
// The OES paletted formats, GL_PALETTE4_RGB8_OES … GL_PALETTE8_RGB5_A1_OES.
constexpr GLenum GL_PALETTE4_RGB8_OES = 0x8B90;
constexpr GLenum GL_PALETTE8_RGB8_OES = 0x8B95;

// Extension indices of the GL layer's scan.
constexpr s32 kExtAtiTexCoordFormats = 48;
constexpr s32 kExtPalettedTextures = 69;
}  // namespace kvzr
