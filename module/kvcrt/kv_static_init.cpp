// Walks the module's list of static initialisers (see kv_static_init.h).
#include "kvcrt/kv_static_init.h"

// The linker brackets the section with these; weak so that a program without
// any registered initialiser (a test linking the module code) still links.
extern "C" {
[[gnu::weak, gnu::visibility("hidden")]] extern KvStaticInitFunction __start_kv_static_init[];
[[gnu::weak, gnu::visibility("hidden")]] extern KvStaticInitFunction __stop_kv_static_init[];
}

void KvStaticInitRunAll() {
  for (KvStaticInitFunction* entry = __start_kv_static_init; entry && entry < __stop_kv_static_init; ++entry)
    if (*entry) (*entry)();
}
