/*
 * Chooses the screen mode and scales the scene graph to it. initialise gathers the modes, then
 * sets the canvas sizes, then picks the full screen mode, and last applies the player's choice;
 * each step reads what the earlier ones left. The application canvas is the size the game is laid
 * out for, and the visible canvas is the part scaled to the screen. Since the display is itself
 * the root node, its own scale and position carry the whole picture.
 */
#include "krappcore/krIDisplay.h"

#include <algorithm>
#include <cmath>

#include "krappcore/impl/velmorand/krCDisplay.h"
#include "krappcore/krCGuiMessageDispatcher.h"
#include "krappcore/krIHardware.h"
#include "krappcore/src/krCProfileManager.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/krCAppSettings.h"
#include "krcore/krCSavedData.h"
#include "krcore/krFrameworkConstants.h"
#include "kvcrt/api/kv_api.h"

krIDisplay* krIDisplay::sInstance = nullptr;

bool krCDisplayMode::isWideScreenGet() const {
  if (mSize.x >= 1 && mSize.y < 1)
    krReport("krCDisplayMode::isWideScreenGet", "Display mode has not been configured correctly.\n");
  if (mSize.x == 0 && mSize.y == 0) return false;
  const float ratio = static_cast<float>(mSize.x) / static_cast<float>(mSize.y);
  return std::fabs(ratio - 4.0f / 3.0f) > 0.1f;
}

krIDisplay::krIDisplay() : krINode(krStr("krIDisplay")) {}

krIDisplay::~krIDisplay() {
  // The list owns its modes. mBestFullScreenMode only points at one of them and must not be
  // deleted separately.
  for (krCDisplayMode* mode : mScreenModes) delete mode;
}

void krIDisplay::create() {
  if (sInstance) {
    krReport("krIDisplay::create", "Already created krIDisplay.\n");
    delete sInstance;
    sInstance = nullptr;
  }
  sInstance = new krCDisplay();
  sInstance->initialise();
}

void krIDisplay::destroy() {
  if (!sInstance) {
    krReport("krIDisplay::destroy", "Not created.\n");
    return;
  }
  delete sInstance;
  sInstance = nullptr;
}

void krIDisplay::screenModeAdd(s32 width, s32 height, s32 bitsPerPixel) {
  krLog("krIDisplay::screenModeAdd", "SUPPORTED SCREEN MODE:%d,%d %dbpp\n", width, height, bitsPerPixel);
  mScreenModes.push_back(new krCDisplayMode(width, height, bitsPerPixel));
}

bool krIDisplay::screenModeLess(const krCDisplayMode* a, const krCDisplayMode* b) {
  if (a->heightGet() != b->heightGet()) return a->heightGet() < b->heightGet();
  return a->widthGet() < b->widthGet();
}

void krIDisplay::canvasSizesSet() {
  s32 width = 0, height = 0;
  if (krCAppSettings* settings = krCAppSettings::instanceGet()) {
    width = settings->s32Get(krNText::appCanvasW);
    height = settings->s32Get(krNText::appCanvasH);
  }
  if (width <= 0 || height <= 0) {
    // Without a canvas nothing can be scaled to the screen: the surface's own
    // size stands in, so the picture is at least drawn one to one.
    s32 surfaceWidth = vktSurfaceGetInt(0), surfaceHeight = vktSurfaceGetInt(1);
    krReport("krIDisplay::canvasSizesSet", "No application canvas size (%dx%d); taking the surface's %dx%d.\n", width,
             height, surfaceWidth, surfaceHeight);
    width = surfaceWidth;
    height = surfaceHeight;
  }
  mAppCanvas.sizeSet(width, height);
  mVisibleCanvas.sizeSet(width, height);
  // The application canvas must be set by now, as wideScreenModeAvailable compares the modes with
  // it. Only the visible canvas is narrowed; the application canvas keeps its configured size.
  if (mVisibleCanvas.isWideScreenGet() && !wideScreenModeAvailable()) mVisibleCanvas.aspect4By3Set();
}

bool krIDisplay::wideScreenModeAvailable() const {
  // A single mode is the only choice, so its shape alone decides, even if it is smaller than the
  // canvas.
  if (mScreenModes.size() == 1) return mScreenModes.front()->isWideScreenGet();
  for (const krCDisplayMode* mode : mScreenModes)
    if (mode->isWideScreenGet() && mode->widthGet() >= mAppCanvas.widthGet() &&
        mode->heightGet() >= mAppCanvas.heightGet())
      return true;
  return false;
}

void krIDisplay::bestFullScreenModeDetermine() {
  // Sorted by height and then width, the first mode that fits is the lowest one. For a 1024 x 768
  // canvas and modes 1280 x 1024, 800 x 600 and 1024 x 768, the search passes 800 x 600 and stops
  // at 1024 x 768.
  std::stable_sort(mScreenModes.begin(), mScreenModes.end(), &krIDisplay::screenModeLess);
  mBestFullScreenMode = nullptr;
  if (mScreenModes.empty()) {
    krReport("krIDisplay::bestFullScreenModeDetermine", "No screen mode to choose from.\n");
    return;
  }
  const bool wide = mVisibleCanvas.isWideScreenGet();
  for (krCDisplayMode* mode : mScreenModes) {
    if (mode->isWideScreenGet() == wide && mode->widthGet() >= mVisibleCanvas.widthGet() &&
        mode->heightGet() >= mVisibleCanvas.heightGet()) {
      mBestFullScreenMode = mode;
      break;
    }
  }
  if (!mBestFullScreenMode) {
    krReport("krIDisplay::bestFullScreenModeDetermine",
             "Failed to find a screen mode big enough for the visible canvas.\n");
    // The last mode after sorting is the tallest, taken here whatever its shape.
    mBestFullScreenMode = mScreenModes.back();
  }
  krLog("krIDisplay::bestFullScreenModeDetermine", "Setting best desktop res to:%dx%d.\n",
        mBestFullScreenMode->widthGet(), mBestFullScreenMode->heightGet());
}

void krIDisplay::rootTransformSet(const krCDisplayMode& mode) {
  if (mVisibleCanvas.widthGet() <= 0 || mVisibleCanvas.heightGet() <= 0) {
    krReport("krIDisplay::rootTransformSet", "No visible canvas to scale to %dx%d.\n", mode.widthGet(),
             mode.heightGet());
    return;
  }
  angleSet(0.0f);
  // A 1280 x 720 canvas on a 1920 x 1080 mode gets scale 1.5 and position 960, 540, so canvas
  // coordinates count from the middle of the screen: x = -640 lands on pixel 0. The axes scale
  // separately, so a mode of another shape stretches the picture.
  scaleXYSet(static_cast<float>(mode.widthGet()) / static_cast<float>(mVisibleCanvas.widthGet()),
             static_cast<float>(mode.heightGet()) / static_cast<float>(mVisibleCanvas.heightGet()));
  posXYSet(mode.widthGet() / 2, mode.heightGet() / 2);
}

void krIDisplay::screenModeSet(bool fullScreen) {
  if (isDesktopDo()) {
    // The transform follows only a mode change that succeeded; if it fails, control falls through
    // to the window below.
    if (fullScreen && mBestFullScreenMode && desktopScreenModeSetDo(*mBestFullScreenMode, true)) {
      rootTransformSet(*mBestFullScreenMode);
      return;
    }
    if (fullScreen && !mBestFullScreenMode)
      krReport("krIDisplay::screenModeSet", "No full screen mode; staying in a window.\n");
    desktopScreenModeSetDo(mVisibleCanvas, false);
    // The window has the canvas's own size, so the scale is 1.
    rootTransformSet(mVisibleCanvas);
    return;
  }
  if (mScreenModes.empty()) {
    krReport("krIDisplay::screenModeSet", "No screen mode for the fixed size display.\n");
    rootTransformSet(mVisibleCanvas);
    return;
  }
  rootTransformSet(*mScreenModes.back());
  if (mScreenModes.size() != 1)
    krReport("krIDisplay::screenModeSet",
             "Expecting only one screen mode in the list when working with a fixed size display.\n");
}

void krIDisplay::fullScreenToggle() {
  krIHardware* hardware = krIHardware::instanceGet();
  if (!hardware || !hardware->isDesktop()) return;
  krCUserSavedData* user = krCUserSavedData::instanceGet();
  // Without saved data there is no earlier choice to reverse, and the toggle asks for full screen.
  const bool fullScreen = !(user && user->boolGet(krNText::FullScreen));
  screenModeSet(fullScreen);
  if (user) user->boolSet(krNText::FullScreen, fullScreen);
  // Kept as the options window keeps a choice when it closes.
  if (krCProfileManager* profiles = krCProfileManager::instanceFind()) profiles->progressSave();
  // Sent last, so listeners find the new mode applied and the setting stored.
  if (krCGuiMessageDispatcher* gui = krCGuiMessageDispatcher::instanceGet())
    gui->messageDispatch(krNIds::FullScreenToggle, krIMessageDispatcher::emptyPayloadGet());
}

void krIDisplay::initialise() {
  if (isDesktopDo()) {
    screenModesFindDo();
    canvasSizesSet();
    bestFullScreenModeDetermine();
  } else {
    krPoint size = fixedDisplaySizeGet();
    screenModeAdd(size.x, size.y, 32);
    if (mScreenModes.size() != 1)
      krReport("krIDisplay::initialise",
               "Expecting only one screen mode in the list when working with a fixed size display.\n");
    canvasSizesSet();
  }
  // Full screen is the default when no user data exists yet.
  bool fullScreen = true;
  if (krCUserSavedData* user = krCUserSavedData::instanceGet()) fullScreen = user->boolGet(krNText::FullScreen);
  screenModeSet(fullScreen);
}
