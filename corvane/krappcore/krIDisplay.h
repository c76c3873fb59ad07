// The display: the screen modes the machine offers, the application canvas
// (from the settings) and its visible part (narrowed to 4:3 where no wide mode
// can show it), window or full screen, and the root of the scene graph, whose
// transform maps canvas coordinates to screen pixels.
#pragma once

#include <vector>

#include "krcore/krINode.h"
#include "krcore/krValueTypes.h"

class krCDisplayMode {
 public:
  krCDisplayMode() : mSize(0, 0) {}
  krCDisplayMode(s32 width, s32 height, s32 bitsPerPixel) : mSize(width, height), mBitsPerPixel(bitsPerPixel) {}
  virtual ~krCDisplayMode() = default;
  krCDisplayMode(const krCDisplayMode&) = default;
  krCDisplayMode& operator=(const krCDisplayMode&) = default;

  s32 widthGet() const { return mSize.x; }
  s32 heightGet() const { return mSize.y; }
  krPoint sizeGet() const { return mSize; }
  s32 bitsPerPixelGet() const { return mBitsPerPixel; }
  void sizeSet(s32 width, s32 height) { mSize = krPoint(width, height); }
  // Width becomes 4/3 of the height, truncated.
  void aspect4By3Set() { mSize.x = 4 * mSize.y / 3; }
  bool isWideScreenGet() const;

 private:
  krPoint mSize;
  s32 mBitsPerPixel = 0;
};

class krIDisplay : public krINode {
 public:
  // A second create reports, releases the old display as destroy would and replaces it.
  static void create();
  static krIDisplay* instanceGet() { return sInstance; }
  static void destroy();

  s32 appCanvasWidthGet() const { return mAppCanvas.widthGet(); }
  s32 appCanvasHeightGet() const { return mAppCanvas.heightGet(); }
  s32 visibleCanvasWidthGet() const { return mVisibleCanvas.widthGet(); }
  s32 visibleCanvasHeightGet() const { return mVisibleCanvas.heightGet(); }
  const std::vector<krCDisplayMode*>& screenModesGet() const { return mScreenModes; }
  const krCDisplayMode* bestFullScreenModeGet() const { return mBestFullScreenMode; }

  bool isFullScreen() { return isFullScreenDo(); }
  void screenModeAdd(s32 width, s32 height, s32 bitsPerPixel);
  void screenModeSet(bool fullScreen);
  void fullScreenToggle();
  // Keeps the next frame shown as a PNG at the runtime path (the level
  // robots' pictures of each level); false when the platform cannot.
  bool frameSnapshotWrite(const krStr& path) { return frameSnapshotWriteDo(path); }

  ~krIDisplay() override;

 protected:
  krIDisplay();
  void initialise();

  virtual bool isFullScreenDo() = 0;
  virtual bool isDesktopDo() = 0;
  virtual krPoint fixedDisplaySizeGet() = 0;
  virtual void screenModesFindDo() = 0;
  virtual bool desktopScreenModeSetDo(const krCDisplayMode& mode, bool fullScreen) = 0;
  virtual bool frameSnapshotWriteDo(const krStr& path) = 0;

  static bool screenModeLess(const krCDisplayMode* a, const krCDisplayMode* b);
  void canvasSizesSet();
  bool wideScreenModeAvailable() const;
  void bestFullScreenModeDetermine();
  void rootTransformSet(const krCDisplayMode& mode);

  krCDisplayMode mAppCanvas;
  krCDisplayMode mVisibleCanvas;
  std::vector<krCDisplayMode*> mScreenModes;
  krCDisplayMode* mBestFullScreenMode = nullptr;

 private:
  static krIDisplay* sInstance;
};
