// The video module: one video at a time, from a file or from memory, played
// into a rectangle of the application's surface. The API runs on the
// application thread; every device step runs on the message thread
// (vktOSThreadCall), which owns the device and receives its graph events.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/thread/thread.h"
#include "display/surface/surface.h"
#include "services/video/video.h"
#include "services/video/video_device.h"
#include "services/video/video_still.h"
#include "vkt/vkt_api.h"

namespace {

// Plays one video, or draws one JPEG, with the work split between the calling thread and the
// message thread. Both play entries meet in PlayCommon, which probes the format, stops the current
// video, then draws a still or sends PlayWorker a request. Workers change the device in g_table
// under g_deviceLock and copy its status to g_status for StatusOf. RouteGraphEvent brings news
// back from the graph: it shows pictures, replays, or ends playback and raises the stopped
// callback. vktVideoInit has to make the table before a device can be stored.
constexpr s32 kErrModule = VKT_MODULE_VIDEO;
constexpr u32 kCallbackDevice = VKT_MODULE_VIDEO;
constexpr s32 kCallbackStopped = 2;
constexpr s32 kHostPathChars = 256;
// A file the runtime can open but not map to a host path is read into memory; beyond this it is refused.
constexpr s64 kMaxMemoryPlayBytes = s64{256} << 20;

struct VideoStateBlock {
  s32 playInProgress;
  s32 volume;
  s32 defaultVolume;
  s32 x, y, width, height;
  s32 fullSurface;
  s32 pausedForDevice;
  s32 reserved[5];
} g_state;
// Fourteen s32 fields of 4 bytes make 56. A new field should come out of reserved, so that the
// block keeps its size.
static_assert(sizeof(VideoStateBlock) == 56);

// The one-slot device table; the lock serialises the device work of the
// message thread with the graph-event router.
struct DeviceTable : vktMediaDeviceTable {
  DeviceTable() : vktMediaDeviceTable{nullptr, 0, 0} {}
  ~DeviceTable() { vktMediaDeviceTableClear(this); }
} g_table;
// Recursive, so the message thread can enter RouteGraphEvent while one of its workers already
// holds the lock, without blocking itself.
std::recursive_mutex g_deviceLock;
// The guard that PlayScope tests and sets in one step; g_state.playInProgress is just its copy in
// the state block.
std::atomic<bool> g_playInProgress{false};
// The current device's status as the application thread reads it: the
// message thread changes it, so it is kept here as well as in the device.
std::atomic<s32> g_status{0};

// True means the call must give up, and the error has then been recorded.
bool Unavailable() {
  if (SubsystemIsOn(SUBSYS_VIDEO)) return false;
  ErrorSetDetailText("not available");
  ErrorSet(kErrModule, VKT_VIDEO_ERR_UNAVAIL, 1);
  return true;
}

void Fail(s32 code, const char* text) {
  if (text) {
    ErrorReport(kErrModule, code, 1, "%s", text);
  } else {
    // Clear the detail first, or text left by an earlier error would appear to belong to this one.
    ErrorSetDetailText(nullptr);
    ErrorSet(kErrModule, code, 1);
  }
}

vktVideoDevice* Current() { return g_table.devices ? static_cast<vktVideoDevice*>(g_table.devices[0]) : nullptr; }

// Change a device's status through here, so that the device and g_status stay equal.
void StatusSet(vktVideoDevice* device, s32 status) {
  device->StatusSet(status);
  g_status.store(status);
}

// Maps the device status to the API's numbers: 1 playing, 2 paused, 3 failed, and 0 for the rest
// or for no device.
s32 StatusOf(vktVideoDevice* device) {
  if (!device) return 0;
  switch (g_status.load()) {
    case MEDIA_PLAYING: return 1;
    case MEDIA_PAUSED: return 2;
    case MEDIA_FAILED: return 3;
    default: return 0;
  }
}

template <typename F>
const void* Fn(F f) {
  return reinterpret_cast<const void*>(f);
}

// Queued for the application thread when raised inside its own media call or
// on the message thread; it arrives at the application's next yield.
void RaiseStopped() {
  CallbackEvent event;
  CallbackEventInit(&event, kCallbackDevice, kCallbackStopped);
  CallbackDispatch(&event);
}

// ---- Workers (message thread) ----

void ReleaseDevice(vktVideoDevice* device, s32 status) {
  // Detach events before the graph goes, so none arrive from a graph being released. The device
  // object itself stays in the table, which lets StatusOf still report how playback ended.
  device->EventsDetach();
  device->GraphRelease();
  StatusSet(device, status);
}

u64 StopWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktVideoDevice* device = Current();
  if (!device) return 0;
  s32 status = g_status.load();
  // In other states the graph has already been released. Stop() runs while the argument is
  // evaluated, so before ReleaseDevice takes the graph down, and its result decides between
  // stopped and failed.
  if (status == MEDIA_PLAYING || status == MEDIA_PAUSED)
    ReleaseDevice(device, device->Stop() != 0 ? MEDIA_FAILED : MEDIA_STOPPED);
  return 0;
}

// Lives on PlayCommon's stack and crosses threads as a plain address; this works because
// vktOSThreadCall waits for the worker's result. When data is set, hostPath is ignored.
struct PlayRequest {
  const char* hostPath;  // or
  const u8* data;
  size_t size;
  s32 repeats;
  VideoRect rect;
  s32 volume;
};

u64 PlayWorker(u64 requestWord) {
  const auto* request = reinterpret_cast<const PlayRequest*>(requestWord);
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  // The table has one slot, so the old device is released and deleted before a new one is made.
  // Emptying the slot matters if the allocation below fails: otherwise it would point to a deleted
  // object.
  if (vktVideoDevice* old = Current()) {
    ReleaseDevice(old, MEDIA_STOPPED);
    delete old;
    g_table.devices[0] = nullptr;
    g_table.liveCount = 0;
  }
  auto* device = new (std::nothrow) vktVideoDevice();
  if (!device) return 1;
  g_table.devices[0] = device;
  g_table.liveCount = 1;
  bool ok = true;
  if (request->data)
    ok = device->VideoMemorySet(request->data, request->size);
  else
    device->FileNameSet(request->hostPath);
  device->RectSet(request->rect);
  device->RepeatCountSet(request->repeats);
  // Short-circuiting stops at the first failed step, so the graph is not rendered unless it was
  // built.
  ok = ok && device->GraphBuild() == MEDIA_OK && device->RenderVideo() == MEDIA_OK;
  if (ok) {
    // Set between building and running, so that playback begins at the requested volume.
    device->VolumeSet(request->volume);
    ok = device->Run() == MEDIA_OK;
  }
  if (!ok) {
    // The failed device keeps its slot, so vktVideoGetInt(1) answers 3 until the next play
    // replaces it.
    ReleaseDevice(device, MEDIA_FAILED);
    return 1;
  }
  StatusSet(device, MEDIA_PLAYING);
  return 0;
}

u64 PauseWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktVideoDevice* device = Current();
  // Tested again although vktVideoPause did so: a graph event may have ended the video before this
  // worker got the lock.
  if (StatusOf(device) != 1) {
    Fail(VKT_VIDEO_ERR_WRONG_STATE, "Attempt to pause while no video is palying.");
    return 1;
  }
  if (device->Pause() != MEDIA_OK) {
    ReleaseDevice(device, MEDIA_FAILED);
    return 1;
  }
  StatusSet(device, MEDIA_PAUSED);
  return 0;
}

u64 ResumeWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktVideoDevice* device = Current();
  if (StatusOf(device) != 2) {
    Fail(VKT_VIDEO_ERR_WRONG_STATE, "Attempt to resume while video isn't paused.");
    return 1;
  }
  if (device->Run() != MEDIA_OK) {
    ReleaseDevice(device, MEDIA_FAILED);
    return 1;
  }
  StatusSet(device, MEDIA_PLAYING);
  return 0;
}

u64 PositionWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktVideoDevice* device = Current();
  s32 status = StatusOf(device);
  // A position exists only while playing or paused; other states answer 0.
  return status == 1 || status == 2 ? device->ClockMs() : 0;
}

u64 VolumeWorker(u64 volume) {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  // Without a device nothing happens here; the stored volume reaches the next one through
  // PlayRequest.
  if (vktVideoDevice* device = Current()) device->VolumeSet(static_cast<s32>(volume));
  return 0;
}

// Makes the one-slot table, empty at first. Returns 1 when memory runs out, which makes
// vktVideoInit fail.
u64 TableMakeWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktMediaDeviceTableClear(&g_table);
  g_table.devices = static_cast<vktMediaDevice**>(vktMallocOS(sizeof(vktMediaDevice*)));
  if (!g_table.devices) return 1;
  g_table.devices[0] = nullptr;
  g_table.capacity = 1;
  g_table.liveCount = 0;
  return 0;
}

u64 TableClearWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  if (vktVideoDevice* device = Current()) ReleaseDevice(device, MEDIA_STOPPED);
  vktMediaDeviceTableClear(&g_table);
  g_table.capacity = 0;
  return 0;
}

// Graph events of the current device: a new picture is shown; the end of a
// pass replays while passes are left, else (and on an error) playback ends
// and the stopped callback is raised.
bool RouteGraphEvent(u64 word) {
  // Remembered so that the callback can be raised after the lock is gone.
  bool stopped = false;
  {
    std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
    vktVideoDevice* device = Current();
    // The word is the device's address as a vktMediaDevice, hence the cast before comparing. An
    // event for another or an already deleted device returns false untouched.
    if (!device || reinterpret_cast<u64>(static_cast<vktMediaDevice*>(device)) != word) return false;
    s32 ignored;
    while (device->EventGet(&ignored)) {
      // The sound's own end: the pictures decide when a pass is over.
    }
    device->ShowPending();
    vktVideoDevice::Pending end = device->TakeEnd();
    // An end that arrives while paused or after a stop is taken but not acted on, so it neither
    // replays nor raises the callback.
    if (end != vktVideoDevice::Pending::None && g_status.load() == MEDIA_PLAYING) {
      // Replay() gives 0 when no pass is left. A failure skips the replay and ends playback
      // whatever passes remain.
      if (end == vktVideoDevice::Pending::Failed || device->Replay() == 0) {
        device->Stop();
        ReleaseDevice(device, MEDIA_STOPPED);
        stopped = true;
      }
    }
  }
  // Raised outside the lock, so that application code reached through the dispatch does not run
  // with the device locked.
  if (stopped) RaiseStopped();
  return true;
}

// ---- Calling-thread steps ----

void StopCurrent() {
  // Sampled before the worker runs, because afterwards the status no longer tells. Stopping a
  // paused video therefore raises no callback, while one that was playing raises it even if the
  // stop failed.
  bool wasPlaying = StatusOf(Current()) == 1;
  vktOSThreadCall(Fn(&StopWorker), 0);
  if (wasPlaying && StatusOf(Current()) != 1) RaiseStopped();
}

struct PlayScope {
  bool entered = false;
  PlayScope() {
    bool expected = false;
    // One atomic step, so of two overlapping play calls just one gets in.
    if (!g_playInProgress.compare_exchange_strong(expected, true)) {
      Fail(VKT_VIDEO_ERR_WRONG_STATE, "media play called recursively");
      return;
    }
    entered = true;
    g_state.playInProgress = 1;
  }
  ~PlayScope() {
    // A scope that was refused must not clear the flag, which belongs to the play call still
    // running.
    if (!entered) return;
    g_state.playInProgress = 0;
    g_playInProgress.store(false);
  }
};

// The one list of playable numbers, used for containers and codecs alike: 1, 3, 8, 9 and 10.
bool Supported(s32 number) {
  return number == VIDEO_FORMAT_MP4 || number == VIDEO_FORMAT_JPEG || number == VIDEO_CODEC_MPEG4 ||
         number == VIDEO_CODEC_AVC || number == AUDIO_CODEC_AAC;
}

// The container number to play as, or 0 (error set) when there is none.
s32 ProbeFormat(vktFile* file) {
  s32 container = 0, video = 0, audio = 0;
  bool probed;
  {
    ErrorSuppressScope quiet;
    probed = file && vktMediaProbeFile(file, &container, &video, &audio);
  }
  // Container and picture codec must both be supported; audio 0 means no sound track and is
  // accepted.
  bool supported = probed && Supported(container) && Supported(video) && (audio == 0 || Supported(audio));
  if (!probed)
    Fail(VKT_VIDEO_ERR_FILEFORMAT, "unable to determine file format");
  else if (!supported)
    Fail(VKT_VIDEO_ERR_FILEFORMAT, "platform does not support this file format");
  if (supported) return container;
  s32 fallback;
  {
    ErrorSuppressScope quiet;
    fallback = ConfigGetRuntimeIntDefault("DefaultVideoFormat", 0);
  }
  // The fallback is returned although the error above was recorded. If DefaultVideoFormat is 1, an
  // unrecognised file is tried as MP4; a missing, zero or negative setting refuses it.
  return fallback > 0 ? fallback : 0;
}

// Fills in a whole-surface rectangle; false when the rectangle misses the surface.
bool RectPrepare(s32 x, s32 y, s32* w, s32* h) {
  // Decided before the zeros are replaced. A single zero fills in just that side and does not
  // count as full surface.
  g_state.fullSurface = *w == 0 && *h == 0;
  s32 surfaceWidth = 0, surfaceHeight = 0;
  {
    ErrorSuppressScope quiet;
    surfaceWidth = vktSurfaceGetInt(0);
    surfaceHeight = vktSurfaceGetInt(1);
  }
  if (*w == 0) *w = surfaceWidth;
  if (*h == 0) *h = surfaceHeight;
  // On a 640 x 480 surface, x = -100 with width 640 ends at 540 and is visible, while x = -640
  // ends at 0 and misses. The sums use 64 bits because x plus the width could overflow an s32.
  return !(x >= surfaceWidth || y >= surfaceHeight || static_cast<s64>(x) + *w <= 0 ||
           static_cast<s64>(y) + *h <= 0 || *w <= 0 || *h <= 0);
}

s32 DrawStill(const u8* data, size_t size, const VideoRect& rect) {
  vktSurfaceImage surface{};
  if (!SurfaceImageGet(&surface)) {
    Fail(VKT_VIDEO_ERR_DEVICE, nullptr);
    return 1;
  }
  switch (VideoStillDraw(data, size, rect, surface)) {
    case StillResult::Drawn: break;
    case StillResult::NoMemory: Fail(VKT_VIDEO_ERR_MEM, nullptr); return 1;
    case StillResult::FileFormat: Fail(VKT_VIDEO_ERR_FILEFORMAT, "unable to decode image"); return 1;
  }
  vktSurfaceShow();
  // A still has no playing time, so it counts as finished once it is shown.
  RaiseStopped();
  return 0;
}

// Reads a whole runtime file into memory (at most kMaxMemoryPlayBytes).
bool ReadWhole(vktFile* file, std::vector<u8>* out) {
  ErrorSuppressScope quiet;
  s64 size = vktFileGetSize(file);
  // Empty files are refused, as are those above 268435456 bytes; a file of exactly that size
  // passes. The seek is needed because the file may have been read before.
  if (size <= 0 || size > kMaxMemoryPlayBytes || vktFileSeek(file, 0, 0) != 0) return false;
  try {
    out->resize(static_cast<size_t>(size));
  } catch (...) {
    // A failed allocation becomes an ordinary false, so no exception leaves through the API.
    return false;
  }
  // A short read counts as failure, so a truncated file is not handed on as whole.
  return vktFileRead(out->data(), 1, out->size(), file) == out->size();
}

s32 PlayCommon(vktFile* file, const char* hostPath, const u8* data, size_t size, s32 repeats, const VideoRect& rect) {
  {
    ErrorSuppressScope quiet;
    // vktVideoPlay may have read the file to its end already, and the probe has to start at the
    // beginning.
    vktFileSeek(file, 0, 0);
  }
  s32 format = ProbeFormat(file);
  if (!format) return 1;
  // When the configured fallback lets play continue, this drops the text that ProbeFormat left
  // behind.
  ErrorSetDetailText(nullptr);
  // A still makes no sound, so playing audio is left running for a JPEG.
  if (format != VIDEO_FORMAT_JPEG) {
    ErrorSuppressScope quiet;
    vktAudioStop();
  }
  StopCurrent();
  g_state.x = rect.x, g_state.y = rect.y, g_state.width = rect.width, g_state.height = rect.height;
  std::vector<u8> whole;
  if (format == VIDEO_FORMAT_JPEG) {
    // A JPEG given by host path arrives without bytes, so it is read here; otherwise the caller's
    // bytes are used.
    if (!data) {
      if (!ReadWhole(file, &whole)) {
        Fail(VKT_VIDEO_ERR_DEVICE, nullptr);
        return 1;
      }
      data = whole.data();
      size = whole.size();
    }
    return DrawStill(data, size, rect);
  }
  PlayRequest request{hostPath, data, size, repeats, rect, g_state.volume};
  s32 result = static_cast<s32>(vktOSThreadCall(Fn(&PlayWorker), 1, reinterpret_cast<u64>(&request)));
  if (result != 0) Fail(VKT_VIDEO_ERR_DEVICE, "unable to play the file");
  return result;
}

// Closes the file on each way out of a play call, quietly so that the close does not disturb the
// recorded error.
struct FileCloser {
  vktFile* file = nullptr;
  ~FileCloser() {
    if (!file) return;
    ErrorSuppressScope quiet;
    vktFileClose(file);
  }
};

}  // namespace

// ---- Life ----

s32 vktVideoInit() {
  vktStateBlockInit(kVideoStateBlockId, &g_state, sizeof g_state);
  s32 volume;
  {
    ErrorSuppressScope quiet;
    volume = ConfigGetRuntimeIntDefault("VideoVolDefault", 256);
  }
  // Clamped to 0 to 256: -5 becomes 0 and 300 becomes 256.
  g_state.volume = g_state.defaultVolume = volume < 0 ? 0 : (volume > 256 ? 256 : volume);
  g_playInProgress.store(false);
  g_status.store(0);
  // The router is added once the table exists, so a failed init leaves no router registered.
  if (vktOSThreadCall(Fn(&TableMakeWorker), 0) != 0) return 1;
  vktMediaDevice::EventRouterAdd(&RouteGraphEvent);
  return 0;
}

// The device is released on the message thread first. A video cut off here raises no stopped
// callback.
void vktVideoTerminate() {
  vktOSThreadCall(Fn(&TableClearWorker), 0);
  vktMediaDevice::EventRouterRemove(&RouteGraphEvent);
  vktStateBlockClear(kVideoStateBlockId, &g_state, sizeof g_state);
}

void vktVideoSuspend() {
  if (!SubsystemIsOn(SUBSYS_VIDEO) || !g_table.devices) return;
  ErrorSuppressScope quiet;
  if (ConfigGetRuntimeBoolDefault("VideoAllowBackground", 0)) return;
  // The mark is set only when this pause succeeded, so a video the application paused itself is
  // not resumed by vktVideoResumeSuspended.
  if (StatusOf(Current()) == 1 && vktVideoPause() == 0) g_state.pausedForDevice = 1;
}

void vktVideoResumeSuspended() {
  if (!SubsystemIsOn(SUBSYS_VIDEO) || !g_state.pausedForDevice) return;
  // Cleared before trying, so there is one attempt. If the application stopped or resumed the
  // video meanwhile, the resume is refused and the error kept quiet.
  g_state.pausedForDevice = 0;
  ErrorSuppressScope quiet;
  vktVideoResume();
}

// ---- API entries ----

VKT_API s32 vktVideoPlay(const char* fileName, s32 repeatCount, s32 x, s32 y, s32 width, s32 height) {
  if (Unavailable()) return 1;
  // Declared before the file, so the file is closed before another play call can enter.
  PlayScope scope;
  if (!scope.entered) return 1;
  if (!fileName || width < 0 || height < 0) {
    Fail(VKT_VIDEO_ERR_PARAM, nullptr);
    return 1;
  }
  // May replace a zero width or height, so negative sizes have to be refused first.
  bool onSurface = RectPrepare(x, y, &width, &height);
  char hostPath[kHostPathChars + 1] = {};
  FileCloser file;
  bool onHost;
  {
    ErrorSuppressScope quiet;
    onHost = vktFileGetHostPath(hostPath, fileName, 9, sizeof hostPath, kErrModule) == 0;
    file.file = vktFileOpen(fileName, "rb");
  }
  if (!file.file) {
    Fail(VKT_VIDEO_ERR_NOT_FOUND, "unable to open file");
    return 1;
  }
  // A rectangle off the surface counts as a play that ended at once. The video already playing is
  // not touched, but a file that cannot be opened has failed before this.
  if (!onSurface) {
    RaiseStopped();
    return 0;
  }
  // A file without a host path (a user file system, an archive) is read
  // through the runtime and decoded from memory: the decoder is never handed
  // the application's name as a location of its own.
  std::vector<u8> bytes;
  if (!onHost && !ReadWhole(file.file, &bytes)) {
    Fail(VKT_VIDEO_ERR_DEVICE, "unable to read file");
    return 1;
  }
  // PlayCommon gets either a host path or bytes, not both.
  return PlayCommon(file.file, onHost ? hostPath : nullptr, onHost ? nullptr : bytes.data(), bytes.size(),
                    repeatCount, VideoRect{x, y, width, height});
}

VKT_API s32 vktVideoPlayFromBuffer(const void* data, s32 size, s32 repeatCount, s32 x, s32 y, s32 width,
                                   s32 height) {
  if (Unavailable()) return 1;
  PlayScope scope;
  if (!scope.entered) return 1;
  if (!data || size <= 0 || width < 0 || height < 0) {
    Fail(VKT_VIDEO_ERR_PARAM, nullptr);
    return 1;
  }
  // As in vktVideoPlay, a rectangle off the surface succeeds at once, here before the buffer is
  // opened or probed.
  if (!RectPrepare(x, y, &width, &height)) {
    RaiseStopped();
    return 0;
  }
  FileCloser file;
  {
    ErrorSuppressScope quiet;
    file.file = vktFileOpenFromMemory(const_cast<void*>(data), size);
  }
  if (!file.file) {
    Fail(VKT_VIDEO_ERR_MEM, nullptr);
    return 1;
  }
  // Played from a copy in memory: nothing is written to a temporary file.
  return PlayCommon(file.file, nullptr, static_cast<const u8*>(data), static_cast<size_t>(size), repeatCount,
                    VideoRect{x, y, width, height});
}

VKT_API void vktVideoStop(void) {
  if (Unavailable()) return;
  StopCurrent();
}

// The test here refuses most wrong calls without a trip to the message thread; PauseWorker repeats
// it under the lock.
VKT_API s32 vktVideoPause(void) {
  if (Unavailable()) return 1;
  if (StatusOf(Current()) != 1) {
    Fail(VKT_VIDEO_ERR_WRONG_STATE, "Attempt to pause while no video is palying.");
    return 1;
  }
  return static_cast<s32>(vktOSThreadCall(Fn(&PauseWorker), 0));
}

VKT_API s32 vktVideoResume(void) {
  if (Unavailable()) return 1;
  if (StatusOf(Current()) != 2) {
    Fail(VKT_VIDEO_ERR_WRONG_STATE, "Attempt to resume while video isn't paused.");
    return 1;
  }
  return static_cast<s32>(vktOSThreadCall(Fn(&ResumeWorker), 0));
}

VKT_API vktBool vktVideoIsPlaying(void) {
  if (Unavailable()) return 0;
  return StatusOf(Current()) == 1;
}

VKT_API s32 vktVideoGetInt(s32 property) {
  // Answered ahead of the availability test, so asking whether the module is on records no error.
  if (property == 5) return SubsystemIsOn(SUBSYS_VIDEO) ? 1 : 0;
  if (Unavailable()) return -1;
  switch (property) {
    case 0: return g_state.volume;
    case 1: return StatusOf(Current());
    case 2: return static_cast<s32>(vktOSThreadCall(Fn(&PositionWorker), 0));
    case 3: return g_state.defaultVolume;
    default: Fail(VKT_VIDEO_ERR_PARAM, nullptr); return -1;
  }
}

// Property 0 clamps and stores the volume, then applies it to the current device. The default
// volume stays as vktVideoInit set it.
VKT_API s32 vktVideoSetInt(s32 property, s32 value) {
  if (Unavailable()) return 1;
  switch (property) {
    case 0:
      g_state.volume = value < 0 ? 0 : (value > 256 ? 256 : value);
      vktOSThreadCall(Fn(&VolumeWorker), 1, static_cast<u64>(g_state.volume));
      return 0;
    case 1:
      Fail(VKT_VIDEO_ERR_PARAM, "It is not allowed to change the video device status in this way.");
      return 1;
    default: Fail(VKT_VIDEO_ERR_PARAM, nullptr); return 1;
  }
}

VKT_API vktBool vktVideoIsCodecSupported(s32 codec) {
  if (Unavailable()) return 0;
  // Codec 9 gives true; 5 and 7, the same codings outside MP4, give false, as does a number
  // outside 1 to 10.
  return codec >= 1 && codec <= 10 && Supported(codec);
}

VKT_API s32 vktVideoGetError(void) { return ErrorGet(kErrModule); }
VKT_API const char* vktVideoGetErrorString(void) { return ErrorGetString(kErrModule); }
