// Weak stand-ins for services of modules not linked into every build; the
// owning module's strong definition replaces each one.
#include "display/sound/pending_hooks.h"

#define WEAK __attribute__((weak))

WEAK void ExtRegister(const char*, const void*, s32, const u32*, s32 (*)(), void (*)(), s32) {}
WEAK bool ExtIsInitialised(u32) { return false; }
