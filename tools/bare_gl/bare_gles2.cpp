/*
 * Looks up OpenGL ES entry points in a surface's library and draws through the resulting table of
 * function pointers instead of linked symbols. Gles2CallsBind fills the table, and the other two
 * functions take it as their only way to reach GL, so it has to run first. GL calls act on the
 * current context, so the surface must already be open when a program is built or state is set.
 * TexturedProgramUse leaves its program in use with its uniforms filled in, ready for draw calls
 * that supply the vertex arrays.
 */
#include "tools/bare_gl/bare_gles2.h"

namespace baregl {

namespace {

// The attribute and uniform names here are looked up as strings in TexturedProgramUse, so a rename
// has to be made in both places.
constexpr const char* kVertex =
    "attribute vec4 position;\nattribute vec2 uv;\nuniform mat4 screen;\nvarying vec2 texel;\n"
    "void main() { texel = uv; gl_Position = screen * position; }\n";
constexpr const char* kFragment =
    "precision mediump float;\nuniform sampler2D image;\nvarying vec2 texel;\n"
    "void main() { gl_FragColor = texture2D(image, texel); }\n";
constexpr const char* kColouredVertex =
    "attribute vec4 position;\nattribute vec2 uv;\nattribute vec4 colour;\nuniform mat4 screen;\n"
    "varying vec2 texel;\nvarying vec4 tint;\n"
    "void main() { texel = uv; tint = colour; gl_Position = screen * position; }\n";
constexpr const char* kColouredFragment =
    "precision mediump float;\nuniform sampler2D image;\nvarying vec2 texel;\nvarying vec4 tint;\n"
    "void main() { gl_FragColor = texture2D(image, texel) * tint; }\n";

}  // namespace

Gles2Calls Gles2CallsBind(const BareSurface& surface) {
  Gles2Calls c{};
// The field gives the pointer type and the stringised second argument gives the symbol to find, so
// a new call needs a field in Gles2Calls and one FIND here.
#define FIND(field, name) surface.Bind(#name, &c.field)
  FIND(clearColor, glClearColor); FIND(clear, glClear);
  FIND(genTextures, glGenTextures); FIND(deleteTextures, glDeleteTextures); FIND(bindTexture, glBindTexture);
  FIND(texImage2D, glTexImage2D); FIND(texParameteri, glTexParameteri); FIND(pixelStorei, glPixelStorei);
  FIND(enable, glEnable); FIND(disable, glDisable); FIND(blendFunc, glBlendFunc);
  FIND(viewport, glViewport); FIND(createShader, glCreateShader); FIND(shaderSource, glShaderSource);
  FIND(compileShader, glCompileShader); FIND(createProgram, glCreateProgram); FIND(attachShader, glAttachShader);
  FIND(bindAttribLocation, glBindAttribLocation); FIND(linkProgram, glLinkProgram); FIND(getProgramiv, glGetProgramiv);
  FIND(useProgram, glUseProgram); FIND(getUniformLocation, glGetUniformLocation);
  FIND(uniformMatrix4fv, glUniformMatrix4fv); FIND(uniform1i, glUniform1i);
  FIND(enableVertexAttribArray, glEnableVertexAttribArray); FIND(vertexAttribPointer, glVertexAttribPointer);
  FIND(drawElements, glDrawElements); FIND(readPixels, glReadPixels);
#undef FIND
  return c;
}

GLuint TexturedProgramUse(const Gles2Calls& c, bool coloured, int width, int height) {
  const GLuint vertex = c.createShader(GL_VERTEX_SHADER), fragment = c.createShader(GL_FRAGMENT_SHADER);
  const char* vertexText = coloured ? kColouredVertex : kVertex;
  const char* fragmentText = coloured ? kColouredFragment : kFragment;
  c.shaderSource(vertex, 1, &vertexText, nullptr);
  c.shaderSource(fragment, 1, &fragmentText, nullptr);
  c.compileShader(vertex);
  c.compileShader(fragment);
  const GLuint program = c.createProgram();
  c.attachShader(program, vertex);
  c.attachShader(program, fragment);
  // Attribute locations take effect only at the next link, so these calls have to stay ahead of
  // linkProgram.
  c.bindAttribLocation(program, 0, "position");
  c.bindAttribLocation(program, 1, "uv");
  if (coloured) c.bindAttribLocation(program, 2, "colour");
  c.linkProgram(program);
  // Compile status is not read separately: a shader that failed to compile makes the link fail,
  // and that is what returns 0.
  GLint linked = 0;
  c.getProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) return 0;
  // glUniform calls write to the program in use, so this comes before the uniforms are set.
  c.useProgram(program);
  // Pixels to clip space, y down, as the engine's screen projection.
  const GLfloat screen[16] = {2.0f / float(width), 0, 0, 0, 0, -2.0f / float(height), 0, 0, 0, 0, -2.0f / 12288,
                              0, -1, 1, -1, 1};
  // The array is column by column, as GL_FALSE (no transpose) expects, with the offsets in the
  // last four values. At width 800, x = 0 gives -1 and x = 800 gives 2 - 1 = 1; y = 0 gives 1 and
  // y = height gives -1.
  c.uniformMatrix4fv(c.getUniformLocation(program, "screen"), 1, GL_FALSE, screen);
  c.uniform1i(c.getUniformLocation(program, "image"), 0);
  return program;
}

void SpriteStateSet(const Gles2Calls& c, int width, int height) {
  c.enable(GL_BLEND);
  c.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  c.disable(GL_DEPTH_TEST);
  c.disable(GL_DITHER);  // the engine turns dithering off at start-up
  c.viewport(0, 0, width, height);
}

}  // namespace baregl
