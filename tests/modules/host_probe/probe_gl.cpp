// The probe's EGL and GLES actions: everything goes through the host's API
// table, exactly as a game's renderer would reach it.
#include <cstdio>
#include <cstring>
#include <utility>

#include "kvcrt/api/kv_api.h"
#include "probe_gl.h"

namespace {

// EGL and GL numbers the probe uses (the module includes no system GL header).
constexpr EGLint kEglNone = 0x3038, kEglSurfaceType = 0x3033, kEglWindowBit = 0x0004, kEglRenderableType = 0x3040,
                 kEglGles1Bit = 0x0001, kEglGles2Bit = 0x0004, kEglRedSize = 0x3024, kEglGreenSize = 0x3023,
                 kEglBlueSize = 0x3022, kEglClientVersion = 0x3098, kEglWidth = 0x3057, kEglHeight = 0x3056;
constexpr GLenum kGlColorBufferBit = 0x4000, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401, kGlVersion = 0x1F02,
                 kGlVertexShader = 0x8B31, kGlInvalidEnum = 0x0500;

// How long the probe waits for the test's next word before it gives up and
// ends, so that a test that failed early never leaves a host running.
constexpr u64 kWaitForTestMs = 30000;

// A text report built line by line (fixed buffers: the probe keeps to the
// imports every game module may have).
struct Report {
  char text[4096] = "";
  size_t length = 0;
  template <typename... Values>
  void Add(const char* format, Values... values) {
    int n = std::snprintf(text + length, sizeof text - length, format, values...);
    if (n > 0) length = length + size_t(n) < sizeof text ? length + size_t(n) : sizeof text - 1;
  }
};

bool Exists(const char* path) {
  vktFile* file = vktFileOpen(path, "rb");
  if (file == nullptr) return false;
  vktFileClose(file);
  return true;
}

s32 SettingInt(const char* key, s32 fallback) {
  char value[32] = "";
  if (vktConfigGetString("probe", key, value) != 0 || value[0] == 0) return fallback;
  s32 number = 0;
  for (const char* c = value; *c >= '0' && *c <= '9'; ++c) number = number * 10 + (*c - '0');
  return number;
}

// Frames this probe has swapped (glscript), the one being swapped included.
s32 g_swapped = 0;

// The display, a window surface on the host's GL window and a current context.
struct GlSession {
  EGLDisplay display = nullptr;
  EGLConfig config = nullptr;
  EGLSurface surface = nullptr;
  EGLContext context = nullptr;
  EGLint width = 0, height = 0;
};

void GlStart(EGLint version, GlSession* gl, Report* report) {
  gl->display = eglGetDisplay(nullptr);
  report->Add("display=%d\n", gl->display != nullptr);
  EGLint major = 0, minor = 0;
  report->Add("initialize=%u\n", eglInitialize(gl->display, &major, &minor));
  const EGLint configAttribs[] = {kEglSurfaceType, kEglWindowBit, kEglRenderableType,
                                  version == 1 ? kEglGles1Bit : kEglGles2Bit, kEglRedSize, 8, kEglGreenSize, 8,
                                  kEglBlueSize, 8, kEglNone};
  EGLint configs = 0;
  EGLBoolean chosen = eglChooseConfig(gl->display, configAttribs, &gl->config, 1, &configs);
  report->Add("config=%u,%d\n", chosen, configs > 0);
  void* window = vktGLGetNativeWindow();
  gl->surface = eglCreateWindowSurface(gl->display, gl->config, reinterpret_cast<EGLNativeWindowType>(window),
                                       nullptr);
  eglQuerySurface(gl->display, gl->surface, kEglWidth, &gl->width);
  eglQuerySurface(gl->display, gl->surface, kEglHeight, &gl->height);
  report->Add("surface=%d,%dx%d\n", gl->surface != nullptr, gl->width, gl->height);
  const EGLint contextAttribs[] = {kEglClientVersion, version, kEglNone};
  gl->context = eglCreateContext(gl->display, gl->config, nullptr, contextAttribs);
  EGLBoolean current = eglMakeCurrent(gl->display, gl->surface, gl->surface, gl->context);
  report->Add("context=%d,%u\n", gl->context != nullptr, current);
}

EGLBoolean GlStop(GlSession* gl) {
  eglMakeCurrent(gl->display, nullptr, nullptr, nullptr);
  eglDestroySurface(gl->display, gl->surface);
  eglDestroyContext(gl->display, gl->context);
  return eglTerminate(gl->display);
}

EGLBoolean GreenFrame(const GlSession& gl) {
  glClearColor(0, 1, 0, 1);
  glClear(kGlColorBufferBit);
  return eglSwapBuffers(gl.display, gl.surface);
}

// True once the test has left the file; false when it never came.
bool WaitForTest(const char* file) {
  u64 until = vktTimerGetMs() + kWaitForTestMs;
  while (!Exists(file)) {
    if (vktTimerGetMs() >= until) return false;
    vktDeviceYield(10);
  }
  return true;
}

// Window callbacks in the order they arrived, as digits ("0", "01").
char g_windowCallbacks[32] = "";
s32 OnWindowCallback(void*, void* user) {
  size_t n = std::strlen(g_windowCallbacks);
  if (n + 1 < sizeof g_windowCallbacks) g_windowCallbacks[n] = char('0' + s32(reinterpret_cast<intptr_t>(user)));
  return 0;
}

// Keeps drawing green frames, as a game's loop would, until the test leaves
// the stop file (true) or the wait runs out (false). Once window callback
// `awaited` has arrived, the report and the callbacks seen so far are written
// to readyFile for the test to read.
bool FramesUntil(const GlSession& gl, const char* stopFile, const char* readyFile, const Report& report,
                 char awaited) {
  bool written = false;
  u64 until = vktTimerGetMs() + kWaitForTestMs;
  while (vktTimerGetMs() < until) {
    if (!written && std::strchr(g_windowCallbacks, awaited) != nullptr) {
      Report ready = report;
      ready.Add("seen=%s\n", g_windowCallbacks);
      ProbeWriteFile(readyFile, ready.text);
      written = true;
    }
    if (written && Exists(stopFile)) return true;
    GreenFrame(gl);
    vktDeviceYield(10);
  }
  return false;
}

// ---- vktWindow as the game module binds it ----

struct DisplayModeRecord {
  s32 width, height, bitsPerPixel, refreshHz;
  u32 reserved;
};
static_assert(sizeof(DisplayModeRecord) == 20);

struct WindowExt {
  const char* (*getErrorString)();
  s32 (*getError)();
  s32 (*registerCallback)(s32, vktCallbackFn, void*);
  s32 (*unRegisterCallback)(s32, vktCallbackFn);
  s32 (*setInt)(s32, s32);
  s32 (*getInt)(s32);
  s32 (*getDisplayModes)(DisplayModeRecord*, s32*);
  vktBool (*hasDisplayMode)(s32, s32);
  s32 (*setFullscreen)(const DisplayModeRecord*);
  s32 (*setSize)(s32, s32);
  s32 (*position)(s32*, s32*, vktBool);
  s32 (*minimise)();
  s32 (*setTitle)(const char*);
  vktBool (*isFullscreen)();
};

using HighResTimerFn = u64 (*)();

}  // namespace

void ProbeGl() {
  EGLint version = SettingInt("gles", 2) == 1 ? 1 : 2;
  Report report;
  report.Add("int=%x,%x,%d,%d\n", vktGLGetInt(0), vktGLGetInt(1), vktGLGetInt(2), vktGLGetInt(3));
  GlSession gl;
  GlStart(version, &gl, &report);
  const char* glVersion = reinterpret_cast<const char*>(glGetString(kGlVersion));
  report.Add("version=%s\n", glVersion != nullptr ? glVersion : "(none)");
  glClearColor(0, 1, 0, 1);
  glClear(kGlColorBufferBit);
  // Read before the swap: a window's back buffer need not survive it.
  unsigned char pixel[4] = {1, 2, 3, 4};
  glReadPixels(gl.width / 2, gl.height / 2, 1, 1, kGlRgba, kGlUnsignedByte, pixel);
  report.Add("swap=%u\n", eglSwapBuffers(gl.display, gl.surface));
  report.Add("pixel=%d,%d,%d,%d\n", pixel[0], pixel[1], pixel[2], pixel[3]);
  if (SettingInt("hold", 0) != 0) {
    // The test looks at what the window shows while the frame stays up.
    char shown[64];
    std::snprintf(shown, sizeof shown, "window=%lu\n", static_cast<unsigned long>(uintptr_t(vktGLGetNativeWindow())));
    ProbeWriteFile("ram://shown.txt", shown);
    WaitForTest("ram://captured.txt");
  }
  // One entry of each back end only: the other back end's entries answer 0
  // and never reach the library (no GL error either).
  report.Add("shader=%d\n", glCreateShader(kGlVertexShader) != 0);
  glGetError();
  glMatrixMode(0x1234);
  report.Add("matrixmode=%s\n", glGetError() == kGlInvalidEnum ? "library" : "stub");
  report.Add("terminate=%u\n", GlStop(&gl));
  ProbeWriteFile("ram://gl.txt", report.text);
}

void ProbeFullscreen() {
  Report report;
  WindowExt ext{};
  if (vktExtGet("vktWindow", &ext, s32(sizeof ext)) != 0) {
    ProbeWriteFile("ram://fullscreen.txt", "no vktWindow\n");
    return;
  }
  for (s32 id = 0; id < 2; ++id) ext.registerCallback(id, &OnWindowCallback, reinterpret_cast<void*>(intptr_t(id)));

  s32 count = 0;
  ext.getDisplayModes(nullptr, &count);
  DisplayModeRecord modes[16] = {};
  s32 listed = count < 16 ? count : 16;
  ext.getDisplayModes(modes, &listed);
  report.Add("modes=");
  for (s32 i = 0; i < listed; ++i)
    report.Add("%s%dx%dx%d@%d", i ? "," : "", modes[i].width, modes[i].height, modes[i].bitsPerPixel,
               modes[i].refreshHz);
  report.Add("\n");

  // Asked for before EGL is up: the request waits for the first swap.
  DisplayModeRecord wanted{SettingInt("width", modes[0].width), SettingInt("height", modes[0].height), 32, 0, 0};
  s32 requested = ext.setFullscreen(&wanted);
  report.Add("request=%d,%d\n", requested, ext.isFullscreen());
  GlSession gl;
  GlStart(2, &gl, &report);
  // The test sees the window as it was before the first swap changes it.
  ProbeWriteFile("ram://pending.txt", report.text);
  if (!WaitForTest("ram://start.txt")) {
    GlStop(&gl);
    return;
  }
  EGLBoolean swapped = GreenFrame(gl);
  report.Add("firstswap=%u,%d\n", swapped, ext.isFullscreen());
  bool going = FramesUntil(gl, "ram://leave.txt", "ram://fullscreen.txt", report, '0');

  // From the application's thread with GL up, leaving is carried out at once.
  if (going) {
    g_windowCallbacks[0] = 0;
    s32 left = ext.setFullscreen(nullptr);
    report.Add("leave=%d,%d\n", left, ext.isFullscreen());
    FramesUntil(gl, "ram://done.txt", "ram://windowed.txt", report, '1');
  }
  GlStop(&gl);
}

void ProbeFrames() {
  s32 frames = SettingInt("frames", 1000);
  HighResTimerFn table[1] = {nullptr};
  if (vktExtGet("vktHighResTimer", table, s32(sizeof table)) != 0) {
    ProbeWriteFile("ram://frames.txt", "no vktHighResTimer\n");
    return;
  }
  Report report;
  GlSession gl;
  GlStart(2, &gl, &report);
  // One frame outside the timing: a pending start-up switch or a first
  // resize is carried out by it.
  GreenFrame(gl);
  u64 start = table[0]();
  for (s32 frame = 0; frame < frames; ++frame) {
    glClearColor(0, float(frame & 1), 0, 1);
    glClear(kGlColorBufferBit);
    eglSwapBuffers(gl.display, gl.surface);
  }
  u64 elapsed = table[0]() - start;
  // The yield every swap makes, alone: its share of the frame.
  start = table[0]();
  for (s32 frame = 0; frame < frames; ++frame) vktDeviceYield(0);
  u64 yields = table[0]() - start;
  GlStop(&gl);
  report.Add("frames=%d\nnanoseconds=%llu\nyieldnanoseconds=%llu\n", frames, static_cast<unsigned long long>(elapsed),
             static_cast<unsigned long long>(yields));
  ProbeWriteFile("ram://frames.txt", report.text);
}

namespace {

constexpr GLenum kGlFragmentShader = 0x8B30, kGlFloat = 0x1406, kGlTriangleStrip = 0x0005, kGlBlend = 0x0BE2,
                 kGlSrcAlpha = 0x0302, kGlOneMinusSrcAlpha = 0x0303;

// One quad over the whole window, half transparent, drawn as a game draws
// its pictures: a program, a vertex array, blending.
struct QuadDrawer {
  GLuint program = 0;
  float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};

  void Build() {
    const char* vertex = "attribute vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 0.5); }\n";
    program = glCreateProgram();
    for (auto [kind, text] : {std::pair{kGlVertexShader, vertex}, std::pair{kGlFragmentShader, fragment}}) {
      GLuint shader = glCreateShader(kind);
      glShaderSource(shader, 1, &text, nullptr);
      glCompileShader(shader);
      glAttachShader(program, shader);
    }
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
  }
  void Draw(s32 times) const {
    glUseProgram(program);
    glVertexAttribPointer(0, 2, kGlFloat, 0, 0, corners);
    glEnableVertexAttribArray(0);
    glEnable(kGlBlend);
    glBlendFunc(kGlSrcAlpha, kGlOneMinusSrcAlpha);
    for (s32 i = 0; i < times; ++i) glDrawArrays(kGlTriangleStrip, 0, 4);
    glFlush();
  }
};
QuadDrawer g_quad;

// A game's GL layer, told that its context may be lost (GL callbacks 0 and 1,
// around a switch of full screen), blanks the screen with a quad.
s32 OnContextMayBeLost(void*, void*) {
  g_quad.Draw(1);
  return 0;
}

}  // namespace

void ProbeGlWaits() {
  // Full screen, as a game is played, once the first frame is swapped.
  WindowExt ext{};
  DisplayModeRecord mode{};
  s32 count = 1;
  if (vktExtGet("vktWindow", &ext, s32(sizeof ext)) == 0) {
    ext.getDisplayModes(&mode, &count);
    if (count > 0 && mode.width > 0) ext.setFullscreen(&mode);
  }
  Report ignored;
  GlSession gl;
  GlStart(2, &gl, &ignored);
  g_quad.Build();
  vktGLRegister(0, &OnContextMayBeLost, nullptr);
  vktGLRegister(1, &OnContextMayBeLost, nullptr);
  GreenFrame(gl);
  ProbeWriteFile("ram://drawing.txt", "drawing\n");
  // Nothing but GL calls, more than the driver's threads keep up with: the
  // thread spends its time inside the driver, most of it waiting for them.
  s32 waitMs = static_cast<s32>(kWaitForTestMs);
  vktConfigGetInt("probe", "waitms", &waitMs);
  const u64 until = vktTimerGetMs() + static_cast<u64>(waitMs);
  while (vktTimerGetMs() < until) g_quad.Draw(20);
  GlStop(&gl);
}

s32 OnScriptKey(void* data, void* user) {
  const s32* d = static_cast<const s32*>(data);
  Report* report = static_cast<Report*>(user);
  report->Add("%d key-%s %d\n", g_swapped, d[1] ? "down" : "up", d[0]);
  return 0;
}

void ProbeGlScript() {
  Report ignored;
  GlSession gl;
  GlStart(2, &gl, &ignored);
  static Report seen;
  vktKeyboardRegister(0, &OnScriptKey, &seen);
  s32 frames = SettingInt("frames", 600);
  while (g_swapped < frames) {
    vktKeyboardUpdate();
    if (vktDeviceCheckQuitRequest()) {
      seen.Add("%d quit-request\n", g_swapped);
      break;
    }
    ++g_swapped;  // counted first: this frame's events reach the callbacks inside its swap
    glClearColor(0, float(g_swapped & 1), 0, 1);
    glClear(kGlColorBufferBit);
    eglSwapBuffers(gl.display, gl.surface);
  }
  GlStop(&gl);
  ProbeWriteFile("ram://glscript.txt", seen.text);
}

