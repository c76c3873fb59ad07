// A mounted archive: its name tables, its block directory and codecs, and the
// open streams that read files out of it with random access over compressed
// blocks. Paths use backslashes; forward slashes are accepted everywhere.
#pragma once

#include "tarnu_codec.h"

struct tarnuOptions {
  u32 minimumBuffer = 0;                      // the [tarnu] MinBufSize setting
  tarnuDecompressor* decompressor = nullptr;  // runtime decompression, shared by every archive
  u64 codecMemoryLimit = u64(256) << 20;      // 0: no limit
};

class tarnuArchive;

// One open file inside an archive.
class tarnuStream {
 public:
  enum State : s32 { kReading = 0, kEnded = 1, kFailed = 2 };

  // Reads size * count bytes; returns the whole items read.
  u64 Read(void* buffer, u64 size, u64 count);
  // Origin 0 sets, 1 adds to the position, 2 sets it to the length plus offset;
  // returns 1 for another origin, else 0. Like fseek it clears the end and
  // failure marks. The position is not limited here.
  s32 Seek(s64 offset, s32 origin);
  s64 Tell() const { return mPosition; }
  bool EndOrError() const { return mState != kReading; }
  s32 State() const { return mState; }
  u64 Length() const { return mLength; }
  // Unlinks the stream from its archive and frees it.
  void Close();

 private:
  friend class tarnuArchive;
  s32 StartBlock();
  s32 ReadChunk();
  s32 ReadChunkInto(u8* out, u64 room, bool* done);
  u64 Fail(s32 error, u64 copied, u64 size);

  tarnuArchive* mArchive = nullptr;
  tarnuStream* mNext = nullptr;
  u32 mFile = 0;
  const u16* mBlocks = nullptr;  // the file's block indices
  u32 mBlockCount = 0;
  u64 mLength = 0;
  s64 mPosition = 0;
  u64 mBlockStart = 0;
  u32 mCursor = 0;               // index into mBlocks
  tarnuCodec* mCodec = nullptr;  // codec of the block the chunk belongs to
  const u8* mChunk = nullptr;    // null: no chunk held
  u64 mChunkStart = 0;
  u32 mChunkLength = 0;
  bool mChunkElsewhere = false;
  static constexpr u64 kDirectReadMinimum = 4096;  // the chunk went straight to a caller: only its extent is known
  s32 mState = kReading;
};

class tarnuArchive {
 public:
  static constexpr u32 kCodecCount = 4;

  // Opens and checks an archive. Returns 0 and the archive, or 1 out of memory,
  // 2 cannot open or read, 3 bad or unsupported format.
  static s32 Open(const char* path, tarnuFileOpener* opener, const tarnuOptions& options, tarnuArchive** archive);
  ~tarnuArchive();
  tarnuArchive(const tarnuArchive&) = delete;
  tarnuArchive& operator=(const tarnuArchive&) = delete;

  // A new stream on the file at path, or null when the archive lacks it or the
  // mode is other than "r" or "rb".
  tarnuStream* OpenFile(const char* path, const char* mode);

  // The folder (index >= 1) whose name equals path ignoring case and slash
  // direction, or -1. The root cannot be named.
  s32 FindFolder(const char* path) const;
  u32 FileCount() const { return mFileCount; }
  u32 FolderCount() const { return mFolderCount; }
  const char* FileName(u32 file) const { return mFileNames[file]; }
  u32 FileFolder(u32 file) const { return mFileFolders[file]; }
  const char* FolderName(u32 folder) const { return mFolderNames[folder]; }
  // The file's block indices, ending with 0xFFFF.
  const u16* FileBlocks(u32 file) const { return mListData + mListStarts[file]; }

  const char* Path() const { return mPath; }
  const char* Folder() const { return mFolder; }  // null when the path has no folder
  // The code of the last failed block read (also kept after the stream recovers).
  s32 LastError() const { return mDirectory.lastError; }
  const tarnuBlockDirectory& Directory() const { return mDirectory; }

 private:
  friend class tarnuStream;
  tarnuArchive() = default;
  s32 Load(tarnuReadCursor& cursor, const tarnuOptions& options);
  tarnuCodec* CodecFor(u16 flags) const;

  tarnuFileOpener* mOpener = nullptr;
  tarnuByteSource* mFile = nullptr;
  char* mPath = nullptr;
  char* mFolder = nullptr;
  u16 mFileCount = 0;
  u16 mFolderCount = 0;
  char* mFileNameData = nullptr;
  const char** mFileNames = nullptr;
  char* mFolderNameData = nullptr;
  const char** mFolderNames = nullptr;  // [0] is the unnamed root
  u16* mListData = nullptr;
  u32* mListStarts = nullptr;  // per file: index of its first block index in mListData
  u16* mFileFolders = nullptr;
  tarnuBlockDirectory mDirectory;
  tarnuCodec* mCodecs[kCodecCount] = {};  // LZ, runtime decompression, zero fill, stored
  tarnuStream* mStreams = nullptr;
  tarnuStream* mCurrentStream = nullptr;  // the stream whose block the codecs hold
};
