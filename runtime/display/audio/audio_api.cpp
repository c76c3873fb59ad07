// The audio module: 16 channels of whole-file playback. Type detection and
// bookkeeping run on the calling thread; every device step runs on the
// message thread (vktOSThreadCall), which owns the devices. The end of each
// pass arrives there as a graph event and raises the audio callback.
#include <atomic>
#include <cstring>
#include <mutex>

#include "core/callback/callback.h"
#include "core/config/config.h"
#include "core/device/device_hooks.h"
#include "core/device/thread_record.h"
#include "core/error/error_store.h"
#include "core/file/file.h"
#include "core/memory/os_memory.h"
#include "core/switchboard/switchboard.h"
#include "core/switchboard/module_hooks.h"
#include "core/thread/thread.h"
#include "display/audio/audio_internal.h"
#include "display/sound/sound.h"
#include "platform/media.h"
#include "vkt/vkt_api.h"

namespace {

// Each API entry acts on one selected channel, g_state.currentChannel. It checks the subsystem
// and, where it matters, the channel's status on the calling thread, then passes a worker to
// vktOSThreadCall; the worker reads the same channel number from the shared state. Workers and
// graph events take g_deviceLock before they touch g_table, whose slot keeps a channel's latest
// device, even a stopped or failed one, until the next play replaces it. Both plays go through
// PlayScope, DetectType and PlayWorker in that order. Later passes and the natural end come back
// through RouteGraphEvent, while an explicit stop raises its ended event from StopCurrent.
constexpr s32 kErrModule = VKT_MODULE_AUDIO;
constexpr s32 kHostPathChars = 256;
// A file without a host path is played from a copy in memory; beyond this size it is refused.
constexpr s64 kMaxMemoryPlayBytes = 64 << 20;

// volume is the value the application reads back, appliedVolume the one handed to the device after
// volumeScale, a percentage. suspendState keeps each channel's status number from the last
// vktAudioSuspendAll, so that vktAudioResumeAll can tell which channels were playing.
struct AudioStateBlock {
  s32 appliedVolume[kAudioChannelCount];
  s32 volume[kAudioChannelCount];
  s32 suspendState[kAudioChannelCount];
  s32 defaultVolume;
  s32 volumeScale;
  s32 channelCount;
  s32 currentChannel;
} g_state;

// Empties itself at process exit, after the switchboard is long gone.
struct DeviceTable : vktMediaDeviceTable {
  // A null array with capacity 0 makes DeviceAt answer null for every channel until vktAudioInit
  // has run.
  DeviceTable() : vktMediaDeviceTable{nullptr, 0, 0} {}
  ~DeviceTable() { vktMediaDeviceTableClear(this); }
} g_table;

// Held by PlayScope for the length of a play call. There is one flag for all channels, so a play
// started from an ended callback or from another thread meanwhile is refused, even for a different
// channel.
std::atomic<bool> g_playInProgress{false};
// Serialises the device work; in a host without a message thread the calls
// run on the caller while graph events still arrive on the message thread.
std::recursive_mutex g_deviceLock;

// The table counts as well as the switchboard's flag: if its allocation failed in vktAudioInit,
// the module reads as unavailable.
bool Up() { return SubsystemIsOn(SUBSYS_AUDIO) && g_table.devices; }

// On true the error is already stored, and the caller only returns its own failure value.
bool Unavailable() {
  if (Up()) {
    // The application uses audio: the decoders' libraries load in the
    // background from its first call on, so that its first music need not
    // wait for them.
    vkt::platform::MediaPreload();
    return false;
  }
  ErrorSetDetailText("not available");
  ErrorSet(kErrModule, VKT_AUDIO_ERR_UNAVAIL, 1);
  return true;
}

// The text is passed as an argument to %s, so a percent sign in it is not taken for a format.
// Without a text the detail is set to null first, so that the code is not stored next to the
// detail of an earlier error.
void Fail(s32 code, const char* text) {
  if (text)
    ErrorReport(kErrModule, code, 1, "%s", text);
  else {
    ErrorSetDetailText(nullptr);
    ErrorSet(kErrModule, code, 1);
  }
}

// Null stands for three cases alike: no table, a channel outside it, or a channel not played yet.
// The downcast holds because PlayWorker, which fills the slots, puts only vktAudioDevice objects
// there.
vktAudioDevice* DeviceAt(s32 channel) {
  if (!g_table.devices || channel < 0 || channel >= g_table.capacity) return nullptr;
  return static_cast<vktAudioDevice*>(g_table.devices[channel]);
}
vktAudioDevice* Current() { return DeviceAt(g_state.currentChannel); }

// Turns the device's state into the numbers the API reports: 1 playing, 2 paused, 3 failed, and 0
// for a stopped or missing device. suspendState and the checks in the API entries use these
// numbers, while the workers compare the MEDIA_ constants; the two must not be mixed.
s32 StatusOf(vktAudioDevice* device) {
  if (!device) return 0;
  switch (device->StatusGet()) {
    case MEDIA_PLAYING: return 1;
    case MEDIA_PAUSED: return 2;
    case MEDIA_FAILED: return 3;
    default: return 0;
  }
}

// count says how many of a, b and c the worker takes: 0 for StopWorker, 1 for SeekWorker and
// VolumeWorker. A play needs five words and uses vktOSThreadCallV instead.
u64 Marshal(const void* worker, s32 count, u64 a = 0, u64 b = 0, u64 c = 0) {
  return vktOSThreadCall(worker, count, a, b, c);
}
// The cast drops the worker's signature, so the compiler cannot check it against the count given
// to Marshal; the two have to be kept in step by hand.
template <typename F>
const void* Fn(F f) {
  return reinterpret_cast<const void*>(f);
}

void RaiseEnded(s32 channel) {
  CallbackEvent event;
  CallbackEventInit(&event, kAudioCallbackDevice, kAudioCallbackEnded);
  // This points at the function's own parameter, so the address is good only until RaiseEnded
  // returns.
  event.data = &channel;
  event.dataSize = sizeof channel;
  event.recordSize = kCallbackEventHeaderSize + event.dataSize;
  ThreadRecord* record = ThreadRecordGet();
  if (record && record->immediateCallbacks)
    CallbackRun(&event, nullptr);
  else
    CallbackDispatch(&event);
}

// Sets the calling thread's immediate-callbacks flag for a scope, when asked to.
struct ImmediateCallbacks {
  // Stays null when the flag was not asked for or the thread has no record; the destructor then
  // changes nothing.
  ThreadRecord* record = nullptr;
  bool was = false;
  explicit ImmediateCallbacks(bool set) {
    if (!set) return;
    record = ThreadRecordGet();
    if (record) {
      // The old value is kept so that scopes can nest: an inner scope puts true back when it ends,
      // and the outer one then restores what was there before both.
      was = record->immediateCallbacks;
      record->immediateCallbacks = true;
    }
  }
  ~ImmediateCallbacks() {
    if (record) record->immediateCallbacks = was;
  }
};

// ---- Workers (message thread) ----

u64 StopWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktAudioDevice* device = Current();
  if (!device) return 0;
  s32 status = device->StatusGet();
  if (status == MEDIA_PLAYING || status == MEDIA_PAUSED) {
    // StopCurrent raises the ended event for an explicit stop, so the events are detached before
    // the graph stops; otherwise the same end could be reported again through RouteGraphEvent.
    device->EventsDetach();
    // A stop that fails is recorded in the status, but the graph is released either way.
    device->StatusSet(device->Stop() != 0 ? MEDIA_FAILED : MEDIA_STOPPED);
    device->GraphRelease();
  } else if (status == MEDIA_FAILED) {
    // Stopping a failed device only clears the failure: the status number goes from 3 to 0.
    device->StatusSet(MEDIA_STOPPED);
  }
  return 0;
}

// Builds and starts a device for the current channel from a host path or from memory.
u64 PlayWorker(u64 pathWord, u64 repeatWord, u64 typeWord, u64 dataWord, u64 sizeWord) {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  const s32 channel = g_state.currentChannel;
  // The old graph goes before the new device is made. If that allocation fails, the old device
  // stays in its slot without a graph and the play returns 1.
  if (vktAudioDevice* old = DeviceAt(channel)) old->GraphRelease();
  auto* device = new (std::nothrow) vktAudioDevice(channel);
  if (!device) return 1;
  // The old device is counted out and the new one in, so playing a channel again leaves liveCount
  // as it was: 3 becomes 2, then 3.
  if (vktMediaDevice* old = g_table.devices[channel]) {
    delete old;
    --g_table.liveCount;
  }
  // From here on the slot owns the device. A play that fails further down leaves it there as
  // MEDIA_FAILED, which lets the application read status 3 afterwards.
  g_table.devices[channel] = device;
  ++g_table.liveCount;
  (void)typeWord;  // one decoder serves every supported type
  bool ok = true;
  // The data word alone picks the source: vktAudioPlay leaves it 0 when it has a host path, and
  // vktAudioPlayFromBuffer has no path to give.
  if (dataWord)
    ok = device->MemorySet(reinterpret_cast<const void*>(dataWord), static_cast<size_t>(sizeWord));
  else
    device->FileNameSet(reinterpret_cast<const char*>(pathWord));
  ok = ok && device->GraphBuild() == 0;
  if (ok) {
    device->RepeatCountSet(static_cast<s32>(repeatWord));
    ok = device->RenderFile() == 0;
  }
  if (ok) {
    // The volume belongs to the channel and outlives its devices, so it is put on each new device
    // before that one runs.
    device->VolumeSet(g_state.appliedVolume[channel]);
    ok = device->Run() == 0;
  }
  if (!ok) {
    device->GraphRelease();
    device->StatusSet(MEDIA_FAILED);
    return 1;
  }
  // Set while the lock is still held. An end reported on another thread waits in RouteGraphEvent
  // until this is done, so its MEDIA_STOPPED cannot be overwritten with MEDIA_PLAYING, however
  // short the file.
  device->StatusSet(MEDIA_PLAYING);
  vktSoundOutputStart();
  return 0;
}

// Looks at the state again although vktAudioPause has done so: the play may end between that check
// and the moment this worker gets the lock.
u64 PauseWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktAudioDevice* device = Current();
  s32 status = device ? device->StatusGet() : 0;
  if (status == MEDIA_PLAYING) {
    if (device->Pause() != 0) {
      // The failure lasts until the channel is stopped or played again; until then pause and
      // resume are both refused.
      device->StatusSet(MEDIA_FAILED);
      Fail(VKT_AUDIO_ERR_DEVICE, "Audio device failed when trying to pause");
      return 1;
    }
    device->StatusSet(MEDIA_PAUSED);
    return 0;
  }
  if (status == MEDIA_PAUSED)
    Fail(VKT_AUDIO_ERR_WRONG_STATE, "Attempt to pause whilst audio is already paused.");
  else if (status == MEDIA_FAILED)
    Fail(VKT_AUDIO_ERR_WRONG_STATE, "Attempt to pause after audio device has failed.");
  else
    Fail(VKT_AUDIO_ERR_WRONG_STATE, "Attempt to pause while no audio is playing.");
  return 1;
}

u64 ResumeWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktAudioDevice* device = Current();
  s32 status = device ? device->StatusGet() : 0;
  switch (status) {
    case MEDIA_PAUSED:
      // Unlike a failed pause, a failed resume does not set MEDIA_FAILED, so the channel still
      // counts as paused and the resume can be tried again.
      if (device->Run() != 0) {
        Fail(VKT_AUDIO_ERR_DEVICE, "Audio device failed when attempting to resume after pause.");
        return 1;
      }
      device->StatusSet(MEDIA_PLAYING);
      vktSoundOutputStart();
      return 0;
    case MEDIA_STOPPED: Fail(VKT_AUDIO_ERR_WRONG_STATE, "Attempt to resume while no audio is paused."); return 1;
    case MEDIA_PLAYING: Fail(VKT_AUDIO_ERR_WRONG_STATE, "Attempt to resume whilst audio is playing."); return 1;
    case MEDIA_FAILED: Fail(VKT_AUDIO_ERR_WRONG_STATE, "Attempt to resume after audio device has failed."); return 1;
    default: Fail(VKT_AUDIO_ERR_WRONG_STATE, "Attempt to resume while no audio is playing."); return 1;
  }
}

// vktAudioSetInt has already refused a channel that neither plays nor is paused. If the device is
// gone by now, the seek is dropped without an error.
u64 SeekWorker(u64 ms) {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  if (vktAudioDevice* device = Current()) device->Seek(ms);
  return 0;
}

u64 PositionWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktAudioDevice* device = Current();
  if (!device) return 0;
  switch (device->StatusGet()) {
    case MEDIA_PLAYING:
    case MEDIA_PAUSED: return device->PositionGet();
    // A failed device reports its full length, as though the play had reached its end.
    case MEDIA_FAILED: return device->DurationGet();
    default: return 0;
  }
}

// The status is not looked at, because a device stays in its slot after its play has ended. A
// channel that was never played gives 0.
u64 DurationWorker() {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  vktAudioDevice* device = Current();
  return device ? device->DurationGet() : 0;
}

// Without a device nothing is lost: vktAudioSetInt has stored the applied value, and PlayWorker
// puts it on the next device.
u64 VolumeWorker(u64 applied) {
  std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
  if (vktAudioDevice* device = Current()) device->VolumeSet(static_cast<s32>(applied));
  return 0;
}

// Graph events arrive with a device pointer that a later play may have
// replaced meanwhile; only the table's current device of a channel is served.
// The callbacks are raised after the lock is let go.
bool RouteGraphEvent(u64 word) {
  // raises counts the ended events while the lock is held. They are raised once it is free, so
  // that a handler which calls back into audio does not run under it.
  s32 channel = -1, raises = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
    // The word is only compared, not followed, since the device it names may be deleted already. A
    // match in the table proves that the device is still the channel's current one.
    for (s32 i = 0; i < g_table.capacity && g_table.devices; ++i)
      if (reinterpret_cast<u64>(g_table.devices[i]) == word) channel = i;
    if (channel < 0) return false;
    vktAudioDevice* device = DeviceAt(channel);
    bool finished = false;
    s32 event;
    // Several events may be waiting behind one notice, so the queue is read until it is empty.
    while (device->EventGet(&event)) {
      if (event == MEDIA_EVENT_COMPLETE) {
        // One pass ended: another one starts, or the play is over.
        if (device->Replay() != 0) {
          // Counts a pass that is followed by another; the last pass is counted under finished
          // below. A file played for three passes raises 2 + 1 = 3 ended events.
          ++raises;
        } else {
          device->Stop();
          finished = true;
        }
      } else if (event == MEDIA_EVENT_USER_ABORT || event == MEDIA_EVENT_ERROR_ABORT) {
        // An abort ends the play at once, whatever passes were left, and still counts as one ended
        // event.
        device->Stop();
        finished = true;
      }
    }
    // Done once after the queue is empty, so that two ending events in it release the graph and
    // count the end only once.
    if (finished) {
      device->EventsDetach();
      device->GraphRelease();
      device->StatusSet(MEDIA_STOPPED);
      ++raises;
    }
  }
  // The event carries the channel that ended, which need not be the one selected now.
  for (s32 i = 0; i < raises; ++i) RaiseEnded(channel);
  return true;
}

// ---- Calling-thread steps ----

void StopCurrent(bool setImmediate) {
  // vktAudioStop passes true. PlayScope passes false because it has already set the flag for the
  // whole play.
  ImmediateCallbacks immediate(setImmediate);
  // Read before the worker runs, so that the event is raised only for a channel that was playing
  // and has stopped; stopping a paused or idle channel raises nothing.
  bool wasPlaying = StatusOf(Current()) == 1;
  Marshal(Fn(&StopWorker), 0);
  if (wasPlaying && StatusOf(Current()) != 1) RaiseEnded(g_state.currentChannel);
}

// Only the start of the path counts: a name with http further in is still treated as a file.
bool IsNetworkAddress(const char* path) {
  return std::strncmp(path, "http://", 7) == 0 || std::strncmp(path, "https://", 8) == 0;
}

// Steps shared by both plays: refuse a nested play, mark it, stop the channel.
struct PlayScope {
  // False when another play holds g_playInProgress. The destructor must then leave the flag alone,
  // as it belongs to that play.
  bool entered = false;
  // A pointer, because the scope may begin only once the play is entered and must end before
  // g_playInProgress is cleared. If its allocation fails, the play goes on without the flag.
  ImmediateCallbacks* immediate = nullptr;
  // Closed by the destructor on every early return; whoever closes it sooner must set it to null.
  vktFile* file = nullptr;
  PlayScope() {
    bool expected = false;
    // Test and set are one step, so of two threads arriving together only one gets through.
    if (!g_playInProgress.compare_exchange_strong(expected, true)) {
      Fail(VKT_AUDIO_ERR_WRONG_STATE, "media play called recursively");
      return;
    }
    entered = true;
    // Comes before the stop, so that the ended callback of the play being replaced runs before the
    // new play starts.
    immediate = new (std::nothrow) ImmediateCallbacks(true);
    StopCurrent(false);
  }
  ~PlayScope() {
    if (file) {
      // The result of the play is settled by now, and an error from closing must not take the
      // place of the one already stored.
      ErrorSuppressScope quiet;
      vktFileClose(file);
    }
    if (!entered) return;
    delete immediate;
    g_playInProgress.store(false);
  }
};

// Expects the file at its start and leaves its position wherever the last read ended, so
// vktAudioPlay seeks back before copying. The order of attempts is signature, MP4 probe, then the
// configured default if allowed. On 0 the error is already stored.
s32 DetectType(vktFile* file, bool useDefault) {
  u8 head[kAudioHeaderBytes];
  size_t got;
  {
    ErrorSuppressScope quiet;
    got = vktFileRead(head, 1, sizeof head, file);
  }
  s32 type = AudioTypeDetect(head, static_cast<s32>(got));
  if (type == AUDIO_TYPE_NONE) {
    ErrorSuppressScope quiet;
    // The header read has moved the position, and the probe needs the file at its start.
    vktFileSeek(file, 0, 0);
    type = AudioTypeProbeMp4(file);
  }
  if (type == AUDIO_TYPE_NONE && useDefault) type = ConfigGetRuntimeIntDefault("DefaultAudioFormat", 0);
  // Also catches a negative number from the configuration; one that is too large is refused by the
  // codec check below.
  if (type <= AUDIO_TYPE_NONE) {
    Fail(VKT_AUDIO_ERR_FILEFORMAT, "unable to determine file format");
    return 0;
  }
  if (!vktAudioIsCodecSupported(type)) {
    ErrorReport(kErrModule, VKT_AUDIO_ERR_FILEFORMAT, 1, "file format %d is not supported", type);
    return 0;
  }
  return type;
}

// Both plays call this only after DetectType has accepted the file, so an unknown or unsupported
// type leaves a running video alone.
void VideoStopBeforePlay() {
  if (SubsystemIsOn(SUBSYS_VIDEO)) vktVideoStop();
}

}  // namespace

void vktAudioDevice::GraphEvents() { RouteGraphEvent(reinterpret_cast<u64>(this)); }

// ---- Life ----

s32 vktAudioInit() {
  vktStateBlockInit(kAudioStateBlockId, &g_state, sizeof g_state);
  g_state.defaultVolume = ConfigGetRuntimeIntDefault("AudioVolDefault", 256);
  g_state.volumeScale = ConfigGetRuntimeIntDefault("AudioVolScale", 100);
  g_state.channelCount = kAudioChannelCount;
  vktMediaDeviceTableClear(&g_table);
  g_table.devices = static_cast<vktMediaDevice**>(vktMallocOS(sizeof(vktMediaDevice*) * kAudioChannelCount));
  if (!g_table.devices) return 1;
  // DeviceAt and PlayWorker take a null slot for a channel without a device, so the array is
  // zeroed before capacity opens it to them.
  std::memset(g_table.devices, 0, sizeof(vktMediaDevice*) * kAudioChannelCount);
  g_table.capacity = kAudioChannelCount;
  g_table.liveCount = 0;
  for (s32 i = 0; i < kAudioChannelCount; ++i) g_state.volume[i] = g_state.appliedVolume[i] = g_state.defaultVolume;
  g_state.currentChannel = 0;
  g_playInProgress.store(false);
  // Added last, when the table is ready to be searched; vktAudioTerminate removes it again.
  vktMediaDevice::EventRouterAdd(&RouteGraphEvent);
  return 0;
}

void vktAudioTerminate() {
  {
    std::lock_guard<std::recursive_mutex> hold(g_deviceLock);
    for (s32 i = 0; i < g_table.capacity && g_table.devices; ++i)
      if (vktMediaDevice* device = g_table.devices[i]) device->GraphRelease();
    vktMediaDeviceTableClear(&g_table);
    // A graph event that still arrives before the router is removed finds no slot to search and is
    // answered with false.
    g_table.capacity = 0;
  }
  vktMediaDevice::EventRouterRemove(&RouteGraphEvent);
  vktStateBlockClear(kAudioStateBlockId, &g_state, sizeof g_state);
}

// vktAudioPause works on the selected channel, so the loop selects each in turn and restores the
// application's choice afterwards. With channel 0 playing and channel 1 paused by the application,
// the records are 1 and 2: only channel 0 is paused here and resumed later.
void vktAudioSuspendAll() {
  if (!Up() || ConfigGetRuntimeBoolDefault("AudioAllowBackground", 0)) return;
  s32 remembered = g_state.currentChannel;
  for (s32 i = 0; i < kAudioChannelCount; ++i) {
    g_state.currentChannel = i;
    g_state.suspendState[i] = StatusOf(Current());
    if (g_state.suspendState[i] == 1) vktAudioPause();
  }
  g_state.currentChannel = remembered;
}

// Clears each record once it has been tried, so a second call does not resume the channel again.
// The first failure ends the loop, and the channels after it keep their record for a later call.
void vktAudioResumeAll() {
  if (!Up() || ConfigGetRuntimeBoolDefault("AudioAllowBackground", 0)) return;
  s32 remembered = g_state.currentChannel;
  for (s32 i = 0; i < kAudioChannelCount; ++i) {
    if (g_state.suspendState[i] != 1) continue;
    g_state.currentChannel = i;
    s32 failed = vktAudioResume();
    g_state.suspendState[i] = 0;
    if (failed) break;
  }
  g_state.currentChannel = remembered;
}

// ---- API entries ----

VKT_API s32 vktAudioPlay(const char* path, s32 repeatCount) {
  if (Unavailable()) return 1;
  // Entering the scope already stops the selected channel, so a null path or a network address
  // refused below still ends what was playing.
  PlayScope scope;
  if (!scope.entered) return 1;
  if (!path) {
    Fail(VKT_AUDIO_ERR_PARAM, nullptr);
    return 1;
  }
  // The decoder only ever reads local files; a network address never reaches it.
  if (IsNetworkAddress(path)) {
    Fail(VKT_AUDIO_ERR_UNSUPPORTED, "Attempted playback from http on a platform which doesn't support this.");
    return 1;
  }
  char hostPath[kHostPathChars + 1] = {};
  bool onHost;
  {
    ErrorSuppressScope quiet;
    onHost = vktFileGetHostPath(hostPath, path, 9, sizeof hostPath, kErrModule) == 0;
    scope.file = vktFileOpen(path, "rb");
    // A file that only the runtime can open (no host path) and does not open either: nothing to play.
    if (!onHost && !scope.file) return 1;
  }
  if (!scope.file) {
    Fail(VKT_AUDIO_ERR_DEVICE, nullptr);
    return 1;
  }
  s32 type = DetectType(scope.file, true);
  if (!type) return 1;
  // Without a host path (a file of a user file system) the decoder is handed
  // the file's bytes, read through the runtime, instead of a path it cannot open.
  u8* bytes = nullptr;
  s64 size = 0;
  if (!onHost) {
    ErrorSuppressScope quiet;
    size = vktFileGetSize(scope.file);
    // The lower bound also keeps a negative size away from the casts to size_t. The upper one is
    // 64 << 20 = 67108864 bytes, and a file of exactly that size is accepted.
    if (size < kAudioHeaderBytes || size > kMaxMemoryPlayBytes) {
      Fail(VKT_AUDIO_ERR_DEVICE, nullptr);
      return 1;
    }
    bytes = static_cast<u8*>(vktMallocOS(static_cast<size_t>(size)));
    // DetectType has moved the position, hence the seek. A short read counts as a failure, so the
    // decoder does not get a partly filled buffer.
    bool read = bytes && vktFileSeek(scope.file, 0, 0) == 0 &&
                vktFileRead(bytes, 1, static_cast<size_t>(size), scope.file) == static_cast<size_t>(size);
    if (!read) {
      vktFreeOS(bytes);
      Fail(VKT_AUDIO_ERR_DEVICE, nullptr);
      return 1;
    }
  }
  {
    ErrorSuppressScope quiet;
    vktFileClose(scope.file);
  }
  // Tells the scope's destructor that the file is closed, which would otherwise close it a second
  // time.
  scope.file = nullptr;
  VideoStopBeforePlay();
  // hostPath and bytes travel as bare addresses. That works because the call brings back the
  // worker's result, so the worker is done with them before bytes is freed and this frame ends.
  u64 args[5] = {reinterpret_cast<u64>(hostPath), static_cast<u64>(repeatCount), static_cast<u64>(type),
                 reinterpret_cast<u64>(bytes), static_cast<u64>(size)};
  s32 result = static_cast<s32>(vktOSThreadCallV(Fn(&PlayWorker), 0, 5, args));
  vktFreeOS(bytes);  // the device keeps its own copy
  return result;
}

VKT_API s32 vktAudioPlayFromBuffer(const void* data, s32 length, s32 repeatCount) {
  if (Unavailable()) return 1;
  PlayScope scope;
  if (!scope.entered) return 1;
  // The minimum is the header AudioTypeDetect needs; it also stops zero and negative lengths
  // before the cast to u64.
  if (!data || length < kAudioHeaderBytes) {
    Fail(VKT_AUDIO_ERR_PARAM, nullptr);
    return 1;
  }
  {
    ErrorSuppressScope quiet;
    scope.file = vktFileOpenFromMemory(const_cast<void*>(data), length);
  }
  if (!scope.file) {
    Fail(VKT_AUDIO_ERR_DEVICE, nullptr);
    return 1;
  }
  s32 type = DetectType(scope.file, false);
  if (!type) return 1;
  VideoStopBeforePlay();
  // Decoded from a copy in memory: no temporary file is written.
  u64 args[5] = {0, static_cast<u64>(repeatCount), static_cast<u64>(type), reinterpret_cast<u64>(data),
                 static_cast<u64>(length)};
  return static_cast<s32>(vktOSThreadCallV(Fn(&PlayWorker), 0, 5, args));
}

VKT_API void vktAudioStop(void) {
  if (Unavailable()) return;
  StopCurrent(true);
}

VKT_API s32 vktAudioPause(void) {
  if (Unavailable()) return 1;
  if (StatusOf(Current()) != 1) {
    s32 status = StatusOf(Current());
    Fail(VKT_AUDIO_ERR_WRONG_STATE, status == 2   ? "Attempt to pause whilst audio is already paused."
                                    : status == 3 ? "Attempt to pause after audio device has failed."
                                                  : "Attempt to pause while no audio is playing.");
    return 1;
  }
  return static_cast<s32>(Marshal(Fn(&PauseWorker), 0));
}

VKT_API s32 vktAudioResume(void) {
  if (Unavailable()) return 1;
  if (StatusOf(Current()) != 2) {
    s32 status = StatusOf(Current());
    // Status 0 covers two cases, and the device tells them apart: a channel that has one was
    // played and stopped, a channel without one was never played.
    Fail(VKT_AUDIO_ERR_WRONG_STATE, status == 1   ? "Attempt to resume whilst audio is playing."
                                    : status == 3 ? "Attempt to resume after audio device has failed."
                                    : Current()   ? "Attempt to resume while no audio is paused."
                                                  : "Attempt to resume while no audio is playing.");
    return 1;
  }
  return static_cast<s32>(Marshal(Fn(&ResumeWorker), 0));
}

VKT_API vktBool vktAudioIsPlaying(void) {
  if (Unavailable()) return 0;
  return StatusOf(Current()) == 1;
}

VKT_API s32 vktAudioGetInt(s32 property) {
  // Asks whether audio is there at all, so it is answered before Unavailable can store an error.
  if (property == 6) return Up() ? 1 : 0;
  if (Unavailable()) return 0;
  switch (property) {
    case 0: return g_state.volume[g_state.currentChannel];
    case 1: return StatusOf(Current());
    case 2: return static_cast<s32>(Marshal(Fn(&PositionWorker), 0));
    case 3: return g_state.defaultVolume;
    case 4: return g_state.currentChannel;
    case 5: return g_state.channelCount;
    case 7: return 0;
    case 8: return static_cast<s32>(Marshal(Fn(&DurationWorker), 0));
    case 9: return 0;
    default: Fail(VKT_AUDIO_ERR_PARAM, nullptr); return -1;
  }
}

VKT_API s32 vktAudioSetInt(s32 property, s32 value) {
  if (Unavailable()) return 1;
  switch (property) {
    case 0: {
      // Clamped before scaling: 300 becomes 256, which a scale of 50 turns into 50 * 256 / 100 =
      // 128. The division drops the fraction, so 255 gives 127.
      s32 volume = value < 0 ? 0 : (value > 256 ? 256 : value);
      s32 applied = g_state.volumeScale * volume / 100;
      g_state.volume[g_state.currentChannel] = volume;
      g_state.appliedVolume[g_state.currentChannel] = applied;
      Marshal(Fn(&VolumeWorker), 1, static_cast<u64>(applied));
      return 0;
    }
    case 1:
      Fail(VKT_AUDIO_ERR_PARAM, "It is not allowed to change the audio device status in this way.");
      return 1;
    case 2: {
      s32 status = StatusOf(Current());
      if (status != 1 && status != 2) return 1;
      // A negative position becomes 0 before the cast, which would turn -1 into a huge unsigned
      // number.
      Marshal(Fn(&SeekWorker), 1, static_cast<u64>(value < 0 ? 0 : value));
      return 0;
    }
    case 4:
      if (value < 0 || value >= g_state.channelCount) {
        ErrorReport(kErrModule, VKT_AUDIO_ERR_PARAM, 1, "Can't set channel to %d, max number of channels is %d", value,
                    g_state.channelCount);
        return 1;
      }
      // Only the selection changes: a play on the channel left behind goes on, and later calls act
      // on the new one.
      g_state.currentChannel = value;
      return 0;
    default: Fail(VKT_AUDIO_ERR_PARAM, nullptr); return 1;
  }
}

VKT_API s32 vktAudioGetError(void) { return ErrorGet(kErrModule); }
VKT_API const char* vktAudioGetErrorString(void) { return ErrorGetString(kErrModule); }
