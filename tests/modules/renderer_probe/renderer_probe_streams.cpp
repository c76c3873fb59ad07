// Renderer probe scenarios for stream descriptors, the view window, the
// generated and expanded streams and the display check's surface change.
//
//   streams        descriptors in GL buffers and in client memory drawn on
//                  the fixed-function path, read back
//   viewwindow     3D view-space quads projected over two view windows
//   expand         environment-map UVs and the flat-shading expansion
//   surfacechange  a surface-size event through the runtime's registry and
//                  the swap that takes it
//   streamcalls    (shim = 1) the GL calls descriptors turn into: types,
//                  override, offsets, binding and unbinding
//   skinning       a skinned 3D quad of 10 bones (with shim = 1: the palette
//                  calls counted)
#include <cstdint>
#include <cstring>

#include "core/callback/callback.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_state.h"
#include "graphics/zr/kv_zr_stream.h"
#include "kvcrt/api/kv_api.h"
#include "vkt/vkt_test_ext.h"
#include "../graphics_probe/probe_report.h"
#include "../graphics_probe/probe_shim.h"
#include "renderer_probe.h"

// The test extension dispatches the registry's own event record.
struct vktTestCallbackEvent : CallbackEvent {};

using namespace kvgl;
using probe::g_report;

namespace {

const u16 kQuad[6] = {0, 1, 2, 2, 1, 3};

GLuint Buffer(GLenum target, const void* data, u32 size) {
  GLuint name = 0;
  kvgl::glGenBuffers(1, &name);
  kvgl::glBindBuffer(target, name);
  kvgl::glBufferData(target, GLsizeiptr(size), data, 0x88E4);  // GL_STATIC_DRAW
  kvgl::glBindBuffer(target, 0);
  return name;
}

void StartFrame() {
  KvZrSetClearColour(0, 0, 64, 255);
  KvZrClear(3);
}

}  // namespace

void Streams() {
  if (!KvZrInit()) return;
  StartFrame();
  KvZrSetMaterial(Material(KV_ALPHA_NONE, KV_MAT_TWO_SIDED_F));

  // Red square at (10, 10): float positions and colours in one GL buffer,
  // indices in another.
  struct {
    float positions[8];
    u8 colours[16];
  } vertices = {{10, 10, 10, 20, 20, 10, 20, 20}, {}};
  for (u32 i = 0; i < 4; ++i) vertices.colours[i * 4] = vertices.colours[i * 4 + 3] = 255;
  const GLuint vertexBuffer = Buffer(GL_ARRAY_BUFFER, &vertices, sizeof vertices);
  const GLuint indexBuffer = Buffer(GL_ELEMENT_ARRAY_BUFFER, kQuad, sizeof kQuad);
  static KvZrStreamDesc position{}, colour{}, index{};
  position.format = KVZR_DESC_FLOAT2;
  position.buffer = vertexBuffer;
  colour.format = KVZR_DESC_UBYTE4;
  colour.buffer = vertexBuffer;
  colour.offset = sizeof vertices.positions;
  index.format = KVZR_DESC_USHORT1;
  index.buffer = indexBuffer;
  KvZrSetStreamDesc(KVZR_STREAM_POSITIONS, &position, 5, 4);
  KvZrSetStreamDesc(KVZR_STREAM_COLOURS, &colour);
  KvZrSetStreamDesc(KVZR_STREAM_INDICES, &index);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, nullptr, 6);
  KvZrSetStreamDesc(KVZR_STREAM_INDICES, nullptr);

  // Green square at (30, 10): interleaved 16-bit positions and colours in
  // client memory, stride 8, plain indices.
  struct Vertex {
    s16 x, y;
    u8 rgba[4];
  };
  static const Vertex interleaved[4] = {
      {30, 10, {0, 255, 0, 255}}, {30, 20, {0, 255, 0, 255}}, {40, 10, {0, 255, 0, 255}}, {40, 20, {0, 255, 0, 255}}};
  static KvZrStreamDesc clientPosition{}, clientColour{};
  clientPosition.format = KVZR_DESC_SHORT2;
  clientPosition.stride = sizeof(Vertex);
  clientPosition.pointer = &interleaved[0].x;
  clientColour.format = KVZR_DESC_UBYTE4;
  clientColour.stride = sizeof(Vertex);
  clientColour.pointer = interleaved[0].rgba;
  KvZrSetStreamDesc(KVZR_STREAM_POSITIONS, &clientPosition, 3, 4);
  KvZrSetStreamDesc(KVZR_STREAM_COLOURS, &clientColour);
  // Interleaved memory is not the plain layout: the CPU-side builders see none.
  g_report.Add("readable=%d,%d\n", g_kvZr->positions != nullptr, g_kvZr->colours != nullptr);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, kQuad, 6);

  // Blue square at (50, 10): a strip of buffered positions without indices
  // (glDrawArrays), plain colours.
  const float strip[8] = {50, 10, 50, 20, 60, 10, 60, 20};
  static KvZrStreamDesc stripPosition{};
  stripPosition.format = KVZR_DESC_FLOAT2;
  stripPosition.buffer = Buffer(GL_ARRAY_BUFFER, strip, sizeof strip);
  static const u8 blue[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  KvZrSetStreamDesc(KVZR_STREAM_POSITIONS, &stripPosition, 5, 4);
  KvZrSetColourStream(blue, 4);
  g_report.Add("colourdesc=%d\n", KvZrStreamDescGet(KVZR_STREAM_COLOURS) != nullptr);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLE_STRIP, nullptr, 4);

  // A 16 x 16 textured square at (70, 10) with its UVs in a GL buffer: left
  // half of the texture (200, 100, 50), right half (50, 100, 200).
  CKvTexture texture;
  Fill(texture.mImage, ABGR_8888, 8, 8);
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) {
      const u8 left[4] = {200, 100, 50, 255}, right[4] = {50, 100, 200, 255};
      std::memcpy(texture.mImage.mTexels + y * texture.mImage.mPitch + x * 4, x < 4 ? left : right, 4);
    }
  texture.SetMipmapping(false);
  texture.Upload();
  CKvMaterial* textured = Material(KV_ALPHA_NONE, KV_MAT_UNMODULATE_F | KV_MAT_TWO_SIDED_F);
  textured->mStages[0] = &texture;
  KvZrSetMaterial(textured);
  static const s16 square[8] = {70, 10, 70, 26, 86, 10, 86, 26};
  const float uvs[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  static KvZrStreamDesc uv{};
  uv.format = KVZR_DESC_FLOAT2;
  uv.buffer = Buffer(GL_ARRAY_BUFFER, uvs, sizeof uvs);
  KvZrSetVertStreamScreenSpace(square, 4, 3);
  g_report.Add("positiondesc=%d\n", KvZrStreamDescGet(KVZR_STREAM_POSITIONS) != nullptr);
  KvZrSetColourStream(nullptr, 0);
  KvZrSetStreamDesc(KVZR_STREAM_UV0, &uv);
  KvZrDrawPrims(KVZR_PRIM_TRIANGLES, kQuad, 6);

  KvZrFlush();
  ReportWindowPixel("buffered", 15, 15);
  ReportWindowPixel("interleaved", 35, 15);
  ReportWindowPixel("unindexed", 55, 15);
  ReportWindowPixel("uvleft", 73, 18);
  ReportWindowPixel("uvright", 83, 18);
  ReportWindowPixel("background", 100, 40);
  // Buffers bound for a draw are unbound again.
  GLint arrayBinding = -1, elementBinding = -1;
  ::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBinding);
  ::glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBinding);
  g_report.Add("bindings=%d,%d\n", arrayBinding, elementBinding);
  KvZrTerminate();
}

void ViewWindow() {
  if (!KvZrInit()) return;
  CKvMaterial* material = Material(KV_ALPHA_NONE, KV_MAT_TWO_SIDED_F);
  // View space: x right, y down, z the distance from the eye.
  static const float quad[12] = {90, 40, 100, 90, 50, 100, 100, 50, 100, 100, 40, 100};
  static const u8 yellow[16] = {255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255};
  const s32 windows[2][4] = {{0, 0, 128, 64}, {0, 0, 256, 128}};
  for (u32 w = 0; w < 2; ++w) {
    StartFrame();
    KvZrSetMaterial(material);
    KvZrSetViewWindow(windows[w][0], windows[w][1], windows[w][2], windows[w][3]);
    KvZrSetVertStreamViewSpace(quad, 4);
    KvZrSetColourStream(yellow, 4);
    KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
    KvZrFlush();
    ReportWindowPixel(w == 0 ? "window1" : "window2", w == 0 ? 95 : 47, w == 0 ? 45 : 22);
    ReportWindowPixel(w == 0 ? "window1outside" : "window2outside", w == 0 ? 85 : 95, w == 0 ? 45 : 45);
    KvZrSwapBuffers();
  }
  KvZrSetViewWindow(0, 0, 0, 0);
  g_report.Add("windowflag=%d\n", (g_kvZr->renderFlags & KVZR_RF_VIEW_WINDOW) != 0);
  KvZrTerminate();
}

void Expand() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  // Environment UVs: a view rotation whose rows are scaled by 2 (undone by the
  // orthonormalisation), normals along x, y and z.
  const float rotation[9] = {0, 2, 0, -2, 0, 0, 0, 0, 2};
  std::memcpy(s.view.rotation, rotation, sizeof rotation);
  static const float normals[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  KvZrSetNormStream(normals, 3);
  CKvMaterial* env = Material(KV_ALPHA_NONE, 0);
  env->SetEffectPreset(2);
  const float* uvs = nullptr;
  const bool made = KvZrEnvMapUVsGenerate(env, &uvs);
  g_report.Add("envmap=%d,%d", made, uvs != nullptr);
  for (u32 i = 0; uvs != nullptr && i < 6; ++i) g_report.Add(",%g", uvs[i]);
  g_report.Add("\n");
  const float* none = reinterpret_cast<const float*>(1);
  KvZrEnvMapUVsGenerate(Material(KV_ALPHA_NONE, 0), &none);
  g_report.Add("envplain=%d\n", none != nullptr);

  // Flat shading of a 4-vertex strip: triangles (0 1 2) and (2 1 3), each
  // vertex with its own copy, every triangle in its third vertex's colour.
  static const float positions[8] = {0, 0, 0, 10, 10, 0, 10, 10};
  static const u8 colours[16] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
  KvZrPrimBatch b;
  std::memset(static_cast<void*>(&b), 0, sizeof b);
  b.format = 5;
  b.positions = positions;
  b.colours = colours;
  b.positionCount = 4;
  b.type = KVZR_PRIM_TRIANGLE_STRIP;
  b.count = 4;
  KvZrFlatShadeExpand(&b);
  g_report.Add("flat=%u,%d,%d,%u;", b.type, b.count, b.indices == nullptr, b.positionCount);
  const auto* p = static_cast<const float*>(b.positions);
  for (s32 i = 0; i < b.count && b.count <= 6; ++i) g_report.Add("%g %g/%d ", p[i * 2], p[i * 2 + 1], b.colours[i * 4]);
  g_report.Add("\n");
  // A triangle already of one colour, and no colours without lighting: left as they are.
  static const u8 grey[12] = {9, 9, 9, 255, 9, 9, 9, 255, 9, 9, 9, 255};
  static const u16 triangle[3] = {0, 1, 2};
  KvZrPrimBatch uniform;
  std::memset(static_cast<void*>(&uniform), 0, sizeof uniform);
  uniform.format = 5;
  uniform.positions = positions;
  uniform.colours = grey;
  uniform.positionCount = 3;
  uniform.indices = triangle;
  uniform.count = 3;
  KvZrFlatShadeExpand(&uniform);
  KvZrPrimBatch unlit = uniform;
  unlit.colours = nullptr;
  KvZrFlatShadeExpand(&unlit);
  g_report.Add("flatkept=%d,%d\n", uniform.indices == triangle && uniform.positions == positions,
               unlit.indices == triangle);
  KvZrTerminate();
}

void SurfaceChange() {
  if (!KvZrInit()) return;
  KvZrState& s = *g_kvZr;
  static s32 geometryCalls = 0;
  KvZrFlushCallbackAdd(2, [] { ++geometryCalls; });
  vktTestExt test;
  if (vktExtGet("vktTest", &test, s32(sizeof test)) != 0) return;
  KvZrSwapBuffers();
  g_report.Add("before=%d,%u,%u,%u\n", geometryCalls, s.rotation, s.logicalWidth, s.logicalHeight);

  // The runtime's surface-size record: flags, width, height, rotation, pitch.
  struct {
    u8 flags[4];
    s32 width, height, rotation, pitch;
  } record = {{0, 0, 0, 0}, s32(s.deviceWidth), s32(s.deviceHeight), 1, s32(s.deviceWidth) * 2};
  vktTestCallbackEvent event;
  std::memset(static_cast<void*>(&event), 0, sizeof event);
  event.data = &record;
  event.dataSize = sizeof record;
  event.recordSize = kCallbackEventHeaderSize + event.dataSize;
  event.device = VKT_MODULE_SURFACE;
  event.callbackId = 1;
  test.dispatchEvent(&event);
  g_report.Add("pending=%d\n", s.surfaceChangePending);

  // Work queued before the swap that takes the change is dropped; a clip set
  // during the frame is back to the whole surface afterwards.
  const u8 white[4] = {255, 255, 255, 255};
  KvZrSetMaterial(Material(KV_ALPHA_NONE, 0));
  Rect(0, 0, 20, 20, white);
  s.clip[2] = 10;
  KvZrSwapBuffers();
  g_report.Add("after=%d,%u,%u,%u,%d,%d\n", geometryCalls, s.rotation, s.logicalWidth, s.logicalHeight,
               s.surfaceChangePending, s.listA.first == nullptr && s.frontSlots[0].first == nullptr);
  g_report.Add("clip=%u,%u,%u,%u\n", s.clip[0], s.clip[1], s.clip[2], s.clip[3]);
  KvZrSwapBuffers();
  g_report.Add("again=%d\n", geometryCalls);
  KvZrTerminate();
}

void Skinning() {
  if (!KvZrInit()) return;
  StartFrame();
  KvZrSetMaterial(Material(KV_ALPHA_NONE, KV_MAT_TWO_SIDED_F));
  static float bones[10][16];
  for (u32 i = 0; i < 10; ++i) {
    std::memset(bones[i], 0, sizeof bones[i]);
    bones[i][0] = bones[i][5] = bones[i][10] = bones[i][15] = 1;
  }
  static const float weights[4] = {1, 1, 1, 1};
  static const u8 boneOf[4] = {0, 1, 2, 3};
  static KvZrStreamDesc weightStream{}, indexStream{};
  weightStream.format = 0x0806;  // one float
  weightStream.pointer = weights;
  indexStream.format = 0x0801;  // one unsigned byte
  indexStream.pointer = boneOf;
  static const float quad[12] = {10, 10, 100, 10, 20, 100, 20, 20, 100, 20, 10, 100};
  static const u8 white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  KvZrSetViewWindow(0, 0, 128, 64);
  KvZrSetVertStreamViewSpace(quad, 4);
  KvZrSetColourStream(white, 4);
  KvZrSetSkinning(10, &bones[0][0], &weightStream, &indexStream);
  KvZrDrawPrims(KVZR_PRIM_QUADS, nullptr, 4);
  const KvZrPrimBatch* batch = g_kvZr->listA.first;
  g_report.Add("batchbones=%d,%d\n", batch != nullptr ? batch->boneCount : -1,
               batch != nullptr && batch->skinWeights == &weightStream && batch->skinIndices == &indexStream);
  if (probeshim::Installed()) probeshim::Reset();
  KvZrFlush();
  if (probeshim::Installed()) {
    g_report.Add("palette=%d\n", probeshim::Calls("glMultMatrixf"));
    double args[1] = {0};
    probeshim::Arguments("glDisable", args, 1);
    g_report.Add("lastdisable=%x\n", unsigned(args[0]));
  }
  ReportWindowPixel("skinned", 15, 15);
  KvZrSetSkinning(0, nullptr, nullptr, nullptr);
  g_report.Add("off=%u\n", g_kvZr->boneCount);
  KvZrTerminate();
}

namespace {
const float g_clientData[4] = {0, 0, 0, 0};
// A pointer call as "components,type,stride,pointer"; the client block by
// name (with "+high" when its address needs more than 32 bits).
void RecordPointer(GLint components, GLenum type, GLsizei stride, const void* pointer) {
  if (pointer == g_clientData)
    g_report.Add("%d,%x,%d,data%s;", components, type, stride, uintptr_t(pointer) >> 32 ? "+high" : "");
  else
    g_report.Add("%d,%x,%d,%lu;", components, type, stride, (unsigned long)uintptr_t(pointer));
}
}  // namespace

void StreamCalls() {
  if (!KvZrInit() || !probeshim::Installed()) return;
  KvZrStreamDesc shorts{};
  shorts.format = KVZR_DESC_SHORT2;
  shorts.stride = 12;
  shorts.pointer = g_clientData;
  KvZrStreamDesc floats = shorts;
  floats.flags = kKvZrDescFloat;  // float whatever the type bits say
  KvZrStreamDesc buffered{};
  buffered.format = KVZR_DESC_FLOAT3;
  buffered.stride = 20;
  buffered.offset = 12;
  kvgl::glGenBuffers(1, &buffered.buffer);
  g_report.Add("pointers=");
  KvZrStreamBindPointer(shorts, &RecordPointer, GL_FIXED);  // short: overridden
  KvZrStreamBindPointer(shorts, &RecordPointer, 0);
  KvZrStreamBindPointer(floats, &RecordPointer, GL_FIXED);
  probeshim::Reset();
  KvZrStreamBindPointer(buffered, &RecordPointer, 0);
  g_report.Add("\nbinds=%d\n", probeshim::Calls("glBindBuffer"));
  // The draw: no indices at all is glDrawArrays; an element buffer is bound
  // for the draw and unbound after it.
  probeshim::Reset();
  KvZrStreamDraw(KvZrStreamDesc{}, GL_TRIANGLES, 3);
  KvZrStreamDesc indices{};
  indices.format = KVZR_DESC_USHORT1;
  indices.buffer = buffered.buffer;
  indices.offset = 6;
  double args[4] = {0, 0, 0, 0};
  KvZrStreamDraw(indices, GL_TRIANGLES, 3);
  probeshim::Arguments("glDrawElements", args, 4);
  g_report.Add("draws=%d,%d;%g,%g,%x,%g;%d\n", probeshim::Calls("glDrawArrays"), probeshim::Calls("glDrawElements"),
               args[0], args[1], unsigned(args[2]), args[3], probeshim::Calls("glBindBuffer"));
  if (g_kvZr->apiMode == KVZR_API_PROGRAMMABLE) {
    // The attribute call leaves its buffer bound.
    probeshim::Reset();
    KvZrStreamBindAttrib(buffered, 1, 0);
    double attrib[6] = {0, 0, 0, 0, 0, 0};
    probeshim::Arguments("glVertexAttribPointer", attrib, 6);
    GLint bound = 0;
    ::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    g_report.Add("attrib=%g,%g,%x,%g,%g,%g;%d,%d\n", attrib[0], attrib[1], unsigned(attrib[2]), attrib[3], attrib[4],
                 attrib[5], probeshim::Calls("glBindBuffer"), bound != 0);
    KvZrStreamDesc none{};
    probeshim::Reset();
    KvZrStreamBindAttrib(none, 2, 0);
    g_report.Add("attribnone=%d\n", probeshim::Calls("glVertexAttribPointer"));
  }
  kvgl::glDeleteBuffers(1, &buffered.buffer);
  KvZrTerminate();
}
