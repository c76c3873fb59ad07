/*
 * Forwards to the host's registry, leaving the arguments after the byte count null or zero.
 */
#include "test_extension_registry.h"

#include "core/ext/ext_registry.h"

namespace testext {

void Register(const char* name, const void* table, int bytes) {
  ExtRegister(name, table, bytes, nullptr, nullptr, nullptr, 0);
}

void Clear() { ExtTerminateAll(); }

}  // namespace testext
