// The application's data-store record: one small block of bytes kept in the
// file "appdata.q3d" in the work folder, guarded by an Adler-32 checksum.
#pragma once

#include "vkt/vkt_api.h"

// The entries vktSecureStoragePut(data, size) and vktSecureStorageGet(buffer, size)
// are declared by the API list: 0 on success, 1 on failure; the low 16 bits of
// size are the data length, and a null data pointer deletes the record.

// Adler-32 (a = 1, b = 0, reduced modulo 65521); an empty block gives 1.
u32 vktSecureStorageAdler32(const void* data, size_t size);

// The module's init and terminate for the switchboard (nothing to set up).
s32 SecureStorageInit();
void SecureStorageTerminate();

// Tests: called after the new record is stored and synced, before it replaces the old one.
void SecureStorageSetBeforeReplaceHook(void (*hook)());
