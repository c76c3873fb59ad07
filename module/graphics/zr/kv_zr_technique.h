// Shader techniques: a material's own vertex and fragment shader with named
// parameters (uniforms) and their values, read from resource text blocks or
// stored forms. Under API mode 2 a material's technique draws its batches
// instead of the generated program; its parameters are sent beside the
// standard uniforms.
#pragma once

#include "engine/util/kv_resource.h"
#include "graphics/zr/kv_zr_program_cache.h"
#include "vkt/vkt_gl_types.h"

struct KvZrPrimBatch;

enum : u32 {
  KVZR_PARAM_CHANGED = 1u << 0,
  KVZR_PARAM_POSITION = 1u << 1,   // 3-float values moved into model space
  KVZR_PARAM_DIRECTION = 1u << 2,  // 3-float values rotated into model space
  KVZR_PARAM_INSTANCE = 1u << 3,   // value captured per batch
  KVZR_PARAM_CUT_REPORTED = 1u << 4,  // the cut to kKvZrParamConvertMax was reported
};
// Position and direction parameters convert at most this many elements.
constexpr u32 kKvZrParamConvertMax = 20;

// A parameter's uniform in a built program, sent by its type.
struct KvZrShaderUniform {
  GLint location;
  u32 type;
  void Upload(GLsizei count, const void* values) const;
};

struct KvZrShaderParam {
  char* name;
  u32 type;  // bits 0-1 components - 1, bits 2-17 kind (1 float, 2 int, 3 matrix)
  u32 count;
  const void* current;  // the stored values, or a batch's captured copy
  void* values;         // count x FloatsPerElement floats or 32-bit integers
  KvZrShaderUniform* uniform;
  u32 flags;

  u32 Components() const { return (type & 3) + 1; }
  u32 Kind() const { return (type >> 2) & 0xFFFF; }
  u32 FloatsPerElement() const { return Kind() == 3 ? Components() * Components() : Components(); }
  u32 ValueBytes() const { return count * FloatsPerElement() * 4; }
  // Replaces the stored values (ValueBytes of them) and marks the parameter changed.
  void Set(const void* newValues);
  // Sends a changed parameter; positions and directions are brought into the
  // batch's model space first.
  void Upload(const KvZrPrimBatch* batch);
};

// The type of a type name ("float" … "mat4", any case), or 0.
u32 KvZrShaderParamType(const char* name);

struct KvZrShaderProgram {
  GLuint vertexShader;
  GLuint fragmentShader;
  GLuint program;
  void Destroy();
};

// A captured instance value on a batch's list.
struct KvZrInstanceValue {
  KvZrShaderParam* param;
  const void* copy;
  KvZrInstanceValue* next;
};

class CKvZrShaderTechnique : public CKvResource {
 public:
  CKvZrShaderTechnique() = default;
  ~CKvZrShaderTechnique() override;
  CKvZrShaderTechnique(const CKvZrShaderTechnique&) = delete;
  CKvZrShaderTechnique& operator=(const CKvZrShaderTechnique&) = delete;

  void ParseClose(CKvTextParser* parser) override;
  bool ParseAttribute(CKvTextParser* parser, const char* attribute) override;
  void Serialise() override;
  const char* GetClassName() const override { return "CKvZrShaderTechnique"; }

  // API mode 2: compiles and links the sources, locates the parameters and
  // fills the program record.
  void Build();
  bool HasProgram() const { return mProgram != nullptr && mProgram->program != 0; }
  // Deletes the program and its holder (before a context loss).
  void ReleaseProgram();
  // Makes the program current and sends the parameters (a batch's captured
  // instance values first); *resend tells that something had to be sent.
  void Select(const KvZrPrimBatch* batch, const KvZrShaderProgram** program, bool* resend);
  // Copies the instance parameters' values for a batch being recorded.
  void CaptureInstanceParams(KvZrPrimBatch* batch);

  KvZrProgramRecord* Record() { return mRecord; }
  u32 ParamCount() const { return mParamCount; }
  KvZrShaderParam* Param(u32 index) { return index < mParamCount ? &mParams[index] : nullptr; }
  KvZrShaderParam* ParamFind(const char* name);
  const char* VertexSource() const { return mVertexSource; }
  const char* FragmentSource() const { return mFragmentSource; }

 private:
  // Room for `count` parameters (growing by the array rule); dropped ones are destroyed.
  bool ParamsResize(u32 count);
  bool AddParam(CKvTextParser* parser, bool instance);

  char* mVertexSource = nullptr;
  char* mFragmentSource = nullptr;
  s32 mVertexLength = 0;
  s32 mFragmentLength = 0;
  KvZrShaderParam* mParams = nullptr;
  u32 mParamCount = 0;
  u32 mParamCapacity = 0;
  bool mParamsNotOwned = false;
  KvZrShaderProgram* mProgram = nullptr;
  KvZrProgramRecord* mRecord = nullptr;
};
