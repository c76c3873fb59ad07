// The module's start sequence is not built yet: the C-library layer and main
// land here. Until then a run of the module returns to the host at once.
#include "kvcrt/api/kv_app_start.h"

void AppStart() {}
