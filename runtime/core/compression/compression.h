// The compression module: decompression of stored, zlib, gzip and LZMA data,
// in one call over a memory block or as a stream fed by a read function.
#pragma once

#include "vkt/vkt_api_decl.h"
#include "vkt/vkt_api_types.h"

enum vktCompressionAlgorithm : s32 {
  VKT_COMPRESSION_DETECT = 0,
  VKT_COMPRESSION_STORED = 1,
  VKT_COMPRESSION_ZLIB = 2,
  VKT_COMPRESSION_GZIP = 3,
  VKT_COMPRESSION_LZMA = 4,
};

// What a read function is asked for: it writes up to `size` bytes to `buffer`
// and returns how many; fewer than `size` (or a negative count) ends the input.
struct vktDecompReadRequest {
  void* buffer;
  s32 size;
};

// Handle 1-4, or 0 on failure.
VKT_API s32 vktCompressionDecompInit(s32 algorithm, vktDecompReadFn readFunction, void* userData);
// *length: room in buffer on entry, bytes produced on return. 0 on success, 1 on failure.
VKT_API s32 vktCompressionDecompRead(s32 handle, void* buffer, s32* length);
VKT_API s32 vktCompressionDecompFinal(s32 handle);
// One call over a block. With *output null the buffer is allocated here (user memory
// manager) and handed to the caller. 0 on success, 1 on failure.
VKT_API s32 vktCompressionDecomp(const void* input, s32 inputLength, void** output, s32* outputLength,
                                 s32 algorithm);
VKT_API s32 vktCompressionGetError();
VKT_API const char* vktCompressionGetErrorString();

// The module's switchboard entries.
s32 CompressionInit();
void CompressionTerminate();

// Services of other runtime modules that the compression module calls while an
// application runs. By default: the fibre module says whether one runs, and memory
// comes through vktMalloc/vktRealloc/vktFree (the thread's user memory manager);
// read functions are called directly until the callback registry installs its
// CallbackInvokeApp here.
struct CompressionRuntimeHooks {
  bool (*appRunning)();
  // Calls an application read function the way all application callbacks are called.
  s32 (*invokeRead)(vktDecompReadFn read, vktDecompReadRequest* request, void* userData);
  // The calling thread's user memory manager.
  void* (*userMalloc)(size_t size);
  void* (*userRealloc)(void* block, size_t size);
  void (*userFree)(void* block);
};
void CompressionInstallRuntimeHooks(const CompressionRuntimeHooks* hooks);  // null restores the defaults
