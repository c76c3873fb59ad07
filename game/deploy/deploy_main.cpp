// The game's entry. The framework takes over here once it lands; until then the
// module says that it ran and ends the application cleanly.
#include "kvcrt/api/kv_api.h"
#include "kvcrt/api/kv_app_start.h"

int main(int argc, char** argv) {
  vktDebugOutputString("yulmarra5Deploy: started");
  return 0;
}
