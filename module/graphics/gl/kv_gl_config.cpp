// EGL config choice: a few "GL" keys become a request, the display's configs
// that meet fixed minimums are scored against it, and the best one (the
// earliest of equals) is taken. Picking from the full list rather than through
// eglChooseConfig keeps the choice the same on every EGL: eglChooseConfig
// sorts by its own rules, which favour deep colour over a cheap 565 buffer.
#include "graphics/gl/kv_gl_layer.h"
#include "kvcrt/api/kv_api.h"

using namespace kvgl;

namespace {

enum : u32 {
  kWantAlpha = 1,
  kWant888 = 4,
  kWant2Samples = 8,
  kWant4Samples = 16,
  kWantStencil = 32,
};

s32 GLKey(const char* key) {
  s32 value = 0;
  vktConfigGetInt("GL", key, &value);
  return value;
}

u32 RequestMask() {
  u32 mask = 0;
  if (GLKey("EGL_ALPHA_SIZE") != 0) mask |= kWantAlpha;
  if (GLKey("EGL_RED_SIZE") == 8 && GLKey("EGL_GREEN_SIZE") == 8 && GLKey("EGL_BLUE_SIZE") == 8) mask |= kWant888;
  const s32 sampleBuffers = GLKey("EGL_SAMPLE_BUFFERS"), samples = GLKey("EGL_SAMPLES");
  if (sampleBuffers == 1 && samples == 2) mask |= kWant2Samples;
  if (sampleBuffers == 1 && samples == 4) mask |= kWant4Samples;
  if (GLKey("EGL_STENCIL_SIZE") != 0) mask |= kWantStencil;
  return mask;
}

// A query that fails reads 0, so a config whose sizes cannot be read fails the minimums.
EGLint Attribute(EGLDisplay display, EGLConfig config, EGLint attribute) {
  EGLint value = 0;
  if (!eglGetConfigAttrib(display, config, attribute, &value)) return 0;
  return value;
}

bool Acceptable(EGLDisplay display, EGLConfig config, EGLint renderableBit) {
  if (renderableBit != 0 && (Attribute(display, config, EGL_RENDERABLE_TYPE) & renderableBit) == 0) return false;
  if (Attribute(display, config, EGL_RED_SIZE) < 5 || Attribute(display, config, EGL_GREEN_SIZE) < 6 ||
      Attribute(display, config, EGL_BLUE_SIZE) < 5)
    return false;
  if (Attribute(display, config, EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG) return false;
  if (Attribute(display, config, EGL_DEPTH_SIZE) < 16) return false;
  return (Attribute(display, config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) != 0;
}

s32 Score(EGLDisplay display, EGLConfig config, u32 mask) {
  s32 score = 0;
  const EGLint red = Attribute(display, config, EGL_RED_SIZE);
  if ((red == 8) == ((mask & kWant888) != 0) && red <= 8) score += 2;
  const EGLint samples = Attribute(display, config, EGL_SAMPLES);
  if (samples == 2 && (mask & kWant2Samples)) score += 4;
  if (samples == 4 && (mask & kWant4Samples)) score += 4;
  if ((Attribute(display, config, EGL_ALPHA_SIZE) != 0) == ((mask & kWantAlpha) != 0)) score += 8;
  if (Attribute(display, config, EGL_STENCIL_SIZE) != 0 && (mask & kWantStencil)) score += 16;
  return score;
}

}  // namespace

bool KvGLChooseConfig(EGLDisplay display, EGLConfig* config) {
  const u32 mask = RequestMask();

  EGLint count = 0;
  if (!eglGetConfigs(display, nullptr, 0, &count) || count <= 0) return false;
  EGLConfig* configs;
  {
    KvGLHeapScope heap;
    configs = static_cast<EGLConfig*>(kvcrt::malloc(sizeof(EGLConfig) * size_t(count)));
  }
  if (configs == nullptr) return false;
  if (!eglGetConfigs(display, configs, count, &count)) count = 0;

  EGLint renderableBit = (vktGLGetInt(0) & ~0xFF) != 0x100 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT;
  bool anyRenderable = false;
  for (EGLint i = 0; i < count && !anyRenderable; ++i)
    anyRenderable = (Attribute(display, configs[i], EGL_RENDERABLE_TYPE) & renderableBit) != 0;
  if (!anyRenderable) renderableBit = 0;

  s32 best = -1;
  EGLConfig chosen = nullptr;
  for (EGLint i = 0; i < count; ++i) {
    if (!Acceptable(display, configs[i], renderableBit)) continue;
    const s32 score = Score(display, configs[i], mask);
    if (score > best) {
      best = score;
      chosen = configs[i];
    }
  }
  {
    KvGLHeapScope heap;
    kvcrt::free(configs);
  }
  if (best < 0) return false;
  *config = chosen;
  return true;
}

bool KvGLConfigFromId(EGLDisplay display, EGLint id, EGLConfig* config) {
  const EGLint attributes[] = {EGL_CONFIG_ID, id, EGL_NONE};
  EGLConfig found = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, attributes, &found, 1, &count) || count < 1 || found == nullptr) return false;
  *config = found;
  return true;
}
