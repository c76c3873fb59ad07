// The GL state the renderer starts from, set when GL starts (and again after
// a context restore).
#include "graphics/gl/kv_gl.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_gl_enums.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"

using namespace kvgl;  // the GL numbers

// Puts GL into the state the renderer counts on and records what the context offers: extensions,
// texture limits, stage count and depth comparison. The API mode must be known beforehand, since
// it picks the unit query, the fixed-function block and the form of the clear-depth call. The
// capability word and render flags must be ready too, because they decide the depth direction;
// KvZrInit and GLSetUp keep that order.
void KvZrDefaultGLState() {
  if (g_kvZr == nullptr) return;
  KvZrState& s = *g_kvZr;
  const bool fixed = s.apiMode == KVZR_API_FIXED;
  s.combineSupported = KvGLExtAvailable(KVGL_EXT_TEXTURE_ENV_COMBINE);
  s.atiTexCoordFormats = KvGLExtAvailable(kvzr::kExtAtiTexCoordFormats);
  s.palettedTextures = KvGLExtAvailable(kvzr::kExtPalettedTextures);

  GLint value = 0;
  kvgl::glGetIntegerv(kvzr::GL_MAX_TEXTURE_SIZE, &value);
  // A query that writes nothing leaves 0, and 64 then stands in as the limit.
  s.maxTextureSize = value > 0 ? value : 64;
  value = 0;
  kvgl::glGetIntegerv(fixed ? GL_MAX_TEXTURE_UNITS : GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
  u32 stages = value > 0 ? u32(value) : 1;
  s32 configured = 0;
  // The key can only lower the count: with 8 units reported, 4 gives 4 while 16 leaves 8.
  if (vktConfigGetInt("ZR", "MaxTextureStages", &configured) == 0 && configured > 0 && u32(configured) < stages)
    stages = u32(configured);
  // Mesa's 2.0 context reports 192 combined units; the layer's unit tables
  // (and the bind loops over them) hold 32.
  s.textureStages = stages < kKvZrMaxTextureStages ? stages : kKvZrMaxTextureStages;

  kvgl::glDisable(GL_CULL_FACE);
  kvgl::glCullFace(GL_BACK);
  kvgl::glEnable(GL_DEPTH_TEST);
  kvgl::glFrontFace(GL_CCW);
  kvgl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  kvgl::glDepthMask(GL_TRUE);
  kvgl::glDisable(GL_BLEND);

  const float unitScale = s.atiTexCoordFormats ? 1.0f : 1.0f / 4096.0f;
  for (auto& scale : s.textureMatrixScale) scale[0] = scale[1] = unitScale;
  if (fixed) {
    kvgl::glShadeModel(GL_SMOOTH);
    kvgl::glDisable(GL_ALPHA_TEST);
    kvgl::glMatrixMode(GL_TEXTURE);
    kvgl::glLoadIdentity();
    kvgl::glMatrixMode(GL_MODELVIEW);
    kvgl::glDisable(GL_FOG);
    kvgl::glFogx(GL_FOG_MODE, GLfixed(GL_LINEAR));
    kvgl::glDisable(GL_LIGHTING);
    kvgl::glColor4x(KVGL_FIXED_ONE, KVGL_FIXED_ONE, KVGL_FIXED_ONE, KVGL_FIXED_ONE);
    const u32 units = s.textureStages < kKvZrCachedUnits ? s.textureStages : kKvZrCachedUnits;
    for (u32 unit = 0; unit < units; ++unit) {
      kvgl::glActiveTexture(GL_TEXTURE0 + unit);
      kvgl::glDisable(GL_TEXTURE_2D);
      kvgl::glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLfixed(GL_MODULATE));
    }
    // The loop leaves its last unit active, so unit 0 is selected again for later texture calls.
    kvgl::glActiveTexture(GL_TEXTURE0);
    kvgl::glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    kvgl::glDisable(GL_FOG);
    kvgl::glDisable(GL_LIGHTING);
    // 255/256: as near to 1.0 as the stored colour bytes reach.
    const GLfixed dim[4] = {0, 0, 0, 0xFF00};
    kvgl::glLightModelxv(GL_LIGHT_MODEL_AMBIENT, dim);
    kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_EMISSION, dim);
    kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_AMBIENT, dim);
    kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_DIFFUSE, dim);
    kvgl::glMaterialxv(GL_FRONT_AND_BACK, GL_SPECULAR, dim);
    kvgl::glLightxv(GL_LIGHT0, GL_AMBIENT, dim);
    kvgl::glLightxv(GL_LIGHT0, GL_DIFFUSE, dim);
    kvgl::glLightxv(GL_LIGHT0, GL_SPECULAR, dim);
    kvgl::glLightModelx(GL_LIGHT_MODEL_TWO_SIDE, 0);
  }
  kvgl::glDisable(GL_DITHER);

  const bool fifo = (s.renderFlags & KVZR_RF_PRIORITY_FIFO) != 0;
  // Without the fixed-point capability depth runs reversed: it clears to 0 and greater values win.
  // Otherwise it clears to 1 and smaller values win. FIFO priority takes the strict comparison, so
  // at equal depth the fragment drawn first stays; without it the later one replaces it.
  if (!(s.capabilities & KVZR_CAP_DEPTH_FIXED_POINT)) {
    s.depthFunction = fifo ? GL_GREATER : kvzr::GL_GEQUAL;
    if (fixed) kvgl::glClearDepthx(0);
    else kvgl::glClearDepthf(0.0f);
  } else {
    s.depthFunction = fifo ? GL_LESS : GL_LEQUAL;
    if (fixed) kvgl::glClearDepthx(KVGL_FIXED_ONE);
    else kvgl::glClearDepthf(1.0f);
  }
  kvgl::glDepthFunc(s.depthFunction);

  if (!fixed) {
    value = 0;
    kvgl::glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &value);
    s.vertexAttributes = u32(value > 0 ? value : 0);
  }
  // The window's framebuffer need not be number 0 on every platform, so the current binding is
  // asked for where the extension exists.
  s.windowFramebuffer = 0;
  if (KvGLExtAvailable(KVGL_EXT_FRAMEBUFFER_OBJECT)) kvgl::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.windowFramebuffer);
}
