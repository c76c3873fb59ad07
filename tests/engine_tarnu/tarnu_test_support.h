// Test doubles for the archive reader's seams: files held in memory, files on
// disk, and a decompressor built on zlib.
#pragma once

#include <engine/tarnu/tarnu_archive.h>
#include <engine/tarnu/tarnu_mount.h>
#include <tarnu_pack.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnutest {

class MemorySource : public tarnuByteSource {
 public:
  explicit MemorySource(const std::vector<u8>* bytes) : mBytes(bytes) {}
  s64 ReadAt(u64 offset, void* buffer, u32 size) override;

 private:
  const std::vector<u8>* mBytes;
};

// Files by path ('\\' separators, compared exactly); records every open.
class MemoryOpener : public tarnuFileOpener {
 public:
  std::map<std::string, std::vector<u8>> files;
  std::vector<std::string> opened;
  int openCount = 0;

  void Add(const std::string& folder, const std::vector<tarnupack::PackedFile>& packed);
  tarnuByteSource* Open(const char* path) override;
  void Close(tarnuByteSource* source) override;
};

class DiskSource : public tarnuByteSource {
 public:
  explicit DiskSource(int fd) : mFd(fd) {}
  ~DiskSource() override;
  s64 ReadAt(u64 offset, void* buffer, u32 size) override;

 private:
  int mFd;
};

// Opens real files; backslashes become slashes.
class DiskOpener : public tarnuFileOpener {
 public:
  tarnuByteSource* Open(const char* path) override;
  void Close(tarnuByteSource* source) override { delete source; }
};

// Streaming zlib inflate behind the decompressor seam. Records the sizes asked
// of it so tests can see the chunk size.
class ZlibDecompressor : public tarnuDecompressor {
 public:
  ~ZlibDecompressor() override;
  bool Begin(InputFn input, void* context) override;
  s32 Read(void* buffer, s32 size) override;
  void End() override;
  std::vector<s32> requests;
  int begins = 0;

 private:
  struct State;
  State* mState = nullptr;
};

std::vector<u8> RandomBytes(size_t size, u32 seed);
// Text-like data with repeats near and far: what LZ blocks usually hold.
std::vector<u8> TextLikeBytes(size_t size, u32 seed);

// Reads a whole file of an archive through a stream, in pieces of step bytes.
std::vector<u8> ReadAll(tarnuStream* stream, size_t step = 4096);

// Packs inputs into memory and mounts the result as folder\name.
struct PackedArchive {
  std::vector<tarnupack::PackedFile> files;
  tarnupack::PackStats stats;
};
PackedArchive Pack(const std::vector<tarnupack::PackInput>& inputs, const tarnupack::PackOptions& options,
                   const std::string& name = "test.tarnu");

}  // namespace tarnutest

namespace tarnutest {

// A small writer of archives laid out by hand, for fixtures the packer would
// never make (bad indices, odd flags, crafted codec streams).
struct RawBlock {
  std::vector<u8> data;
  u32 unpacked = 0;
  u16 flags = 0x0100;
  u16 part = 0;
};
struct RawFile {
  std::string name;
  u16 folder = 0;
  std::vector<u16> blocks;
};
struct RawArchive {
  std::vector<RawFile> files;
  std::vector<std::string> folders;  // folders 1..
  std::vector<RawBlock> blocks;
  std::vector<std::string> partNames;  // parts 1..
  std::vector<u8> record;              // LZ parameter record, when not empty
  u8 version = 0;
  // Serialised archive (index 0) and part files (index p) with block offsets
  // filled in.
  std::vector<std::vector<u8>> Serialise() const;
};

// Runs the LZ codec by itself over blocks in one in-memory file. Returns the
// chunks of block `index` and the code that ended decoding.
struct CodecRun {
  s32 initialiseResult = 0;
  s32 result = 0;
  std::vector<u32> chunkLengths;
  std::vector<u8> bytes;
};
CodecRun RunLzCodec(const std::vector<u8>& record, const std::vector<RawBlock>& blocks, u32 index,
                    u32 minimumBuffer = 0);

}  // namespace tarnutest
