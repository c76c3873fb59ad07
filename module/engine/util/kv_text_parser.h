// The token readers of the engine's text parser. A driver pushes sources (an
// open runtime file or a zero-terminated text) and calls the readers from the
// parse hooks of the objects it fills.
#pragma once

#include "kvcrt/api/kv_api.h"

class CKvTextParser {
 public:
  static constexpr s32 kMaxSources = 8;
  static constexpr s32 kTokenSize = 256;

  // False when the source stack is full.
  bool PushFile(vktFile* file, const char* name);
  bool PushMemory(const char* text, const char* name);
  void Pop();

  void ReadString(char* buffer, s32 size);
  void PeekString(char* buffer, s32 size);
  void ReadBlock(char* buffer, s32 size);
  void ReadInt(s32* out);
  // Element types: 0/1 8-bit, 2/3 16-bit, 4/5 32-bit (5 read as unsigned).
  void ReadIntArray(void* out, s32 count, s32 elementType);
  void ReadFloatArray(float* out, s32 count);

  const char* SourceName() const;
  s32 Line() const;
  s32 Column() const;
  const char* Token() const { return mToken; }

 private:
  struct Source {
    vktFile* file;
    const char* start;
    const char* read;
    char name[128];
    s32 line;
    s32 column;
  };
  Source* Current() { return mDepth > 0 ? &mSources[mDepth - 1] : nullptr; }
  const Source* Current() const { return mDepth > 0 ? &mSources[mDepth - 1] : nullptr; }
  char NextChar();
  char PeekChar();  // the next character without taking it
  void ReadArray(void* out, s32 count, s32 elementType, bool floats);

  Source mSources[kMaxSources];
  s32 mDepth = 0;
  char mToken[kTokenSize] = {};
};

// Index of the first entry equal to text ignoring ASCII case; the index keeps
// its value and the answer is false when none matches.
bool KvStringListFind(const char* text, const char* const* list, s32* index);
