// The framework's renderer: once a frame the application clears the screen,
// opens a batch, lets the scene graph queue its sprite and text jobs and ends
// the batch, which draws them and presents the frame through the engine
// renderer. The batch capacities are kept for the jobs that fill them.
#pragma once

#include "vkt/vkt_types.h"

class krIRenderer {
 public:
  // A second create reports and replaces the renderer. Also makes the
  // animation data manager, which the renderer's sprites draw from.
  static void create(s32 maxSprites, s32 maxMaterialChanges);
  static krIRenderer* instanceGet();
  static void destroy();

  void screenClear();
  void batchBegin();
  void batchEnd();

  s32 maxSpritesGet() const { return mMaxSprites; }
  s32 maxMaterialChangesGet() const { return mMaxMaterialChanges; }
  bool batchOpen() const { return mBatchOpen; }

  virtual ~krIRenderer();

 private:
  krIRenderer(s32 maxSprites, s32 maxMaterialChanges);

  s32 mMaxSprites;
  s32 mMaxMaterialChanges;
  bool mBatchOpen = false;
};
