// The caches of the generated-shader path: every shader object compiled and
// every program linked, so that a program is built once per shader key and all
// GL objects can be deleted together (context loss, shutdown). Each program
// keeps the locations of the standard uniforms and attributes and a copy of
// each uniform's last uploaded value, so that an unchanged value is not sent.
#pragma once

#include "vkt/vkt_types.h"

constexpr u32 kKvZrCacheEntries = 200;
constexpr u32 kKvZrStandardUniforms = 42;
constexpr u32 kKvZrStandardAttributes = 9;

// The standard names in the order of their locations, and each uniform's float
// count (the size of its value copy).
extern const char* const kKvZrUniformNames[kKvZrStandardUniforms];
extern const u16 kKvZrUniformFloats[kKvZrStandardUniforms];
extern const char* const kKvZrAttributeNames[kKvZrStandardAttributes];

struct KvZrProgramRecord {
  s32 uniformLocations[kKvZrStandardUniforms];  // -1: the program lacks it
  float* uniformValues[kKvZrStandardUniforms];  // last value sent, or null (no copy: always sent)
  s32 attributeLocations[kKvZrStandardAttributes];
  u32 attributeCount;  // highest location + 1; 0 when none is used
  // Bit i: value copy i holds what GL has. A fresh copy holds nothing known
  // (not zeros), so a first value is always sent, even an all-zero one.
  u64 valuesKnown;
};

class CKvZrGLObjectCache {
 public:
  struct Entry {
    u32 key;
    u32 name;  // 0: free
  };

  CKvZrGLObjectCache() = default;
  virtual ~CKvZrGLObjectCache() = default;
  CKvZrGLObjectCache(const CKvZrGLObjectCache&) = delete;
  CKvZrGLObjectCache& operator=(const CKvZrGLObjectCache&) = delete;

  // Stores into the lowest free slot; a full cache is cleared first, so the
  // answer is always a slot inside the table.
  virtual u32 Add(u32 key, u32 name);
  // Deletes every GL object held and starts again from slot 0.
  void Clear();

  u32 Count() const { return mCount; }
  const Entry& At(u32 slot) const { return mEntries[slot]; }

 protected:
  virtual void DeleteObject(u32 name) = 0;

  u32 mCount = 0;  // one past the highest slot filled since the last clear
  Entry mEntries[kKvZrCacheEntries] = {};
};

class CKvZrShaderCache final : public CKvZrGLObjectCache {
 protected:
  void DeleteObject(u32 name) override;
};

class CKvZrProgramCache final : public CKvZrGLObjectCache {
 public:
  // The base Add, then the slot's record filled from the program.
  u32 Add(u32 key, u32 program) override;
  // The program of a fragment-shader key and its record; 0 (record null) on a miss.
  u32 Find(u32 key, KvZrProgramRecord** record);
  KvZrProgramRecord& RecordAt(u32 slot) { return mRecords[slot]; }

 protected:
  void DeleteObject(u32 name) override;

 private:
  KvZrProgramRecord mRecords[kKvZrCacheEntries] = {};
};

// Fills a record from a linked program: locations of the standard names and
// value copies carved from the uniform shadow memory while it lasts.
void KvZrProgramRecordFill(KvZrProgramRecord* record, u32 program);

// The uniform shadow memory: one block that value copies are taken from its
// front and never given back one by one, only all together at shutdown.
void KvZrUniformShadowCreate(u32 bytes);
void KvZrUniformShadowDestroy();
// Bytes from the front, or null when fewer are left.
void* KvZrUniformShadowTake(u32 bytes);
u32 KvZrUniformShadowFree();
