// The context save and restore scenarios of the graphics probe: the real
// host's EGL is terminated and made again, and what the engine made must come
// back under the same handles with the same pixels and state.
#include "probe_restore.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "graphics/gl/kv_gl_blit.h"
#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_shaders.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_view.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"
#include "probe_report.h"
#include "probe_shim.h"
#include "probe_window.h"

using namespace kvgl;
using probe::g_report;
using probe::Setting;

namespace {

// The fallback is already in value when the config is asked, and the result code is not looked at,
// so a key that writes nothing leaves the fallback standing.
s32 Int(const char* key, s32 fallback) {
  s32 value = fallback;
  vktConfigGetInt("probe", key, &value);
  return value;
}

// Running totals that nothing here sets back to zero, unlike the shim's call counts, which
// probeshim::Reset starts afresh.
s32 g_lost = 0, g_restored = 0;
// The comma expression counts first and then gives 0 as the callback's result.
s32 CountLost(s32, void*) { return ++g_lost, 0; }
s32 CountRestored(s32, void*) { return ++g_restored, 0; }

void CountCallbacks() {
  KvGLRegister(KVGL_CALLBACK_CONTEXT_LOST, &CountLost, nullptr);
  KvGLRegister(KVGL_CALLBACK_CONTEXT_RESTORED, &CountRestored, nullptr);
}

s32 SurfaceWidth() { return vktSurfaceGetInt(4); }
s32 SurfaceHeight() { return vktSurfaceGetInt(5); }

// FNV-1a over a block: frames are compared by their hash.
u32 Hash(const u8* bytes, size_t size) {
  u32 h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

// 76800 pixels, so each buffer below holds 307200 bytes of RGBA. DrawFrame checks the surface
// against this before it reads; Capture's default 300 by 200 needs 60000 pixels.
constexpr s32 kMaxPixels = 320 * 240;
u8 g_pixels[kMaxPixels * 4];
u8 g_before[kMaxPixels * 4];

// ---- blit ----

void Blit() {
  // Draws a 64 by 64 texture one to one onto the surface and compares the pixels read back, then
  // draws a fully transparent quad over the same place.
  g_report.Add("init=%d\n", KvGLInit());
  static u8 texels[64 * 64 * 4];
  for (s32 y = 0; y < 64; ++y)
    for (s32 x = 0; x < 64; ++x) {
      u8* p = texels + (y * 64 + x) * 4;
      // Red gives the column and green the row, so no two texels are alike and a shifted or
      // flipped blit cannot match. The largest value, 63 * 4 = 252, still fits a byte.
      p[0] = u8(x * 4), p[1] = u8(y * 4), p[2] = u8(255 - y), p[3] = 255;
    }
  GLuint texture = 0;
  kvgl::glGenTextures(1, &texture);
  kvgl::glActiveTexture(GL_TEXTURE0);
  kvgl::glBindTexture(GL_TEXTURE_2D, texture);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // Only level 0 is uploaded, and GL's default minifying filter wants mipmaps, without which the
  // texture would be incomplete. Nearest sampling also hands over texels unmixed, which the exact
  // comparison needs.
  kvgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  kvgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Fixed-function GL samples a texture only while GL_TEXTURE_2D is enabled; with shaders that is
  // no valid capability.
  if (!KvGLState().programmable) kvgl::glEnable(GL_TEXTURE_2D);
  // Red, so that a pixel the quad fails to cover differs from the texture.
  kvgl::glClearColor(1, 0, 0, 1);
  kvgl::glClear(GL_COLOR_BUFFER_BIT);
  KvGLBlitQuad(0, 0, 64, 64, 0, 0, 1, 1, 255, 255, 255, 255);
  ::glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, g_pixels);
  // Read row r (from the bottom) must be texture row 63 - r.
  s32 wrongRows = 0;
  for (s32 r = 0; r < 64; ++r)
    if (std::memcmp(g_pixels + r * 64 * 4, texels + (63 - r) * 64 * 4, 64 * 4) != 0) ++wrongRows;
  // With the rows in the expected order the first pixel is texel (0, 63): red 0, green 63 * 4 =
  // 252, blue 255 - 63 = 192, alpha 255.
  g_report.Add("firstrow=%d,%d,%d,%d\nwrongrows=%d\n", g_pixels[0], g_pixels[1], g_pixels[2], g_pixels[3], wrongRows);
  // This is the start of g_pixels itself, so the one-pixel read below replaces the first pixel,
  // which has been reported by then. Column 64 is the first past the quad's 0 to 63, and the red
  // clear makes it 255,0,0,255.
  const u8* outside = g_pixels;  // a pixel right of the quad stays the clear colour
  ::glReadPixels(64, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, g_pixels);
  g_report.Add("outside=%d,%d,%d,%d\n", outside[0], outside[1], outside[2], outside[3]);

  kvgl::glBindTexture(GL_TEXTURE_2D, 0);
  if (!KvGLState().programmable) kvgl::glDisable(GL_TEXTURE_2D);
  // The area still holds the opaque texture, so a quad that is skipped, or blended by its zero
  // alpha, leaves bytes that are not zero. Only a quad that overwrites all four channels gives
  // transparent=1.
  KvGLBlitQuad(0, 0, 64, 64, 0, 0, 0, 0, 0, 0, 0, 0);
  ::glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, g_pixels);
  s32 notBlack = 0;
  for (s32 i = 0; i < 64 * 64 * 4; ++i) notBlack += g_pixels[i] != 0;
  g_report.Add("transparent=%d\n", notBlack == 0);
  g_report.Add("program=%d\n", KvGLBlitProgram() != 0);
  KvGLTerminate();
}

// ---- capture ----

struct Target {
  // format serves as both the internal and the pixel format of glTexImage2D. The texture and
  // framebuffer are handles from the kvgl calls, filled in by Capture.
  GLenum format, type;
  GLuint texture, framebuffer;
};

// Scissored clears in cells of odd sizes, colour by cell, so that a row or
// column out of place anywhere shows.
void DrawPattern(s32 width, s32 height, s32 seed) {
  // glClear keeps to the scissor box, so each clear paints one 7 by 5 cell; cells at the right and
  // top edges are cut off by the target. At 300 by 200 there are 43 by 40 cells.
  kvgl::glEnable(GL_SCISSOR_TEST);
  for (s32 cy = 0; cy * 5 < height; ++cy)
    for (s32 cx = 0; cx * 7 < width; ++cx) {
      kvgl::glScissor(cx * 7, cy * 5, 7, 5);
      // The seed shifts red and blue, so patterns with different seeds differ. Alpha alternates
      // between 255 and 136 like a chessboard; with seed 0, cell (0, 0) is 0,0,0,136.
      kvgl::glClearColor(float((cx * 6 + seed) % 256) / 255, float((cy * 6) % 256) / 255,
                         float((cx * 3 + cy * 5 + seed) % 256) / 255, float((cx + cy) % 2 ? 255 : 136) / 255);
      kvgl::glClear(GL_COLOR_BUFFER_BIT);
    }
  kvgl::glDisable(GL_SCISSOR_TEST);
}

// Reads as RGBA bytes whatever the target's own format is, so out needs width * height * 4 bytes.
// Framebuffer 0 is bound again afterwards.
u32 ReadTarget(const Target& target, s32 width, s32 height, u8* out) {
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  ::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  kvgl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return Hash(out, size_t(width) * size_t(height) * 4);
}

bool AllZero(const u8* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Draws into textures that exist only in GL, then suspends and resumes twice and compares each
// texture's hash from before and after.
void Capture() {
  g_report.Add("init=%d\n", KvGLInit());
  g_report.Add("fbo=%d\n", KvGLExtAvailable(KVGL_EXT_FRAMEBUFFER_OBJECT));
  const s32 width = Int("width", 300), height = Int("height", 200);
  // The pairs: rgba8888, rgba4444, rgb565, rgb888, and rgba5551 (not converted).
  const Target all[] = {{GL_RGBA, GL_UNSIGNED_BYTE, 0, 0},
                        {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 0},
                        {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0, 0},
                        {GL_RGB, GL_UNSIGNED_BYTE, 0, 0},
                        {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 0, 0}};
  Target targets[5];
  s32 count = 0;
  char formats[64];
  if (!Setting("formats", formats)) std::strcpy(formats, "0");
  // Each digit picks a row of the table above, in the order given: "03" makes an rgba8888 and an
  // rgb888 target. Other characters are passed over.
  for (const char* c = formats; *c; ++c)
    if (*c >= '0' && *c <= '4') targets[count++] = all[*c - '0'];
  for (s32 i = 0; i < count; ++i) {
    Target& t = targets[i];
    kvgl::glGenTextures(1, &t.texture);
    kvgl::glBindTexture(GL_TEXTURE_2D, t.texture);
    // The null pointer gives the level storage but no pixels: the contents come from drawing
    // alone, so no upload exists from which they could be made again.
    kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GLint(t.format), width, height, 0, t.format, t.type, nullptr);
    kvgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    kvgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    kvgl::glGenFramebuffers(1, &t.framebuffer);
    kvgl::glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    kvgl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    g_report.Add("complete%d=%d\n", i, kvgl::glCheckFramebufferStatus(GL_FRAMEBUFFER) == 0x8CD5);
    kvgl::glViewport(0, 0, width, height);
    // Seeds 0, 40, 80 and so on give every target its own picture, so contents restored into the
    // wrong texture show.
    DrawPattern(width, height, i * 40);
    kvgl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  kvgl::glViewport(0, 0, SurfaceWidth(), SurfaceHeight());

  const size_t bytes = size_t(width) * size_t(height) * 4;
  for (s32 round = 0; round < 2; ++round) {
    u32 before[5];
    // Just the hashes are kept for the comparison, as each target overwrites g_before.
    for (s32 i = 0; i < count; ++i) before[i] = ReadTarget(targets[i], width, height, g_before);
    // Reset after the reads above, so that the glReadPixels count and the last size reported below
    // belong to the suspend.
    probeshim::Reset();
    KvGLSuspend();
    double tile[4] = {0, 0, 0, 0};
    probeshim::Arguments("glReadPixels", tile, 4);
    g_report.Add("reads%d=%d;%gx%g\n", round, probeshim::Calls("glReadPixels"), tile[2], tile[3]);
    for (s32 i = 0; i < count; ++i) {
      // Looked up between suspend and resume, to show what the record holds while there is no
      // context. A texture without a record is reported as 0,-1.
      const KvGLTextureRecord* record = KvGLTextureRecordOf(targets[i].texture, false);
      g_report.Add("level%d.%d=%u,%d\n", round, i, record && record->levels ? record->levels[0].size : 0u,
                   record ? record->needsReadBack : -1);
    }
    KvGLResume();
    // The blit program is there again for the next suspend's capture.
    const GLuint blitName = KvGLHandleName(KvGLProgramHandles(), KvGLBlitProgram());
    g_report.Add("blit%d=%d\n", round, KvGLState().programmable ? blitName != 0 && ::glIsProgram(blitName) : -1);
    for (s32 i = 0; i < count; ++i) {
      const u32 after = ReadTarget(targets[i], width, height, g_pixels);
      // The zero line tells a texture that came back blank from one that came back with wrong
      // pixels.
      g_report.Add("same%d.%d=%d\nzero%d.%d=%d\n", round, i, after == before[i], round, i, AllZero(g_pixels, bytes));
    }
    // Drawn again between the rounds: a texture is read back at every suspend.
    for (s32 i = 0; i < count; ++i) {
      kvgl::glBindFramebuffer(GL_FRAMEBUFFER, targets[i].framebuffer);
      kvgl::glViewport(0, 0, width, height);
      // Seeds from 100 up differ from each target's first picture, so a copy left over from round
      // 0 cannot pass for round 1's contents.
      DrawPattern(width, height, 100 + i * 40);
    }
    kvgl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    kvgl::glViewport(0, 0, SurfaceWidth(), SurfaceHeight());
  }
  KvGLTerminate();
}

// ---- cycle ----

void Cycle() {
  g_report.Add("init=%d\n", KvGLInit());
  CountCallbacks();
  // Moved away from GL's defaults: the shadow (CacheState) brings them back.
  kvgl::glClearColor(0.25f, 0.5f, 0.75f, 1);
  kvgl::glEnable(GL_BLEND);
  kvgl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  kvgl::glViewport(1, 2, 30, 20);
  EGLContext context = KvGLGetEGLContext();
  probeshim::Reset();
  // A resume with nothing suspended: resumefirst=0,0,1 means no callback, no eglInitialize and the
  // same context.
  KvGLResume();
  g_report.Add("resumefirst=%d,%d,%d\n", g_restored, probeshim::Calls("eglInitialize"), KvGLGetEGLContext() == context);
  KvGLSuspend();
  // The second call shows in the totals: if it is ignored, the lost callback and eglTerminate are
  // still counted once. The doubled resume below works the same way.
  KvGLSuspend();
  g_report.Add("suspended=%d,%d,%d,%d\n", g_lost, probeshim::Calls("eglTerminate"), KvGLGetEGLContext() == nullptr,
               KvGLState().suspended);
  KvGLResume();
  KvGLResume();
  g_report.Add("resumed=%d,%d,%d,%d\n", g_restored, probeshim::Calls("eglInitialize"),
               KvGLGetEGLContext() != nullptr && eglGetCurrentContext() == KvGLGetEGLContext(), KvGLState().suspended);
  // The queries go to GL itself, not to the engine's shadow. Full restoration reads
  // 0.25,0.5,0.75,1;1;302, where 302 is GL_SRC_ALPHA in hex, and a viewport of 1,2,30,20.
  GLfloat clear[4] = {0, 0, 0, 0};
  GLint viewport[4] = {0, 0, 0, 0}, blendSource = 0;
  ::glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  ::glGetIntegerv(GL_VIEWPORT, viewport);
  ::glGetIntegerv(GL_BLEND_SRC_RGB, &blendSource);
  g_report.Add("state=%g,%g,%g,%g;%d;%x\n", clear[0], clear[1], clear[2], clear[3], ::glIsEnabled(GL_BLEND),
               blendSource);
  g_report.Add("viewport=%d,%d,%d,%d\n", viewport[0], viewport[1], viewport[2], viewport[3]);
  g_report.Add("inforce=%d\n", KvGLShadowInForce() && KvGLShadow() != nullptr);
  KvGLTerminate();
}

// ---- a frame with a texture and a program ----

constexpr const char* kFrameVertex =
    "attribute vec2 pos;\nvarying vec2 uv;\nvoid main() { uv = pos * 0.5 + 0.5; gl_Position = vec4(pos, 0.0, 1.0); }\n";
constexpr const char* kFrameFragment =
    "precision mediump float;\nvarying vec2 uv;\nuniform sampler2D image;\nuniform vec4 tint;\nuniform vec4 add;\n"
    "void main() { gl_FragColor = texture2D(image, uv) * tint + add; }\n";

// The first three are engine handles, which must stay valid across a resume; the last two are the
// GL names behind them when the frame was made.
struct Frame {
  GLuint program = 0, texture = 0, spare = 0;
  GLuint programName = 0, textureName = 0;
};

void MakeFrame(Frame* frame) {
  const GLuint vertex = KvGLCompileShaderSource(GL_VERTEX_SHADER, kFrameVertex);
  const GLuint fragment = KvGLCompileShaderSource(GL_FRAGMENT_SHADER, kFrameFragment);
  frame->program = kvgl::glCreateProgram();
  kvgl::glAttachShader(frame->program, vertex);
  kvgl::glAttachShader(frame->program, fragment);
  // A location binding takes effect only at the next link, so it must come before glLinkProgram.
  // DrawFrame relies on pos being attribute 0.
  kvgl::glBindAttribLocation(frame->program, 0, "pos");
  kvgl::glLinkProgram(frame->program);
  // Attached shaders are only marked for deletion and live on as long as the program holds them.
  kvgl::glDeleteShader(vertex);
  kvgl::glDeleteShader(fragment);
  static u8 texels[8 * 8 * 4];
  for (s32 i = 0; i < 64; ++i) {
    texels[i * 4] = u8(i * 4), texels[i * 4 + 1] = u8(255 - i * 3), texels[i * 4 + 2] = u8((i % 8) * 30);
    texels[i * 4 + 3] = 255;
  }
  kvgl::glGenTextures(1, &frame->texture);
  kvgl::glGenTextures(1, &frame->spare);  // never uploaded: no record
  kvgl::glActiveTexture(GL_TEXTURE0);
  kvgl::glBindTexture(GL_TEXTURE_2D, frame->texture);
  kvgl::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  kvgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  kvgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // glUniform calls write to the program in use, so this must come before them.
  kvgl::glUseProgram(frame->program);
  kvgl::glUniform1i(kvgl::glGetUniformLocation(frame->program, "image"), 0);
  // Linking sets uniforms to zero. A program rebuilt without these values would output texel * 0 +
  // 0, transparent black everywhere, and the frame's hash would change.
  kvgl::glUniform4f(kvgl::glGetUniformLocation(frame->program, "tint"), 0.5f, 1.0f, 0.75f, 1.0f);
  kvgl::glUniform4f(kvgl::glGetUniformLocation(frame->program, "add"), 0.125f, 0.0f, 0.25f, 0.0f);
  frame->programName = KvGLHandleName(KvGLProgramHandles(), frame->program);
  frame->textureName = KvGLHandleName(KvGLTextureHandles(), frame->texture);
}

// Drawn with whatever program, texture and uniforms GL holds now: after a
// resume nothing is set again.
u32 DrawFrame() {
  // One triangle that covers the whole surface: its long edge runs through the corner (1, 1). The
  // shader's uv goes from 0 to 1 over the visible part.
  static const GLfloat kCover[] = {-1, -1, 3, -1, -1, 3};
  const s32 w = SurfaceWidth(), h = SurfaceHeight();
  // As the renderer does: the viewport every frame (the surface may have changed size).
  kvgl::glViewport(0, 0, w, h);
  kvgl::glClearColor(0, 0, 0, 1);
  kvgl::glClear(GL_COLOR_BUFFER_BIT);
  kvgl::glEnableVertexAttribArray(0);
  kvgl::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kCover);
  kvgl::glDrawArrays(GL_TRIANGLES, 0, 3);
  // A surface too large for g_pixels gives 0 in place of a hash, and ReportFrameAfter never counts
  // a before of 0 as the same frame.
  if (w * h > kMaxPixels) return 0;
  ::glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, g_pixels);
  return Hash(g_pixels, size_t(w) * size_t(h) * 4);
}

// Draws first and sets nothing up, then looks up the handles' present GL names. The current
// program read at the end is therefore the one the resume left in use.
void ReportFrameAfter(const Frame& frame, u32 before) {
  const u32 after = DrawFrame();
  g_report.Add("size=%dx%d\nsameframe=%d\n", SurfaceWidth(), SurfaceHeight(), after == before && before != 0);
  const GLuint programName = KvGLHandleName(KvGLProgramHandles(), frame.program);
  const GLuint textureName = KvGLHandleName(KvGLTextureHandles(), frame.texture);
  g_report.Add("names=%d,%d\n", programName != 0 && ::glIsProgram(programName),
               textureName != 0 && ::glIsTexture(textureName));
  g_report.Add("sparefree=%d\n", KvGLHandleName(KvGLTextureHandles(), frame.spare) == 0);
  GLint current = 0;
  ::glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  g_report.Add("current=%d\n", GLuint(current) == programName);
}

// Enters and leaves full screen through the window extension and checks that a frame made
// beforehand still draws the same. Without the extension it reports nowindow=1 and stops.
void Fullscreen() {
  g_report.Add("init=%d\n", KvGLInit());
  probe::WindowExt window;
  if (!probe::WindowExtGet(&window)) {
    g_report.Add("nowindow=1\n");
    KvGLTerminate();
    return;
  }
  CountCallbacks();
  Frame frame;
  MakeFrame(&frame);
  const u32 before = DrawFrame();
  KvGLSwapBuffers();
  probeshim::Reset();
  probe::DisplayModeRecord modes[8] = {};
  // Passed in as the room in modes, and read afterwards as the number of modes listed. With none,
  // a null mode is passed.
  s32 listed = 8;
  window.getDisplayModes(modes, &listed);
  const s32 entered = window.setFullscreen(listed > 0 ? &modes[0] : nullptr);
  g_report.Add("entered=%d,%d,%d,%d\n", entered, g_lost, g_restored, probeshim::Calls("eglTerminate"));
  DrawFrame();
  KvGLSwapBuffers();
  const s32 left = window.setFullscreen(nullptr);
  // The shim was last reset before entering, so these counts cover both changes, entering and
  // leaving.
  g_report.Add("left=%d,%d,%d,%d,%d\n", left, g_lost, g_restored, probeshim::Calls("eglTerminate"),
               probeshim::Calls("eglCreateContext"));
  // The surface takes the window's size again at the next swap, as it took
  // the full screen's at the first swap after entering.
  KvGLSwapBuffers();
  // Must follow the swap above: the hash covers the whole surface, so it can match only at the
  // size the first frame had.
  ReportFrameAfter(frame, before);
  g_report.Add("oldnames=%u,%u\n", frame.programName, frame.textureName);
  KvGLTerminate();
}

// ---- matrices (1.x) ----

void ReportMatrices(const char* key) {
  // 72 floats in the order read: modelview from 0, projection from 16, the texture matrices of
  // units 0 and 1 from 32 and 48, the two lights from 64 and 68.
  GLfloat values[16 * 4 + 4 * 2];
  GLfloat* at = values;
  ::glGetFloatv(GL_MODELVIEW_MATRIX, at), at += 16;
  ::glGetFloatv(GL_PROJECTION_MATRIX, at), at += 16;
  for (GLenum unit : {GL_TEXTURE0, GLenum(GL_TEXTURE0 + 1)}) {
    ::glActiveTexture(unit);
    ::glGetFloatv(GL_TEXTURE_MATRIX, at), at += 16;
  }
  ::glActiveTexture(GL_TEXTURE0);
  ::glGetLightfv(GL_LIGHT0, GL_POSITION, at), at += 4;
  ::glGetLightfv(GL_LIGHT0 + 1, GL_POSITION, at), at += 4;
  // The hash is over the floats' bits, so before and after agree only if every value came back
  // exactly.
  g_report.Add("%s=%08x\n", key, Hash(reinterpret_cast<const u8*>(values), sizeof values));
  g_report.Add("%s.light0=%g,%g,%g,%g\n", key, values[64], values[65], values[66], values[67]);
  // GL stores matrices by columns, so elements 12 to 14 are the translation.
  g_report.Add("%s.modelview12=%g,%g,%g\n", key, values[12], values[13], values[14]);
}

void Matrices() {
  g_report.Add("init=%d\n", KvGLInit());
  // Lights placed under the identity modelview; the matrices are then built
  // by multiplication, which only GL itself knows.
  const GLfloat light0[4] = {1, 2, 3, 1}, light1[4] = {-4, 5, 0.5f, 0};
  // GL transforms a light's position by the modelview current at this call and keeps the result.
  // Here it stays 1,2,3,1; set again under the final modelview, its x would become 1 + 10 = 11.
  kvgl::glLightfv(GL_LIGHT0, GL_POSITION, light0);
  kvgl::glLightfv(GL_LIGHT0 + 1, GL_POSITION, light1);
  kvgl::glMatrixMode(GL_PROJECTION);
  kvgl::glLoadIdentity();
  kvgl::glRotatef(30, 0, 0, 1);
  kvgl::glScalef(2, 3, 1);
  // Each texture unit has its own texture matrix, and the active unit decides which one is
  // changed. The translation goes to unit 1 and the scale below to unit 0, so swapped units show.
  kvgl::glActiveTexture(GL_TEXTURE0 + 1);
  kvgl::glMatrixMode(GL_TEXTURE);
  kvgl::glTranslatef(0.5f, 0.25f, 0);
  kvgl::glActiveTexture(GL_TEXTURE0);
  kvgl::glScalef(1, -1, 1);
  kvgl::glMatrixMode(GL_MODELVIEW);
  // Translating before rotating leaves the translation column at 10,20,30, which is what
  // modelview12 reports.
  kvgl::glTranslatef(10, 20, 30);
  kvgl::glRotatef(45, 1, 0, 0);
  ReportMatrices("before");
  KvGLSuspend();
  KvGLResume();
  ReportMatrices("after");
  GLint mode = 0;
  ::glGetIntegerv(GL_MATRIX_MODE, &mode);
  // Restoring the matrices means switching modes, so this shows whether the last one set,
  // GL_MODELVIEW (1700 in hex), is selected again.
  g_report.Add("matrixmode=%x\n", mode);
  KvGLTerminate();
}

}  // namespace

// False means the name is none of these and nothing was run. True says only that the scenario ran:
// its findings are in g_report, which the caller still has to write out. Each scenario initialises
// and terminates the engine itself.
bool RunRestoreScenario(const char* action) {
  if (!std::strcmp(action, "blit")) Blit();
  else if (!std::strcmp(action, "capture")) Capture();
  else if (!std::strcmp(action, "cycle")) Cycle();
  else if (!std::strcmp(action, "fullscreen")) Fullscreen();
  else if (!std::strcmp(action, "matrices")) Matrices();
  else return false;
  return true;
}
