// CKvZrCubeMap: the text block of a resource file that names six face
// images. It lives only while it is parsed: when the block closes, the faces
// are stacked into one tall image of a new CKvTexture flagged as a cube map,
// which joins the current resource group as a "CKvTexture".
#pragma once

#include "engine/image/kv_image.h"
#include "engine/util/kv_managed.h"

class CKvZrCubeMap : public CKvManaged {
 public:
  // Face keywords in face order (GL_TEXTURE_CUBE_MAP_POSITIVE_X + 0 ... 5).
  static const char* const kFaceKeywords[6];

  // A face keyword (exact case) loads the face from the file name after it:
  // as written when that resolves, else next to the file being parsed.
  bool ParseAttribute(CKvTextParser* parser, const char* attribute) override;
  // Builds and registers the texture, then deletes this object. Faces that
  // differ in format, size or palette, or one that is missing or failed to
  // load, are reported and no texture is made.
  void ParseClose(CKvTextParser* parser) override;
  const char* GetClassName() const override { return "CKvZrCubeMap"; }

  CKvImage mFaces[6];
};
