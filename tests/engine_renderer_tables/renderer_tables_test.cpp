// The renderer's index conversions as tables: quad lists, sprites, polygons
// and strips, fans and quads turned into triangle lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphics/zr/kv_zr_prims.h"
#include "graphics/zr/kv_zr_shader_key.h"

namespace {

using Indices = std::vector<u16>;

TEST(RendererTables, QuadListsBecomeTwoTrianglesAQuadAndDropAPartialOne) {
  const Indices in = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  Indices out(32, 0xFFFF);
  EXPECT_EQ(KvZrQuadListIndices(in.data(), 8, out.data()), 12u);
  EXPECT_EQ(Indices(out.begin(), out.begin() + 12), (Indices{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
  // The trailing two indices make no quad.
  EXPECT_EQ(KvZrQuadListIndices(in.data(), 10, out.data()), 12u);
  EXPECT_EQ(out[12], 0xFFFF);
}

TEST(RendererTables, SpriteCornersFollowTheUVRectangleOnTheTexture) {
  const float uv[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  s16 positions[8];
  float uvs[8];
  KvZrSpriteCorners(10, 20, uv, 64, 32, positions, uvs);
  EXPECT_EQ(std::vector<s16>(positions, positions + 8), (std::vector<s16>{10, 20, 10, 36, 42, 36, 42, 20}));
  EXPECT_EQ(std::vector<float>(uvs, uvs + 8), (std::vector<float>{0.25f, 0.5f, 0.25f, 1.0f, 0.75f, 1.0f, 0.75f, 0.5f}));
}

struct Points {
  std::vector<float> xy;
};
void PointOf(const void* context, u16 index, float point[3]) {
  const Points* p = static_cast<const Points*>(context);
  point[0] = p->xy[index * 2];
  point[1] = p->xy[index * 2 + 1];
  point[2] = 0;
}

// Points in space, as a 3D position stream holds them.
struct Points3 {
  std::vector<float> xyz;
};
void PointOf3(const void* context, u16 index, float point[3]) {
  const Points3* p = static_cast<const Points3*>(context);
  for (u32 axis = 0; axis < 3; ++axis) point[axis] = p->xyz[index * 3 + axis];
}

double Area(const Points& p, u16 a, u16 b, u16 c) {
  const double ax = p.xy[a * 2], ay = p.xy[a * 2 + 1], bx = p.xy[b * 2], by = p.xy[b * 2 + 1];
  const double cx = p.xy[c * 2], cy = p.xy[c * 2 + 1];
  return ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
}

TEST(RendererTables, SquaresAreFansUnclosedAndTwoTrianglesClosed) {
  Points square{{0, 0, 10, 0, 10, 10, 0, 10}};
  Indices out(64);
  bool fan = false;
  const Indices open = {0, 1, 2, 3};
  EXPECT_EQ(KvZrTriangulatePolygons(open.data(), 4, &PointOf, &square, out.data(), &fan), 0u);
  EXPECT_TRUE(fan);
  const Indices closed = {0, 1, 2, 3, 0};
  const u32 n = KvZrTriangulatePolygons(closed.data(), 5, &PointOf, &square, out.data(), &fan);
  EXPECT_FALSE(fan);
  ASSERT_EQ(n, 6u);
  EXPECT_EQ(Indices(out.begin(), out.begin() + 6), (Indices{0, 1, 2, 0, 2, 3}));
}

// An L-shaped hexagon: 4 triangles of the shape's winding that cover exactly its area.
TEST(RendererTables, AnLShapedHexagonBecomesFourTrianglesInsideIt) {
  Points l{{0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20}};
  for (const Indices& polygon : {Indices{0, 1, 2, 3, 4, 5}, Indices{3, 4, 5, 0, 1, 2}, Indices{5, 4, 3, 2, 1, 0}}) {
    Indices out(64);
    bool fan = true;
    u32 n = KvZrTriangulatePolygons(polygon.data(), u32(polygon.size()), &PointOf, &l, out.data(), &fan);
    // Ears that all come in walking order leave the polygon as a fan of its
    // own indices (the L seen from its corner 0 is one); else a list.
    if (fan) {
      n = 0;
      for (u32 k = 2; k < 6; ++k) {
        out[n++] = polygon[0];
        out[n++] = polygon[k - 1];
        out[n++] = polygon[k];
      }
    }
    ASSERT_EQ(n, 12u);
    const double shapeSign = polygon[0] == 5 ? -1 : 1;
    double sum = 0;
    for (u32 t = 0; t < 4; ++t) {
      const double area = Area(l, out[t * 3], out[t * 3 + 1], out[t * 3 + 2]) * shapeSign;
      EXPECT_GT(area, 0) << "triangle " << t;
      sum += area;
      // The triangle's centre lies inside the L.
      const double cx = (l.xy[out[t * 3] * 2] + l.xy[out[t * 3 + 1] * 2] + l.xy[out[t * 3 + 2] * 2]) / 3;
      const double cy = (l.xy[out[t * 3] * 2 + 1] + l.xy[out[t * 3 + 1] * 2 + 1] + l.xy[out[t * 3 + 2] * 2 + 1]) / 3;
      EXPECT_FALSE(cx > 10 && cy > 10) << "triangle " << t << " leaves the shape";
    }
    EXPECT_DOUBLE_EQ(sum, 300.0);
  }
}

// The L of the test above standing in each of the three axis planes (its
// third coordinate a constant, tilted a little where said): cut in the plane of
// its two larger extents it gives four triangles whose centres lie inside the
// L; seen along the wrong axis it would be a line, drawn as a fan across its
// notch.
TEST(RendererTables, PolygonsInSpaceAreCutInThePlaneTheyStandIn) {
  const float l[12] = {20, 0, 20, 10, 10, 10, 10, 20, 0, 20, 0, 0};
  struct Case {
    const char* name;
    u32 first, second, constant;
    float tilt;  // added to the constant per unit of the first coordinate
  } cases[] = {
      {"x-y", 0, 1, 2, 0},   {"x-z", 0, 2, 1, 0},     {"y-z", 1, 2, 0, 0},
      {"x-z tilted", 0, 2, 1, 0.2f}, {"y-z tilted", 1, 2, 0, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points3 points;
    for (u32 i = 0; i < 6; ++i) {
      float p[3];
      p[c.first] = l[i * 2];
      p[c.second] = l[i * 2 + 1];
      p[c.constant] = 7 + c.tilt * l[i * 2];
      points.xyz.insert(points.xyz.end(), p, p + 3);
    }
    const Indices polygon = {0, 1, 2, 3, 4, 5};
    Indices out(64);
    bool fan = true;
    const u32 n = KvZrTriangulatePolygons(polygon.data(), 6, &PointOf3, &points, out.data(), &fan);
    EXPECT_FALSE(fan);
    ASSERT_EQ(n, 12u);
    for (u32 t = 0; t < 4; ++t) {
      double a = 0, b = 0;
      for (u32 k = 0; k < 3; ++k) {
        a += points.xyz[out[t * 3 + k] * 3 + c.first] / 3;
        b += points.xyz[out[t * 3 + k] * 3 + c.second] / 3;
      }
      EXPECT_FALSE(a > 10 && b > 10) << "triangle " << t << " leaves the shape";
    }
  }
}

// Matrices as the renderer keeps them (a point p becomes p x rotation +
// translation): one then another, and the one that undoes a matrix.
TEST(RendererTables, MatricesCombineAndUndo) {
  const KvMatrix34 quarter = {{0, 1, 0, -1, 0, 0, 0, 0, 1}, {5, 6, 7}};  // (x, y, z) -> (-y, x, z) + (5, 6, 7)
  const KvMatrix34 scaled = {{2, 0, 0, 0, 2, 0, 0, 0, 2}, {1, 0, 0}};
  auto apply = [](const KvMatrix34& m, const float p[3], float out[3]) {
    for (u32 c = 0; c < 3; ++c) out[c] = p[0] * m.rotation[c] + p[1] * m.rotation[3 + c] + p[2] * m.rotation[6 + c] + m.translation[c];
  };
  const float p[3] = {1, 2, 3};
  float once[3], twice[3], both[3];
  apply(quarter, p, once);
  EXPECT_EQ(std::vector<float>(once, once + 3), (std::vector<float>{3, 7, 10}));
  apply(scaled, once, twice);
  apply(KvZrMatrixThen(quarter, scaled), p, both);
  EXPECT_EQ(std::vector<float>(both, both + 3), std::vector<float>(twice, twice + 3));
  EXPECT_EQ(std::vector<float>(both, both + 3), (std::vector<float>{7, 14, 20}));
  for (const KvMatrix34& m : {quarter, scaled}) {
    float back[3];
    apply(KvZrMatrixInverse(m), twice, back);
    apply(m, back, both);
    for (u32 c = 0; c < 3; ++c) EXPECT_NEAR(both[c], twice[c], 1e-5);
  }
  float undone[3];
  apply(KvZrMatrixInverse(quarter), once, undone);
  for (u32 c = 0; c < 3; ++c) EXPECT_NEAR(undone[c], p[c], 1e-6);
  // A rotation that cannot be undone: only the translation is.
  const KvMatrix34 flat = {{1, 0, 0, 0, 1, 0, 0, 0, 0}, {4, 5, 6}};
  const KvMatrix34 inverse = KvZrMatrixInverse(flat);
  EXPECT_EQ(std::vector<float>(inverse.rotation, inverse.rotation + 9), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(std::vector<float>(inverse.translation, inverse.translation + 3), (std::vector<float>{-4, -5, -6}));
}

// A direction into a model's space: times the transpose of its rotation,
// whose rows are orthonormalised first (a scale does not shorten it).
TEST(RendererTables, DirectionsTurnIntoTheModelsSpace) {
  const float quarter[9] = {0, 2, 0, -2, 0, 0, 0, 0, 2};
  const float along[3] = {1, 0, 0};
  float turned[3];
  KvZrDirectionIntoModel(quarter, along, turned);
  EXPECT_EQ(std::vector<float>(turned, turned + 3), (std::vector<float>{0, -1, 0}));
}

TEST(RendererTables, PolygonListsDegenerateAndLargePolygons) {
  // Two closed triangles and a trailing unclosed one; a two-point "polygon" is skipped.
  Points p{{0, 0, 1, 0, 0, 1, 5, 5, 6, 5, 5, 6}};
  Indices out(64);
  bool fan = true;
  const Indices list = {0, 1, 2, 0, 3, 4, 5, 3, 1, 2};
  EXPECT_EQ(KvZrTriangulatePolygons(list.data(), u32(list.size()), &PointOf, &p, out.data(), &fan), 6u);
  EXPECT_FALSE(fan);
  // A polygon of zero area is a fan of its own.
  Points line{{0, 0, 1, 0, 2, 0, 3, 0}};
  const Indices flat = {0, 1, 2, 3, 0};
  EXPECT_EQ(KvZrTriangulatePolygons(flat.data(), 5, &PointOf, &line, out.data(), &fan), 6u);
  EXPECT_EQ(Indices(out.begin(), out.begin() + 6), (Indices{0, 1, 2, 0, 2, 3}));
  // More than 64 vertices: drawn as a fan, not clipped.
  Points circle;
  Indices ring;
  for (u16 i = 0; i < 70; ++i) {
    circle.xy.push_back(float(std::cos(i * 2 * 3.14159265358979 / 70)));
    circle.xy.push_back(float(std::sin(i * 2 * 3.14159265358979 / 70)));
    ring.push_back(i);
  }
  ring.push_back(0);
  Indices big(KvZrPolygonOutputMax(u32(ring.size())));
  EXPECT_EQ(KvZrTriangulatePolygons(ring.data(), u32(ring.size()), &PointOf, &circle, big.data(), &fan), 68u * 3);
  EXPECT_EQ(Indices(big.begin(), big.begin() + 6), (Indices{0, 1, 2, 0, 2, 3}));
}

TEST(RendererTables, StripsFansAndQuadsBecomeTriangleLists) {
  struct Case {
    u32 type;
    Indices in, out;
  } cases[] = {
      // A strip with a repeated index: the degenerate windows drop, the winding alternates.
      {KVZR_PRIM_TRIANGLE_STRIP, {0, 1, 2, 2, 3}, {0, 1, 2}},
      {KVZR_PRIM_TRIANGLE_STRIP, {0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {KVZR_PRIM_TRIANGLE_FAN, {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}},
      {KVZR_PRIM_QUADS, {0, 1, 2, 3, 4, 5, 4, 6}, {0, 1, 2, 0, 2, 3}},
      {KVZR_PRIM_QUAD_STRIP, {0, 1, 2, 3, 4, 5}, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
      {KVZR_PRIM_LINES, {0, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Indices out(KvZrTriangleListMax(c.type, u32(c.in.size())) + 1);
    const u32 n = KvZrTriangleListIndices(c.type, c.in.data(), u32(c.in.size()), out.data());
    EXPECT_EQ(Indices(out.begin(), out.begin() + n), c.out);
  }
}

TEST(RendererTables, DepthRangesOfOffsetsAndForcedDepths) {
  float range[2] = {-9, -9};
  ASSERT_TRUE(KvZrBatchDepthRange(-1, 16, 32, 12288, range));
  EXPECT_FLOAT_EQ(range[0], 64.0f / 12256);
  EXPECT_NEAR(range[0], 0.0052, 0.00005);
  EXPECT_EQ(range[1], 1.0f);
  ASSERT_TRUE(KvZrBatchDepthRange(-1, -16, 32, 12288, range));
  EXPECT_EQ(range[0], 0.0f);
  EXPECT_FLOAT_EQ(range[1], 1 - 64.0f / 12256);
  EXPECT_FALSE(KvZrBatchDepthRange(-1, 0, 32, 12288, range));
  ASSERT_TRUE(KvZrBatchDepthRange(0, 5, 32, 12288, range));
  EXPECT_EQ(range[0], 0.0f);
  EXPECT_EQ(range[1], 0.0f);
  // A forced depth at the far plane lands on 1.
  ASSERT_TRUE(KvZrBatchDepthRange(12288, 0, 32, 12288, range));
  EXPECT_FLOAT_EQ(range[0], 1.0f);
}

}  // namespace

// The define text of a shader key: set flags by name in bit order, then the
// non-zero values in the order alpha test, blend, effect preset, alpha blend;
// bit 15 names FAST_FOG under GL2FastFog.
TEST(RendererTables, ShaderDefinesFollowTheKey) {
  struct Case {
    KvZrShaderKey key;
    bool fastFog;
    std::string text;
  };
  const Case cases[] = {
      {KVZR_KEY_FRAGMENT | KVZR_KEY_UV0_STREAM | KVZR_KEY_COL_STREAM | KVZR_KEY_TEX0 |
           (5u << KVZR_KEY_ALPHA_TEST_SHIFT) | (4u << KVZR_KEY_ALPHA_BLEND_SHIFT),
       false,
       "#define FRAGMENT \n#define UV0_STREAM \n#define COL_STREAM \n#define TEX0 \n#define ALPHA_TEST 5\n"
       "#define ALPHA_BLEND 4\n"},
      {0, false, ""},
      {KVZR_KEY_FOG, false, "#define FOG \n"},
      {KVZR_KEY_FOG, true, "#define FAST_FOG \n"},
      {(6u << KVZR_KEY_BLEND_SHIFT) | (15u << KVZR_KEY_EFFECT_PRESET_SHIFT) | (1u << 14),
       false, "#define LIGHT_SPECULAR \n#define BLEND 6\n#define EFFECT_PRESET 15\n"},
  };
  for (const Case& c : cases) {
    KvZrShaderFastFogSet(c.fastFog);
    char text[kKvZrDefinesSize];
    KvZrShaderDefinesBuild(c.key, text);
    EXPECT_EQ(std::string(text), c.text) << std::hex << c.key;
  }
  KvZrShaderFastFogSet(false);
  // Every bit and the largest values still fit, terminated.
  char text[kKvZrDefinesSize];
  KvZrShaderDefinesBuild(0x7FFFFFFFu, text);
  EXPECT_LT(std::strlen(text), kKvZrDefinesSize);
  EXPECT_NE(std::string(text).find("#define ALPHA_BLEND 7\n"), std::string::npos);
}

namespace {

// Environment UVs: a rotation that is neither unit-length nor orthogonal is
// made orthonormal first (third row kept in direction, first rebuilt last).
TEST(RendererTables, EnvironmentUVsTurnNormalsByTheOrthonormalisedView) {
  struct Case {
    float rotation[9];
    float normal[3];
    float u, v;
  } cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 1}, 0.5f, 0.5f},
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}, 1.0f, 0.5f},
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, -1, 0}, 0.5f, 0.0f},
      {{0, 3, 0, -3, 0, 0, 0, 0, 3}, {1, 0, 0}, 0.5f, 1.0f},
      // A skewed second row is replaced by third x first.
      {{1, 0, 0, 1, 1, 0, 0, 0, 2}, {0, 1, 0}, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    float uv[2] = {-1, -1};
    KvZrEnvMapUVs(c.rotation, c.normal, 1, uv);
    EXPECT_NEAR(uv[0], c.u, 1e-6);
    EXPECT_NEAR(uv[1], c.v, 1e-6);
  }
}

// The view window's corners go to the clip-space corners; y grows downwards
// in view space, which the 3D model-view turns round before this projection.
TEST(RendererTables, ViewWindowProjectionMapsTheWindowOntoClipSpace) {
  const s32 window[4] = {10, 20, 100, 50};
  float m[16];
  KvZrViewWindowProjection(window, 32, 12288, m);
  auto apply = [&](float x, float y, float z, float* out) {
    for (int row = 0; row < 3; ++row) out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
  };
  float p[3];
  apply(10, -20, -32, p);  // the window's top left at the near plane, as the model-view leaves it
  EXPECT_NEAR(p[0], -1, 1e-5);
  EXPECT_NEAR(p[1], 1, 1e-5);
  EXPECT_NEAR(p[2], -1, 1e-5);
  apply(110, -70, -12288, p);
  EXPECT_NEAR(p[0], 1, 1e-5);
  EXPECT_NEAR(p[1], -1, 1e-5);
  EXPECT_NEAR(p[2], 1, 1e-5);
  EXPECT_FLOAT_EQ(m[15], 1);
}

}  // namespace
