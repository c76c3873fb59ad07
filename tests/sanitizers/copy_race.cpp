// Fills a buffer on one thread while the main thread compresses it with zlib,
// which copies its input with memcpy from inside the library: a race of ours
// that only a check of the copies made inside a library built without the
// sanitizer can see. With "ordered" the filling thread is joined first.
#include <pthread.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

unsigned char input[1 << 16];
unsigned char output[(1 << 16) + 1024];

void* Fill(void*) {
  for (size_t i = 0; i < sizeof input; ++i) input[i] = static_cast<unsigned char>(i * 7);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ordered = argc > 1 && std::strcmp(argv[1], "ordered") == 0;
  pthread_t filler;
  if (pthread_create(&filler, nullptr, &Fill, nullptr) != 0) return 2;
  if (ordered) pthread_join(filler, nullptr);
  uLongf size = sizeof output;
  const int result = compress(output, &size, input, sizeof input);
  if (!ordered) pthread_join(filler, nullptr);
  std::printf("compressed to %lu bytes\n", static_cast<unsigned long>(size));
  return result == Z_OK ? 0 : 1;
}
