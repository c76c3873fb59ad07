/*
 * Turns six face images named in a resource text block into one cube map texture. Each face
 * keyword loads an image into its slot; closing the block checks that the faces match, copies them
 * one below the other into a single image and hands the texture made from it to the open resource
 * group. Problems with the faces are reported at the close, not while attributes are read.
 */
#include "graphics/zr/kv_zr_cube_map.h"

#include <cstdio>
#include <cstring>

#include "engine/util/kv_resource.h"
#include "engine/util/kv_serialise.h"
#include "engine/util/kv_text_parser.h"
#include "graphics/zr/kv_texture.h"
#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_path.h"

const char* const CKvZrCubeMap::kFaceKeywords[6] = {"positiveX", "negativeX", "positiveY",
                                                     "negativeY", "positiveZ", "negativeZ"};

namespace {

// Both strings are cut at 160 characters, so the whole line fits the buffer.
void Report(const char* source, const char* why) {
  char text[384];
  std::snprintf(text, sizeof text, "CKvZrCubeMap %.160s: %.160s; no cube map made\n", source, why);
  vktDebugOutputString(text);
}

// Why the faces cannot be stacked into one image, or null when they can.
const char* Mismatch(const CKvImage* faces) {
  const CKvImage& first = faces[0];
  // Starts at face 0 so that the first face also gets the missing and compressed tests. Missing
  // texels are ruled out before any other property is compared.
  for (u32 f = 0; f < 6; ++f) {
    if (faces[f].mTexels == nullptr) return "a face is missing or could not be loaded";
    if (CKvImage::IsCompressedFormat(faces[f].mFormat)) return "a face is compressed";
    if (faces[f].mFormat != first.mFormat) return "the faces differ in pixel format";
    if (faces[f].mWidth != first.mWidth || faces[f].mHeight != first.mHeight) return "the faces differ in size";
    const u32 paletteBytes = CKvImage::FormatPaletteBytes(first.mFormat);
    if (paletteBytes != 0 && std::memcmp(faces[f].mPalette, first.mPalette, paletteBytes) != 0)
      return "the faces differ in palette";
  }
  // The height is multiplied in 64 bits so that it cannot wrap; ParseClose narrows the same
  // product to 16 bits after this test.
  if (!CKvImage::DimensionsFit(first.mFormat, first.mWidth, u64(first.mHeight) * 6)) return "the faces are too tall";
  return nullptr;
}

}  // namespace

bool CKvZrCubeMap::ParseAttribute(CKvTextParser* parser, const char* attribute) {
  s32 face = -1;
  for (s32 i = 0; i < 6; ++i)
    if (std::strcmp(attribute, kFaceKeywords[i]) == 0) face = i;
  if (face < 0) return CKvManaged::ParseAttribute(parser, attribute);
  char name[CKvTextParser::kTokenSize];
  parser->ReadString(name, sizeof name);
  char path[kKvPathBytes * 2];
  kvcrt::strlcpy(path, name, sizeof path);
  if (!KvFileCheckExists(path)) {
    char directory[kKvPathBytes];
    KvPathGetDirectory(parser->SourceName(), directory);
    kvcrt::strlcpy(path, directory, sizeof path);
    kvcrt::strlcat(path, "/", sizeof path);
    kvcrt::strlcat(path, name, sizeof path);
  }
  // A keyword given twice replaces the earlier face. A failed load is not reported here; the
  // missing texels are found by Mismatch.
  mFaces[face].Release();
  mFaces[face] = CKvImage();
  mFaces[face].LoadFromFile(path);
  return true;
}

// The object deletes itself on every path, so the caller must not use it afterwards.
void CKvZrCubeMap::ParseClose(CKvTextParser* parser) {
  const char* source = parser != nullptr ? parser->SourceName() : "";
  if (const char* why = Mismatch(mFaces)) {
    Report(source, why);
    delete this;
    return;
  }
  const CKvImage& first = mFaces[0];
  CKvImage stacked;
  stacked.SetFormat(first.mFormat);
  stacked.SetWidth(first.mWidth);
  stacked.SetHeight(u16(first.mHeight * 6));
  stacked.RecomputePitch();
  if (!stacked.SetBuffers(nullptr, 0, nullptr)) {
    Report(source, "out of memory");
    delete this;
    return;
  }
  stacked.SetPalette(first.mPalette);
  for (u32 f = 0; f < 6; ++f) {
    const CKvImage& face = mFaces[f];
    // Pitches may differ between a loaded face and the stacked image, so the smaller one limits
    // each row copy. With faces 64 high, row 5 of face 2 lands in row 2 * 64 + 5 = 133.
    const u32 row = face.mPitch < stacked.mPitch ? face.mPitch : stacked.mPitch;
    for (u32 y = 0; y < face.mHeight; ++y)
      std::memcpy(stacked.mTexels + (u64(f) * face.mHeight + y) * stacked.mPitch, face.mTexels + u64(y) * face.mPitch,
                  row);
  }
  auto* texture = new CKvTexture();
  char name[kKvPathBytes];
  KvPathGetFileName(source, name, false);
  texture->SetName(name);
  texture->mFlags |= KV_TEX_CUBE_MAP;
  texture->TakeImage(stacked);
  CKvResourceManager* manager = CKvResourceManager::Get();
  // Without an open group nothing would take the texture over, so it is deleted here.
  if (manager != nullptr && manager->current != nullptr) {
    manager->current->AddResource("CKvTexture", texture);
  } else {
    Report(source, "no resource group is open");
    delete texture;
  }
  delete this;
}
