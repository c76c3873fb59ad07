// Dynamic libraries: the game module, extension libraries and the GL libraries.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vkt::platform {

// Loads a shared object. A path with a '/' is loaded from exactly there; a bare
// name is searched on the system's library path (system libraries only).
void* LibraryOpen(const char* path);
void* LibrarySymbol(void* library, const char* name);
bool LibraryClose(void* library);
// The loader's text for the last failure of LibraryOpen/LibrarySymbol on this thread.
const char* LibraryLastError();

// Loads a system library (a bare name) and what it depends on one shared
// object at a time, dependencies first, so that no single load keeps other
// threads' loads waiting for long. What it opens stays open. Stops before the
// next object once `stop` (when given) is set.
void LibraryLoadInStages(const char* name, const std::atomic<bool>* stop = nullptr);

// The paths of the shared objects loaded now.
std::vector<std::string> LibrariesLoaded();
// Holds a reference on every shared object loaded now that `before` does not
// list, so that the code that loaded them closing them does not unload them.
std::vector<void*> LibrariesHold(const std::vector<std::string>& before);
void LibrariesRelease(std::vector<void*>* held);

// Path of the loaded file (program or library) that contains the address; false if none.
bool LibraryPathOfAddress(const void* address, char* out, int size);

// The addresses [*begin, *end) that the loaded segments of the object holding
// `address` span; false when no loaded object holds it.
bool LibraryAddressRange(const void* address, uintptr_t* begin, uintptr_t* end);

// Whether the file is a regular file that neither group nor others may write.
bool LibraryFileIsTrusted(const char* path);

}  // namespace vkt::platform
