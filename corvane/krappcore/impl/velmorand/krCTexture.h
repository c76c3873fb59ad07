// The framework texture on the engine's image and texture classes. A texture
// from a file keeps its image only until upload: hit maps are built first.
#pragma once

#include <memory>

#include "krappcore/render/krITexture.h"

class CKvImage;
class CKvTexture;

class krCTexture : public krITexture {
 public:
  krCTexture() = default;
  ~krCTexture() override;

  // Loads the image, builds the hit map when asked, uploads it and drops the
  // image. An image that cannot be read gives an empty texture (0 x 0),
  // reported once per path.
  static std::shared_ptr<krCTexture> createFromFile(const krCResourceName& name, bool hitMap);
  // The paths already reported as unreadable are forgotten (the brush
  // manager's end), so a new run reports them again.
  static void loadFailuresForget();

  s32 widthGet() const override { return mWidth; }
  s32 heightGet() const override { return mHeight; }
  s32 textureWidthGet() const override;
  s32 textureHeightGet() const override;
  // Image format 14 (ABGR_8888) or 40 (ARGB_8888).
  bool hasAlpha() const override;
  void imageLoad(const krCResourceName& name) override;
  void upload() override;
  s32 alphaValueGet(s32 x, s32 y) override;
  bool alphaRowGet(s32 y, s32 count, u8* alphas) override;
  // An alpha texture (format 46, white, alpha from the bytes) of textureWidth
  // x textureHeight texels whose content is width x height.
  void createFromBuffer(const u8* bytes, s32 width, s32 height, s32 textureWidth, s32 textureHeight) override;

  CKvTexture* engineTextureGet() const { return mEngineTexture; }

 private:
  CKvTexture* mEngineTexture = nullptr;
  CKvImage* mImage = nullptr;
  s32 mWidth = 0;
  s32 mHeight = 0;
  bool mFormatReported = false;
};
