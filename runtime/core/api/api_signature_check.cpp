// Compile-time check that the runtime modules declare their API entries with
// exactly the signatures of the one list: C linkage does not carry parameter
// types, so a mismatch would link and then fail at run time. Including a module's
// header next to the list's declarations turns any difference into a compile
// error. Add each module header here as it lands.
#include "vkt/vkt_api.h"

#include "core/compression/compression.h"
#include "core/config/config.h"
#include "core/debug/debug.h"
#include "core/memory/memory.h"
#include "core/memory/os_memory.h"
