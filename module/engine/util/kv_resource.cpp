/*
 * Finds, loads and owns resources, each known by a name hash and a type hash. The manager holds
 * groups, a group holds lists by type, and a list holds loaded resources beside a table of file
 * offsets. Loading a group file reads just those tables and leaves the file open; a later Find
 * reads a single resource at its offset when it is not yet loaded. Reading uses one shared stream,
 * so code that redirects it saves and restores it. Lists count references and delete a resource
 * when its count reaches zero.
 */
#include "engine/util/kv_resource.h"

#include <cstdio>
#include <new>

#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_crt_link.h"
#include "engine/util/kv_managed_array.h"

namespace {

CKvResourceManager* g_manager = nullptr;
// While a list is being read or written, OffsetIndex refuses to load from its offset table.
// Serialise restores the previous value, so a list nested inside another list's resource works.
CKvResList* g_listBeingSerialised = nullptr;
CKvResourceGroup* g_lastHitGroup = nullptr;
s32 g_lazyLoadDepth = 0;

// A load that reaches itself again through the file (a resource that needs
// itself) would never end; this is far deeper than any real chain of needs.
constexpr s32 kMaxLazyLoadDepth = 32;
// Streams older than this carry no flag pair; their entries have both a record length and a class
// hash.
constexpr u32 kListFlagsVersion = 0x030408;

// One static instance stands in for entries not yet read. It must never be counted or deleted,
// which is why the list code tests IsReal first.
class CKvPlaceholderResource : public CKvResource {
 public:
  CKvPlaceholderResource() { mNameHash = kKvPlaceholderHash; }
};
CKvPlaceholderResource g_placeholder;

bool IsReal(const CKvResource* r) { return r && r != &g_placeholder; }

u32 CurrentGroupHash() { return g_manager && g_manager->current ? g_manager->current->nameHash : 0; }

void ShowClassUnknown(u32 hash) {
  KvErrorShow("Class factory does not recognise hash 0x%x", hash);
  KvDebugBreakIfAttached();
}

// Creates an object of class `classHash` and reads it from the stream; null
// (and nothing kept) when the class is unknown or the record is cut short.
CKvResource* CreateAndRead(u32 classHash) {
  CKvManaged* object = KvClassFactoryCreate(classHash);
  if (!object) {
    u32 dropped;
    // The pending name hash belonged to the object that could not be made; left behind, it would
    // be taken by the next object read.
    KvSerialisePendingHashTake(&dropped);
    ShowClassUnknown(classHash);
    return nullptr;
  }
  object->Serialise();
  u32 dropped;
  // Cleared again for classes whose Serialise does not take the pending hash.
  KvSerialisePendingHashTake(&dropped);
  // The factory can also make managed objects that are not resources; those are destroyed here.
  auto* resource = dynamic_cast<CKvResource*>(object);
  if (!resource || KvSerialiseFailed()) {
    delete object;
    return nullptr;
  }
  return resource;
}

}  // namespace

CKvResource* KvResourcePlaceholder() { return &g_placeholder; }
CKvResourceGroup* KvResourceLastHitGroup() { return g_lastHitGroup; }
s32 KvResourceLazyLoadDepth() { return g_lazyLoadDepth; }

// ---------------------------------------------------------------- lists

CKvResList::CKvResList(const CKvResList& other)
    : CKvManaged(other), resources(other.resources), offsets(other.offsets), extra(other.extra), group(other.group) {}

CKvResList::~CKvResList() { Release(); }

void CKvResList::Release() {
  for (CKvResource* r : resources) {
    if (!IsReal(r)) continue;
    // A resource held by two lists has a count of 2 and survives the first release.
    r->RefCountLower();
    if (r->RefCount() == 0) delete r;
  }
  resources.Resize(0);
}

s32 CKvResList::OffsetIndex(u32 hash) const {
  if (g_listBeingSerialised == this) return -1;
  for (u32 i = 0; i < offsets.Count(); ++i) {
    if (offsets[i].first != hash) continue;
    // Offset 0 marks a name that is listed but has no record in the file.
    if (offsets[i].second == 0) {
      KvErrorShow("Resource %08x requested, but it was optimised out.", hash);
      KvDebugBreakIfAttached();
      return -1;
    }
    return static_cast<s32>(i);
  }
  return -1;
}

void CKvResList::Serialise() {
  KvSerialiseUInt32(&mNameHash, 1, 32, 4);
  CKvResList* outer = g_listBeingSerialised;
  g_listBeingSerialised = this;
  bool reading = KvSerialiseIsReading();
  KvSerialiseStream& stream = KvSerialiseGet();
  CKvResourceManager* manager = g_manager;
  // A list outside any group looks for already loaded resources in the manager's current group.
  CKvResourceGroup* owner = group ? group : (manager ? manager->current : nullptr);

  u32 count = resources.Count();
  KvSerialiseUInt32(&count, 1, 32, 4);
  // Every resource takes at least its name hash in the file.
  if (reading) {
    Release();
    if (KvSerialiseFailed() || !KvSerialiseCountFits(count, 4) || !resources.SetCapacity(count) ||
        !resources.Resize(count)) {
      resources.Resize(0);
      g_listBeingSerialised = outer;
      return;
    }
    // Placeholders mark the entries not yet read, so that the pass at the end can drop those a
    // failed read never reached.
    for (u32 i = 0; i < count; ++i) resources[i] = &g_placeholder;
  }

  bool sameType = false;
  bool withOffsets = true;
  bool groupHasNoFlags = owner && (owner->flags & kKvGroupNoListFlags);
  if (stream.version >= kListFlagsVersion) {
    if (groupHasNoFlags) {
      // In such groups the flag pair is not in the file at all; each record has a class hash but
      // no length.
      sameType = withOffsets = false;
    } else {
      if (!reading) {
        // When every resource's class hash equals the list's own hash, the class hash is left out
        // of the records and the reader uses the list's hash instead.
        sameType = true;
        for (CKvResource* r : resources)
          if (!IsReal(r) || KvNameHash(r->GetClassName()) != mNameHash) sameType = false;
        withOffsets = !(manager && (manager->flags & kKvResManagerNoOffsets));
      }
      KvSerialiseBool(&sameType, 1, 1, 1);
      KvSerialiseBool(&withOffsets, 1, 1, 1);
    }
  }

  for (u32 i = 0; i < count && !KvSerialiseFailed(); ++i) {
    if (!reading) {
      CKvResource* r = resources[i];
      if (!IsReal(r)) continue;
      s64 start = stream.file ? vktFileTell(stream.file) : 0;
      u32 skip = 0;
      // A zero length is written first and patched once the end is known. The length counts from
      // its own first byte: a record from 100 to 160 stores 60, and a reader at 100 seeks to 160.
      // The last seek returns to the end for the next record.
      if (withOffsets) KvSerialiseUInt32(&skip, 1, 32, 4);
      if (!sameType) {
        u32 classHash = KvNameHash(r->GetClassName());
        KvSerialiseUInt32(&classHash, 1, 32, 4);
      }
      r->Serialise();
      if (withOffsets && stream.file) {
        s64 end = vktFileTell(stream.file);
        skip = static_cast<u32>(end - start);
        vktFileSeek(stream.file, start, 0);
        KvSerialiseUInt32(&skip, 1, 32, 4);
        vktFileSeek(stream.file, end, 0);
      }
      continue;
    }
    s64 start = stream.file ? vktFileTell(stream.file) : 0;
    u32 skip = 0;
    if (withOffsets) KvSerialiseUInt32(&skip, 1, 32, 4);
    u32 classHash = mNameHash;
    if (!sameType) KvSerialiseUInt32(&classHash, 1, 32, 4);
    u32 nameHash = 0;
    KvSerialiseUInt32(&nameHash, 1, 32, 4);
    if (KvSerialiseFailed()) break;
    // A resource that can already be found is shared instead of being created twice. This list's
    // own offset table is not used by the search, because the list is marked as being serialised.
    CKvResource* existing = owner ? owner->Find(nameHash, mNameHash, 0x21, true) : nullptr;
    if (existing && withOffsets) {
      resources[i] = existing;
      if (skip < 4 || !KvSerialiseCountFits(skip - 4, 1)) break;  // the skip must stay inside the file
      vktFileSeek(stream.file, start + skip, 0);
      continue;
    }
    // The name hash has been consumed by now. Either the file steps back 4 bytes so that the
    // object reads it itself, or the hash is handed over as pending.
    if (manager && (manager->flags & kKvResManagerOwnNameHash))
      vktFileSeek(stream.file, vktFileTell(stream.file) - 4, 0);
    else
      KvSerialisePendingHashSet(nameHash);
    CKvResource* created = CreateAndRead(classHash);
    if (!created) {
      resources[i] = nullptr;
      break;  // without a record length the rest of the list cannot be found
    }
    // Without a record length the record had to be read just to get past it; that copy is dropped
    // and the shared resource is kept.
    if (existing) {
      delete created;
      resources[i] = existing;
    } else {
      resources[i] = created;
    }
  }

  if (reading) {
    // Entries never reached stay out of the list.
    u32 kept = 0;
    // Compacts in place: kept never passes i, so no unread entry is overwritten. Counts are raised
    // after this, once for each entry that stays.
    for (u32 i = 0; i < resources.Count(); ++i)
      if (IsReal(resources[i])) resources[kept++] = resources[i];
    resources.Resize(kept);
    for (CKvResource* r : resources) r->RefCountRaise();
  }
  g_listBeingSerialised = outer;
}

// ---------------------------------------------------------------- groups

CKvResourceGroup::CKvResourceGroup(u32 hash, u32 groupFlags) : nameHash(hash), flags(groupFlags) {}

CKvResourceGroup::~CKvResourceGroup() {
  // Deleting the lists releases their references; the file stays open until then because lazy
  // loads read from it.
  for (CKvResList* list : lists) delete list;
  lists.Resize(0);
  if (file) vktFileClose(file);
}

CKvResList* CKvResourceGroup::ListOfType(u32 typeHash) const {
  for (CKvResList* list : lists)
    if (list->NameHash() == typeHash) return list;
  return nullptr;
}

CKvResList* CKvResourceGroup::AddList(u32 typeHash) {
  auto* list = new (std::nothrow) CKvResList();
  if (!list) return nullptr;
  // The list's name hash is its type hash, which is what ListOfType compares. An existing list of
  // the same type is not looked for here.
  list->NameHashSet(typeHash);
  list->group = this;
  if (!lists.PushBack(list)) {
    delete list;
    return nullptr;
  }
  return list;
}

void CKvResourceGroup::AddResource(const char* typeName, CKvResource* resource) {
  if (!resource) return;
  u32 t = KvNameHash(typeName ? typeName : "");
  CKvResList* list = ListOfType(t);
  if (!list) {
    list = AddList(t);
    if (!list) return;
    list->SetName(resource->GetClassName());
    // This must follow SetName, which replaces the hash; otherwise the next ListOfType would miss
    // the list.
    list->NameHashSet(t);
  }
  // The reference is counted only when the list really took the resource.
  if (list->resources.PushBack(resource)) resource->RefCountRaise();
}

bool CKvResourceGroup::HasDescendantWithHash(u32 hash) const {
  for (CKvResourceGroup* child : children)
    if (child->nameHash == hash || child->HasDescendantWithHash(hash)) return true;
  return false;
}

CKvResource* CKvResourceGroup::FindByType(u32 r, const char* typeName, u32 searchFlags, bool global) {
  if (typeName) return Find(r, KvNameHash(typeName), searchFlags, global);
  // Without a type name, each list's type is tried in turn and the first hit wins.
  for (u32 i = 0; i < lists.Count(); ++i)
    if (CKvResource* hit = Find(r, lists[i]->NameHash(), searchFlags, global)) return hit;
  return nullptr;
}

CKvResource* CKvResourceGroup::Find(u32 r, u32 t, u32 searchFlags, bool global) {
  bool skipped = (searchFlags & kKvFindSkipCurrent) && (nameHash == CurrentGroupHash() || HasDescendantWithHash(nameHash));
  if (!skipped) {
    if (CKvResList* list = ListOfType(t)) {
      // Loaded resources are searched before the offset table, so a resource already in the list
      // is not read a second time.
      for (CKvResource* res : list->resources)
        if (IsReal(res) && res->NameHash() == r) {
          g_lastHitGroup = this;
          return res;
        }
      s32 index = list->OffsetIndex(r);
      if (index >= 0)
        if (CKvResource* loaded = LazyLoad(list, index)) {
          g_lastHitGroup = this;
          return loaded;
        }
    }
  }
  if (!(searchFlags & kKvFindNoChildren))
    for (CKvResourceGroup* child : children)
      if (CKvResource* hit = child->Find(r, t, searchFlags | kKvFindInternal, false)) return hit;
  if (global && g_manager) {
    for (CKvResourceGroup* g : g_manager->groups) {
      if (g == this) {
        if (searchFlags & kKvFindSkipCurrent) break;
        continue;
      }
      // Shared groups take part unless the caller excludes them; asking for all groups overrides
      // that exclusion.
      bool searched = ((g->flags & kKvGroupShared) && !(searchFlags & kKvFindNoShared)) || (searchFlags & kKvFindAllGroups);
      if (searched)
        if (CKvResource* hit = g->Find(r, t, searchFlags | kKvFindInternal, false)) return hit;
    }
  }
  return nullptr;
}

CKvResource* CKvResourceGroup::LazyLoad(CKvResList* list, s32 index) {
  if (!file || !g_manager) return nullptr;
  // The limit is tested before any state changes, so returning here leaves nothing to undo.
  if (g_lazyLoadDepth >= kMaxLazyLoadDepth) {
    KvErrorShow("Resource %08x needs resources nested too deeply", list->offsets[index].first);
    KvDebugBreakIfAttached();
    return nullptr;
  }
  ++g_lazyLoadDepth;
  CKvResourceGroup* previousGroup = g_manager->current;
  // Made current so that lookups during the load start from the group the file belongs to.
  g_manager->current = this;
  KvSerialiseStream saved = KvSerialiseGet();

  KvSerialiseStream& stream = KvSerialiseGet();
  stream.read = 1;
  stream.file = file;
  // The record layout depends on the version, so the one kept from this file's header replaces
  // that of the interrupted stream.
  stream.version = fileVersion;
  stream.headerExtra = fileHeaderExtra;
  stream.failed = false;
  std::snprintf(stream.name, sizeof stream.name, "%s", fileName);
  // A nested load may use the same open file as the load around it, which is still in the middle
  // of its record; the position is put back at the end for that case.
  s64 position = vktFileTell(file);
  u32 offset = list->offsets[index].second;

  CKvResource* loaded = nullptr;
  u32 classHash = 0;
  if (offset < vktFileGetSize(file) && vktFileSeek(file, offset, 0) == 0) {
    KvSerialiseUInt32(&classHash, 1, 32, 4);
    if (!KvSerialiseFailed()) loaded = CreateAndRead(classHash);
  } else {
    stream.failed = true;
    KvErrorShow("Resource %08x lies outside %s", list->offsets[index].first, fileName);
    KvDebugBreakIfAttached();
  }
  bool nested = g_lazyLoadDepth > 1;
  if (loaded) {
    // What the file calls this resource is what it is found by.
    loaded->NameHashSet(list->offsets[index].first);
    // The resource enters the list before Resolve runs, so a Resolve that leads back to it finds
    // it instead of loading it again. Loads started by Resolve count their depth from zero, since
    // this record has been read completely.
    if (list->resources.PushBack(loaded)) {
      loaded->RefCountRaise();
      s32 depth = g_lazyLoadDepth;
      g_lazyLoadDepth = 0;
      loaded->Resolve();
      g_lazyLoadDepth = depth;
    } else {
      // No list took it, so it has no owner and is destroyed here.
      delete loaded;
      loaded = nullptr;
    }
  }

  KvSerialiseGet() = saved;
  if (nested) vktFileSeek(file, position, 0);
  --g_lazyLoadDepth;
  g_manager->current = previousGroup;
  return loaded;
}

// ---------------------------------------------------------------- manager

CKvResourceManager* CKvResourceManager::Create() {
  if (!g_manager) g_manager = new (std::nothrow) CKvResourceManager();
  return g_manager;
}

CKvResourceManager* CKvResourceManager::Get() { return g_manager; }

void CKvResourceManager::Destroy() {
  delete g_manager;
  g_manager = nullptr;
  // The last-hit pointer refers to a group that the manager has just deleted.
  g_lastHitGroup = nullptr;
}

CKvResourceManager::~CKvResourceManager() {
  for (CKvResourceGroup* g : groups) delete g;
  groups.Resize(0);
}

CKvResource* CKvResourceManager::FindResource(u32 r, const char* typeName, u32 searchFlags) {
  // Groups are asked in the order they were added: the current one, the shared ones unless
  // excluded, or all of them on request. With no current group the hash compared is 0.
  u32 h = current ? current->nameHash : 0;
  for (CKvResourceGroup* g : groups) {
    bool searched = g->nameHash == h || ((g->flags & kKvGroupShared) && !(searchFlags & kKvFindNoShared)) ||
                    (searchFlags & kKvFindAllGroups);
    if (!searched) continue;
    if (CKvResource* hit = g->FindByType(r, typeName, searchFlags | kKvFindInternal, true)) return hit;
  }
  return nullptr;
}

void CKvResourceManager::AddResource(const char* typeName, CKvResource* resource) {
  // Without a current group nothing is stored and no reference is counted.
  if (current) current->AddResource(typeName, resource);
}

CKvResourceGroup* CKvResourceManager::LoadGroupFile(const char* path) {
  // A load may start while another stream is in use, so the whole stream state is copied and put
  // back on both success and failure.
  KvSerialiseStream saved = KvSerialiseGet();
  KvSerialiseOpen(path, 1);
  KvSerialiseStream& stream = KvSerialiseGet();
  CKvResourceGroup* group = nullptr;
  if (stream.file) {
    KvSerialiseFileHeader();
    u32 head[3] = {0, 0, 0};  // group name hash, group flags, list count
    KvSerialiseUInt32(head, 3, 32, 4);
    group = new (std::nothrow) CKvResourceGroup(head[0], head[1]);
    // A list takes at least its type hash and entry count.
    bool ok = group && !KvSerialiseFailed() && KvSerialiseCountFits(head[2], 8);
    for (u32 i = 0; ok && i < head[2]; ++i) {
      u32 listHead[2] = {0, 0};  // type hash, entry count
      KvSerialiseUInt32(listHead, 2, 32, 4);
      CKvResList* list = ok && !KvSerialiseFailed() ? group->AddList(listHead[0]) : nullptr;
      // An entry is a name hash and an offset, 8 bytes in the file: three entries need 24 bytes.
      // The count is checked against the rest of the file before memory is taken for it.
      ok = list && KvSerialiseCountFits(listHead[1], 8) && list->offsets.SetCapacity(listHead[1]) &&
           list->offsets.Resize(listHead[1]);
      if (ok) KvSerialiseUInt32(&list->offsets[0].first, listHead[1] * 2, 32, 4);
      ok = ok && !KvSerialiseFailed();
    }
    if (ok) {
      group->file = stream.file;
      group->fileVersion = stream.version;
      group->fileHeaderExtra = stream.headerExtra;
      std::snprintf(group->fileName, sizeof group->fileName, "%s", path);
      // The file now belongs to the group. If the group cannot be stored, deleting it closes the
      // file, and the stream must not close it too.
      stream.file = nullptr;
      if (!groups.PushBack(group)) {
        delete group;
        group = nullptr;
      }
    } else {
      delete group;
      group = nullptr;
      // On this path the group never received the file, so the stream still has to close it.
      KvSerialiseClose();
    }
  }
  KvSerialiseGet() = saved;
  return group;
}

void KvResolveResource(CKvManaged** slot, const char* typeName, u32 flags) {
  if (*slot == nullptr) return;
  // The hash is read out of the slot before the slot is overwritten with the resource found, or
  // with null when there is none. A null slot has nothing to resolve and stays null.
  u32 hash = KvManagedPtrHash(slot);
  *slot = g_manager ? g_manager->FindResource(hash, typeName, flags) : nullptr;
}

// ---------------------------------------------------------------- handlers

CKvResHandler::CKvResHandler(const char* extension, const char* className)
    : mExtension(extension), mClassName(className) {}

CKvResHandler::~CKvResHandler() {
  // The handler owns the array's elements as well as the two single objects; deleting a null one
  // has no effect.
  KvArrayDeleteAll(mOwned);
  delete mOwnedA;
  delete mOwnedB;
}
