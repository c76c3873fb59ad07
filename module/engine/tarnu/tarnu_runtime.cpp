// The archive reader wired into the module: archive and part files are read
// through the runtime's file calls, zlib blocks through the runtime's
// decompression, and mounted archives answer the runtime's ordinary file calls
// through a user file system.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_malloc.h"
#include "kvcrt/kv_static_init.h"
#include "tarnu_mount.h"

// The layouts the runtime reads: its decompression input request and its
// 16-slot user file-system table.
struct vktDecompReadRequest {
  void* buffer;
  s32 size;
};

struct vktFileUserFileSys {
  void* (*open)(const char* path, const char* mode);
  s32 (*read)(void* buffer, s32 size, s32 count, void* stream);
  s32 (*endOrError)(void* stream);
  s32 (*seek)(void* stream, s32 offset, s32 origin);
  s32 (*tell)(void* stream);
  s32 (*close)(void* stream);
  void* (*listOpen)(const char* path);
  s32 (*listNext)(void* list, char* buffer, s32 size);
  s32 (*listClose)(void* list);
  s32 (*write)(const void* data, s32 size, s32 count, void* stream);
  s32 (*remove)(const char* path);
  void* reserved[5];
};
static_assert(sizeof(vktFileUserFileSys) == 16 * sizeof(void*), "the runtime copies 16 slots");

namespace {

// ---- Files ----

class RuntimeFile final : public tarnuByteSource {
 public:
  explicit RuntimeFile(vktFile* file) : mFile(file) {}
  ~RuntimeFile() override { vktFileClose(mFile); }

  s64 ReadAt(u64 offset, void* buffer, u32 size) override {
    if (offset > u64(INT64_MAX)) return -1;
    if (offset != mPosition) {
      if (vktFileSeek(mFile, s64(offset), 0) != 0) {
        mPosition = ~u64(0);  // unknown: seek again next time
        return -1;
      }
      mPosition = offset;
    }
    size_t got = vktFileRead(buffer, 1, size, mFile);
    mPosition += got;
    return s64(got);
  }

 private:
  vktFile* mFile;
  u64 mPosition = 0;
};

class RuntimeFileOpener final : public tarnuFileOpener {
 public:
  tarnuByteSource* Open(const char* path) override {
    vktFile* file = vktFileOpen(path, "rb");
    if (file == nullptr) return nullptr;
    auto* source = new (std::nothrow) RuntimeFile(file);
    if (source == nullptr) vktFileClose(file);
    return source;
  }
  void Close(tarnuByteSource* source) override { delete source; }
};

// ---- Runtime decompression ----

// While the runtime decompresses, the module allocations it makes come from
// one arena shared by every archive (rewound whenever a block begins), so a
// decompression never fragments the game's heap. Word-multiple requests that
// fit are served from it; the rest go to the table that was current.
constexpr size_t kArenaSize = 82652;
alignas(16) u8 g_arena[kArenaSize];
size_t g_arenaUsed = 0;
KvMallocTable g_outerTable;

bool InArena(const void* block) {
  auto* p = static_cast<const u8*>(block);
  return p >= g_arena && p < g_arena + kArenaSize;
}

void* ArenaMalloc(size_t size) {
  if (size % 4 == 0 && size <= kArenaSize - g_arenaUsed) {
    void* block = g_arena + g_arenaUsed;
    g_arenaUsed += size;
    return block;
  }
  return g_outerTable.malloc(size);
}
void* ArenaRealloc(void*, size_t) { return nullptr; }
void ArenaFree(void* block) {
  if (!InArena(block)) g_outerTable.free(block);
}
const KvMallocTable kArenaTable = {ArenaMalloc, ArenaRealloc, ArenaFree};

// Installs the arena table for the life of a runtime decompression call. Every
// call into the decompression (not only its start) runs under it, so memory the
// runtime took from the arena is also handed back to the arena.
class ArenaScope {
 public:
  ArenaScope() {
    KvMallocTableGet(&g_outerTable);
    KvMallocTableSet(&kArenaTable);
  }
  ~ArenaScope() { KvMallocTableSet(&g_outerTable); }
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;
};

class RuntimeDecompressor final : public tarnuDecompressor {
 public:
  bool Begin(InputFn input, void* context) override {
    ArenaScope arena;
    EndUnderArena();
    g_arenaUsed = 0;
    mInput = input;
    mContext = context;
    mHandle = vktCompressionDecompInit(0, &ReadInput, this);
    return mHandle != 0;
  }
  s32 Read(void* buffer, s32 size) override {
    if (mHandle == 0) return -1;
    ArenaScope arena;
    s32 length = size;
    if (vktCompressionDecompRead(mHandle, buffer, &length) != 0) return -1;
    return length;
  }
  void End() override {
    if (mHandle == 0) return;
    ArenaScope arena;
    EndUnderArena();
  }

 private:
  void EndUnderArena() {
    if (mHandle != 0) vktCompressionDecompFinal(mHandle);
    mHandle = 0;
  }
  static s32 ReadInput(vktDecompReadRequest* request, void* userData) {
    auto* self = static_cast<RuntimeDecompressor*>(userData);
    if (request == nullptr || self->mInput == nullptr) return -1;
    return self->mInput(self->mContext, request->buffer, request->size);
  }

  s32 mHandle = 0;
  InputFn mInput = nullptr;
  void* mContext = nullptr;
};

// ---- The user file system ----

tarnuStream* AsStream(void* stream) { return static_cast<tarnuStream*>(stream); }

void* FsOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return tarnuMounts().Open(path, mode);
}
s32 FsRead(void* buffer, s32 size, s32 count, void* stream) {
  if (size <= 0 || count <= 0) return 0;
  return s32(AsStream(stream)->Read(buffer, u64(size), u64(count)));
}
s32 FsEndOrError(void* stream) { return AsStream(stream)->EndOrError() ? 1 : 0; }
s32 FsSeek(void* stream, s32 offset, s32 origin) { return AsStream(stream)->Seek(offset, origin); }
s32 FsTell(void* stream) {
  s64 position = AsStream(stream)->Tell();
  return position > INT32_MAX ? INT32_MAX : s32(position);
}
s32 FsClose(void* stream) {
  AsStream(stream)->Close();
  return 0;
}
void* FsListOpen(const char* path) { return path != nullptr ? tarnuMounts().ListOpen(path) : nullptr; }
s32 FsListNext(void* list, char* buffer, s32 size) {
  if (size < 0) size = 0;
  return tarnuMounts().ListNext(static_cast<tarnuFolderList*>(list), buffer, u32(size));
}
s32 FsListClose(void* list) {
  tarnuMounts().ListClose(static_cast<tarnuFolderList*>(list));
  return 0;
}

// Slots 9-15 stay empty: the archives are read-only.
const vktFileUserFileSys kUserFileSys = {FsOpen,   FsRead,     FsEndOrError, FsSeek,  FsTell, FsClose,
                                         FsListOpen, FsListNext, FsListClose, nullptr, nullptr, {}};

// ---- Module-wide state ----

RuntimeFileOpener g_opener;
RuntimeDecompressor g_decompressor;
bool g_connected = false;
bool g_fileSysRegistered = false;
bool g_autoloadRan = false;

void ShowOutOfMemory() { KvErrorShow("out of memory!!"); }

void* ModuleMalloc(size_t size) { return kvcrt::malloc(size); }
void ModuleFree(void* block) { kvcrt::free(block); }

// The runtime outlives the module and must not call into unloaded code. The
// user file system goes first: removing it closes, through its close slot,
// the archived files the game left open, while their archives still exist.
void UnmountAtExit() {
  if (g_fileSysRegistered) vktFileRemoveUserFileSys(&kUserFileSys);
  g_fileSysRegistered = false;
  tarnuUnmountAll();
}

// Hands the reader the runtime's files, decompression, allocator and settings;
// done once, before the first archive is opened.
void Connect() {
  if (g_connected) return;
  g_connected = true;
  tarnuSetAllocator(ModuleMalloc, ModuleFree);
  g_tarnuShowOutOfMemory = ShowOutOfMemory;
  tarnuOptions options;
  s32 minimum = 0;
  if (vktConfigGetInt("tarnu", "MinBufSize", &minimum) != 0 || minimum < 0) minimum = 0;
  options.minimumBuffer = u32(minimum);
  options.decompressor = &g_decompressor;
  tarnuMounts().Configure(&g_opener, options);
  // Registered after the table exists, so this runs before the table's own
  // destructor at module end.
  std::atexit(UnmountAtExit);
}

}  // namespace

s32 tarnuMount(const char* path) {
  if (path == nullptr) return kTarnuReadFailed;
  Connect();
  tarnuMountTable& mounts = tarnuMounts();
  if (mounts.Count() >= tarnuMountTable::kMaxArchives) return kTarnuTooManyArchives;
  if (!g_fileSysRegistered) {
    vktFileAddUserFileSys(&kUserFileSys);
    g_fileSysRegistered = true;
  }
  return mounts.Mount(path);
}

void tarnuUnmountAll() { tarnuMounts().UnmountAll(); }

void tarnuMountAutoload() {
  if (g_autoloadRan) return;
  g_autoloadRan = true;
  char path[256] = "";
  if (vktConfigGetString("tarnu", "autoload", path) != 0) return;
  path[sizeof(path) - 1] = '\0';
  if (path[0] == '\0' || !vktFileCheckExists(path)) return;
  tarnuMount(path);
}

KV_STATIC_INIT(tarnuMountAutoload);
