// Shader techniques: parsing, stored forms, building the program and sending
// the parameters.
#include "graphics/zr/kv_zr_technique.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/util/kv_text_parser.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_context_shadow.h"
#include "graphics/zr/kv_zr_batch.h"
#include "graphics/zr/kv_zr_shaders.h"
#include "graphics/zr/kv_zr_state.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"

using namespace kvgl;  // the GL numbers

namespace {

// The order is part of the type encoding: entry i gets the code 4 + i, whose low two bits are
// components minus one and whose upper bits are the kind. "vec3" is entry 2, so code 6: 6 & 3
// gives three components, 6 >> 2 gives kind 1. "mat3" is entry 10, so code 14: kind 3 and 3 x 3
// floats. KvZrShaderUniform::Upload switches on these codes and Serialise stores them, so
// reordering breaks both.
constexpr const char* kTypeNames[12] = {"float", "vec2", "vec3", "vec4", "int",  "ivec2",
                                        "ivec3", "ivec4", "mat",  "mat2", "mat3", "mat4"};
// A shader block holds at most this many bytes.
constexpr s32 kShaderBlockMax = 10000;

void Report(const char* text) { vktDebugOutputString(text); }

// `length` leaves out the NUL, and `text` need not end there, which lets ParseAttribute copy from
// the middle of its block. The caller owns the copy and frees it with kvcrt::free.
char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(kvcrt::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// The name and values come from kvcrt and the uniform from new, so each goes back its own way.
// Blanking the slot also drops `current`, which may point into the freed values.
void DestroyParam(KvZrShaderParam& p) {
  kvcrt::free(p.name);
  kvcrt::free(p.values);
  delete p.uniform;
  p = KvZrShaderParam{};
}


// Reads or writes one source: length, then the text and its NUL.
void SerialiseSource(char** text, s32* length) {
  // The length comes first because the reader must know how much to allocate. An empty source is
  // stored as the length alone, with no NUL after it.
  KvSerialiseInt32(length, 1, 32, 4);
  if (!KvSerialiseIsReading()) {
    if (*length > 0) KvSerialiseChar(*text, u32(*length) + 1, 8, 1);
    return;
  }
  kvcrt::free(*text);
  *text = nullptr;
  // The length is checked against the stream before it sizes an allocation. On this and the next
  // failure the text stays null and the length 0, so the two agree.
  if (*length <= 0 || KvSerialiseFailed() || !KvSerialiseCountFits(u32(*length) + 1, 1)) {
    *length = 0;
    return;
  }
  *text = static_cast<char*>(kvcrt::malloc(size_t(*length) + 1));
  if (*text == nullptr) {
    *length = 0;
    return;
  }
  // The stored bytes include a NUL, but the end is written again afterwards so that the text is
  // terminated whatever the stream held.
  KvSerialiseChar(*text, u32(*length) + 1, 8, 1);
  (*text)[*length] = 0;
}

// A missing source is compiled as an empty string. The shader name is returned whether or not
// compiling worked; a failure shows up later as a program of 0 from linking.
GLuint CompiledShader(GLenum type, const char* source) {
  const GLuint shader = kvgl::glCreateShader(type);
  const char* sources[2] = {source != nullptr ? source : "", nullptr};
  if (shader != 0) KvZrShaderCompile("", type == GL_VERTEX_SHADER, shader, sources);
  return shader;
}

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

// Only the letters of `name` are lowered before comparing, so the table itself must stay in lower
// case.
u32 KvZrShaderParamType(const char* name) {
  if (name == nullptr) return 0;
  for (u32 i = 0; i < 12; ++i) {
    const char* a = name;
    const char* b = kTypeNames[i];
    while (*a && *b && (*a >= 'A' && *a <= 'Z' ? *a + 32 : *a) == *b) ++a, ++b;
    // Both strings must end together, so neither "vec" nor "vec33" matches "vec3".
    if (*a == 0 && *b == 0) return 4 + i;
  }
  return 0;
}

// ---- Uniforms and parameters ----

void KvZrShaderUniform::Upload(GLsizei count, const void* values) const {
  const auto* f = static_cast<const GLfloat*>(values);
  const auto* n = static_cast<const GLint*>(values);
  switch (type) {
    case 4: kvgl::glUniform1fv(location, count, f); break;
    case 5: kvgl::glUniform2fv(location, count, f); break;
    case 6: kvgl::glUniform3fv(location, count, f); break;
    case 7: kvgl::glUniform4fv(location, count, f); break;
    case 8: kvgl::glUniform1iv(location, count, n); break;
    case 9: kvgl::glUniform2iv(location, count, n); break;
    case 10: kvgl::glUniform3iv(location, count, n); break;
    case 11: kvgl::glUniform4iv(location, count, n); break;
    // OpenGL ES 2.0 accepts only GL_FALSE for the transpose argument, so matrix values must
    // already be stored column by column.
    case 13: kvgl::glUniformMatrix2fv(location, count, GL_FALSE, f); break;
    case 14: kvgl::glUniformMatrix3fv(location, count, GL_FALSE, f); break;
    case 15: kvgl::glUniformMatrix4fv(location, count, GL_FALSE, f); break;
    default: break;  // "mat" (12) has no GL form
  }
}

// The caller must supply ValueBytes() bytes. Pointing `current` back at the stored values ends the
// use of a captured copy.
void KvZrShaderParam::Set(const void* newValues) {
  if (values == nullptr || newValues == nullptr) return;
  std::memcpy(values, newValues, ValueBytes());
  current = values;
  flags |= KVZR_PARAM_CHANGED;
}

void KvZrShaderParam::Upload(const KvZrPrimBatch* batch) {
  // Leaving here keeps the changed flag as it was, so a parameter that could not be sent is tried
  // again at the next Select.
  if (!(flags & KVZR_PARAM_CHANGED) || current == nullptr || uniform == nullptr) return;
  const bool position = (flags & KVZR_PARAM_POSITION) != 0, direction = (flags & KVZR_PARAM_DIRECTION) != 0;
  // Code 6 is "vec3". A position or direction parameter of another type, or one without a batch,
  // takes the plain path at the end and is sent unconverted.
  if ((position || direction) && batch != nullptr && type == 6) {
    const u32 n = count < kKvZrParamConvertMax ? count : kKvZrParamConvertMax;
    // The flag limits the message to once per parameter; without it the text would be repeated for
    // each batch drawn.
    if (count > kKvZrParamConvertMax && !(flags & KVZR_PARAM_CUT_REPORTED)) {
      flags |= KVZR_PARAM_CUT_REPORTED;
      char text[200];
      std::snprintf(text, sizeof text, "KvZrShaderParam: '%s' has %u elements; the first %u are sent\n",
                    name != nullptr ? name : "", count, kKvZrParamConvertMax);
      Report(text);
    }
    float converted[kKvZrParamConvertMax * 3];
    const auto* from = static_cast<const float*>(current);
    const KvMatrix34& t = batch->transform;
    for (u32 e = 0; e < n; ++e) {
      float v[3] = {from[e * 3], from[e * 3 + 1], from[e * 3 + 2]};
      // In format 1 a position is first made relative to the batch's origin, while a direction has
      // no origin to subtract. The dot products with the three rows then express the vector along
      // the batch's own axes, which undoes the rotation.
      if (batch->format == 1) {
        if (position)
          for (u32 k = 0; k < 3; ++k) v[k] -= t.translation[k];
        float r[3];
        for (u32 k = 0; k < 3; ++k) r[k] = v[0] * t.rotation[k * 3] + v[1] * t.rotation[k * 3 + 1] + v[2] * t.rotation[k * 3 + 2];
        std::memcpy(v, r, sizeof r);
      }
      if (position && (batch->format == 0 || batch->format == 1)) {
        // The scale is taken from the first row alone, so it is assumed equal on all axes. The dot
        // products above have multiplied by it once more, hence the division by its square: with a
        // row of (2, 0, 0), an offset of 6 becomes 12, and 12 / 4 gives 3, which scales back to 6.
        // Scales within 0.001 of one are skipped, and zero is never divided by.
        const float s = (batch->format == 1 ? 1.0f : 2.0f) * Length3(t.rotation);
        if (std::fabs(s - 1.0f) > 0.001f && s > 0)
          for (float& c : v) c /= s * s;
      } else if (direction && batch->format == 1) {
        // Normalising removes any scale the rows carried. A zero vector stays zero.
        const float length = Length3(v);
        if (length > 0)
          for (float& c : v) c /= length;
      }
      std::memcpy(converted + e * 3, v, sizeof v);
    }
    kvgl::glUniform3fv(uniform->location, GLsizei(n), converted);
    return;  // positions and directions follow the batch: sent for every one
  }
  // Values that don't depend on the batch are sent once, and clearing the flag keeps them from
  // being sent again until Set, Build or a captured value marks them.
  uniform->Upload(GLsizei(count), current);
  flags &= ~KVZR_PARAM_CHANGED;
}

// ---- Program ----

void KvZrShaderProgram::Destroy() {
  // The shaders are detached first because GL only marks an attached shader for deletion. Zeroing
  // the names at the end makes a second call do nothing.
  if (program != 0) {
    if (vertexShader != 0) kvgl::glDetachShader(program, vertexShader);
    if (fragmentShader != 0) kvgl::glDetachShader(program, fragmentShader);
    kvgl::glDeleteProgram(program);
  }
  if (vertexShader != 0) kvgl::glDeleteShader(vertexShader);
  if (fragmentShader != 0) kvgl::glDeleteShader(fragmentShader);
  vertexShader = fragmentShader = program = 0;
}

// ---- The technique ----

CKvZrShaderTechnique::~CKvZrShaderTechnique() {
  // Build registers this object with the context shadow, so it must be taken off before its
  // members go.
  KvZrContextShadowRemove(this);
  kvcrt::free(mVertexSource);
  kvcrt::free(mFragmentSource);
  delete mRecord;
  // GL names are deleted only while the programmable API is in use; otherwise just the holder is
  // freed.
  if (mProgram != nullptr) {
    if (g_kvZr != nullptr && g_kvZr->apiMode == KVZR_API_PROGRAMMABLE) mProgram->Destroy();
    delete mProgram;
  }
  // With mParamsNotOwned set, the names, values and uniforms are left alone, while the array
  // itself is still freed.
  if (!mParamsNotOwned)
    for (u32 i = 0; i < mParamCount; ++i) DestroyParam(mParams[i]);
  kvcrt::free(mParams);
}

KvZrShaderParam* CKvZrShaderTechnique::ParamFind(const char* name) {
  // If two parameters share a name, the first one added is found.
  for (u32 i = 0; i < mParamCount; ++i)
    if (mParams[i].name != nullptr && name != nullptr && std::strcmp(mParams[i].name, name) == 0) return &mParams[i];
  return nullptr;
}

bool CKvZrShaderTechnique::ParamsResize(u32 count) {
  if (count > mParamCapacity) {
    // Small arrays get two spare slots, larger ones an eighth of the old capacity: going from
    // capacity 0 to one parameter allocates 3, and going from 32 to 33 allocates 37. Growing may
    // move the array, so pointers from Param or ParamFind must not be kept across it.
    const u32 capacity = mParamCapacity < 16 ? count + 2 : count + mParamCapacity / 8;
    auto* grown = static_cast<KvZrShaderParam*>(kvcrt::realloc(mParams, size_t(capacity) * sizeof(KvZrShaderParam)));
    // A failed realloc leaves the old block valid, so the parameters and their count stay as they
    // were.
    if (grown == nullptr) return false;
    mParams = grown;
    mParamCapacity = capacity;
  }
  for (u32 i = count; i < mParamCount; ++i) DestroyParam(mParams[i]);
  for (u32 i = mParamCount; i < count; ++i) {
    // Slots gained by realloc hold arbitrary bytes and must be blanked before DestroyParam could
    // free their pointers.
    mParams[i] = KvZrShaderParam{};
    mParams[i].flags = KVZR_PARAM_CHANGED;
  }
  mParamCount = count;
  return true;
}

bool CKvZrShaderTechnique::AddParam(CKvTextParser* parser, bool instance) {
  char name[CKvTextParser::kTokenSize], typeName[CKvTextParser::kTokenSize], word[CKvTextParser::kTokenSize];
  parser->ReadString(name, sizeof name);
  parser->ReadString(typeName, sizeof typeName);
  s32 count = 0;
  parser->ReadInt(&count);
  // Peeking leaves the word in the parser, since it may already be the first default value.
  parser->PeekString(word, sizeof word);
  const bool noDefault = std::strcmp(word, "no_default") == 0;
  const u32 type = KvZrShaderParamType(typeName);
  KvZrShaderParam probe{};
  // The probe works out the value count before a slot exists. An unknown type has code 0, which
  // counts as one value per element, so "3" still makes three values to read past.
  probe.type = type;
  probe.count = count > 0 ? u32(count) : 0;
  const u32 values = probe.count * probe.FloatsPerElement();
  // The values are read whatever happens to the parameter, so the next
  // attribute starts at its own word.
  float* read = values > 0 ? static_cast<float*>(kvcrt::calloc(values, 4)) : nullptr;
  // The marker word is consumed, and the values keep the zeros from calloc.
  if (noDefault) {
    parser->ReadString(word, sizeof word);
  } else if (read != nullptr) {
    if (probe.Kind() == 2) parser->ReadIntArray(read, s32(values), 4);
    else parser->ReadFloatArray(read, s32(values));
  } else {
    parser->ReadBlock(word, sizeof word);
  }
  // ParamsResize comes last in the test, so no slot is added for a parameter that is dropped. The
  // buffer still belongs to this function at that point and is freed here.
  if (type == 0 || read == nullptr || !ParamsResize(mParamCount + 1)) {
    char text[320];
    std::snprintf(text, sizeof text, "CKvZrShaderTechnique: parameter '%.64s' of type '%.64s' dropped\n", name, typeName);
    Report(text);
    kvcrt::free(read);
    return true;
  }
  KvZrShaderParam& p = mParams[mParamCount - 1];
  p.name = name[0] != 0 ? CopyText(name, std::strlen(name)) : nullptr;
  p.type = type;
  p.count = probe.count;
  p.values = read;
  p.current = read;
  p.flags = KVZR_PARAM_CHANGED | (instance ? u32(KVZR_PARAM_INSTANCE) : 0u);
  return true;
}

// Parsing only registers the resource; unlike a read in Serialise, it does not build the program.
void CKvZrShaderTechnique::ParseClose(CKvTextParser*) {
  if (CKvResourceManager* manager = CKvResourceManager::Get())
    if (manager->current != nullptr) manager->current->AddResource("CKvZrShaderTechnique", this);
}

bool CKvZrShaderTechnique::ParseAttribute(CKvTextParser* parser, const char* attribute) {
  if (std::strcmp(attribute, "param") == 0) return AddParam(parser, false);
  if (std::strcmp(attribute, "instanceParam") == 0) return AddParam(parser, true);
  if (std::strcmp(attribute, "shader") != 0) return CKvResource::ParseAttribute(parser, attribute);
  char stage[CKvTextParser::kTokenSize];
  parser->ReadString(stage, sizeof stage);
  char* block = static_cast<char*>(kvcrt::malloc(kShaderBlockMax + 1));
  if (block == nullptr) return true;
  parser->ReadBlock(block, kShaderBlockMax + 1);
  // Without its outer brackets.
  size_t length = std::strlen(block);
  const char* text = block;
  // "{abc}" has length 5: skipping the opening bracket leaves 4, and dropping the closing one
  // leaves 3. Nothing is cut in the buffer itself, as CopyText adds the NUL.
  if (length > 0 && text[0] == '{') {
    ++text;
    --length;
    if (length > 0 && text[length - 1] == '}') --length;
  }
  const bool vertex = std::strcmp(stage, "vertex") == 0, fragment = std::strcmp(stage, "fragment") == 0;
  if (vertex || fragment) {
    // A later block for the same stage replaces the earlier one.
    char*& source = vertex ? mVertexSource : mFragmentSource;
    s32& sourceLength = vertex ? mVertexLength : mFragmentLength;
    kvcrt::free(source);
    source = CopyText(text, length);
    sourceLength = source != nullptr ? s32(length) : 0;
  } else {
    char report[320];
    std::snprintf(report, sizeof report, "CKvZrShaderTechnique: shader stage '%.64s' is neither vertex nor fragment; ignored\n",
                  stage);
    Report(report);
  }
  kvcrt::free(block);
  return true;
}

// One routine both reads and writes, so the order of the calls is the stored layout, and a change
// to it must hold for both directions.
void CKvZrShaderTechnique::Serialise() {
  CKvResource::Serialise();
  SerialiseSource(&mVertexSource, &mVertexLength);
  SerialiseSource(&mFragmentSource, &mFragmentLength);
  u32 count = mParamCount;
  KvSerialiseUInt32(&count, 1, 32, 4);
  const bool reading = KvSerialiseIsReading();
  // Shrinking to 0 first destroys the old parameters, so each slot filled below starts blank. The
  // 16 bytes are the four 32-bit fields: name length, type, element count and flags.
  if (reading) {
    // Each parameter takes at least 16 bytes of the stream.
    if (KvSerialiseFailed() || !KvSerialiseCountFits(count, 16) || !ParamsResize(0) || !ParamsResize(count)) return;
  }
  for (u32 i = 0; i < mParamCount && !KvSerialiseFailed(); ++i) {
    KvZrShaderParam& p = mParams[i];
    // The stored length includes the NUL, so "tint" gives 5 and 0 means no name. When reading, a
    // negative or too large length ends the whole read.
    s32 nameLength = p.name != nullptr ? s32(std::strlen(p.name)) + 1 : 0;
    KvSerialiseInt32(&nameLength, 1, 32, 4);
    if (reading) {
      if (nameLength > 0 && KvSerialiseCountFits(u32(nameLength), 1)) {
        p.name = static_cast<char*>(kvcrt::malloc(size_t(nameLength)));
        if (p.name == nullptr) return;
        KvSerialiseChar(p.name, u32(nameLength), 8, 1);
        p.name[nameLength - 1] = 0;
      } else if (nameLength != 0) {
        return;
      }
    } else if (nameLength > 0) {
      KvSerialiseChar(p.name, u32(nameLength), 8, 1);
    }
    s32 elements = s32(p.count);
    KvSerialiseUInt32(&p.type, 1, 32, 4);
    KvSerialiseInt32(&elements, 1, 32, 4);
    KvSerialiseUInt32(&p.flags, 1, 32, 4);
    if (reading) {
      p.count = elements > 0 ? u32(elements) : 0;
      const u32 values = p.count * p.FloatsPerElement();
      // An instance parameter's values are not in the stream; only its shape is, and its values
      // start as zeros. That is why the size check applies to the stored kind alone.
      const bool stored = !(p.flags & KVZR_PARAM_INSTANCE);
      if (KvSerialiseFailed() || (stored && !KvSerialiseCountFits(values, 4))) return;
      p.values = values > 0 ? kvcrt::calloc(values, 4) : nullptr;
      p.current = p.values;
      p.flags |= KVZR_PARAM_CHANGED;
      if (values > 0 && p.values == nullptr) return;
    }
    // Integers and floats go through different calls, chosen by the type read just above.
    if (!(p.flags & KVZR_PARAM_INSTANCE) && p.values != nullptr) {
      const u32 values = p.count * p.FloatsPerElement();
      if (p.Kind() == 2) KvSerialiseInt32(static_cast<s32*>(p.values), values, 32, 4);
      else KvSerialiseFloat(static_cast<float*>(p.values), values, 32, 4);
    }
  }
  if (reading && !KvSerialiseFailed() && g_kvZr != nullptr && g_kvZr->apiMode == KVZR_API_PROGRAMMABLE) Build();
}

void CKvZrShaderTechnique::Build() {
  if (g_kvZr == nullptr || g_kvZr->apiMode != KVZR_API_PROGRAMMABLE) return;
  // The holder is reused on a rebuild, so a program pointer handed out by Select stays valid; only
  // the GL names in it change.
  if (mProgram != nullptr) mProgram->Destroy();
  else mProgram = new (std::nothrow) KvZrShaderProgram{};
  if (mProgram == nullptr) return;
  mProgram->vertexShader = CompiledShader(GL_VERTEX_SHADER, mVertexSource);
  mProgram->fragmentShader = CompiledShader(GL_FRAGMENT_SHADER, mFragmentSource);
  mProgram->program = KvZrProgramLink(0, mProgram->vertexShader, mProgram->fragmentShader);
  for (u32 i = 0; i < mParamCount; ++i) {
    KvZrShaderParam& p = mParams[i];
    // Locations belong to one linked program, so they are looked up again. GL gives -1 for a name
    // the program doesn't use and ignores values sent there.
    delete p.uniform;
    p.uniform = nullptr;
    if (p.name != nullptr && p.name[0] != 0 && mProgram->program != 0)
      p.uniform = new (std::nothrow) KvZrShaderUniform{kvgl::glGetUniformLocation(mProgram->program, p.name), p.type};
    // A newly linked program starts with zeroed uniforms, so all values have to be sent again.
    p.flags |= KVZR_PARAM_CHANGED;
  }
  delete mRecord;
  mRecord = new (std::nothrow) KvZrProgramRecord{};
  if (mRecord != nullptr && mProgram->program != 0) KvZrProgramRecordFill(mRecord, mProgram->program);
  KvZrContextShadowAddShader(this);
}

// The parameters keep their values, and Select sends nothing until Build makes a new program.
void CKvZrShaderTechnique::ReleaseProgram() {
  if (mProgram == nullptr) return;
  if (g_kvZr != nullptr && g_kvZr->apiMode == KVZR_API_PROGRAMMABLE) mProgram->Destroy();
  delete mProgram;
  mProgram = nullptr;
}

void CKvZrShaderTechnique::Select(const KvZrPrimBatch* batch, const KvZrShaderProgram** program, bool* resend) {
  *resend = false;
  *program = mProgram;
  if (mProgram == nullptr) return;
  // GL sends uniforms to the program in use, so this must come before any Upload.
  kvgl::glUseProgram(mProgram->program);
  for (const KvZrInstanceValue* v = batch != nullptr ? batch->instanceValues : nullptr; v != nullptr; v = v->next) {
    // The batch's list can hold values of parameters outside this technique; the address range
    // tells them apart.
    if (v->param < mParams || v->param >= mParams + mParamCount) continue;
    v->param->current = v->copy;
    v->param->flags |= KVZR_PARAM_CHANGED;
    *resend = true;
  }
  for (u32 i = 0; i < mParamCount; ++i) {
    KvZrShaderParam& p = mParams[i];
    p.Upload(batch);
    // Position and direction values keep their flag after a send, so they are reported here for
    // each batch.
    if (p.flags & KVZR_PARAM_CHANGED) *resend = true;
    // A captured copy lives in the frame's data cache: back to the stored values.
    if (p.flags & KVZR_PARAM_INSTANCE) p.current = p.values;
  }
}

void CKvZrShaderTechnique::CaptureInstanceParams(KvZrPrimBatch* batch) {
  for (u32 i = 0; i < mParamCount; ++i) {
    KvZrShaderParam& p = mParams[i];
    if (!(p.flags & KVZR_PARAM_INSTANCE) || p.current == nullptr) continue;
    // Both the list entry and the copy come from the data cache, so nothing here frees them. When
    // it runs out, the values captured so far stay on the batch's list.
    auto* value = static_cast<KvZrInstanceValue*>(KvZrDataCacheAlloc(sizeof(KvZrInstanceValue)));
    void* copy = KvZrDataCacheAlloc(p.ValueBytes(), true);
    if (value == nullptr || copy == nullptr) return;
    std::memcpy(copy, p.current, p.ValueBytes());
    *value = KvZrInstanceValue{&p, copy, batch->instanceValues};
    batch->instanceValues = value;
  }
}
