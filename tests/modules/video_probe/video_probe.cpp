// A game module for the video and camera end-to-end tests. What it does is
// chosen by the setting [probe] action; it writes what it saw as key=value
// lines to ram://video.txt and surface dumps (width, height, pitch as 32-bit
// words, then the rows) to ram://frame*.raw:
//   play     plays rom://clip.mp4 once into (10, 10, 160, 120): status, position, pause, resume, end
//   repeat   plays it with repeat count 2 and times the pass until the stopped callback
//   buffer   plays the clip's bytes from memory over the whole surface
//   still    draws rom://still.jpg scaled and 1 pixel wide, Play from a stopped callback, volume
//   format   plays rom://clip.3gp
//   camera   streams from the camera: start(1, 43981), frames, start again, stop
//   camera1093  the same with start(1, 1093): frames as the camera copies them
//   capture  captures twice with clicks made on another thread, then the refused formats
//   nocamera asks for the camera and a capture where there is none
#include <atomic>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/kv_malloc.h"

namespace {

// Holds every line of the run until main writes it out. The bytes up to g_used are the report, and
// a zero follows them, which is not written to the file.
char g_report[4096];
size_t g_used = 0;

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends one formatted line and its newline at g_used. The space left is passed to vsnprintf, so
// a long line is cut rather than written past the buffer.
void Report(const char* format, ...) {
  va_list list;
  va_start(list, format);
  int n = std::vsnprintf(g_report + g_used, sizeof g_report - g_used, format, list);
  va_end(list);
  // vsnprintf returns the length it wanted, not what it stored. With g_used at 4090 there are 6
  // bytes left: a text of 10 returns 10, g_used stays at 4090, and the newline and zero below
  // replace the cut text. A line that does not fit is thus dropped whole.
  if (n > 0) g_used += static_cast<size_t>(n) < sizeof g_report - g_used ? static_cast<size_t>(n) : 0;
  // g_used stops at 4095, so the last byte stays free for the zero.
  if (g_used < sizeof g_report - 1) g_report[g_used++] = '\n';
  g_report[g_used] = 0;
}

void WriteFile(const char* path, const void* data, size_t size) {
  vktFile* file = vktFileOpen(path, "wb");
  if (!file) return;
  vktFileWrite(data, 1, size, file);
  vktFileClose(file);
}

// Takes the size of the copy from height times pitch, so padding at the end of a row is dumped
// too. For a height of 240 and a pitch of 640 that is 153600 bytes behind the 12 of the header.
// Without memory no file is written.
void DumpSurface(const char* path) {
  s32 head[3] = {vktSurfaceGetInt(0), vktSurfaceGetInt(1), vktSurfaceGetInt(2)};
  size_t bytes = static_cast<size_t>(head[1]) * static_cast<size_t>(head[2]);
  auto* block = static_cast<u8*>(kvcrt::malloc(12 + bytes));
  if (!block) return;
  std::memcpy(block, head, 12);
  std::memcpy(block + 12, vktSurfacePtr(), bytes);
  WriteFile(path, block, 12 + bytes);
  kvcrt::free(block);
}

// Zeroes full rows by pitch and shows the result, so whatever a later dump holds was drawn after
// this call.
void ClearSurface() {
  std::memset(vktSurfacePtr(), 0, static_cast<size_t>(vktSurfaceGetInt(1)) * static_cast<size_t>(vktSurfaceGetInt(2)));
  vktSurfaceShow();
}

// Waits in steps of 5 ms through the device yield rather than in one sleep, so the runtime gets
// its turn throughout the wait.
void YieldFor(u64 ms) {
  u64 until = vktTimerGetMs() + ms;
  while (vktTimerGetMs() < until) vktDeviceYield(5);
}

// Polls a condition that callbacks are expected to fulfil while the loop yields. The callers here
// ignore the result and report the counter itself.
template <typename Done>
bool YieldUntil(Done done, u64 limitMs) {
  u64 until = vktTimerGetMs() + limitMs;
  while (!done() && vktTimerGetMs() < until) vktDeviceYield(5);
  // Asked once more, so a condition met during the last yield still counts even though the time is
  // up.
  return done();
}

// Counts stopped callbacks over the whole run. Only Play sets it back, so elsewhere the reported
// values add up.
int g_stopped = 0;
s32 CountStopped(void*, void*) {
  ++g_stopped;
  return 0;
}

// Returns a block the caller must release with kvcrt::free. If the file does not open, the result
// is null and *size is left as it was, which is why Buffer starts it at 0.
void* ReadWhole(const char* path, s32* size) {
  vktFile* file = vktFileOpen(path, "rb");
  if (!file) return nullptr;
  *size = static_cast<s32>(vktFileGetSize(file));
  void* data = kvcrt::malloc(static_cast<size_t>(*size));
  if (data) vktFileRead(data, 1, static_cast<size_t>(*size), file);
  vktFileClose(file);
  return data;
}

// ---- Video ----

void Play() {
  ClearSurface();
  Report("register=%d", vktVideoRegister(2, &CountStopped, nullptr));
  // Pausing with nothing playing. The result is stored before the report because C++ leaves the
  // order of evaluating arguments open, and the error has to be read after the call it belongs to.
  s32 result = vktVideoPause();
  Report("pause_idle=%d error=%d", result, vktVideoGetError());
  Report("play=%d", vktVideoPlay("rom://clip.mp4", 1, 10, 10, 160, 120));
  Report("status_playing=%d playing=%d", vktVideoGetInt(1), vktVideoIsPlaying());
  YieldFor(700);
  // Taken about 700 ms after the start; the check further down accepts 301 to 1499 to leave room
  // for a slow start or coarse timing.
  s32 early = vktVideoGetInt(2);
  // Read while paused: no new frame is written into the surface meanwhile.
  Report("pause=%d", vktVideoPause());
  YieldFor(50);
  DumpSurface("ram://frame.raw");
  Report("status_paused=%d", vktVideoGetInt(1));
  // Two readings 300 ms apart must be exactly equal for the pause to count as holding; the reading
  // after the resume must then be larger than the second.
  s32 paused1 = vktVideoGetInt(2);
  YieldFor(300);
  s32 paused2 = vktVideoGetInt(2);
  Report("resume=%d", vktVideoResume());
  YieldFor(300);
  s32 later = vktVideoGetInt(2);
  Report("position_early_ok=%d", early > 300 && early < 1500);
  Report("position_still_while_paused=%d", paused1 == paused2);
  Report("position_grows=%d", later > paused2);
  YieldUntil([] { return g_stopped > 0; }, 8000);
  // The wait above ends at the first callback. These extra 300 ms let a surplus one show up in the
  // count.
  YieldFor(300);
  Report("stopped_callbacks=%d", g_stopped);
  Report("status_end=%d playing_end=%d", vktVideoGetInt(1), vktVideoIsPlaying());
  Report("volume_default=%d", vktVideoGetInt(0));
  Report("codecs=%d%d%d%d%d%d%d%d%d%d%d", vktVideoIsCodecSupported(1), vktVideoIsCodecSupported(2),
         vktVideoIsCodecSupported(3), vktVideoIsCodecSupported(4), vktVideoIsCodecSupported(5),
         vktVideoIsCodecSupported(6), vktVideoIsCodecSupported(7), vktVideoIsCodecSupported(8),
         vktVideoIsCodecSupported(9), vktVideoIsCodecSupported(10), vktVideoIsCodecSupported(11));
  result = vktVideoPlay("rom://clip.mp4", 1, 0, 0, -1, 10);
  Report("param_width=%d error=%d", result, vktVideoGetError());
  // Set back so that the count below covers only the play at x 5000 and not the clip that ended
  // before.
  g_stopped = 0;
  Report("off_surface=%d", vktVideoPlay("rom://clip.mp4", 1, 5000, 0, 100, 100));
  YieldFor(100);
  Report("off_surface_callbacks=%d", g_stopped);
}

void Repeat() {
  vktVideoRegister(2, &CountStopped, nullptr);
  u64 start = vktTimerGetMs();
  Report("play=%d", vktVideoPlay("rom://clip.mp4", 2, 10, 10, 160, 120));
  YieldUntil([] { return g_stopped > 0; }, 12000);
  // Taken before the extra yield, so those 300 ms are not part of the measured time.
  u64 took = vktTimerGetMs() - start;
  YieldFor(300);
  Report("stopped_callbacks=%d", g_stopped);
  // If no callback comes, the wait lasts 12000 ms, which is past the upper bound, so a timeout
  // reports 0 just as a pass that ended too early does.
  Report("two_passes=%d", took >= 3600 && took < 9000);
}

void Buffer() {
  vktVideoRegister(2, &CountStopped, nullptr);
  s32 size = 0;
  void* data = ReadWhole("rom://clip.mp4", &size);
  Report("play=%d", vktVideoPlayFromBuffer(data, size, 1, 0, 0, 0, 0));
  YieldFor(500);
  vktVideoPause();
  YieldFor(50);
  DumpSurface("ram://frame.raw");
  vktVideoResume();
  YieldUntil([] { return g_stopped > 0; }, 8000);
  Report("stopped_callbacks=%d", g_stopped);
  // The clip plays from this block, so it is released only after the wait for the stopped
  // callback.
  kvcrt::free(data);
}

// Both stay -1 if the callback never runs, which sets that case apart in the report.
s32 g_nestedResult = -1, g_nestedError = -1;
s32 PlayFromCallback(void*, void*) {
  // Once a result other than -1 is recorded, later callbacks leave it and its error alone.
  if (g_nestedResult == -1) {
    g_nestedResult = vktVideoPlay("rom://still.jpg", 1, 0, 0, 8, 8);
    g_nestedError = vktVideoGetError();
  }
  return 0;
}

void Still() {
  ClearSurface();
  vktVideoRegister(2, &CountStopped, nullptr);
  Report("still=%d", vktVideoPlay("rom://still.jpg", 1, 20, 20, 64, 48));
  YieldFor(200);
  Report("still_callbacks=%d", g_stopped);
  Report("narrow=%d", vktVideoPlay("rom://still.jpg", 1, 100, 20, 1, 48));
  YieldFor(200);
  DumpSurface("ram://frame.raw");
  // The counter was not set back after the first still, so this number includes its callbacks.
  Report("narrow_callbacks=%d", g_stopped);
  // A stopped callback that runs while a Play is in progress (the video it
  // stops raises it; the still's show yields) cannot start another play.
  vktVideoUnRegister(2, &CountStopped);
  Report("clip=%d", vktVideoPlay("rom://clip.mp4", 0, 10, 10, 160, 120));
  YieldFor(300);
  // Registered only once the clip is playing, so that the stop it reacts to is the one caused by
  // the still below.
  vktVideoRegister(2, &PlayFromCallback, nullptr);
  Report("still_over_clip=%d", vktVideoPlay("rom://still.jpg", 1, 20, 20, 64, 48));
  YieldFor(200);
  Report("nested=%d error=%d", g_nestedResult, g_nestedError);
  s32 result = vktVideoSetInt(0, 300);
  // Reports the volume read back beside the result of the call, showing what a request for 300
  // really leaves.
  Report("set_volume=%d volume=%d", result, vktVideoGetInt(0));
  result = vktVideoSetInt(1, 1);
  Report("set_status=%d error=%d", result, vktVideoGetError());
}

void Format() {
  s32 result = vktVideoPlay("rom://clip.3gp", 1, 0, 0, 0, 0);
  Report("play=%d error=%d", result, vktVideoGetError());
  vktVideoStop();
}

// ---- Camera ----

using Fn = void*;
// Function tables filled by vktExtGet and called by position, so each cast must match its slot. As
// used here, the camera's are 0 register, 3 error, 4 and 5 get and set an integer, 6 format
// supported, 7 start, 8 stop; the capture's are 0 error text, 1 error code, 3 to a file, 4 to a
// buffer, 5 release.
Fn g_camera[9];
Fn g_capture[6];
Fn g_window[1];

using RegisterFn = s32 (*)(s32, vktCallbackFn, void*);
using ErrorFn = s32 (*)();
using ErrorTextFn = const char* (*)();
using GetIntFn = s32 (*)(s32);
using StartFn = s32 (*)(s32, s32, s32);
using StopFn = s32 (*)();
using CaptureFileFn = s32 (*)(char*, s32, s32);
using CaptureBufferFn = void* (*)(s32);
using ReleaseFn = s32 (*)(void*);
using WindowProcFn = intptr_t (*)(void*, u32, uintptr_t, intptr_t);

// Mirrors the block handed to OnFrame, which is copied byte for byte, so the order and sizes of
// the fields must not change. The last four values are carried along but not read.
struct Frame {
  void* data;
  s32 width, height, pitch, pixelFormat;
  s32 further[4];
};

int g_frames = 0, g_cameraStops = 0;
Frame g_frame;
u32 g_quadrants[4];
// Keeps the latest frame's description and samples one pixel in the middle of each quarter. The
// pixels are read here, inside the callback; afterwards only the samples and the description are
// used.
s32 OnFrame(void* system, void*) {
  if (!system) return 0;
  ++g_frames;
  std::memcpy(&g_frame, system, sizeof g_frame);
  const u8* pixels = static_cast<const u8*>(g_frame.data);
  // For a 320x240 frame the columns are 80 and 240 and the rows 60 and 180.
  const s32 xs[2] = {g_frame.width / 4, 3 * g_frame.width / 4}, ys[2] = {g_frame.height / 4, 3 * g_frame.height / 4};
  // 5-6-5 frames (43981) hold two bytes a pixel, the others three in memory order.
  const s32 bytes = g_frame.pixelFormat == 43981 ? 2 : 3;
  for (int q = 0; q < 4; ++q) {
    // q / 2 picks the row and q % 2 the column, so q = 2 is the lower row's left sample.
    const u8* p = pixels + ys[q / 2] * g_frame.pitch + xs[q % 2] * bytes;
    // A 5-6-5 pixel is stored low byte first: bytes 00 f8 give f800. Three-byte pixels keep their
    // memory order in the printed hex, so 10 20 30 reads 102030.
    g_quadrants[q] = bytes == 2 ? u32(p[0] | p[1] << 8) : u32(p[0] << 16 | p[1] << 8 | p[2]);
  }
  return 0;
}
s32 OnCameraStop(void*, void*) {
  ++g_cameraStops;
  return 0;
}

// Registers both callbacks before starting, so that no early frame goes uncounted, then starts and
// stops the camera twice each to record how the second call is answered.
void Camera(s32 format) {
  Report("ext=%d", vktExtGet("vktCamera", g_camera, sizeof g_camera));
  reinterpret_cast<RegisterFn>(g_camera[0])(1, &OnFrame, nullptr);
  reinterpret_cast<RegisterFn>(g_camera[0])(0, &OnCameraStop, nullptr);
  Report("count=%d", reinterpret_cast<GetIntFn>(g_camera[4])(0));
  Report("supported=%d%d%d", reinterpret_cast<GetIntFn>(g_camera[6])(43981),
         reinterpret_cast<GetIntFn>(g_camera[6])(1093), reinterpret_cast<GetIntFn>(g_camera[6])(4098));
  Report("start=%d", reinterpret_cast<StartFn>(g_camera[7])(1, format, 0));
  Report("running=%d", reinterpret_cast<GetIntFn>(g_camera[4])(1));
  s32 result = reinterpret_cast<StartFn>(g_camera[7])(1, format, 0);
  Report("start_again=%d error=%d", result, reinterpret_cast<ErrorFn>(g_camera[3])());
  YieldUntil([] { return g_frames >= 3; }, 3000);
  // Reported as yes or no, because the exact number of frames depends on timing.
  Report("frames=%d", g_frames >= 3);
  Report("frame=%dx%d pitch=%d format=%d", g_frame.width, g_frame.height, g_frame.pitch, g_frame.pixelFormat);
  if (g_frame.pixelFormat == 43981)
    Report("quadrants=%04x %04x %04x %04x", g_quadrants[0], g_quadrants[1], g_quadrants[2], g_quadrants[3]);
  else
    Report("quadrants=%06x %06x %06x %06x", g_quadrants[0], g_quadrants[1], g_quadrants[2], g_quadrants[3]);
  Report("stop=%d", reinterpret_cast<StopFn>(g_camera[8])());
  YieldFor(100);
  Report("stop_callbacks=%d", g_cameraStops);
  result = reinterpret_cast<StopFn>(g_camera[8])();
  Report("stop_again=%d error=%d", result, reinterpret_cast<ErrorFn>(g_camera[3])());
  result = reinterpret_cast<s32 (*)(s32, s32)>(g_camera[5])(0, 1);
  Report("set_int=%d error=%d", result, reinterpret_cast<ErrorFn>(g_camera[3])());
}

// The clicker: a runtime thread that clicks the capture button every 200 ms.
std::atomic<bool> g_clicking{true};  // stopped from the application thread
Fn g_thread[19];
// Runs beside the application thread, which is inside the capture call while the clicks are
// needed.
s32 Clicker(void*) {
  const s32 x = vktSurfaceGetInt(0) / 2, y = 15;
  // Packs the position as a Win32 mouse message does, y in the high half and x in the low. On a
  // surface 640 wide, x is 320 and y 15, giving 0x000f0140.
  const intptr_t point = static_cast<intptr_t>((static_cast<u32>(y) << 16) | static_cast<u16>(x));
  // A semaphore nobody posts is the thread's clock.
  s32 never = reinterpret_cast<s32 (*)(s32)>(g_thread[13])(0);
  while (g_clicking.load(std::memory_order_acquire)) {
    reinterpret_cast<s32 (*)(s32, s32)>(g_thread[15])(never, 200);
    // Button down, then button up at the same point, which together make one click.
    reinterpret_cast<WindowProcFn>(g_window[0])(nullptr, 0x0201, 1, point);
    reinterpret_cast<WindowProcFn>(g_window[0])(nullptr, 0x0202, 0, point);
  }
  return 0;
}

void Capture() {
  // The results are joined with OR, so 0 means both tables were obtained.
  Report("ext=%d", vktExtGet("vktCameraCapture", g_capture, sizeof g_capture) |
                       vktExtGet("Win32UIProcessMessage", g_window, sizeof g_window));
  // Stays -1 when the thread functions are not available, and the call on the thread further down
  // is then skipped.
  s32 clicker = -1;
  if (vktExtGet("vktThread", g_thread, sizeof g_thread) == 0)
    clicker = reinterpret_cast<s32 (*)(s32 (*)(void*), void*, void*, s32, void*)>(g_thread[3])(&Clicker, nullptr,
                                                                                               nullptr, 0, nullptr);
  char first[64] = "", second[64] = "";
  Report("capture0=%d", reinterpret_cast<CaptureFileFn>(g_capture[3])(first, 1, 1));
  Report("path0=%s", first);
  Report("capture1=%d", reinterpret_cast<CaptureFileFn>(g_capture[3])(second, 1, 1));
  Report("path1=%s", second);
  // Cleared before the call on the thread, since Clicker returns only after seeing it. A clicker
  // already waiting still sends one last click.
  g_clicking.store(false, std::memory_order_release);
  if (clicker >= 0) reinterpret_cast<s32 (*)(s32, s32*)>(g_thread[7])(clicker, nullptr);
  char third[64] = "";
  s32 result = reinterpret_cast<CaptureFileFn>(g_capture[3])(third, 1, 2);
  // The text first: reading the code clears the error.
  const char* text = reinterpret_cast<ErrorTextFn>(g_capture[0])();
  char copy[128];
  // The text is copied because the error code is read among the arguments of the next report, and
  // that read clears the error the text describes.
  std::snprintf(copy, sizeof copy, "%s", text ? text : "");
  Report("format2=%d error=%d text=%s", result, reinterpret_cast<ErrorFn>(g_capture[1])(), copy);
  // Only whether a buffer came back is kept, since an address would differ between runs.
  result = reinterpret_cast<CaptureBufferFn>(g_capture[4])(1) != nullptr;
  Report("buffer=%d error=%d", result, reinterpret_cast<ErrorFn>(g_capture[1])());
  result = reinterpret_cast<ReleaseFn>(g_capture[5])(nullptr);
  Report("release_null=%d error=%d", result, reinterpret_cast<ErrorFn>(g_capture[1])());
  DumpSurface("ram://frame.raw");
}

// Goes through the same slots as Camera and Capture, recording the result and error of each
// refused request.
void NoCamera() {
  Report("ext=%d", vktExtGet("vktCamera", g_camera, sizeof g_camera) |
                       vktExtGet("vktCameraCapture", g_capture, sizeof g_capture));
  Report("count=%d", reinterpret_cast<GetIntFn>(g_camera[4])(0));
  s32 result = reinterpret_cast<StartFn>(g_camera[7])(0, 1093, 0);
  Report("start=%d error=%d", result, reinterpret_cast<ErrorFn>(g_camera[3])());
  char path[64] = "";
  result = reinterpret_cast<CaptureFileFn>(g_capture[3])(path, 1, 1);
  Report("capture=%d error=%d", result, reinterpret_cast<ErrorFn>(g_capture[1])());
}

}  // namespace

// Runs the one action whose name matches exactly; with an unknown or missing name the report is
// written empty. The file is written after the action returns, so a run that hangs or dies in one
// leaves no report from this call.
int main(int, char**) {
  char action[256] = "";
  vktConfigGetString("probe", "action", action);
  if (!std::strcmp(action, "play")) Play();
  if (!std::strcmp(action, "repeat")) Repeat();
  if (!std::strcmp(action, "buffer")) Buffer();
  if (!std::strcmp(action, "still")) Still();
  if (!std::strcmp(action, "format")) Format();
  if (!std::strcmp(action, "camera")) Camera(43981);
  if (!std::strcmp(action, "camera1093")) Camera(1093);
  if (!std::strcmp(action, "capture")) Capture();
  if (!std::strcmp(action, "nocamera")) NoCamera();
  WriteFile("ram://video.txt", g_report, g_used);
  return 0;
}
