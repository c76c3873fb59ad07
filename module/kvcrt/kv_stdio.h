// The module's C library for files: streams, descriptors, file status and the
// module's own errno, all over the runtime's file entries (vktFile…). Module
// code reaches them as kvcrt::fopen and so on; the module never defines or
// exports the C library's own names. Standard input, output and error go to
// the standard-stream layer (kv_std_streams.h).
#pragma once

#include <cstdarg>
#include <cstddef>

#include "vkt/vkt_api_types.h"
#include "vkt/vkt_types.h"

namespace kvcrt {

// The module's errno (one for the module, like the single-threaded C library
// it stands in for). Values are the usual E… numbers.
int& Errno();

constexpr int kStreamCount = 32;
constexpr int kDescriptorFirst = 3;
constexpr int kDescriptorCount = 32;  // descriptors 3-34
constexpr int kSocketFirst = 100;
constexpr int kSocketCount = 32;  // descriptors 100-131
constexpr int kPushBackMax = 15;

struct FILE {
  s16 descriptor;  // -1: none
  u8 inUse;
  vktFile* file;  // none for the standard streams and for directories
  char mode[4];
  s32 pushBackCount;
  u8 pushBack[16];  // a stack: the last byte pushed is read first
};

extern FILE* const stdin;
extern FILE* const stdout;
extern FILE* const stderr;

FILE* fopen(const char* path, const char* mode);
int fclose(FILE* stream);
size_t fread(void* buffer, size_t size, size_t count, FILE* stream);
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
int fgetc(FILE* stream);
int getc(FILE* stream);
int ungetc(int byte, FILE* stream);
int fputc(int byte, FILE* stream);
int putc(int byte, FILE* stream);
int fputs(const char* text, FILE* stream);
int puts(const char* text);
char* fgets(char* buffer, int size, FILE* stream);
int fflush(FILE* stream);
int fseek(FILE* stream, long offset, int origin);
long ftell(FILE* stream);
int fgetpos(FILE* stream, s64* position);
int fsetpos(FILE* stream, const s64* position);
int feof(FILE* stream);
int ferror(FILE* stream);
int setvbuf(FILE* stream, char* buffer, int mode, size_t size);
int fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(FILE* stream, const char* format, va_list arguments);
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int vprintf(const char* format, va_list arguments);

// Open flags of a descriptor (also accepted by open).
constexpr int O_RDONLY_ = 0;
constexpr int O_WRONLY_ = 1;
constexpr int O_RDWR_ = 2;
constexpr int O_CREAT_ = 0x40;
constexpr int O_TRUNC_ = 0x200;
constexpr int O_APPEND_ = 0x400;

int open(const char* path, int flags);
long read(int descriptor, void* buffer, size_t n);
long write(int descriptor, const void* buffer, size_t n);
int close(int descriptor);
long lseek(int descriptor, long offset, int origin);

// File status record; field sizes and order as the module's C library has them.
struct stat {
  u16 st_dev;
  u16 st_ino;
  u32 st_mode;
  u16 st_nlink;
  u16 st_uid;
  u16 st_gid;
  u16 st_rdev;
  u32 st_size;
  u32 st_atime;
  u32 st_spare1;
  u32 st_mtime;
  u32 st_spare2;
  u32 st_ctime;
  u32 st_spare3;
  u32 st_blksize;
  u32 st_blocks;
  u32 st_spare4[2];
};
constexpr u32 S_IFDIR_ = 0x4000;
constexpr u32 S_IFREG_ = 0x8000;
constexpr u32 S_IFCHR_ = 0x2000;

int stat(const char* path, struct stat* record);
int fstat(int descriptor, struct stat* record);
// The vktFileDelete / vktFileRename result: 0 success, 1 failure.
int remove(const char* path);
int rename(const char* from, const char* to);

}  // namespace kvcrt

// The layer's tables: clear and set up the three standard streams (layer end).
void KvStreamTableReset();
