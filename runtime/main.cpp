// The runtime host program.
#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "yulmarraGlenmorrow5: runtime host (start-up sequence not built yet)\n");
  return 0;
}
