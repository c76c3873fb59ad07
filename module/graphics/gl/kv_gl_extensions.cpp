// GL extension detection: one flag per known extension from a plain substring
// test of GL's extension string, and the entry points of the extensions whose
// functions the engine may call. An extension whose entry points cannot all be
// found counts as absent.
#include <cstring>

#include "graphics/gl/kv_gl_layer.h"
#include "kvcrt/api/kv_api.h"

namespace {

// One row of the entry point table: a function name tied to the extension it belongs to. The row's
// position in kEntryNames is also the function's index in the state's entries array, so rows carry
// no slot number of their own.
struct EntryName {
  // Index into kExtensionNames and into the state's flags, which share one numbering; 10, for
  // instance, is GL_NV_fence.
  s32 extension;
  const char* name;
};

// The position in this table is the extension's number, used by flags, by the rows of kEntryNames
// and by kAtcIndex, so moving a row means renumbering all of them. The array is sized by
// KVGL_EXT_COUNT: too many names fail to compile, but too few leave null pointers at the end,
// which the scan would hand to strstr.
constexpr const char* kExtensionNames[KVGL_EXT_COUNT] = {
    "GL_OES_fragment_precision_high",  // 0
    "GL_OES_texture_mirrored_repeat",  // 1
    "GL_OES_mapbuffer",  // 2
    "GL_OES_packed_depth_stencil",  // 3
    "GL_QCOM_perfmon_global_mode",  // 4
    "GL_OES_single_precision",  // 5
    "GL_OES_element_index_uint",  // 6
    "GL_OES_texture_cube_map",  // 7
    "GL_OES_texture_half_float_linear",  // 8
    "GL_IMG_user_clip_plane",  // 9
    "GL_NV_fence",  // 10
    "GL_OES_blend_equation_separate",  // 11
    "GL_OES_blend_subtract",  // 12
    "GL_EXT_read_format_bgra",  // 13
    "GL_OES_framebuffer_object",  // 14
    "GL_EXT_shader_texture_lod",  // 15
    "GL_ARM_rgba8",  // 16
    "GL_EXT_texture_compression_s3tc",  // 17
    "GL_QCOM_extended_get2",  // 18
    "GL_IMG_shader_binary",  // 19
    "GL_OES_extended_matrix_palette",  // 20
    "GL_OES_get_program_binary",  // 21
    "GL_OES_compressed_ETC1_RGB8_texture",  // 22
    "GL_OES_rgb8_rgba8",  // 23
    "GL_QCOM_writeonly_rendering",  // 24
    "GL_AMD_compressed_3DC_texture",  // 25
    "GL_IMG_texture_env_enhanced_fixed_function",  // 26
    "GL_APPLE_texture_format_BGRA8888",  // 27
    "GL_EXT_discard_framebuffer",  // 28
    "GL_OES_fixed_point",  // 29
    "GL_EXT_texture_compression_dxt1",  // 30
    "GL_OES_matrix_palette",  // 31
    "GL_ARB_texture_env_combine",  // 32
    "GL_IMG_multisampled_render_to_texture",  // 33
    "GL_OES_depth32",  // 34
    "GL_APPLE_texture_2D_limited_npot",  // 35
    "GL_OES_texture_npot",  // 36
    "GL_APPLE_framebuffer_multisample",  // 37
    "GL_ARM_mali_shader_binary",  // 38
    "GL_EXT_texture_format_BGRA8888",  // 39
    "GL_OES_blend_func_separate",  // 40
    "GL_OES_texture_half_float",  // 41
    "GL_OES_EGL_image",  // 42
    "GL_QCOM_extended_get",  // 43
    "GL_OES_vertex_half_float",  // 44
    "GL_ANGLE_framebuffer_multisample",  // 45
    "GL_QCOM_tiled_rendering",  // 46
    "GL_OES_stencil8",  // 47
    "GL_ATI_extended_texture_coordinate_data_formats",  // 48
    "GL_ANGLE_framebuffer_blit",  // 49
    "GL_AMD_program_binary_Z400",  // 50
    "GL_OES_stencil4",  // 51
    "GL_OES_stencil1",  // 52
    "GL_APPLE_texture_max_level",  // 53
    "GL_OES_texture_3D",  // 54
    "GL_OES_draw_texture",  // 55
    "GL_APPLE_rgb_422",  // 56
    "GL_VIV_shader_binary",  // 57
    "GL_OES_byte_coordinates",  // 58
    "GL_EXT_texture_lod_bias",  // 59
    "GL_AMD_performance_monitor",  // 60
    "GL_IMG_program_binary",  // 61
    "GL_OES_vertex_type_10_10_10_2",  // 62
    "GL_OES_query_matrix",  // 63
    "GL_OES_texture_env_crossbar",  // 64
    "GL_NV_coverage_sample",  // 65
    "GL_EXT_multi_draw_arrays",  // 66
    "GL_EXT_texture_type_2_10_10_10_REV",  // 67
    "GL_OES_fbo_render_mipmap",  // 68
    "GL_OES_compressed_paletted_texture",  // 69
    "GL_OES_vertex_array_object",  // 70
    "GL_OES_standard_derivatives",  // 71
    "GL_OES_texture_float",  // 72
    "GL_OES_texture_float_linear",  // 73
    "GL_EXT_texture_filter_anisotropic",  // 74
    "GL_NV_depth_nonlinear",  // 75
    "GL_EXT_blend_minmax",  // 76
    "GL_IMG_read_format",  // 77
    "GL_OES_depth24",  // 78
    "GL_OES_stencil_wrap",  // 79
    "GL_OES_matrix_get",  // 80
    "GL_OES_depth_texture",  // 81
    "GL_IMG_texture_compression_pvrtc",  // 82
    "GL_AMD_compressed_ATC_texture",  // 83
    "GL_QCOM_driver_control",  // 84
    "GL_ANGLE_texture_compression_dxt3",  // 85
    "GL_ANGLE_texture_compression_dxt5",  // 86
};
// Only extensions with functions to fetch have rows here; the others are decided by the extension
// string alone. Several rows may carry the same extension number, and the scan then needs every
// one of them to resolve before the extension's flag survives.
constexpr EntryName kEntryNames[] = {
    // GL_OES_mapbuffer
    {2, "glMapBufferOES"},
    {2, "glUnmapBufferOES"},
    {2, "glGetBufferPointervOES"},
    // GL_OES_single_precision
    {5, "glDepthRangefOES"},
    {5, "glFrustumfOES"},
    {5, "glOrthofOES"},
    {5, "glClipPlanefOES"},
    {5, "glGetClipPlanefOES"},
    {5, "glClearDepthfOES"},
    // GL_OES_texture_cube_map
    {7, "glTexGenfOES"},
    {7, "glTexGenfvOES"},
    {7, "glTexGeniOES"},
    {7, "glTexGenivOES"},
    {7, "glTexGenxOES"},
    {7, "glTexGenxvOES"},
    {7, "glGetTexGenfvOES"},
    {7, "glGetTexGenivOES"},
    {7, "glGetTexGenxvOES"},
    // GL_IMG_user_clip_plane
    {9, "glClipPlanefIMG"},
    {9, "glClipPlanexIMG"},
    // GL_NV_fence
    {10, "glDeleteFencesNV"},
    {10, "glGenFencesNV"},
    {10, "glIsFenceNV"},
    {10, "glTestFenceNV"},
    {10, "glGetFenceivNV"},
    {10, "glFinishFenceNV"},
    {10, "glSetFenceNV"},
    // GL_OES_blend_equation_separate
    {11, "glBlendEquationSeparateOES"},
    // GL_OES_blend_subtract
    {12, "glBlendEquationOES"},
    // GL_OES_framebuffer_object
    {14, "glIsRenderbufferOES"},
    {14, "glBindRenderbufferOES"},
    {14, "glDeleteRenderbuffersOES"},
    {14, "glGenRenderbuffersOES"},
    {14, "glRenderbufferStorageOES"},
    {14, "glGetRenderbufferParameterivOES"},
    {14, "glIsFramebufferOES"},
    {14, "glBindFramebufferOES"},
    {14, "glDeleteFramebuffersOES"},
    {14, "glGenFramebuffersOES"},
    {14, "glCheckFramebufferStatusOES"},
    {14, "glFramebufferRenderbufferOES"},
    {14, "glFramebufferTexture2DOES"},
    {14, "glGetFramebufferAttachmentParameterivOES"},
    {14, "glGenerateMipmapOES"},
    // GL_QCOM_extended_get2
    {18, "glExtGetShadersQCOM"},
    {18, "glExtGetProgramsQCOM"},
    {18, "glExtIsProgramBinaryQCOM"},
    {18, "glExtGetProgramBinarySourceQCOM"},
    // GL_OES_get_program_binary
    {21, "glGetProgramBinaryOES"},
    {21, "glProgramBinaryOES"},
    // GL_EXT_discard_framebuffer
    {28, "glDiscardFramebufferEXT"},
    // GL_OES_fixed_point
    {29, "glAlphaFuncxOES"},
    {29, "glClearColorxOES"},
    {29, "glClearDepthxOES"},
    {29, "glClipPlanexOES"},
    {29, "glColor4xOES"},
    {29, "glDepthRangexOES"},
    {29, "glFogxOES"},
    {29, "glFogxvOES"},
    {29, "glFrustumxOES"},
    {29, "glGetClipPlanexOES"},
    {29, "glGetFixedvOES"},
    {29, "glGetLightxvOES"},
    {29, "glGetMaterialxvOES"},
    {29, "glGetTexEnvxvOES"},
    {29, "glGetTexParameterxvOES"},
    {29, "glLightModelxOES"},
    {29, "glLightModelxvOES"},
    {29, "glLightxOES"},
    {29, "glLightxvOES"},
    {29, "glLineWidthxOES"},
    {29, "glLoadMatrixxOES"},
    {29, "glMaterialxOES"},
    {29, "glMaterialxvOES"},
    {29, "glMultMatrixxOES"},
    {29, "glMultiTexCoord4xOES"},
    {29, "glNormal3xOES"},
    {29, "glOrthoxOES"},
    {29, "glPointParameterxOES"},
    {29, "glPointParameterxvOES"},
    {29, "glPointSizexOES"},
    {29, "glPolygonOffsetxOES"},
    {29, "glRotatexOES"},
    {29, "glSampleCoveragexOES"},
    {29, "glScalexOES"},
    {29, "glTexEnvxOES"},
    {29, "glTexEnvxvOES"},
    {29, "glTexParameterxOES"},
    {29, "glTexParameterxvOES"},
    {29, "glTranslatexOES"},
    // GL_OES_matrix_palette
    {31, "glCurrentPaletteMatrixOES"},
    {31, "glLoadPaletteFromModelViewMatrixOES"},
    {31, "glMatrixIndexPointerOES"},
    {31, "glWeightPointerOES"},
    // GL_IMG_multisampled_render_to_texture
    {33, "glRenderbufferStorageMultisampleIMG"},
    {33, "glFramebufferTexture2DMultisampleIMG"},
    // GL_APPLE_framebuffer_multisample
    {37, "glRenderbufferStorageMultisampleAPPLE"},
    {37, "glResolveMultisampleFramebufferAPPLE"},
    // GL_OES_blend_func_separate
    {40, "glBlendFuncSeparateOES"},
    // GL_OES_EGL_image
    {42, "glEGLImageTargetTexture2DOES"},
    {42, "glEGLImageTargetRenderbufferStorageOES"},
    // GL_QCOM_extended_get
    {43, "glExtGetTexturesQCOM"},
    {43, "glExtGetBuffersQCOM"},
    {43, "glExtGetRenderbuffersQCOM"},
    {43, "glExtGetFramebuffersQCOM"},
    {43, "glExtGetTexLevelParameterivQCOM"},
    {43, "glExtTexObjectStateOverrideiQCOM"},
    {43, "glExtGetTexSubImageQCOM"},
    {43, "glExtGetBufferPointervQCOM"},
    // GL_QCOM_tiled_rendering
    {46, "glStartTilingQCOM"},
    {46, "glEndTilingQCOM"},
    // GL_OES_draw_texture
    {55, "glDrawTexsOES"},
    {55, "glDrawTexiOES"},
    {55, "glDrawTexxOES"},
    {55, "glDrawTexsvOES"},
    {55, "glDrawTexivOES"},
    {55, "glDrawTexxvOES"},
    {55, "glDrawTexfOES"},
    {55, "glDrawTexfvOES"},
    // GL_OES_query_matrix
    {63, "glQueryMatrixxOES"},
    // GL_EXT_multi_draw_arrays
    {66, "glMultiDrawArraysEXT"},
    {66, "glMultiDrawElementsEXT"},
    // GL_OES_vertex_array_object
    {70, "glBindVertexArrayOES"},
    {70, "glDeleteVertexArraysOES"},
    {70, "glGenVertexArraysOES"},
    {70, "glIsVertexArrayOES"},
    // GL_QCOM_driver_control
    {84, "glGetDriverControlsQCOM"},
    {84, "glGetDriverControlStringQCOM"},
    {84, "glEnableDriverControlQCOM"},
    {84, "glDisableDriverControlQCOM"},
};
// The loops below run to kKvGLExtEntryCount and index this table and the state's entries with the
// same number, so a row added or removed here must change that count too.
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] == kKvGLExtEntryCount);

// The texture-combine extension every OpenGL ES 1.1 context has, listed or not.
constexpr s32 kCombineForcedFromVersion = 0x101;
// ATC is also announced under its older name.
constexpr const char* kAtcOtherName = "GL_ATI_texture_compression_atitc";
// The row of GL_AMD_compressed_ATC_texture in kExtensionNames. Both names set this one flag, so
// callers ask about a single index whichever name the driver lists.
constexpr s32 kAtcIndex = 83;

}  // namespace

// Out of range indices, negative ones included, give null rather than reading past the table.
const char* KvGLExtensionName(s32 index) {
  return index >= 0 && index < KVGL_EXT_COUNT ? kExtensionNames[index] : nullptr;
}

// Reports the result of the scan, so it is meaningful only after KvGLExtensionScan has run. An
// index outside the table counts as an absent extension.
bool KvGLExtAvailable(s32 index) {
  return index >= 0 && index < KVGL_EXT_COUNT && KvGLState().extensions.flags[index];
}

// Linear search by exact name, returning what is stored at the matching position. That may be GL's
// own function or a wrapper put there by KvGLExtensionEntryReplace. A pointer does not prove that
// the whole extension is present, since functions found before a missing one stay stored;
// KvGLExtAvailable answers that.
EGLProcAddress KvGLExtensionEntry(const char* name) {
  for (s32 i = 0; i < kKvGLExtEntryCount; ++i)
    if (std::strcmp(kEntryNames[i].name, name) == 0) return KvGLState().extensions.entries[i];
  // A name outside kEntryNames gives null, the same answer as a listed function for which nothing
  // is stored.
  return nullptr;
}

// Swaps the stored function for another, so that later KvGLExtensionEntry calls return the
// replacement. An empty slot is left empty: filling it would make a function GL does not offer
// look available.
void KvGLExtensionEntryReplace(const char* name, EGLProcAddress entry) {
  for (s32 i = 0; i < kKvGLExtEntryCount; ++i)
    if (std::strcmp(kEntryNames[i].name, name) == 0 && KvGLState().extensions.entries[i] != nullptr)
      KvGLState().extensions.entries[i] = entry;
}

// Works in an order that matters: flags from the extension string first, then the default
// framebuffer, then the entry points, which can clear flags again. It needs a current GL context.
// Each run stores GL's entry points afresh over any wrappers, so whoever installed wrappers has to
// install them again afterwards.
void KvGLExtensionScan() {
  KvGLExtensionState& state = KvGLState().extensions;

  // Flags are only ever set here: what an earlier scan found stays found.
  const char* names = reinterpret_cast<const char*>(glGetString(kvgl::GL_EXTENSIONS));
  // glGetString gives null when there is no current context; the string tests are then skipped and
  // flags keep their earlier values.
  if (names != nullptr) {
    for (s32 i = 0; i < KVGL_EXT_COUNT; ++i)
      if (std::strstr(names, kExtensionNames[i]) != nullptr) state.flags[i] = true;
    if (std::strstr(names, kAtcOtherName) != nullptr) state.flags[kAtcIndex] = true;
  }
  // Does not depend on the extension string, so it applies even when that was null. A version of
  // 0x100 stays below the limit, while 0x101 and 0x200 both set the flag. The extension has no
  // rows in kEntryNames, so the lookups below cannot clear it.
  if (vktGLGetInt(0) >= kCombineForcedFromVersion) state.flags[KVGL_EXT_TEXTURE_ENV_COMBINE] = true;

  // Binding 0 is not the window's framebuffer on every platform, so the name bound right now is
  // remembered, and glBindFramebuffer uses it whenever the engine binds 0. The scan must therefore
  // run while the default framebuffer is bound, before any framebuffer object is.
  if (state.flags[KVGL_EXT_FRAMEBUFFER_OBJECT]) {
    state.framebufferQueryFailed = false;
    glGetIntegerv(kvgl::GL_FRAMEBUFFER_BINDING, &state.defaultFramebuffer);
    // On an error the value written by the query cannot be relied on, so 0 is stored, and the
    // failure is kept apart from a default framebuffer that really is 0.
    if (glGetError() != kvgl::GL_NO_ERROR) {
      state.defaultFramebuffer = 0;
      state.framebufferQueryFailed = true;
    }
  }

  // The first missing entry point clears its extension and ends its lookups;
  // what was found before it stays stored.
  for (s32 i = 0; i < kKvGLExtEntryCount; ++i) {
    // For example, if glMapBufferOES is found and glUnmapBufferOES is not, flag 2 is cleared at
    // the second row, the third row is skipped by the test below, and only the first function has
    // been stored.
    const s32 extension = kEntryNames[i].extension;
    // Also skips extensions the driver never announced; some drivers return a non-null pointer for
    // functions they do not support, so a lookup alone would prove nothing.
    if (!state.flags[extension]) continue;
    EGLProcAddress entry = KvGLGetProcAddress(kEntryNames[i].name);
    if (entry == nullptr) state.flags[extension] = false;
    else state.entries[i] = entry;
  }
}
