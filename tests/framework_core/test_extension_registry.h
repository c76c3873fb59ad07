// The runtime's extension registry, reached from tests that cannot include
// the host's headers beside the module's call layer.
#pragma once

namespace testext {

// Registers a table under a name, ahead of the runtime's built-in extensions
// when nothing is registered yet.
void Register(const char* name, const void* table, int bytes);
// Empties the registry (the built-ins come back at the next lookup).
void Clear();

}  // namespace testext
