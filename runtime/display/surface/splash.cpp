// Splash screens and the manager that keeps them in order.
#include "display/surface/splash.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/switchboard/switchboard.h"
#include "core/text/text.h"
#include "display/surface/surface.h"
#include "platform/jpeg_decoder.h"
#include "vkt/vkt_api.h"

namespace {

void Report(const char* format, const char* a, const char* b = "", const char* c = "") {
  // The error dialog offers the break into an attached debugger.
  RuntimeErrorPrintf(format, a, b, c);
}

// Empties out before the lookup, because vktSplashPickFile ignores the result and splits the
// buffer either way. No length is passed on, so the buffer must hold the longest value the
// settings can return; the callers here use 256 bytes.
bool ReadSetting(const char* key, char* out) {
  ErrorSuppressScope quiet;
  out[0] = '\0';
  return ConfigGetRuntimeString(key, out) == 0;
}

// Empty parts in the middle are kept so that entry i of the file, width and height lists stays the
// same triple: "a;;b" gives three parts. A trailing semicolon adds none, and empty text gives an
// empty list.
std::vector<std::string> Split(const char* text) {
  std::vector<std::string> parts;
  std::string current;
  for (const char* p = text; *p; ++p) {
    if (*p == ';') {
      parts.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

s32 LeadingNumber(const std::string& text) {
  s32 v = 0;
  for (char c : text) {
    // The bound is tested before the multiplication: the largest value that goes on is 100000000,
    // which becomes at most 1000000009 and still fits s32. Text such as "640px" gives 640, and
    // "px" gives 0.
    if (c < '0' || c > '9' || v > 100000000) break;
    v = v * 10 + (c - '0');
  }
  return v;
}

s32 ParseScale() {
  char value[256];
  if (!ReadSetting("SplashScreenScale", value)) return 0;
  static const char* const kNames[] = {"none", "letterBox", "zoomEven", "zoomStretch"};
  // The index in kNames is the case number vktSplashLayout switches on, so the two must change
  // together.
  for (s32 i = 0; i < 4; ++i)
    if (vktStrICmp(value, kNames[i]) == 0) return i;
  Report("Wrong value: SplashScreenScale=\"%s\". Defaulting to scale \"%s\"", value, "none");
  return 0;
}

s32 ParseAlignment(s32 axis) {
  const char* key = axis == 0 ? "SplashScreenAlignmentHor" : "SplashScreenAlignmentVer";
  static const char* const kNames[2][3] = {{"Left", "Center", "Right"}, {"Top", "Middle", "Bottom"}};
  char value[256];
  // Index 1 is the middle position on both axes and serves a missing setting as well as a wrong
  // one; 0 is left or top, 2 is right or bottom.
  if (!ReadSetting(key, value)) return 1;
  for (s32 i = 0; i < 3; ++i)
    if (vktStrICmp(value, kNames[axis][i]) == 0) return i;
  Report("Wrong value: %s=\"%s\". Defaulting to aligment \"%s\"", key, value, kNames[axis][1]);
  return 1;
}

void FillColour(u8 r, u8 g, u8 b) {
  vktSurfaceImage s;
  if (!SurfaceImageGet(&s)) return;
  u32 colour = vktSurfaceConvertRGB(r, g, b);
  // Bits 4-6 of the type hold the bytes per pixel, so kPixel565 (0x422) has 0x20 set and
  // kPixel8888 (0x445) has not.
  bool sixteen = (s.pixelType & 0x20) != 0;
  for (s32 y = 0; y < s.height; ++y) {
    u8* row = static_cast<u8*>(s.pixels) + s64(y) * s.pitch;
    for (s32 x = 0; x < s.width; ++x) {
      if (sixteen)
        reinterpret_cast<u16*>(row)[x] = u16(colour);
      else
        reinterpret_cast<u32*>(row)[x] = colour;
    }
  }
}

// The image scaled to (w, h) and drawn at (x, y), clipped to the surface.
void DrawImage(const std::vector<u8>& rgb, s32 imageWidth, s32 imageHeight, s32 x, s32 y, s32 w, s32 h) {
  vktSurfaceImage surface;
  // The product is taken in 64 bits and capped at 2^26 pixels, which bounds the scratch buffer
  // below to 256 MB.
  if (!SurfaceImageGet(&surface) || w <= 0 || h <= 0 || s64(w) * h > (s64(1) << 26)) return;
  std::vector<u8> scaled(size_t(w) * size_t(h) * 4);
  // Decoded rows are packed, three bytes per pixel, hence the pitch of width * 3. The struct holds
  // a non-const pointer, which is why the cast is needed.
  vktSurfaceImage source{imageWidth, imageHeight, imageWidth * 3, 0x835, const_cast<u8*>(rgb.data())};
  vktSurfaceImage middle{w, h, w * 4, surface.pixelType, scaled.data()};
  s32 bytes = PixelTypeBytesPerPixel(surface.pixelType);
  // The buffer has room for four bytes per pixel, but its rows are packed at the surface's real
  // pixel size so that the copy below needs no further conversion.
  middle.pitch = w * bytes;
  ImageConvert(source, middle, 0);
  // Clips in surface coordinates; the copy subtracts x and y again to find the matching source
  // pixel. With x = -200 the copy starts at surface column 0 and image column 200.
  s32 left = std::max(0, x), top = std::max(0, y);
  s32 right = std::min(surface.width, x + w), bottom = std::min(surface.height, y + h);
  for (s32 row = top; row < bottom; ++row)
    std::memcpy(static_cast<u8*>(surface.pixels) + s64(row) * surface.pitch + s64(left) * bytes,
                scaled.data() + s64(row - y) * middle.pitch + s64(left - x) * bytes, size_t(right - left) * bytes);
}

class SplashScreen {
 public:
  virtual void Show() = 0;
  virtual ~SplashScreen() = default;
  // A screen that was never started is not finished, nor is one whose Show is still running. The
  // comparison is strict: with a minimum of 0 the clock must have moved on by at least 1 ms.
  bool IsFinished() const { return started_ && s64(vktTimerGetMs() - startMs_) > minimumMs_ && !busy_; }
  void Start() {
    // Only the first call sets the time, so starting a screen again does not lengthen its minimum.
    if (!started_) startMs_ = vktTimerGetMs();
    started_ = true;
  }
  bool busy_ = false;

 protected:
  explicit SplashScreen(s64 minimumMs) : minimumMs_(minimumMs) {}

 private:
  bool started_ = false;
  u64 startMs_ = 0;
  s64 minimumMs_;
};

class AppSplashScreen final : public SplashScreen {
 public:
  AppSplashScreen(const char* files, bool colourGiven, u8 r, u8 g, u8 b, s64 minimumMs)
      : SplashScreen(minimumMs), files_(files), colourGiven_(colourGiven), r_(r), g_(g), b_(b) {}

  void Show() override {
    if (files_.empty()) return;
    vktSurfaceImage surface;
    if (!SurfaceImageGet(&surface)) return;
    std::string name;
    s32 width = 0, height = 0;
    vktSplashPickFile(surface.width, surface.height, files_.c_str(), &name, &width, &height);
    std::vector<u8> bytes = ReadWhole(name);
    if ((width == 0) != (height == 0)) Report("SplashScreenWidth should co-exist with SplashScreenHeight.", "");
    // Without a full size from the settings the JPEG's own dimensions are used for the layout.
    if (width == 0 || height == 0) {
      int w = 0, h = 0;
      vkt::platform::JpegGetSize(bytes.data(), bytes.size(), &w, &h);
      width = w, height = h;
    }
    bool exists;
    {
      ErrorSuppressScope quiet;
      exists = vktFileCheckExists(name.c_str()) != 0;
    }
    if (!exists) {
      Report("Splashscreen not found: %s.  Is this file included in your assets?", name.c_str());
      return;
    }
    // The fill must come before the image, which then covers its part of it; what the layout
    // leaves free shows the colour.
    if (colourGiven_) FillColour(r_, g_, b_);
    std::vector<u8> rgb;
    int imageWidth = 0, imageHeight = 0;
    std::string error;
    if (!vkt::platform::JpegDecodeRgb(bytes.data(), bytes.size(), &rgb, &imageWidth, &imageHeight, &error)) return;
    s32 x, y, w, h;
    // The layout works from the configured size, not the decoded one. A 1280 x 960 file listed as
    // 640 x 480 is therefore drawn at 640 x 480 when the scale is "none", and DrawImage does the
    // shrinking.
    vktSplashLayout(surface.width, surface.height, width, height, &x, &y, &w, &h);
    DrawImage(rgb, imageWidth, imageHeight, x, y, w, h);
    // The image goes on screen at once, as a still picture of the start-up.
    ErrorSuppressScope quiet;
    vktSurfaceShow();
  }

 private:
  // Gives the whole file or an empty vector: a failed open, a size of 0, a size of 1 GB or more
  // and a short read all end up empty. The size is found by seeking to the end, so the position
  // must be set back before reading.
  static std::vector<u8> ReadWhole(const std::string& name) {
    std::vector<u8> bytes;
    ErrorSuppressScope quiet;
    vktFile* file = vktFileOpen(name.c_str(), "rb");
    if (!file) return bytes;
    vktFileSeek(file, 0, 2);
    s64 size = vktFileTell(file);
    vktFileSeek(file, 0, 0);
    if (size > 0 && size < (s64(1) << 30)) {
      bytes.resize(size_t(size));
      if (vktFileRead(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
    }
    vktFileClose(file);
    return bytes;
  }

  std::string files_;
  bool colourGiven_;
  u8 r_, g_, b_;
};

// A queue whose front is the screen on display. A screen is started and shown when it reaches the
// front: in Add if the queue was empty, otherwise in Advance. The manager owns the screens, and
// destroying it waits for those still queued.
class SplashManager {
 public:
  ~SplashManager() { WaitAll(); }
  void Add(std::unique_ptr<SplashScreen> screen) {
    // CreateApp returns null when neither a file nor a colour is configured, and that null arrives
    // here.
    if (!screen) return;
    screens_.push_back(std::move(screen));
    if (screens_.size() == 1) StartAndShow(*screens_.front());
  }
  void Advance() {
    // The last screen is never removed here, so it stays current until WaitAll clears the queue.
    if (screens_.size() < 2) return;
    screens_.erase(screens_.begin());
    if (!screens_.empty()) StartAndShow(*screens_.front());
  }
  void WaitAll() {
    // Polls until the only screen left has had its minimum time, moving through the queue on the
    // way. A quit request ends the wait early, and the remaining screens are dropped without being
    // shown.
    for (;;) {
      if (screens_.empty()) break;
      if (screens_.front()->IsFinished()) Advance();
      {
        ErrorSuppressScope quiet;
        vktDeviceYield(10);
        vktKeyboardUpdate();
      }
      if (screens_.empty() || (screens_.size() == 1 && screens_.front()->IsFinished())) break;
      ErrorSuppressScope quiet;
      if (vktDeviceCheckQuitRequest()) break;
    }
    screens_.clear();
  }
  bool Empty() const { return screens_.empty(); }
  bool CurrentFinished() const { return !screens_.empty() && screens_.front()->IsFinished(); }

 private:
  static void StartAndShow(SplashScreen& screen) {
    // While Show runs, busy_ makes IsFinished false, so vktSplashAdvance cannot erase the screen
    // that is being drawn. It also stops the same screen from being shown a second time from
    // inside its own Show.
    if (screen.busy_) return;
    screen.busy_ = true;
    screen.Start();
    screen.Show();
    screen.busy_ = false;
  }
  std::vector<std::unique_ptr<SplashScreen>> screens_;
};

SplashManager& Manager() {
  static SplashManager manager;
  return manager;
}

std::unique_ptr<SplashScreen> CreateApp() {
  ErrorSuppressScope quiet;
  s32 colour[3] = {0, 0, 0};
  bool colourGiven = false;
  const char* keys[3] = {"SplashScreenBkR", "SplashScreenBkG", "SplashScreenBkB"};
  // One channel found in the settings is enough to turn the background on; the channels start at
  // 0.
  for (s32 i = 0; i < 3; ++i) colourGiven |= ConfigGetRuntimeInt(keys[i], &colour[i]) == 0;
  char files[256];
  bool fileGiven = ReadSetting("SplashScreenFile", files);
  if (!fileGiven && !colourGiven) return nullptr;
  s32 minimum = ConfigGetRuntimeIntDefault("SplashScreenMinTime", 0);
  return std::make_unique<AppSplashScreen>(files, colourGiven, u8(colour[0]), u8(colour[1]), u8(colour[2]), minimum);
}

// Set only once a surface exists and no quit is pending, so a call to vktSplashStartup that came
// too early can be repeated.
bool g_startupRan = false;
bool g_firstShowDone = false;
bool g_appCreated = false;

}  // namespace

void vktSplashPickFile(s32 surfaceWidth, s32 surfaceHeight, const char* files, std::string* file, s32* width,
                       s32* height) {
  char widths[256], heights[256];
  ReadSetting("SplashScreenWidth", widths);
  ReadSetting("SplashScreenHeight", heights);
  // The three lists are matched by position. An entry lacking its file, width or height is
  // reported and passed over, and the rest are still considered.
  std::vector<std::string> f = Split(files), w = Split(widths), h = Split(heights);
  file->clear();
  *width = *height = 0;
  bool chosen = false;
  s64 best = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    std::string wi = i < w.size() ? w[i] : "", hi = i < h.size() ? h[i] : "";
    if (f[i].empty() || wi.empty() || hi.empty()) {
      Report("Mismatch in specified splash screen triple (file, width, height) = (%s, %s, %s).  Check your kcf "
             "settings.",
             f[i].c_str(), wi.c_str(), hi.c_str());
      continue;
    }
    s32 wv = LeadingNumber(wi), hv = LeadingNumber(hi);
    // The distance is the sum of both differences. On an 800 x 600 surface, 640 x 480 scores 120 +
    // 160 = 280 and 1024 x 768 scores 168 + 224 = 392, so the first wins. On a tie the earlier
    // entry stays.
    s64 distance = std::abs(s64(surfaceHeight) - hv) + std::abs(s64(surfaceWidth) - wv);
    if (!chosen || distance < best) {
      chosen = true;
      best = distance;
      *file = f[i];
      *width = wv;
      *height = hv;
    }
  }
}

void vktSplashLayout(s32 surfaceWidth, s32 surfaceHeight, s32 width, s32 height, s32* x, s32* y, s32* w, s32* h) {
  // A size of 0 gets factor 1 instead of a division by zero.
  float fx = width ? float(surfaceWidth) / float(width) : 1.0f;
  float fy = height ? float(surfaceHeight) / float(height) : 1.0f;
  float factor = 1.0f;
  // For a 400 x 200 image on 800 x 600 the factors are 2 and 3. Case 1 takes 2 and gives 800 x
  // 400, all visible; case 2 takes 3 and gives 1200 x 600, which centred starts at x = -200 and is
  // clipped by DrawImage. Case 3 takes the surface size and leaves the factor at 1.
  switch (ParseScale()) {
    case 1: factor = std::min(fx, fy); break;
    case 2: factor = std::max(fx, fy); break;
    case 3: width = surfaceWidth, height = surfaceHeight; break;
    default: break;
  }
  *w = s32(float(width) * factor);
  *h = s32(float(height) * factor);
  s32 horizontal = ParseAlignment(0), vertical = ParseAlignment(1);
  *x = horizontal == 0 ? 0 : horizontal == 1 ? surfaceWidth / 2 - *w / 2 : surfaceWidth - *w;
  *y = vertical == 0 ? 0 : vertical == 1 ? surfaceHeight / 2 - *h / 2 : surfaceHeight - *h;
}

s32 vktSplashStartup() {
  {
    ErrorSuppressScope quiet;
    if (vktDeviceCheckQuitRequest() || g_startupRan || !vktSurfacePtr()) return 0;
  }
  g_startupRan = true;
  ErrorSuppressScope quiet;
  vktDeviceYield(1);
  if (!g_firstShowDone) {
    g_firstShowDone = true;
    vktSurfaceShow();
  }
  // This frees the back buffer and installs a zeroed one, so it has to come before Add, which
  // draws the splash at once.
  vktSurfaceRebuild();
  if (!g_appCreated) {
    g_appCreated = true;
    Manager().Add(CreateApp());
  }
  return 0;
}

void vktSplashAdvance() {
  if (Manager().CurrentFinished()) Manager().Advance();
}

void vktSplashFinish() { Manager().WaitAll(); }
