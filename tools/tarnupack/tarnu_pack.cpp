/*
 * Turns input files into the bytes of an archive and writes them out. BuildArchive cuts each file
 * into blocks, encodes them through EncodeBlock and collects them in one list, dictionary blocks
 * first; file entries refer to blocks by index in that list. It then gives each block a part,
 * builds the head, appends the block data and fills in the block table last, once the offsets are
 * known. CollectFolder can supply the inputs and WritePacked puts the result on disk.
 */
#include "tarnu_pack.h"

#include <engine/tarnu/tarnu_codec.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace tarnupack {

namespace fs = std::filesystem;

// The match is exact and case-sensitive; on false, *kind keeps its old value.
bool ParseBlockKind(const std::string& text, BlockKind* kind) {
  static const std::pair<const char*, BlockKind> kNames[] = {
      {"auto", BlockKind::Auto}, {"lz", BlockKind::Lz},     {"zlib", BlockKind::Zlib},
      {"stored", BlockKind::Stored}, {"zero", BlockKind::Zero}};
  for (const auto& [name, value] : kNames)
    if (text == name) {
      *kind = value;
      return true;
    }
  return false;
}

namespace {

// Low byte first: 0x1234 becomes 34 12. Higher bits are dropped, so callers must check their
// ranges beforehand.
void PutU16(std::vector<u8>& out, u32 v) {
  out.push_back(u8(v));
  out.push_back(u8(v >> 8));
}
void PutU32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}

struct Block {
  // Stays empty for zero fill, where unpacked alone tells the length.
  std::vector<u8> stored;
  u32 unpacked = 0;
  u16 flags = 0;
  u16 part = 0;
  // Counted from the start of the file that holds the part, so it is set only after the head has
  // its final size.
  u32 offset = 0;
};

std::string Normalised(const std::string& path) {
  std::string s = path;
  std::replace(s.begin(), s.end(), '/', '\\');
  while (!s.empty() && s[0] == '\\') s.erase(0, 1);
  return s;
}

// The input's own kind wins, then the first matching suffix in list order, then the general
// option. Suffixes are compared case-sensitively with the path as given, before Normalised changes
// its separators.
BlockKind KindFor(const PackInput& input, const PackOptions& options) {
  if (input.kind != BlockKind::Auto) return input.kind;
  for (const auto& [suffix, kind] : options.kindBySuffix)
    if (input.path.size() >= suffix.size() &&
        input.path.compare(input.path.size() - suffix.size(), suffix.size(), suffix) == 0)
      return kind;
  return options.kind;
}

bool EncodeBlock(const u8* data, u32 size, BlockKind kind, const tarnuLzParameters& lz, const Dictionary* dict,
                 Block* block, std::string* error) {
  block->unpacked = size;
  bool allZero = std::all_of(data, data + size, [](u8 b) { return b == 0; });
  if (kind == BlockKind::Zero && !allZero) {
    *error = "a zero-fill block must hold only zero bytes";
    return false;
  }
  if ((kind == BlockKind::Auto && allZero) || kind == BlockKind::Zero) {
    block->flags = kTarnuFlagZeroFill;
    return true;
  }
  if (kind == BlockKind::Auto || kind == BlockKind::Lz) {
    block->stored = EncodeLzBlock(data, size, lz, dict);
    block->flags = kTarnuFlagLz;
    // An explicit Lz request is kept even if it grew. Auto needs a real gain: 65536 bytes coded as
    // 65536 fall through to stored, which replaces both the bytes and the flags set here.
    if (kind == BlockKind::Lz || block->stored.size() < size) return true;
    kind = BlockKind::Stored;
  }
  if (kind == BlockKind::Zlib) {
    // length goes in as the buffer's capacity and comes back as the size used, hence the second
    // resize. The result is kept even when it is larger than the input.
    uLongf length = compressBound(size);
    block->stored.resize(length);
    if (compress2(block->stored.data(), &length, data, size, 9) != Z_OK) {
      *error = "zlib compression failed";
      return false;
    }
    block->stored.resize(length);
    block->flags = 0x0008;
    return true;
  }
  block->stored.assign(data, data + size);
  block->flags = kTarnuFlagStored;
  return true;
}

}  // namespace

bool BuildArchive(const std::vector<PackInput>& inputs, const PackOptions& options, const std::string& archiveName,
                  std::vector<PackedFile>* out, std::string* error, PackStats* stats) {
  PackStats localStats;
  if (stats == nullptr) stats = &localStats;
  *stats = PackStats();
  if (options.blockSize == 0) {
    *error = "block size must be above 0";
    return false;
  }
  if (inputs.size() > 0xFFFF) {
    *error = "too many files";
    return false;
  }
  const bool withDictionary = !options.dictionary.empty();
  // One parameter set serves the dictionary and all file blocks, because the head carries a single
  // record.
  tarnuLzParameters lz = DefaultLzParameters(options.windowBits, withDictionary);
  std::vector<Block> blocks;
  Dictionary dict;
  if (withDictionary) {
    dict = BuildDictionary(options.dictionary, lz);
    for (size_t j = 0; j < dict.blocks.size(); ++j) {
      Block block;
      block.stored = dict.blocks[j];
      block.unpacked = u32(dict.blockContentEnd[j] - dict.blockContentStart[j]);
      block.flags = kTarnuFlagDictionary | kTarnuFlagLz;
      blocks.push_back(std::move(block));
      ++stats->dictionaryBlocks;
    }
  }

  // Folders in order of first appearance; 0 is the root.
  std::vector<std::string> folders;
  std::map<std::string, u32> folderIndex;
  struct FileEntry {
    std::string name;
    u32 folder;
    std::vector<u32> blocks;
  };
  std::vector<FileEntry> files;
  std::map<std::pair<u16, std::string>, u32> shared;  // (flags, raw content) -> block
  for (const PackInput& input : inputs) {
    std::string path = Normalised(input.path);
    // "a/b/c.txt" gives folder "a\b" and name "c.txt". The folder is one entry with its full path;
    // "a" gets none of its own. A path ending in a separator leaves no name and is refused.
    size_t cut = path.rfind('\\');
    FileEntry entry;
    entry.name = cut == std::string::npos ? path : path.substr(cut + 1);
    entry.folder = 0;
    if (entry.name.empty()) {
      *error = "empty file name: " + input.path;
      return false;
    }
    if (cut != std::string::npos) {
      std::string folder = path.substr(0, cut);
      auto it = folderIndex.find(folder);
      if (it == folderIndex.end()) {
        folders.push_back(folder);
        // Taking the size after the push makes indices start at 1, which leaves 0 for the root.
        it = folderIndex.emplace(folder, u32(folders.size())).first;
      }
      entry.folder = it->second;
    }
    BlockKind kind = KindFor(input, options);
    // With 65536-byte blocks, 150000 bytes become 65536, 65536 and 18928. An empty file gets no
    // blocks, only the end mark of its list.
    for (size_t at = 0; at < input.data.size(); at += options.blockSize) {
      u32 size = u32(std::min<size_t>(options.blockSize, input.data.size() - at));
      const u8* data = input.data.data() + at;
      // The key holds the requested kind, not the resulting flags, so equal bytes asked for as
      // zlib and as stored stay two blocks.
      std::pair<u16, std::string> key(u16(kind), std::string(reinterpret_cast<const char*>(data), size));
      if (options.shareBlocks) {
        auto it = shared.find(key);
        if (it != shared.end()) {
          entry.blocks.push_back(it->second);
          ++stats->sharedUses;
          continue;
        }
      }
      Block block;
      if (!EncodeBlock(data, size, kind, lz, withDictionary ? &dict : nullptr, &block, error)) return false;
      // Dictionary blocks were added earlier and so do not get this mark.
      if (options.onePiece) block.flags |= kTarnuFlagOnePiece;
      blocks.push_back(std::move(block));
      entry.blocks.push_back(u32(blocks.size() - 1));
      if (options.shareBlocks) shared.emplace(std::move(key), u32(blocks.size() - 1));
    }
    files.push_back(std::move(entry));
  }
  if (blocks.empty()) {
    // The format needs at least one block; an empty stored one serves.
    Block block;
    block.flags = kTarnuFlagStored;
    blocks.push_back(block);
  }
  // Indices are written as 16 bits and 0xFFFF ends a file's block list, so no block may have that
  // index. The folder count written also includes the root, so 0xFFFE folders is the most that
  // fits.
  if (blocks.size() >= 0xFFFF || folders.size() >= 0xFFFF) {
    *error = "too many blocks or folders";
    return false;
  }

  bool anyLz = false;
  u64 inPartZero = 0;
  bool split = false;
  for (Block& block : blocks) {
    anyLz |= (block.flags & kTarnuFlagLz) != 0;
    // Only block data counts, not the head. A block that does not fit goes to part 1, yet a later,
    // smaller one may still go to part 0: with a limit of 100, sizes 60, 50 and 30 land in parts
    // 0, 1 and 0.
    if (options.splitAfter != 0 && inPartZero + block.stored.size() > options.splitAfter) {
      block.part = 1;
      split = true;
    } else {
      inPartZero += block.stored.size();
    }
    // The dictionary test must come before the LZ test, since dictionary blocks carry both flags
    // and were already counted when added.
    if (block.flags & kTarnuFlagZeroFill) stats->zeroBlocks++;
    else if (block.flags & kTarnuFlagDictionary) {
    } else if (block.flags & kTarnuFlagLz) stats->lzBlocks++;
    else if (block.flags & 0x0008) stats->zlibBlocks++;
    else stats->storedBlocks++;
  }
  stats->blocks = u32(blocks.size());
  std::string baseName = archiveName.substr(archiveName.find_last_of("/\\") == std::string::npos
                                                ? 0
                                                : archiveName.find_last_of("/\\") + 1);
  std::string partName = baseName + ".part1";

  std::vector<u8> head;
  head.insert(head.end(), {'D', 'T', 'R', 'Z'});
  PutU16(head, u32(files.size()));
  PutU16(head, u32(folders.size() + 1));
  head.push_back(0);
  // The + 1 copies the terminating zero, which separates one name from the next.
  for (const FileEntry& f : files) head.insert(head.end(), f.name.c_str(), f.name.c_str() + f.name.size() + 1);
  for (const std::string& f : folders) head.insert(head.end(), f.c_str(), f.c_str() + f.size() + 1);
  for (const FileEntry& f : files) {
    PutU16(head, f.folder);
    for (u32 b : f.blocks) PutU16(head, b);
    PutU16(head, 0xFFFF);
  }
  PutU16(head, split ? 2 : 1);
  PutU16(head, u32(blocks.size()));
  size_t entriesAt = head.size();
  // Room for one entry per block, 4 + 4 + 4 + 2 + 2 = 16 bytes. The head must reach its full
  // length before offsets in part 0 can be computed, so the entries are filled in at the end.
  head.resize(head.size() + 16 * blocks.size());
  if (split) head.insert(head.end(), partName.c_str(), partName.c_str() + partName.size() + 1);
  if (anyLz) {
    u8 record[tarnuLzParameters::kRecordSize];
    lz.ToRecord(record);
    // Also the offset in the archive file, because the head is its beginning.
    stats->parameterRecordOffset = u32(head.size());
    head.insert(head.end(), record, record + sizeof(record));
  }

  std::vector<u8> parts[2];
  parts[0] = head;
  for (Block& block : blocks) {
    std::vector<u8>& target = parts[block.part];
    // Keeps each part's size, and with it every offset, within 32 bits.
    if (target.size() + block.stored.size() > 0xFFFFFFFFull) {
      *error = "archive larger than 4 GB";
      return false;
    }
    // Must be read before the insert. In part 0 it includes the head; in part 1 the first block is
    // at 0.
    block.offset = u32(target.size());
    target.insert(target.end(), block.stored.begin(), block.stored.end());
  }
  for (size_t b = 0; b < blocks.size(); ++b) {
    std::vector<u8> entry;
    PutU32(entry, blocks[b].offset);
    PutU32(entry, u32(blocks[b].stored.size()));
    PutU32(entry, blocks[b].unpacked);
    PutU16(entry, blocks[b].flags);
    PutU16(entry, blocks[b].part);
    std::copy(entry.begin(), entry.end(), parts[0].begin() + entriesAt + 16 * b);
  }
  // Reached only on success, so a failed build leaves *out as it was.
  out->clear();
  out->push_back({baseName, std::move(parts[0])});
  if (split) out->push_back({partName, std::move(parts[1])});
  return true;
}

bool CollectFolder(const std::string& folder, std::vector<PackInput>* inputs, std::string* error) {
  std::error_code ec;
  std::vector<fs::path> paths;
  // An error while opening or advancing ends the loop and is reported by the check after it.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) paths.push_back(it->path());
  if (ec) {
    *error = "cannot read folder " + folder + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified; sorting gives the same tree the same block order, and so the
  // same archive, each time.
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    PackInput input;
    input.path = fs::relative(path, folder).generic_string();
    std::ifstream file(path, std::ios::binary);
    input.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A failed open sets the fail bit without end-of-file and is caught here; an empty file
    // passes. Inputs added before the failure stay in the list.
    if (!file.good() && !file.eof()) {
      *error = "cannot read " + path.string();
      return false;
    }
    inputs->push_back(std::move(input));
  }
  return true;
}

bool WritePacked(const std::string& folder, const std::vector<PackedFile>& files, std::string* error) {
  for (const PackedFile& packed : files) {
    fs::path path = fs::path(folder) / packed.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.bytes.data()), std::streamsize(packed.bytes.size()));
    // Also catches a failed open, for instance when the folder does not exist, as it is not
    // created here. Files written earlier remain.
    if (!out) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace tarnupack
