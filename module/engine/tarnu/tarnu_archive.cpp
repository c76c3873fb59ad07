/*
 * Opens an archive from one sequential pass over its tables and then serves its files as seekable
 * streams. Load reads names, per-file block lists and the block directory, checks the indices,
 * then prepares the codecs the blocks need. OpenFile turns a path into a stream over a block list,
 * and Read walks those blocks, taking decoded chunks from a codec. The streams of an archive share
 * its codecs, so mCurrentStream records whose block they hold, and a stream that lost its turn
 * decodes its block again from the start. Streams belong to the archive and die with it.
 */
#include "tarnu_archive.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Only ASCII letters are folded, so bytes of other alphabets must match exactly.
char FoldChar(char c) {
  if (c == '/') return '\\';
  if (c >= 'A' && c <= 'Z') return char(c - 'A' + 'a');
  return c;
}

// Equal ignoring ASCII case and slash direction; length-limited on the left.
bool NamesEqual(const char* a, size_t aLength, const char* b) {
  // The terminator of b is tested before the characters are compared, so a shorter b ends the loop
  // without being read past its end.
  for (size_t i = 0; i < aLength; ++i)
    if (b[i] == '\0' || FoldChar(a[i]) != FoldChar(b[i])) return false;
  // Rejects a b that merely begins with a: "gfx" does not equal "gfx2".
  return b[aLength] == '\0';
}

// The text needs no terminator at length, which lets Load copy just the folder part of a path. The
// caller frees the copy with tarnuFree.
char* CopyString(const char* text, size_t length) {
  char* copy = static_cast<char*>(tarnuMalloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Little-endian, so the bytes 34 12 give 0x1234. On failure *value is left untouched.
bool ReadU16(tarnuReadCursor& cursor, u16* value) {
  u8 bytes[2];
  if (!cursor.ReadExact(bytes, 2)) return false;
  *value = u16(bytes[0] | (bytes[1] << 8));
  return true;
}

// Each byte is widened to u32 before shifting: a plain u8 promotes to int, where a top byte of
// 0x80 or more would run into the sign bit.
u32 ReadLe32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

// Reads count NUL-terminated names: measures them character by character,
// then reads them in one piece. 2 when the file ends inside the table.
s32 ReadNameTable(tarnuReadCursor& cursor, u32 count, char** data, const char*** names) {
  *data = nullptr;
  *names = static_cast<const char**>(tarnuCalloc(count + 1, sizeof(const char*)));
  if (*names == nullptr) return kTarnuOutOfMemory;
  // An empty table is valid: the names array exists, *data stays null and the cursor does not
  // move. On every return the caller owns whatever *data and *names hold, errors included.
  if (count == 0) return kTarnuOk;
  u64 start = cursor.Position();
  u32 zeros = 0;
  u64 length = 0;
  while (zeros < count) {
    u8 c;
    if (!cursor.GetChar(&c)) return kTarnuReadFailed;
    ++length;
    if (c == 0) ++zeros;
  }
  // ReadExact takes a 32-bit count, so a longer table cannot be read in one piece.
  if (length > 0xFFFFFFFFu) return kTarnuBadFormat;
  *data = static_cast<char*>(tarnuMalloc(length));
  if (*data == nullptr) return kTarnuOutOfMemory;
  cursor.MoveTo(start);
  if (!cursor.ReadExact(*data, u32(length))) return kTarnuReadFailed;
  // The data holds count terminators and its last byte is one of them, so each strlen stops inside
  // it. The names point into *data, which must therefore outlive them.
  char* p = *data;
  for (u32 i = 0; i < count; ++i) {
    (*names)[i] = p;
    p += std::strlen(p) + 1;
  }
  return kTarnuOk;
}

// A part file is opened beside its archive: a name that could step out of
// that folder is refused.
bool IsPlainFileName(const char* name) {
  // The empty name and the two dot names would denote a folder, not a file in it.
  if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') return false;
  return true;
}

}  // namespace

// On success the caller deletes the archive; on failure *archive stays null. The opener and
// options.decompressor are kept as plain pointers, and both are still used while the archive is
// being destroyed, so they must outlive it.
s32 tarnuArchive::Open(const char* path, tarnuFileOpener* opener, const tarnuOptions& options,
                       tarnuArchive** archive) {
  *archive = nullptr;
  tarnuArchive* self = new (std::nothrow) tarnuArchive();
  if (self == nullptr) return kTarnuOutOfMemory;
  size_t length = std::strlen(path);
  self->mPath = CopyString(path, length);
  if (self->mPath == nullptr) {
    delete self;
    return kTarnuOutOfMemory;
  }
  // Done before the file is opened, because Load later looks only for backslashes when it cuts the
  // folder off this path.
  for (char* p = self->mPath; *p != '\0'; ++p)
    if (*p == '/') *p = '\\';
  self->mOpener = opener;
  self->mFile = opener != nullptr ? opener->Open(self->mPath) : nullptr;
  if (self->mFile == nullptr) {
    delete self;
    return kTarnuReadFailed;
  }
  tarnuReadCursor* cursor = new (std::nothrow) tarnuReadCursor();
  if (cursor == nullptr) {
    delete self;
    return kTarnuOutOfMemory;
  }
  cursor->Attach(self->mFile, 0);
  s32 result = self->Load(*cursor, options);
  delete cursor;
  // Load can stop halfway. Members it has not reached are still null, which the destructor copes
  // with, so it needs no cleanup of its own.
  if (result != kTarnuOk) {
    delete self;
    return result;
  }
  *archive = self;
  return kTarnuOk;
}

// Reads strictly in file order: header, file names, folder names, block lists, block directory,
// part names, codec records. Each step starts where the previous one left the cursor. Buffers go
// into members as soon as they are allocated, so an early return leaves them to the destructor.
s32 tarnuArchive::Load(tarnuReadCursor& cursor, const tarnuOptions& options) {
  u8 header[9];
  if (!cursor.ReadExact(header, sizeof(header))) return kTarnuReadFailed;
  // The header is four signature bytes, the file count, the folder count and a byte that must be
  // 0. The folder count includes the root, hence at least 1 and one name fewer than folders.
  mFileCount = u16(header[4] | (header[5] << 8));
  mFolderCount = u16(header[6] | (header[7] << 8));
  if (std::memcmp(header, "DTRZ", 4) != 0 || header[8] > 0 || mFolderCount == 0) return kTarnuBadFormat;

  s32 result = ReadNameTable(cursor, mFileCount, &mFileNameData, &mFileNames);
  if (result != kTarnuOk) return result;
  // Folder 0 is the unnamed root; folder k >= 1 is the (k - 1)-th name.
  const char** folderNames = nullptr;
  result = ReadNameTable(cursor, mFolderCount - 1u, &mFolderNameData, &folderNames);
  if (result == kTarnuOk) {
    mFolderNames = static_cast<const char**>(tarnuCalloc(mFolderCount, sizeof(const char*)));
    if (mFolderNames == nullptr) result = kTarnuOutOfMemory;
  }
  if (result == kTarnuOk) {
    mFolderNames[0] = "";
    for (u32 k = 1; k < mFolderCount; ++k) mFolderNames[k] = folderNames[k - 1];
  }
  // Only the temporary pointer array goes; the strings stay in mFolderNameData, where mFolderNames
  // points. It is freed before the result is tested so that both outcomes release it.
  tarnuFree(folderNames);
  if (result != kTarnuOk) return result;

  // File lists: folder index, block indices, 0xFFFF. Measured first, then read
  // in one piece; the indices are checked once the directory's counts are known.
  u64 listStart = cursor.Position();
  u64 listValues = 0;
  for (u32 seen = 0; seen < mFileCount;) {
    u16 value;
    if (!ReadU16(cursor, &value)) return kTarnuReadFailed;
    ++listValues;
    if (value == 0xFFFF) ++seen;
  }
  // Keeps list positions within the u32 values of mListStarts and the allocation below at no more
  // than 2 GB.
  if (listValues > 0x3FFFFFFF) return kTarnuBadFormat;
  mListData = static_cast<u16*>(tarnuMalloc(sizeof(u16) * (listValues + 1)));
  mListStarts = static_cast<u32*>(tarnuMalloc(sizeof(u32) * (mFileCount + 1u)));
  mFileFolders = static_cast<u16*>(tarnuMalloc(sizeof(u16) * (mFileCount + 1u)));
  if (mListData == nullptr || mListStarts == nullptr || mFileFolders == nullptr) return kTarnuOutOfMemory;
  cursor.MoveTo(listStart);
  for (u64 i = 0; i < listValues; ++i)
    if (!ReadU16(cursor, &mListData[i])) return kTarnuReadFailed;
  // Example: the values 2, 5, 7, 0xFFFF, 0, 0xFFFF describe two files. File 0 gets folder 2 and
  // list start 1, so its blocks are 5 and 7. File 1 gets folder 0 and list start 5, which is the
  // end mark itself: an empty file.
  u32 at = 0;
  for (u32 file = 0; file < mFileCount; ++file) {
    // The first value of a list is its folder, even when it reads 0xFFFF.
    if (at >= listValues) return kTarnuBadFormat;
    mFileFolders[file] = mListData[at++];
    mListStarts[file] = at;
    while (at < listValues && mListData[at] != 0xFFFF) ++at;
    if (at >= listValues) return kTarnuBadFormat;
    ++at;
  }

  // Block directory.
  u8 head[4];
  if (!cursor.ReadExact(head, sizeof(head))) return kTarnuReadFailed;
  mDirectory.partCount = u16(head[0] | (head[1] << 8));
  mDirectory.blockCount = u16(head[2] | (head[3] << 8));
  if (mDirectory.blockCount == 0 || mDirectory.partCount == 0) return kTarnuBadFormat;
  mDirectory.entries = static_cast<tarnuBlockEntry*>(tarnuMalloc(sizeof(tarnuBlockEntry) * mDirectory.blockCount));
  if (mDirectory.entries == nullptr) return kTarnuOutOfMemory;
  for (u32 b = 0; b < mDirectory.blockCount; ++b) {
    u8 raw[16];
    if (!cursor.ReadExact(raw, sizeof(raw))) return kTarnuReadFailed;
    tarnuBlockEntry& entry = mDirectory.entries[b];
    entry.offset = ReadLe32(raw);
    entry.storedSize = ReadLe32(raw + 4);
    entry.unpackedSize = ReadLe32(raw + 8);
    entry.flags = u16(raw[12] | (raw[13] << 8));
    entry.part = u16(raw[14] | (raw[15] << 8));
    if (entry.part >= mDirectory.partCount) return kTarnuBadFormat;
  }
  // A null slot means the part has not been opened yet; PartSource fills it on first use.
  mDirectory.partSources =
      static_cast<tarnuByteSource**>(tarnuCalloc(mDirectory.partCount, sizeof(tarnuByteSource*)));
  if (mDirectory.partSources == nullptr) return kTarnuOutOfMemory;
  // Borrowed: the directory closes parts from 1 upwards, and the archive closes this one.
  mDirectory.partSources[0] = mFile;
  const char** partNames = nullptr;
  result = ReadNameTable(cursor, mDirectory.partCount - 1u, &mDirectory.partNameData, &partNames);
  if (result == kTarnuOk) {
    mDirectory.partNames = static_cast<const char**>(tarnuCalloc(mDirectory.partCount, sizeof(const char*)));
    if (mDirectory.partNames == nullptr) result = kTarnuOutOfMemory;
  }
  if (result == kTarnuOk) {
    mDirectory.partNames[0] = "";
    for (u32 p = 1; p < mDirectory.partCount; ++p) {
      mDirectory.partNames[p] = partNames[p - 1];
      // The loop runs on after a bad name; the error is returned once partNames is freed.
      if (!IsPlainFileName(partNames[p - 1])) result = kTarnuBadFormat;
    }
  }
  tarnuFree(partNames);
  if (result != kTarnuOk) return result;

  // Every index a stream will follow is checked here, once.
  for (u32 file = 0; file < mFileCount; ++file) {
    // A folder value of 0xFFFF fails here too, as the 16-bit folder count cannot exceed it. For
    // the same reason no valid block index can equal the end mark.
    if (mFileFolders[file] >= mFolderCount) return kTarnuBadFormat;
    for (const u16* block = mListData + mListStarts[file]; *block != 0xFFFF; ++block)
      if (*block >= mDirectory.blockCount) return kTarnuBadFormat;
  }

  mDirectory.opener = mOpener;
  mDirectory.decompressor = options.decompressor;
  mDirectory.codecMemoryLimit = options.codecMemoryLimit;

  // The archive folder, where its part files live.
  const char* lastSeparator = std::strrchr(mPath, '\\');
  if (lastSeparator != nullptr) {
    mFolder = CopyString(mPath, size_t(lastSeparator - mPath));
    if (mFolder == nullptr) return kTarnuOutOfMemory;
  }
  mDirectory.archiveFolder = mFolder;

  // Codecs, registered in the order a block's codec is looked for.
  mCodecs[0] = tarnuCreateLzCodec();
  mCodecs[1] = tarnuCreateRuntimeDecompressionCodec();
  mCodecs[2] = tarnuCreateZeroFillCodec();
  mCodecs[3] = tarnuCreateStoredCodec();
  for (tarnuCodec* codec : mCodecs)
    if (codec == nullptr) return kTarnuOutOfMemory;

  // The buffer grows to the largest one-piece block: with a setting of 4096 and such a block of
  // 70000 bytes, every codec is initialised with 70000.
  u32 minimumBuffer = options.minimumBuffer;
  u16 mask = 0;
  for (u32 b = 0; b < mDirectory.blockCount; ++b) {
    const tarnuBlockEntry& entry = mDirectory.entries[b];
    if ((entry.flags & kTarnuFlagOnePiece) && entry.unpackedSize > minimumBuffer) minimumBuffer = entry.unpackedSize;
    mask |= entry.flags;
  }
  // These two flags select no codec. Left in the mask, they would make the loop below reject the
  // archive.
  mask &= u16(~(kTarnuFlagDictionary | kTarnuFlagOnePiece));
  // Initialise the codecs the blocks use, smallest id first: the LZ codec
  // reads its parameter record from the current position.
  while (mask != 0) {
    // The id order differs from the order in mCodecs. A mask of 0x0304 initialises ids 0x0004,
    // 0x0100 and 0x0208 in turn.
    tarnuCodec* next = nullptr;
    for (tarnuCodec* codec : mCodecs)
      if ((codec->Id() & mask) && (next == nullptr || codec->Id() < next->Id())) next = codec;
    // A remaining bit that no codec claims means the archive uses an unsupported coding.
    if (next == nullptr) return kTarnuBadFormat;
    result = next->Initialise(&mDirectory, &cursor, minimumBuffer);
    if (result != kTarnuOk) return result;
    // Clears all bits of the id, so a codec with two bits is initialised once even when blocks set
    // both.
    mask &= u16(~next->Id());
  }
  if (cursor.Failed()) return kTarnuReadFailed;
  return kTarnuOk;
}

// Codecs go before mDirectory, which is destroyed after this body, because a codec's destructor
// may still look at the directory. Streams still open are deleted here, so their pointers must not
// be used afterwards.
tarnuArchive::~tarnuArchive() {
  while (mStreams != nullptr) {
    tarnuStream* next = mStreams->mNext;
    delete mStreams;
    mStreams = next;
  }
  for (tarnuCodec* codec : mCodecs) delete codec;
  if (mFile != nullptr && mOpener != nullptr) mOpener->Close(mFile);
  tarnuFree(mPath);
  tarnuFree(mFolder);
  tarnuFree(mFileNameData);
  tarnuFree(mFileNames);
  tarnuFree(mFolderNameData);
  tarnuFree(mFolderNames);
  tarnuFree(mListData);
  tarnuFree(mListStarts);
  tarnuFree(mFileFolders);
}

// The first match in mCodecs wins: flags 0x0108 share a bit with both 0x0208 and 0x0100, and go to
// runtime decompression, which comes first.
tarnuCodec* tarnuArchive::CodecFor(u16 flags) const {
  for (tarnuCodec* codec : mCodecs)
    if (codec != nullptr && (codec->Id() & flags)) return codec;
  return nullptr;
}

s32 tarnuArchive::FindFolder(const char* path) const {
  size_t length = std::strlen(path);
  for (u32 k = 1; k < mFolderCount; ++k)
    if (NamesEqual(path, length, mFolderNames[k])) return s32(k);
  return -1;
}

tarnuStream* tarnuArchive::OpenFile(const char* path, const char* mode) {
  if (mode == nullptr || (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0)) return nullptr;
  if (path[0] == '/' || path[0] == '\\') ++path;
  const char* name = path;
  const char* folder = nullptr;
  size_t folderLength = 0;
  // For "gfx/ui/a.dds" this leaves name at "a.dds", and the folder becomes the 6 characters
  // "gfx/ui". Folder names are compared whole, not level by level.
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  if (name != path) {
    folder = path;
    folderLength = size_t(name - 1 - path);
    // An empty folder part names the root when the archive has no folder of its own.
    if (folderLength == 0 && mFolder == nullptr) folder = nullptr;
  }
  size_t nameLength = std::strlen(name);
  for (u32 file = 0; file < mFileCount; ++file) {
    // With duplicate entries the first in file order is opened.
    if (!NamesEqual(name, nameLength, mFileNames[file])) continue;
    u16 k = mFileFolders[file];
    bool folderMatches = k == 0 ? folder == nullptr : folder != nullptr && NamesEqual(folder, folderLength, mFolderNames[k]);
    if (!folderMatches) continue;
    tarnuStream* stream = new (std::nothrow) tarnuStream();
    if (stream == nullptr) return nullptr;
    stream->mArchive = this;
    stream->mFile = file;
    stream->mBlocks = mListData + mListStarts[file];
    // Sums the unpacked sizes, which gives the file length without decoding anything. An empty
    // file yields no blocks and length 0.
    while (stream->mBlocks[stream->mBlockCount] != 0xFFFF) {
      stream->mLength += mDirectory.entries[stream->mBlocks[stream->mBlockCount]].unpackedSize;
      ++stream->mBlockCount;
    }
    stream->mNext = mStreams;
    mStreams = stream;
    return stream;
  }
  return nullptr;
}

// ---- streams ---------------------------------------------------------------

s32 tarnuStream::Seek(s64 offset, s32 origin) {
  switch (origin) {
    case 0: mPosition = offset; break;
    case 1: mPosition += offset; break;
    case 2: mPosition = s64(mLength) + offset; break;
    default: return 1;
  }
  // The chunk and block cursor are left alone; the next Read decides whether they still serve the
  // new position. Read itself never sets kReading, so a mark stays until a Seek.
  mState = kReading;
  return 0;
}

void tarnuStream::Close() {
  tarnuArchive* archive = mArchive;
  for (tarnuStream** link = &archive->mStreams; *link != nullptr; link = &(*link)->mNext)
    if (*link == this) {
      *link = mNext;
      break;
    }
  // Keeps the archive from holding a pointer to a freed stream.
  if (archive->mCurrentStream == this) archive->mCurrentStream = nullptr;
  mState = kFailed;
  delete this;
}

// Drops the chunk and the claim on the codecs, so a later Read starts the block afresh. mPosition
// already covers the copied bytes: 10 bytes of 4-byte items return 2, with the position 10 further
// on.
u64 tarnuStream::Fail(s32 error, u64 copied, u64 size) {
  mState = kFailed;
  mChunk = nullptr;
  mArchive->mDirectory.lastError = error;
  if (mArchive->mCurrentStream == this) mArchive->mCurrentStream = nullptr;
  return copied / size;
}

// Claims the codecs for this stream and decodes the first chunk of block mCursor. mBlockStart must
// already be that block's offset in the file.
s32 tarnuStream::StartBlock() {
  const tarnuBlockEntry& block = mArchive->mDirectory.entries[mBlocks[mCursor]];
  mChunk = nullptr;
  mCodec = mArchive->CodecFor(block.flags);
  if (mCodec == nullptr) return kTarnuBadFormat;
  mArchive->mCurrentStream = this;
  s32 error = mCodec->BeginBlock(mBlocks[mCursor]);
  if (error != kTarnuOk) return error;
  mChunkStart = mBlockStart;
  mChunkLength = 0;
  return ReadChunk();
}

// Reads the chunk that follows the current one. A codec that hands more bytes
// than the block's unpacked size, or ends before it, has corrupt data: the
// file's length and every later block's position depend on that size.
s32 tarnuStream::ReadChunk() {
  const tarnuBlockEntry& block = mArchive->mDirectory.entries[mBlocks[mCursor]];
  mChunkStart += mChunkLength;
  mChunkLength = 0;
  const u8* data = nullptr;
  u32 length = 0;
  s32 error = mCodec->ReadChunk(&data, &length);
  if (error != kTarnuOk) return error;
  // For a block covering 100 to 150, a chunk of 16 bytes at 140 reaches 156 and fails, as does an
  // end reported at 140. An end at 150 is correct.
  u64 blockEnd = mBlockStart + block.unpackedSize;
  if (length == 0 ? mChunkStart != blockEnd : mChunkStart + length > blockEnd) return kTarnuReadFailed;
  mChunk = data;
  mChunkLength = length;
  mChunkElsewhere = false;
  return kTarnuOk;
}

// Like ReadChunk, but the codec decodes the chunk straight into the caller's
// buffer. *done is false when the codec has no such path (nothing changed).
s32 tarnuStream::ReadChunkInto(u8* out, u64 room, bool* done) {
  const tarnuBlockEntry& block = mArchive->mDirectory.entries[mBlocks[mCursor]];
  u32 length = 0;
  s32 error = kTarnuOk;
  *done = mCodec->ReadChunkInto(out, room < 0xFFFFFFFFu ? u32(room) : 0xFFFFFFFFu, &length, &error);
  if (!*done) return kTarnuOk;
  // Advanced only once the codec has accepted, so after a refusal ReadChunk can still step over
  // the current chunk itself.
  mChunkStart += mChunkLength;
  mChunkLength = 0;
  if (error != kTarnuOk) return error;
  u64 blockEnd = mBlockStart + block.unpackedSize;
  if (length == 0 ? mChunkStart != blockEnd : mChunkStart + length > blockEnd) return kTarnuReadFailed;
  mChunkLength = length;
  // mChunk still points at an older chunk that does not match the new extent, so this mark stops
  // Read from copying out of it.
  mChunkElsewhere = true;
  return kTarnuOk;
}

u64 tarnuStream::Read(void* buffer, u64 size, u64 count) {
  if (size == 0 || count == 0) return 0;
  if (count > ~u64(0) / size) return Fail(kTarnuBadFormat, 0, size);
  const u64 total = size * count;
  if (mPosition < 0) {
    mState = kFailed;
    return 0;
  }
  if (mBlockCount == 0) {
    mState = kEnded;
    return 0;
  }
  const tarnuBlockEntry* entries = mArchive->mDirectory.entries;
  // Example with blocks of 100 and 50 bytes: position 120 moves the cursor to block 1 with
  // mBlockStart 100. Going back to 30 returns it to block 0 and 0. Moving drops the chunk, as it
  // belonged to the block left behind. Blocks of size 0 are stepped over.
  u64 position = u64(mPosition);
  // Move the cursor to the block that holds the position.
  while (position >= mBlockStart + entries[mBlocks[mCursor]].unpackedSize) {
    if (mCursor + 1 >= mBlockCount) {
      mState = kEnded;
      return 0;
    }
    mBlockStart += entries[mBlocks[mCursor]].unpackedSize;
    ++mCursor;
    mChunk = nullptr;
  }
  while (position < mBlockStart) {
    --mCursor;
    mBlockStart -= entries[mBlocks[mCursor]].unpackedSize;
    mChunk = nullptr;
  }
  // Keep decoding forward when this stream still holds a chunk of the block at
  // or before the position; otherwise the block starts over.
  bool holds = mChunk != nullptr && mChunkStart <= position && mArchive->mCurrentStream == this &&
               mCodec->StillHoldsBlock() && (!mChunkElsewhere || position >= mChunkStart + mChunkLength);
  // Decoding only runs forward, so going back within a block, or finding the codec used by another
  // stream, costs a restart from the block's beginning.
  if (!holds) {
    s32 error = StartBlock();
    if (error != kTarnuOk) return Fail(error, 0, size);
  }

  u8* out = static_cast<u8*>(buffer);
  u64 copied = 0;
  for (;;) {
    // After a restart the position may lie beyond the first chunks; those are decoded and passed
    // over. With 16384-byte chunks and position 20000 in the first block, chunk one is skipped and
    // copying starts at offset 3616 of chunk two.
    if (mChunkStart + mChunkLength > position) {
      u64 offset = position - mChunkStart;
      u64 take = mChunkLength - offset;
      if (take > total - copied) take = total - copied;
      std::memcpy(out + copied, mChunk + offset, take);
      copied += take;
      position += take;
      mPosition = s64(position);
      if (copied == total) return count;
    }
    // A large read that has reached the end of the chunk takes the next one
    // straight into its buffer, when the codec can do that.
    bool direct = false;
    s32 error = kTarnuOk;
    // The position must be exactly at the chunk's end, otherwise bytes still to be skipped would
    // land in the caller's buffer.
    if (position == mChunkStart + mChunkLength && total - copied >= kDirectReadMinimum) {
      error = ReadChunkInto(out + copied, total - copied, &direct);
      if (error != kTarnuOk) return Fail(error, copied, size);
      if (direct && mChunkLength != 0) {
        copied += mChunkLength;
        position += mChunkLength;
        mPosition = s64(position);
        if (copied == total) return count;
        continue;
      }
    }
    if (!direct) error = ReadChunk();
    if (error != kTarnuOk) return Fail(error, copied, size);
    // Length 0 marks the block's end, by either path; a direct read that returned 0 has not called
    // ReadChunk as well. The next block follows, or the file ends with a short count.
    if (mChunkLength == 0) {
      if (mCursor + 1 >= mBlockCount) {
        mState = kEnded;
        return copied / size;
      }
      mBlockStart += entries[mBlocks[mCursor]].unpackedSize;
      ++mCursor;
      error = StartBlock();
      if (error != kTarnuOk) return Fail(error, copied, size);
    }
  }
}
