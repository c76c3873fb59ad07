/*
 * Implements name hashing, a small random generator, and the parsing, serialising, copying and
 * in-place replacement of managed objects. Objects are identified by hash, and the class factory
 * supplies the byte count that replacement copies. The parse hook and the random state are shared
 * by the whole module.
 */
#include "engine/util/kv_managed.h"

#include <cstring>
#include <new>

#include "engine/util/kv_class_factory.h"
#include "engine/util/kv_menu_item.h"
#include "engine/util/kv_serialise.h"

namespace {
KvParseHook g_parseHook = nullptr;
u32 g_randomState = 0;
constexpr size_t kNameStringSize = 160;
}  // namespace

u32 KvNameHashContinue(const char* text, u32 start) {
  // Passing an earlier result as the start hashes the joined text. From 5381, "A" folds to 97 and
  // gives 5381 * 33 + 97 = 177670.
  u32 h = start;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    u32 c = *p;
    if (c >= 'A' && c <= 'Z') c += 32;
    h = h * 33 + c;
  }
  return h;
}

void KvParseHookSet(KvParseHook hook) { g_parseHook = hook; }

u32 KvRandom() {
  g_randomState = g_randomState * 1103515245u + 12345u;
  return (g_randomState >> 10) & 0x7FFF;
}

void KvRandomReset() { g_randomState = 0; }

CKvManaged::CKvManaged(const CKvManaged& other) : CKvParseable(other), mNameHash(other.mNameHash) {
  if (other.mNameString) {
    mNameString = new (std::nothrow) char[kNameStringSize];
    if (mNameString) {
      std::strncpy(mNameString, other.mNameString, kNameStringSize - 1);
      mNameString[kNameStringSize - 1] = 0;
    }
  }
}

CKvManaged::~CKvManaged() { delete[] mNameString; }

bool CKvManaged::ParseAttribute(CKvTextParser* parser, const char* attribute) {
  return g_parseHook ? g_parseHook(this, parser, attribute) : false;
}

void CKvManaged::Serialise() {
  // A list reader may have consumed the name hash already and left it pending; reading it again
  // here would swallow the next field.
  if (KvSerialiseIsReading() && KvSerialisePendingHashTake(&mNameHash)) return;
  KvSerialiseUInt32(&mNameHash, 1, 32, 4);
}

void CKvManaged::SetName(const char* name) { mNameHash = KvNameHash(name); }

void CKvManaged::AddDebugMenuItems(CKvMenu* menu) {
  if (!menu) return;
  auto* item = new (std::nothrow) CKvMenuItemString("Name", "", nullptr, menu);
  if (item) menu->AddItem(item, -1);
}

void CKvManaged::ReplaceWith(CKvManaged* other) {
  if (!other || other == this) return;
  u32 size = KvClassFactoryGetSize(KvNameHash(other->GetClassName()));
  // Without a registered size and an equal class name the bytes cannot be moved, so the offer is
  // destroyed and this object stays unchanged.
  if (size == 0 || std::strcmp(other->GetClassName(), GetClassName()) != 0) {
    delete other;
    return;
  }
  // The offered object's bytes move in whole; its name string now belongs here.
  this->~CKvManaged();
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(other), size);
  ::operator delete(static_cast<void*>(other));
}

void CKvManagedRefCount::ReplaceWith(CKvManaged* other) {
  // The byte copy brings in the other object's count, but the holders counted here still refer to
  // this address.
  u16 count = mRefCount;
  CKvManaged::ReplaceWith(other);
  mRefCount = count;
}
