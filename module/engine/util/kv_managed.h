// The engine's object model: objects with a case-folded name hash that can
// fill themselves from the text parser, write and read themselves through the
// serialisation stream, and be created from the hash of their class name.
#pragma once

#include "vkt/vkt_types.h"

class CKvTextParser;
class CKvMenu;

// djb2 with A-Z folded to lower case; no other byte is changed.
u32 KvNameHashContinue(const char* text, u32 start);
inline u32 KvNameHash(const char* text) { return KvNameHashContinue(text, 5381); }

class CKvParseable {
 public:
  virtual ~CKvParseable() = default;
  virtual void ParseOpen(CKvTextParser* parser) = 0;
  virtual void ParseClose(CKvTextParser* parser) = 0;
  virtual bool ParseAttribute(CKvTextParser* parser, const char* attribute) = 0;
};

class CKvManaged : public CKvParseable {
 public:
  CKvManaged() = default;
  CKvManaged(const CKvManaged& other);
  CKvManaged& operator=(const CKvManaged&) = delete;
  ~CKvManaged() override;

  void ParseOpen(CKvTextParser*) override {}
  void ParseClose(CKvTextParser*) override {}
  bool ParseAttribute(CKvTextParser* parser, const char* attribute) override;
  virtual void Serialise();
  virtual void Resolve() {}
  virtual void Hook2(void*, void*) {}
  virtual bool Query1(void*) { return false; }
  virtual void SetName(const char* name);
  virtual const char* GetClassName() const { return "CKvManaged"; }
  virtual void Hook0() {}
  virtual void AddDebugMenuItems(CKvMenu* menu);
  // Replaces this object in place by `other` of the same class; `other` is
  // consumed either way.
  virtual void ReplaceWith(CKvManaged* other);

  u32 NameHash() const { return mNameHash; }
  void NameHashSet(u32 hash) { mNameHash = hash; }
  const char* NameString() const { return mNameString; }

 protected:
  u32 mNameHash = 0;
  char* mNameString = nullptr;  // owned; only copies carry one
};

class CKvManagedRefCount : public CKvManaged {
 public:
  const char* GetClassName() const override { return "CKvManagedRefCount"; }
  void AddDebugMenuItems(CKvMenu*) override {}
  void ReplaceWith(CKvManaged* other) override;

  u16 RefCount() const { return mRefCount; }
  void RefCountRaise() { ++mRefCount; }
  void RefCountLower() {
    if (mRefCount) --mRefCount;
  }

 protected:
  u16 mRefCount = 0;
};

class CKvResource : public CKvManagedRefCount {
 public:
  const char* GetClassName() const override { return "CKvResource"; }
  virtual void Hook13(void*) {}
  virtual void Hook14(void*) {}
};

// The hook that ParseAttribute asks; none is installed at start.
using KvParseHook = bool (*)(CKvManaged* object, CKvTextParser* parser, const char* attribute);
void KvParseHookSet(KvParseHook hook);

// The module's small random generator: 0..32767, never reseeded.
u32 KvRandom();
// Back to the state of a fresh module run (the module reloads; tests use this).
void KvRandomReset();
