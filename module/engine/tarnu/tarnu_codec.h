// Block directory of an archive and the codec interface its blocks are decoded
// through. A codec claims the blocks whose flags share a bit with its id.
#pragma once

#include "tarnu_io.h"

enum : u16 {
  kTarnuFlagDictionary = 0x0001,
  kTarnuFlagLz = 0x0004,
  kTarnuFlagRuntimeDecompression = 0x0208,
  kTarnuFlagZeroFill = 0x0080,
  kTarnuFlagStored = 0x0100,
  kTarnuFlagOnePiece = 0x0400,
};

struct tarnuBlockEntry {
  u32 offset;        // of the block's data in its part file
  u32 storedSize;
  u32 unpackedSize;
  u16 flags;
  u16 part;
};

// The blocks of one archive and the part files that hold them. Part files are
// opened on first use from the folder of the archive that owns them.
class tarnuBlockDirectory {
 public:
  ~tarnuBlockDirectory();

  u16 partCount = 0;
  u16 blockCount = 0;
  tarnuBlockEntry* entries = nullptr;
  char* partNameData = nullptr;       // part names 1.. as read
  const char** partNames = nullptr;   // [partCount], [0] unused
  tarnuByteSource** partSources = nullptr;  // [0] is the archive file
  tarnuFileOpener* opener = nullptr;
  const char* archiveFolder = nullptr;  // owned by the archive; null when none
  tarnuDecompressor* decompressor = nullptr;  // shared by every archive
  u64 codecMemoryLimit = 0;
  s32 lastError = kTarnuOk;

  // The source of part p, opened on demand; null (and *error = 2) when it
  // cannot be opened.
  tarnuByteSource* PartSource(u32 part, s32* error);
};

class tarnuCodec {
 public:
  virtual ~tarnuCodec() = default;
  virtual u16 Id() const = 0;
  // archiveCursor stands right after the block directory, where a codec's
  // parameter record lives.
  virtual s32 Initialise(tarnuBlockDirectory* directory, tarnuReadCursor* archiveCursor, u32 minimumBuffer) = 0;
  virtual s32 BeginBlock(u32 index) = 0;
  // The next chunk of the block; length 0 once the block has ended.
  virtual s32 ReadChunk(const u8** data, u32* length) = 0;
  // Decodes the next chunk straight into `out` (at most `capacity` bytes)
  // instead of into the codec's own buffer, saving a copy for large reads.
  // False when the codec has no such path; else *length (0 once the block has
  // ended) and the result code.
  virtual bool ReadChunkInto(u8* /*out*/, u32 /*capacity*/, u32* /*length*/, s32* /*result*/) { return false; }
  // False when the codec's decoding state was taken by another block since
  // its last BeginBlock (only the shared runtime decompression can lose it).
  virtual bool StillHoldsBlock() const { return true; }
};

tarnuCodec* tarnuCreateLzCodec();
tarnuCodec* tarnuCreateRuntimeDecompressionCodec();
tarnuCodec* tarnuCreateZeroFillCodec();
tarnuCodec* tarnuCreateStoredCodec();
