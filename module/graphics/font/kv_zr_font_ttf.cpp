/*
 * Rasterises TrueType glyphs with FreeType into 4-bit-alpha texels, either 16-bit or packed two to
 * a byte, for a cell of a texture the caller owns. A face is opened over bytes held in memory,
 * which are either a private copy or a file shared and counted among faces; metrics, glyph
 * records, kerning and drawing then work on that face. Glyph records carry the character code, not
 * the FreeType index, so kerning and drawing look the index up again. Loading a glyph overwrites
 * the face's single glyph slot, so its results are read before the next load.
 */
#include "graphics/font/kv_zr_font_ttf.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/image/kv_pixel_format.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_crt.h"
#include "kvcrt/kv_malloc.h"

// A font file read once and shared by the faces of every size made from it.
struct KvZrFontFile {
  std::string path;
  u8* data;
  u32 length;
  s32 faces;  // faces reading it; the file goes with the last
};

struct KvZrFontFace {
  FT_Face face;
  u8* data;            // what FreeType reads for as long as the face lives
  KvZrFontFile* file;  // the shared file data belongs to, or null when the face owns it
};

namespace {

// FreeType's memory through the module's allocator.
void* FtAlloc(FT_Memory, long size) { return kvcrt::malloc(static_cast<size_t>(size)); }
void FtFree(FT_Memory, void* block) { kvcrt::free(block); }
void* FtRealloc(FT_Memory, long, long newSize, void* block) {
  return kvcrt::realloc(block, static_cast<size_t>(newSize));
}

class CKvZrFontTTFontRendererImpl final : public CKvZrFontTTFontRenderer {
 public:
  CKvZrFontTTFontRendererImpl() {
    mMemory.user = nullptr;
    mMemory.alloc = FtAlloc;
    mMemory.free = FtFree;
    mMemory.realloc = FtRealloc;
    if (FT_New_Library(&mMemory, &mLibrary) != 0) {
      mLibrary = nullptr;
      KvErrorShow("The TrueType rasteriser could not be started");
      return;
    }
    // FT_New_Library starts with no modules, so without this step no font driver or rasteriser
    // would exist and no face would open.
    FT_Add_Default_Modules(mLibrary);
  }
  ~CKvZrFontTTFontRendererImpl() override {
    // Faces must be destroyed before this point: it closes FreeType's side only, while the face
    // records and font bytes are let go in DestroyFace.
    if (mLibrary) FT_Done_Library(mLibrary);
  }

  KvZrFontFace* CreateFace(const char* fileName, s32 size) override {
    // FileGet has already counted this face as a user of the file, so the failure path below must
    // give that count back.
    KvZrFontFile* file = FileGet(fileName);
    if (!file) return nullptr;
    KvZrFontFace* face = Open(file->data, file->length, size);
    if (!face) {
      if (FirstFailure(fileName)) KvErrorShow("The TrueType font %s cannot be read", fileName);
      FileRelease(file);
      return nullptr;
    }
    face->file = file;
    return face;
  }

  KvZrFontFace* CreateFaceFromMemory(const void* data, u32 length, s32 size) override {
    u8* copy = data && length ? static_cast<u8*>(kvcrt::malloc(length)) : nullptr;
    if (!copy) return nullptr;
    std::memcpy(copy, data, length);
    KvZrFontFace* face = Open(copy, length, size);
    // Open does not take over the bytes when it fails. On success the face's file stays null,
    // which tells DestroyFace to free this copy.
    if (!face) kvcrt::free(copy);
    return face;
  }

  void DestroyFace(KvZrFontFace* face) override {
    if (!face) return;
    // FreeType reads the font bytes in place, so its face is closed before they can be freed.
    FT_Done_Face(face->face);
    if (face->file)
      FileRelease(face->file);
    else
      kvcrt::free(face->data);
    delete face;
  }

  // Finds a cell meant to hold the font's largest glyph, taking the larger of the scaled bounding
  // box and the font's own metrics. A box 2400 units wide in a 2048-unit em at 40 pixels per em
  // gives 46 after truncation; with a maximum advance of 45 the width becomes 46 + 1 = 47.
  void GetCellSize(KvZrFontCellSize* out, KvZrFontFace* face) override {
    const FT_Face f = face->face;
    const FT_Size_Metrics& m = f->size->metrics;
    // A face without scalable outlines can report 0 units per em; 1 avoids dividing by zero.
    s64 upem = f->units_per_EM ? f->units_per_EM : 1;
    s64 boxWidth = (static_cast<s64>(f->bbox.xMax) - f->bbox.xMin) * m.x_ppem / upem;
    s64 boxHeight = (static_cast<s64>(f->bbox.yMax) - f->bbox.yMin) * m.y_ppem / upem;
    s64 advance = m.max_advance >> 6;
    // The descender is negative below the baseline, so subtracting it adds its depth. These
    // metrics are in 1/64 pixel, hence the shift.
    s64 lines = (m.ascender - m.descender > m.height ? m.ascender - m.descender : m.height) >> 6;
    out->width = static_cast<u16>((advance > boxWidth ? advance : boxWidth) + 1);
    out->height = static_cast<u16>((lines > boxHeight ? lines : boxHeight) + 1);
  }

  s32 GetLineHeight(KvZrFontFace* face) override { return static_cast<s32>(face->face->size->metrics.height >> 6); }

  void GetGlyph(KvZrFontGlyph* out, KvZrFontFace* face, u32 character) override {
    // A character the face lacks or cannot load leaves the record all zero, and code 0 means no
    // glyph.
    std::memset(out, 0, sizeof *out);
    // A line break keeps its code but gets no advance and needs no glyph in the face.
    if (character == '\n') {
      out->CodeSet('\n');
      return;
    }
    FT_UInt index = FT_Get_Char_Index(face->face, character);
    if (index == 0 || FT_Load_Glyph(face->face, index, FT_LOAD_DEFAULT) != 0) return;
    out->advance = static_cast<u8>(face->face->glyph->advance.x >> 6);
    out->kerning = FT_HAS_KERNING(face->face) ? 1 : 0;
    out->CodeSet(character);
  }

  s16 GetKerning(KvZrFontFace* face, const KvZrFontGlyph* first, const KvZrFontGlyph* second) override {
    FT_Vector amount;
    FT_UInt a = FT_Get_Char_Index(face->face, first->Code());
    FT_UInt b = FT_Get_Char_Index(face->face, second->Code());
    // The default mode returns scaled, grid-fitted distances in 1/64 pixel: -128 becomes -2,
    // pulling the second glyph two pixels left.
    if (FT_Get_Kerning(face->face, a, b, FT_KERNING_DEFAULT, &amount) != 0) return 0;
    return static_cast<s16>(amount.x >> 6);
  }

  bool RenderGlyph(const KvZrFontGlyph* glyph, KvZrFontFace* face, u32 format, u8* texels, s32 x, s32 y, s32 pitch,
                   s32 cellWidth, s32 cellHeight) override {
    if (format != RGBA_4444 && format != PALETTE4_ABGR_4444) return false;
    bool nibbles = format == PALETTE4_ABGR_4444;
    // Clearing comes before any glyph check, so a false return after this line still leaves the
    // cell blank, as for a space, whose bitmap is empty. An unsupported format returns earlier and
    // touches no texels.
    ClearCell(texels, nibbles, x, y, pitch, cellWidth, cellHeight);
    FT_UInt index = FT_Get_Char_Index(face->face, glyph->Code());
    if (index == 0 || FT_Load_Glyph(face->face, index, FT_LOAD_DEFAULT) != 0 ||
        FT_Render_Glyph(face->face->glyph, FT_RENDER_MODE_NORMAL) != 0)
      return false;
    const FT_GlyphSlot slot = face->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pitch == 0 || !bitmap.buffer) return false;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;

    s32 width = static_cast<s32>(bitmap.width);
    s32 rows = static_cast<s32>(bitmap.rows);
    s32 dx = slot->bitmap_left;
    // Shifts the glyph left when its right edge would leave the cell: with a cell of 20, a width
    // of 18 and a left bearing of 3, dx becomes 2. A glyph wider than the cell starts at 0 and is
    // cut on the right.
    if (dx > cellWidth - width) dx = cellWidth - width;
    if (dx < 0) dx = 0;
    // Puts every glyph on one baseline, the ascender's distance below the cell top: ascender 30
    // and bitmap top 24 leave 6 empty rows above.
    s32 dy = static_cast<s32>(face->face->size->metrics.ascender >> 6) - slot->bitmap_top;
    if (dy < 0) dy = 0;
    s32 copyRows = rows < cellHeight - dy ? rows : cellHeight - dy;
    s32 copyWidth = width < cellWidth - dx ? width : cellWidth - dx;
    for (s32 r = 0; r < copyRows; ++r) {
      // A negative pitch lists the rows bottom up.
      const u8* src = bitmap.pitch > 0 ? bitmap.buffer + r * bitmap.pitch : bitmap.buffer + (rows - 1 - r) * -bitmap.pitch;
      u8* row = texels + static_cast<s64>(y + dy + r) * pitch;
      for (s32 c = 0; c < copyWidth; ++c) {
        // Reduces coverage to 0..15. Mono bitmaps hold eight pixels a byte, leftmost in the top
        // bit, so column 10 is bit 5 of byte 1.
        u32 level = mono ? ((src[c >> 3] >> (7 - (c & 7))) & 1 ? 15 : 0) : src[c] >> 4;
        s32 at = x + dx + c;
        if (nibbles) {
          u8& pair = row[at >> 1];
          // Even columns use the low nibble and odd ones the high nibble, and the neighbour's half
          // is kept. Column 5 at level 12 sets the high nibble of byte 2 to 0xC.
          pair = (at & 1) ? static_cast<u8>((pair & 0x0F) | (level << 4)) : static_cast<u8>((pair & 0xF0) | level);
        } else {
          // White with the coverage as alpha in the low four bits: coverage 200 gives level 12 and
          // texel 0xFFFC.
          u16 texel = static_cast<u16>(0xFFF0 | level);
          std::memcpy(row + at * 2, &texel, 2);
        }
      }
    }
    return true;
  }

 private:
  // Opens face 0 of the bytes at the given size, without taking ownership of them on failure. Null
  // also when FreeType did not start.
  KvZrFontFace* Open(u8* data, u32 length, s32 size) {
    if (!mLibrary) return nullptr;
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(mLibrary, data, static_cast<FT_Long>(length), 0, &f) != 0) return nullptr;
    // The size is in points at 160 dpi, passed in 1/64 point; width 0 means the same as the
    // height. Size 18 gives 18 * 160 / 72 = 40 pixels per em.
    if (FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(size) * 64, 160, 160) != 0) {
      FT_Done_Face(f);
      return nullptr;
    }
    KvZrFontFace* face = new (std::nothrow) KvZrFontFace{f, data, nullptr};
    if (!face) FT_Done_Face(f);
    return face;
  }

  // The file's bytes, read the first time a face of it is made; null (and
  // reported) when it cannot be read.
  KvZrFontFile* FileGet(const char* fileName) {
    if (fileName)
      for (KvZrFontFile* file : mFiles)
        if (file->path == fileName) {
          // Paths are compared as exact strings, so two spellings of one file are read and kept
          // separately.
          ++file->faces;
          return file;
        }
    vktFile* in = fileName ? vktFileOpen(fileName, "rb") : nullptr;
    if (!in) {
      if (FirstFailure(fileName)) KvErrorShow("Cannot open the TrueType font %s", fileName ? fileName : "(no name)");
      return nullptr;
    }
    s64 length = vktFileGetSize(in);
    // An empty file, or one whose length would not fit a signed 32-bit value, gets no buffer and
    // fails like a short read.
    u8* data = length > 0 && length < 0x7FFFFFFF ? static_cast<u8*>(kvcrt::malloc(static_cast<size_t>(length))) : nullptr;
    bool read = data && vktFileRead(data, 1, static_cast<size_t>(length), in) == static_cast<size_t>(length);
    vktFileClose(in);
    KvZrFontFile* file = read ? new (std::nothrow) KvZrFontFile{fileName, data, static_cast<u32>(length), 1} : nullptr;
    if (!file) {
      kvcrt::free(data);
      if (FirstFailure(fileName)) KvErrorShow("The TrueType font %s cannot be read", fileName);
      return nullptr;
    }
    mFiles.push_back(file);
    return file;
  }

  // A game asks for one font in several sizes: a person is told of a file
  // that fails once, not once a size. It is still tried each time, so a file
  // put back is taken.
  bool FirstFailure(const char* fileName) {
    // A null name is recorded as an empty one. Open, read and parse failures share this list, so a
    // name is reported once whichever comes first.
    const std::string name = fileName ? fileName : "";
    if (std::find(mFailedFiles.begin(), mFailedFiles.end(), name) != mFailedFiles.end()) return false;
    mFailedFiles.push_back(name);
    return true;
  }

  void FileRelease(KvZrFontFile* file) {
    if (--file->faces > 0) return;
    for (size_t i = 0; i < mFiles.size(); ++i)
      if (mFiles[i] == file) {
        // Leaves the list before its bytes are freed, so FileGet cannot hand out a dead entry; the
        // next request reads the file anew.
        mFiles.erase(mFiles.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    kvcrt::free(file->data);
    delete file;
  }

  static void ClearCell(u8* texels, bool nibbles, s32 x, s32 y, s32 pitch, s32 cellWidth, s32 cellHeight) {
    for (s32 r = 0; r < cellHeight; ++r) {
      u8* row = texels + static_cast<s64>(y + r) * pitch;
      if (!nibbles) {
        std::memset(row + x * 2, 0, static_cast<size_t>(cellWidth) * 2);
        continue;
      }
      // Clears one nibble at a time, because a cell starting or ending on an odd column shares a
      // byte with its neighbour.
      for (s32 c = x; c < x + cellWidth; ++c) row[c >> 1] &= (c & 1) ? 0x0F : 0xF0;
    }
  }

  // FreeType keeps a pointer to this record, so it must stay in place for as long as the library
  // lives.
  FT_MemoryRec_ mMemory{};
  FT_Library mLibrary = nullptr;
  std::vector<KvZrFontFile*> mFiles;  // files with faces alive
  std::vector<std::string> mFailedFiles;  // told already
};

}  // namespace

// Null only when memory runs out. If FreeType fails to start, the object still exists but each
// face request returns null.
CKvZrFontTTFontRenderer* KvZrFontTTFontRendererCreate() { return new (std::nothrow) CKvZrFontTTFontRendererImpl(); }
