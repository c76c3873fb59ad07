// Builds archives: files from a folder cut into blocks of the chosen kinds,
// identical blocks shared, an optional shared dictionary, and block data
// spread over the archive and a second part file.
#pragma once

#include "tarnu_lz_encoder.h"

#include <string>
#include <utility>
#include <vector>

namespace tarnupack {

enum class BlockKind { Auto, Lz, Zlib, Stored, Zero };

bool ParseBlockKind(const std::string& text, BlockKind* kind);

struct PackOptions {
  BlockKind kind = BlockKind::Auto;  // Auto: zero fill for zeros, else LZ unless stored is smaller
  std::vector<std::pair<std::string, BlockKind>> kindBySuffix;  // file-name suffix -> kind
  u32 blockSize = 64 * 1024;
  bool shareBlocks = false;  // identical blocks are stored once
  u64 splitAfter = 0;        // block data beyond this many bytes goes to part 1 (0: one file)
  bool onePiece = false;     // mark blocks to be produced in one piece
  u8 windowBits = 20;
  std::vector<u8> dictionary;  // content of dictionary blocks (LZ blocks copy from it)
};

struct PackInput {
  std::string path;  // relative, folders separated by '\\' or '/'
  std::vector<u8> data;
  BlockKind kind = BlockKind::Auto;  // Auto: from the options
};

struct PackedFile {
  std::string name;  // the archive's own name, or a part file's name
  std::vector<u8> bytes;
};

struct PackStats {
  u32 blocks = 0, lzBlocks = 0, zlibBlocks = 0, storedBlocks = 0, zeroBlocks = 0, sharedUses = 0,
      dictionaryBlocks = 0;
  u32 parameterRecordOffset = 0;  // in the archive file; 0 when there is none
};

// Lays out the archive. out[0] is the archive (named archiveName), out[1] the
// part file when the data was split.
bool BuildArchive(const std::vector<PackInput>& inputs, const PackOptions& options, const std::string& archiveName,
                  std::vector<PackedFile>* out, std::string* error, PackStats* stats = nullptr);

// Every regular file below folder, in sorted order, with paths relative to it.
bool CollectFolder(const std::string& folder, std::vector<PackInput>* inputs, std::string* error);

// Writes the packed files into a folder.
bool WritePacked(const std::string& folder, const std::vector<PackedFile>& files, std::string* error);

}  // namespace tarnupack
