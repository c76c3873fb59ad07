// Resource groups: the engine's named resources kept in one list per type,
// found by name hash across groups and loaded lazily from an open group file
// the first time somebody asks for them.
#pragma once

#include "engine/util/kv_array.h"
#include "engine/util/kv_managed.h"
#include "engine/util/kv_serialise.h"

class CKvResourceGroup;

// Search flags.
constexpr u32 kKvFindInternal = 0x01;
constexpr u32 kKvFindAllGroups = 0x02;
constexpr u32 kKvFindNoShared = 0x04;
constexpr u32 kKvFindNoChildren = 0x08;
constexpr u32 kKvFindSkipCurrent = 0x20;

// Manager flags.
constexpr u32 kKvResManagerNoOffsets = 1u << 11;
constexpr u32 kKvResManagerOwnNameHash = 1u << 20;

// Group flags.
constexpr u32 kKvGroupShared = 0x01;
constexpr u32 kKvGroupNoListFlags = 0x10;

// The name hash of a resource left out of its list until it is read.
constexpr u32 kKvPlaceholderHash = 0xFFFFFFFFu;
CKvResource* KvResourcePlaceholder();

class CKvResList : public CKvManaged {
 public:
  CKvResList() = default;
  CKvResList(const CKvResList& other);
  ~CKvResList() override;
  void Serialise() override;
  const char* GetClassName() const override { return "CKvResList"; }

  CKvArray<CKvResource*> resources;
  CKvArray8 offsets;  // {resource name hash, record offset in the group file; 0 = left out}
  u32 extra = 0;
  CKvResourceGroup* group = nullptr;

  // Index into the offset table, or -1.
  s32 OffsetIndex(u32 hash) const;
  // Lowers the count of every resource and destroys those no list holds.
  void Release();
};

class CKvResourceGroup {
 public:
  explicit CKvResourceGroup(u32 nameHash, u32 flags = 0);
  ~CKvResourceGroup();
  CKvResourceGroup(const CKvResourceGroup&) = delete;
  CKvResourceGroup& operator=(const CKvResourceGroup&) = delete;

  void AddResource(const char* typeName, CKvResource* resource);
  CKvResList* ListOfType(u32 typeHash) const;
  CKvResList* AddList(u32 typeHash);
  void AddChild(CKvResourceGroup* child) { children.PushBack(child); }
  bool HasDescendantWithHash(u32 hash) const;
  // Lookup by type name (null: every list of the group).
  CKvResource* FindByType(u32 resourceHash, const char* typeName, u32 flags, bool globalFallBack);
  CKvResource* Find(u32 resourceHash, u32 typeHash, u32 flags, bool globalFallBack);

  u32 nameHash;
  u32 flags;
  CKvArray<CKvResList*> lists;
  CKvArray<CKvResourceGroup*> children;  // not owned
  vktFile* file = nullptr;  // kept open for lazy loading
  char fileName[160] = {};
  u32 fileVersion = 0;
  u16 fileHeaderExtra = 0;

 private:
  CKvResource* LazyLoad(CKvResList* list, s32 index);
};

class CKvResourceManager {
 public:
  static CKvResourceManager* Create();
  static CKvResourceManager* Get();
  static void Destroy();

  CKvResource* FindResource(u32 resourceHash, const char* typeName, u32 flags);
  void AddResource(const char* typeName, CKvResource* resource);
  // Reads a group file's table of lists and keeps the file open; resources
  // load on first lookup. The group is appended to the manager's groups.
  CKvResourceGroup* LoadGroupFile(const char* path);
  void AddGroup(CKvResourceGroup* group) { groups.PushBack(group); }

  u32 flags = 0;
  CKvArray<CKvResourceGroup*> groups;  // owned, in load order
  CKvResourceGroup* current = nullptr;

 private:
  CKvResourceManager() = default;
  ~CKvResourceManager();
};

// A slot that holds a resource hash receives the resource (null when not
// found); a slot holding 0 stays 0.
void KvResolveResource(CKvManaged** slot, const char* typeName, u32 flags);
template <typename T>
void KvResolveResource(T** slot, const char* typeName, u32 flags) {
  CKvManaged* held = reinterpret_cast<CKvManaged*>(*slot);
  KvResolveResource(&held, typeName, flags);
  *slot = static_cast<T*>(held);
}

CKvResourceGroup* KvResourceLastHitGroup();
s32 KvResourceLazyLoadDepth();

// Builds resources from files of one extension.
class CKvResHandler : public CKvManaged {
 public:
  CKvResHandler(const char* extension, const char* className);
  ~CKvResHandler() override;
  const char* GetClassName() const override { return "CKvResHandler"; }
  virtual CKvResource* Build(const char* fileName) = 0;

  const char* Extension() const { return mExtension; }
  const char* ProducedClass() const { return mClassName; }

 protected:
  const char* mExtension;
  const char* mClassName;
  CKvArray<CKvManaged*> mOwned;
  CKvManaged* mOwnedA = nullptr;
  CKvManaged* mOwnedB = nullptr;
};
