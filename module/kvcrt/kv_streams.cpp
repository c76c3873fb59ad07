// Streams (FILE) over the module's descriptors and the runtime's files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_std_streams.h"
#include "kvcrt/kv_stdio.h"
#include "kvcrt/kv_stdio_internal.h"

namespace kvcrt {
namespace {

// Streams live in a fixed table whose first three entries are standard input, output and error;
// the rest are handed out by opening and given back by closing. Public calls check the pointer
// against the table, directly or through the call they forward to, before touching an entry.
// Output to the two standard output entries goes to the standard-stream layer, while other traffic
// goes through the entry's descriptor or straight to its runtime file. Reads share one path that
// empties the push-back stack first, and formatted output is built in memory and then written as
// one item. The table must be set up before a stream is opened.
FILE g_streams[kStreamCount];
// Bytes written to standard output and error through fwrite and fputc.
long g_standardBytes[2];

// Size of the first attempt on the stack; longer texts move to the heap, up to the limit below.
constexpr size_t kFormatStackBytes = 1024;
constexpr size_t kFormatMaxBytes = 16777216;

// A pointer passes only if it is the exact start of a table entry that is in use; one into the
// middle of an entry fails the remainder test. Null and closed streams fail with EBADF. The first
// three entries pass whatever their inUse flag says.
bool Valid(FILE* stream) {
  if (stream >= g_streams && stream < g_streams + kStreamCount &&
      (reinterpret_cast<char*>(stream) - reinterpret_cast<char*>(g_streams)) % sizeof(FILE) == 0 &&
      (stream->inUse || stream - g_streams < 3))
    return true;
  Errno() = EBADF;
  return false;
}

bool IsStandardOutput(FILE* stream) { return stream == &g_streams[1] || stream == &g_streams[2]; }

void SetUpStandard() {
  std::memset(g_streams, 0, sizeof(g_streams));
  for (s16 i = 0; i < 3; ++i) {
    g_streams[i].descriptor = i;
    g_streams[i].inUse = 1;
    std::strcpy(g_streams[i].mode, i == 0 ? "r" : "w");
  }
  // Zero from the memset would name descriptor 0, standard input, so free entries need an explicit
  // -1.
  for (s16 i = 3; i < kStreamCount; ++i) g_streams[i].descriptor = -1;
}

// The tables start with the standard streams in use, also after a layer end.
struct StreamTableStart {
  StreamTableStart() { SetUpStandard(); }
} g_streamTableStart;

// Stream read of n bytes: push-back bytes first, newest first, then the descriptor.
long StreamRead(FILE* stream, u8* bytes, size_t n) {
  size_t taken = 0;
  while (taken < n && stream->pushBackCount > 0) bytes[taken++] = stream->pushBack[--stream->pushBackCount];
  if (taken == n) return static_cast<long>(taken);
  long rest = read(stream->descriptor, bytes + taken, n - taken);
  // Bytes already taken from the push-back stack are gone from it, so they are reported and the
  // descriptor's failure is not.
  if (rest < 0) return taken ? static_cast<long>(taken) : -1;
  return static_cast<long>(taken) + rest;
}

}  // namespace

FILE* const stdin = &g_streams[0];
FILE* const stdout = &g_streams[1];
FILE* const stderr = &g_streams[2];

FILE* fopen(const char* path, const char* mode) {
  if (!path || !mode) {
    Errno() = EINVAL;
    return nullptr;
  }
  FILE* stream = nullptr;
  // The standard entries are in use, so at most 29 streams can be open at once.
  for (FILE& entry : g_streams)
    if (!entry.inUse) {
      stream = &entry;
      break;
    }
  if (!stream) return nullptr;
  stream->inUse = 1;
  // At most three characters of the mode, binary unless it says so.
  size_t length = strnlen(mode, 3);
  std::memcpy(stream->mode, mode, length);
  stream->mode[length] = '\0';
  // "r" becomes "rb" and "w+" becomes "w+b". A mode that already has three characters stays as it
  // is, because mode holds four bytes with the terminator.
  if (!std::strchr(stream->mode, 'b') && length < 3) std::strcat(stream->mode, "b");

  vktFile* file = nullptr;
  int descriptor = DescriptorOpen(path, stream->mode, &file);
  // The entry was claimed before the open, so a failure must give it back.
  if (descriptor < 0) {
    *stream = {};
    stream->descriptor = -1;
    return nullptr;
  }
  stream->descriptor = static_cast<s16>(descriptor);
  stream->file = file;
  stream->pushBackCount = 0;
  return stream;
}

int fclose(FILE* stream) {
  if (!Valid(stream)) return -1;
  if (stream - g_streams < 3) return 0;
  // The entry is freed even when the close fails, so the stream pointer must not be used again
  // either way.
  const int result = close(stream->descriptor);
  *stream = {};
  stream->descriptor = -1;
  return result == 0 ? 0 : -1;
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  if (!Valid(stream)) return 0;
  if (size == 0 || count == 0) return 0;
  long got = StreamRead(stream, static_cast<u8*>(buffer), size * count);
  // Only whole items count: 10 bytes read with size 4 give 2, though all 10 are consumed and in
  // the buffer.
  return got <= 0 ? 0 : static_cast<size_t>(got) / size;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
  if (!Valid(stream)) return 0;
  const size_t n = size * count;
  if (IsStandardOutput(stream)) {
    KvStdStreamWrite(stream == stderr, buffer, n);
    g_standardBytes[stream == stderr] += static_cast<long>(n);
    // The layer's own result is not looked at; standard output reports every item as written.
    return count;
  }
  // Standard input and directories have no runtime file and end here.
  if (!stream->file) {
    Errno() = EBADF;
    return 0;
  }
  return vktFileWrite(buffer, size, count, stream->file);
}

int fgetc(FILE* stream) {
  if (!Valid(stream)) return -1;
  u8 byte;
  // The byte comes back as 0-255, so 0xFF stays distinct from -1, which stands for both end and
  // error.
  return StreamRead(stream, &byte, 1) == 1 ? byte : -1;
}

int getc(FILE* stream) { return fgetc(stream); }

int ungetc(int byte, FILE* stream) {
  if (!Valid(stream)) return -1;
  // -1 is the end marker and cannot be pushed back; with 15 bytes waiting, further ones are
  // refused.
  if (byte == -1 || stream->pushBackCount >= kPushBackMax) return -1;
  stream->pushBack[stream->pushBackCount++] = static_cast<u8>(byte);
  return byte & 0xFF;
}

int fputc(int byte, FILE* stream) {
  if (!Valid(stream)) return -1;
  const u8 value = static_cast<u8>(byte);
  if (IsStandardOutput(stream)) {
    KvStdStreamWrite(stream == stderr, &value, 1);
    ++g_standardBytes[stream == stderr];
    return value;
  }
  return write(stream->descriptor, &value, 1) == 1 ? value : -1;
}

int putc(int byte, FILE* stream) { return fputc(byte, stream); }

int fputs(const char* text, FILE* stream) {
  if (!Valid(stream)) return -1;
  const size_t length = std::strlen(text);
  if (IsStandardOutput(stream)) {
    KvStdStreamWrite(stream == stderr, text, length);
    return 1;
  }
  if (!stream->file) {
    Errno() = EBADF;
    return -1;
  }
  // An empty text succeeds without a runtime call, as there is no item to count.
  if (length == 0) return 1;
  return vktFileWrite(text, length, 1, stream->file) == 1 ? 1 : -1;
}

int puts(const char* text) {
  fputs(text, stdout);
  fputc('\n', stdout);
  return 1;
}

char* fgets(char* buffer, int size, FILE* stream) {
  if (!Valid(stream) || !buffer || size <= 0) return nullptr;
  int length = 0;
  // One place is kept for the terminator: size 5 on "abcdef" gives "abcd", and the next call goes
  // on at 'e'.
  while (length < size - 1) {
    int c = fgetc(stream);
    if (c < 0) break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (length == 0) return nullptr;
  buffer[length] = '\0';
  return buffer;
}

int fflush(FILE* stream) {
  if (!Valid(stream)) return -1;
  if (IsStandardOutput(stream)) return KvStdStreamRefresh();
  if (!stream->file) return 0;
  return vktFileFlush(stream->file) == 0 ? 0 : 1;
}

int fseek(FILE* stream, long offset, int origin) {
  if (!Valid(stream)) return -1;
  if (!stream->file || vktFileSeek(stream->file, offset, origin) != 0) return -1;
  // Pushed-back bytes belong to the old position, so they are dropped, but only once the seek has
  // succeeded.
  stream->pushBackCount = 0;
  return 0;
}

long ftell(FILE* stream) {
  if (!Valid(stream)) return -1;
  if (IsStandardOutput(stream)) return g_standardBytes[stream == stderr];
  if (!stream->file) return -1;
  const s64 position = vktFileTell(stream->file);
  // Each waiting byte moves the reported position back by one: runtime position 10 with 2 pushed
  // back gives 8.
  return position < 0 ? -1 : static_cast<long>(position - stream->pushBackCount);
}

int fgetpos(FILE* stream, s64* position) {
  if (!Valid(stream)) return -1;
  if (!stream->file || !position) return -1;
  const s64 at = vktFileTell(stream->file);
  if (at < 0) return -1;
  *position = at;
  return 0;
}

int fsetpos(FILE* stream, const s64* position) {
  if (!position) return -1;
  // Origin 0 counts from the start of the file; fseek checks the stream and drops its push-back.
  return fseek(stream, static_cast<long>(*position), 0);
}

int feof(FILE* stream) {
  if (!Valid(stream)) return 0;
  if (!stream->file) return 0;
  return vktFileEOF(stream->file) ? 1 : 0;
}

int ferror(FILE* stream) { return Valid(stream) ? 0 : 1; }

int setvbuf(FILE*, char*, int, size_t) { return -1; }

int vfprintf(FILE* stream, const char* format, va_list arguments) {
  if (!Valid(stream)) return -1;
  char stackBuffer[kFormatStackBytes];
  char* text = stackBuffer;
  char* heap = nullptr;
  va_list copy;
  // Each formatting pass uses up its argument list, so every attempt works on a fresh copy.
  va_copy(copy, arguments);
  int length = std::vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
  va_end(copy);
  // Too long for the stack buffer: double a heap buffer until it fits.
  for (size_t size = kFormatStackBytes; length < 0 || static_cast<size_t>(length) >= size;) {
    // A text of 3000 characters fails at 1024 and 2048 and fits at 4096. A formatting error also
    // keeps doubling until the limit ends it with -1.
    size *= 2;
    delete[] heap;
    heap = nullptr;
    if (size > kFormatMaxBytes) return -1;
    heap = new (std::nothrow) char[size];
    if (!heap) return -1;
    va_copy(copy, arguments);
    length = std::vsnprintf(heap, size, format, copy);
    va_end(copy);
    text = heap;
  }
  int result = length;
  // The whole text is one item, so the write counts as done only if it returns 1; an empty text
  // skips it and gives 0.
  if (length > 0 && fwrite(text, static_cast<size_t>(length), 1, stream) != 1) result = -1;
  delete[] heap;
  return result;
}

int fprintf(FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = vfprintf(stream, format, arguments);
  va_end(arguments);
  return result;
}

int vprintf(const char* format, va_list arguments) { return vfprintf(stdout, format, arguments); }

int printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = vfprintf(stdout, format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace kvcrt

// Entries are cleared without closing their descriptors, and earlier pointers from fopen stop
// being valid.
void KvStreamTableReset() { kvcrt::SetUpStandard(); }
