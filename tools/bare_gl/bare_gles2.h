// The OpenGL ES 2.0 calls the benchmarks' bare loops make, bound from the
// system library, and the one minimal textured program they draw with:
// positions in pixels through a screen matrix (y down, as the engine's
// screen projection), a texel, and optionally a vertex colour that modulates it.
#pragma once

#include <GLES2/gl2.h>

#include "tools/bare_gl/bare_surface.h"

namespace baregl {

struct Gles2Calls {
  decltype(&::glClearColor) clearColor;
  decltype(&::glClear) clear;
  decltype(&::glGenTextures) genTextures;
  decltype(&::glDeleteTextures) deleteTextures;
  decltype(&::glBindTexture) bindTexture;
  decltype(&::glTexImage2D) texImage2D;
  decltype(&::glTexParameteri) texParameteri;
  decltype(&::glPixelStorei) pixelStorei;
  decltype(&::glEnable) enable;
  decltype(&::glDisable) disable;
  decltype(&::glBlendFunc) blendFunc;
  decltype(&::glViewport) viewport;
  decltype(&::glCreateShader) createShader;
  decltype(&::glShaderSource) shaderSource;
  decltype(&::glCompileShader) compileShader;
  decltype(&::glCreateProgram) createProgram;
  decltype(&::glAttachShader) attachShader;
  decltype(&::glBindAttribLocation) bindAttribLocation;
  decltype(&::glLinkProgram) linkProgram;
  decltype(&::glGetProgramiv) getProgramiv;
  decltype(&::glUseProgram) useProgram;
  decltype(&::glGetUniformLocation) getUniformLocation;
  decltype(&::glUniformMatrix4fv) uniformMatrix4fv;
  decltype(&::glUniform1i) uniform1i;
  decltype(&::glEnableVertexAttribArray) enableVertexAttribArray;
  decltype(&::glVertexAttribPointer) vertexAttribPointer;
  decltype(&::glDrawElements) drawElements;
  decltype(&::glReadPixels) readPixels;
};

// Every call of the surface's library.
Gles2Calls Gles2CallsBind(const BareSurface& surface);

// Attribute slots of the program: 0 position, 1 uv, 2 colour (when coloured).
// Compiles, links and uses it, with its screen matrix for a width x height
// surface and texture unit 0; 0 when it does not link.
GLuint TexturedProgramUse(const Gles2Calls& c, bool coloured, int width, int height);

// Sprite blending and state as the engine sets them: source alpha over,
// no depth test, no dithering, the whole surface as viewport.
void SpriteStateSet(const Gles2Calls& c, int width, int height);

}  // namespace baregl
