// Shader keys and the define text that selects a generated shader's computations.
#include "graphics/zr/kv_zr_shader_key.h"

#include <cstring>

namespace {

// Turns a key into preprocessor lines by walking it from low to high: first a name for each set
// bit, then a number for each small field that is not zero. The position in this table is the bit
// number, so entries cannot be moved. The fog name is shared state, so it must be chosen before
// any shader is generated.
const char* const kBitNames[18] = {
    "FRAGMENT",        "UV0_STREAM",     "UV1_STREAM",     "COL_STREAM",        "NORM_STREAM",   "TANGENT_STREAM",
    "BITANGENT_STREAM", "SKINWEIGHT_STREAM", "SKININDICES_STREAM", "SKIN_NORMALS", "SKIN_MAJOR_BONE", "LIGHT_EMISSIVE",
    "LIGHT_AMBIENT",   "LIGHT_DIFFUSE",  "LIGHT_SPECULAR", "FOG",               "TEX0",          "TEX1",
};

constinit const char* g_fogName = "FOG";

// Appends within the buffer; the longest text (every name and every value)
// stays far below its size, the bound only guards it.
struct Writer {
  char* out;
  u32 length;
  void Text(const char* text) {
    for (; *text && length + 1 < kKvZrDefinesSize; ++text) out[length++] = *text;
    out[length] = 0;
  }
  void Number(u32 value) {
    // Digits come out lowest first and are written back in reverse: 15 is stored as 5, 1 and
    // appended as 1, 5. The do loop still yields one digit for 0.
    char digits[4];
    u32 n = 0;
    do digits[n++] = char('0' + value % 10);
    while ((value /= 10) != 0 && n < sizeof digits);
    while (n > 0) {
      const char one[2] = {digits[--n], 0};
      Text(one);
    }
  }
};

}  // namespace

void KvZrShaderFastFogSet(bool fastFog) { g_fogName = fastFog ? "FAST_FOG" : "FOG"; }

void KvZrShaderDefinesBuild(KvZrShaderKey key, char* out) {
  Writer w{out, 0};
  out[0] = 0;
  for (u32 bit = 0; bit < 18; ++bit) {
    if ((key & (1u << bit)) == 0) continue;
    w.Text("#define ");
    w.Text(bit == 15 ? g_fogName : kBitNames[bit]);
    w.Text(" \n");
  }
  const struct {
    const char* name;
    u32 shift, mask;
  } values[] = {
      {"#define ALPHA_TEST ", KVZR_KEY_ALPHA_TEST_SHIFT, 7},
      {"#define BLEND ", KVZR_KEY_BLEND_SHIFT, 7},
      {"#define EFFECT_PRESET ", KVZR_KEY_EFFECT_PRESET_SHIFT, 15},
      {"#define ALPHA_BLEND ", KVZR_KEY_ALPHA_BLEND_SHIFT, 7},
  };
  for (const auto& v : values) {
    const u32 value = (key >> v.shift) & v.mask;
    // A zero field writes no line, so the shader text must treat a missing define as 0.
    if (value == 0) continue;
    w.Text(v.name);
    w.Number(value);
    w.Text("\n");
  }
}
