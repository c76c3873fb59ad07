// Texture handles: the layer hands out its own handles and keeps the GL name
// behind each, so that a texture keeps its handle across a context rebuild.
#include "graphics/gl/kv_gl_handles.h"
#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

namespace {

using namespace kvgl;

constinit KvGLHandleTable* g_textures = nullptr;

bool Handles() { return g_textures != nullptr && KvGLGetInt(KVGL_CONSISTENT_HANDLES) != 0; }

// A handle the table does not hold gets a GL name on the spot; one past the
// cap maps to 0.
u32 NameForBind(u32 handle) {
  if (handle == 0) return 0;
  const u32 name = KvGLHandleName(g_textures, handle);
  if (name != 0) return name;
  if (!KvGLHandleReserve(g_textures, handle)) return 0;
  GLuint made = 0;
  ::glGenTextures(1, &made);
  KvGLHandleSetName(g_textures, handle, made);
  return made;
}

}  // namespace

KvGLHandleTable* KvGLTextureHandles() { return g_textures; }

void KvGLTextureTrackingSetUp() {
  if (g_textures == nullptr) g_textures = KvGLHandleTableCreate("Texture");
}

void KvGLTextureTrackingRelease() {
  KvGLHandleTableDestroy(g_textures);
  g_textures = nullptr;
}

namespace kvgl {

void glGenTextures(GLsizei n, GLuint* textures) {
  if (!Handles()) {
    ::glGenTextures(n, textures);
    return;
  }
  for (GLsizei i = 0; i < n; ++i) {
    GLuint name = 0;
    ::glGenTextures(1, &name);
    const u32 handle = KvGLHandleAllocate(g_textures, name);
    if (handle == 0) ::glDeleteTextures(1, &name);
    textures[i] = handle;
  }
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
  // A deleted texture is bound nowhere any more.
  if (KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr)
    for (GLsizei i = 0; i < n; ++i)
      for (KvGLTextureUnitRecord& unit : r->units)
        if (unit.texture2D == textures[i]) unit.texture2D = 0;
  if (!Handles()) {
    ::glDeleteTextures(n, textures);
    return;
  }
  for (GLsizei i = 0; i < n; ++i) {
    GLuint name = KvGLHandleName(g_textures, textures[i]);
    if (name == 0) continue;
    ::glDeleteTextures(1, &name);
    KvGLHandleSetName(g_textures, textures[i], 0);
  }
}

void glBindTexture(GLenum target, GLuint texture) {
  if (KvGLStateRecord* r = KvGLShadowInForce() ? KvGLShadow() : nullptr) {
    const u32 unitIndex = r->activeTexture - GL_TEXTURE0;
    if (unitIndex < u32(kKvGLMaxUnits)) {
      KvGLTextureUnitRecord& unit = r->units[unitIndex];
      u32* kept = target == GL_TEXTURE_2D ? &unit.texture2D : target == GL_TEXTURE_CUBE_MAP ? &unit.textureCube : nullptr;
      if (kept != nullptr) {
        if (*kept == texture) return;
        *kept = texture;
      }
    }
  }
  ::glBindTexture(target, Handles() ? NameForBind(texture) : texture);
}

}  // namespace kvgl
