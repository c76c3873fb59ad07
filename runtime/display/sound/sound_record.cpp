// The vktSoundRecord extension: mono 16-bit capture from the default input
// device, handed to the application in alternating blocks of 512 and 640
// samples by a capture thread of its own.
//
// A recording session (device, buffers, callback) is shared by the stop side
// and the capture thread; whichever lets go of it last frees it, so a stop
// never frees what the thread still reads, and a stop from the thread's own
// callback never waits for itself.
#include <algorithm>
#include "vkt/vkt_name_hash.h"
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/error/error_store.h"
#include "core/fibre/fibre.h"
#include "core/memory/os_memory.h"
#include "core/thread/thread.h"
#include "core/ext/ext_registry.h"
#include "display/sound/sound.h"
#include "display/sound/sound_internal.h"
#include "platform/audio.h"

namespace plat = vkt::platform;

namespace {

constexpr const char* kExtName = "vktSoundRecord";
constexpr s32 kErrParam = 1;
constexpr s32 kErrDevice = 6;
constexpr s32 kErrState = 14;
constexpr s32 kBlockSamples[2] = {512, 640};
constexpr s32 kDeliverValues = 1024;
constexpr s32 kCloseWaitMs = 500;

struct RecordEvent {
  s16* samples;
  s32 count;
  s32 reserved;
};

struct RecordSession {
  plat::AudioCapture* device = nullptr;
  s16* buffers[2] = {};
  vktCallbackFn callback = nullptr;
  void* userData = nullptr;
  s32 rate = 0;
  s32 volume = 256;
  vktSoundResampleState resampler{};
  std::atomic<bool> stopRequest{false};
  std::atomic<bool> threadEnded{false};

  ~RecordSession() {
    plat::AudioCaptureClose(device);
    vktFreeOS(buffers[0]);
    vktFreeOS(buffers[1]);
  }
};

struct RecordState {
  std::atomic<bool> recording{false};
  bool storedFlag = false;
  s32 rate = 44100;
  s32 volume = 256;
  std::shared_ptr<RecordSession> session;
  std::thread thread;
};

RecordState g_record;
thread_local bool t_onCaptureThread = false;

u32 ExtHash() { return vktNameHashFolded(kExtName); }

void Fail(s32 code, const char* detail) {
  ErrorSetDetailText(detail);
  ErrorSet(static_cast<s32>(ExtHash()), code, 1);
}

void CallApp(RecordSession* s, s16* samples, s32 count) {
  RecordEvent event{samples, count, 0};
  static char marker;
  vktStackSwitchSetThreadContext(&marker);
  s->callback(&event, s->userData);
  vktStackSwitchSetThreadContext(nullptr);
}

// The capture runs at the configured rate, so only the volume can call for the resampler.
void Deliver(RecordSession* s, s16* samples, s32 count) {
  if (s->volume == 256) {
    CallApp(s, samples, count);
    return;
  }
  vktSoundResampleState& r = s->resampler;
  r.position = samples;
  r.end = samples + count;
  r.playsLeft = 0;
  r.step = 4096;
  r.volume = static_cast<s16>(std::clamp(s->volume, -32768, 32767));
  s16 block[kDeliverValues];
  bool ended = false;
  while (!ended && !s->stopRequest.load(std::memory_order_acquire)) {
    s32 made = vktSoundResample(&r, block, kDeliverValues, SOUND_MIX_OVERWRITE_SATURATE, &ended);
    if (made > 0) CallApp(s, block, made);
  }
}

void CaptureThread(std::shared_ptr<RecordSession> s) {
  t_onCaptureThread = true;
  for (u32 counter = 0; !s->stopRequest.load(std::memory_order_acquire); ++counter) {
    s32 which = static_cast<s32>(counter & 1);
    s32 count = kBlockSamples[which];
    if (plat::AudioCaptureRead(s->device, s->buffers[which], count) != count) break;
    if (s->stopRequest.load(std::memory_order_acquire)) break;
    Deliver(s.get(), s->buffers[which], count);
  }
  s->threadEnded.store(true, std::memory_order_release);
}

// Ends the capture thread and lets go of the session; also used on every failure.
void Close() {
  RecordState& st = g_record;
  std::shared_ptr<RecordSession> s = std::move(st.session);
  if (s) {
    s->stopRequest.store(true, std::memory_order_release);
    if (s->device) plat::AudioCaptureInterrupt(s->device);
  }
  if (st.thread.joinable()) {
    bool self = t_onCaptureThread;
    for (s32 waited = 0; !self && s && !s->threadEnded.load(std::memory_order_acquire) && waited < kCloseWaitMs;
         waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!self && s && s->threadEnded.load(std::memory_order_acquire))
      st.thread.join();
    else
      st.thread.detach();  // it still holds the session and frees it when it ends
  }
}

// A process that ends while a recording runs ends its thread first: a
// joinable std::thread at exit would abort the process.
void CloseAtExit() {
  if (!g_record.thread.joinable()) return;
  g_record.recording.store(false);
  Close();
}

u64 StartWorker(u64 callbackWord, u64 userDataWord) {
  static const bool closeAtExit = std::atexit(CloseAtExit) == 0;
  (void)closeAtExit;
  RecordState& st = g_record;
  auto callback = reinterpret_cast<vktCallbackFn>(callbackWord);
  if (st.recording.load()) {
    Fail(kErrState, "VKT_SOUND_RECORD_ERR_STATE");
    return 1;
  }
  if (!callback) {
    Fail(kErrParam, "VKT_SOUND_RECORD_ERR_PARAM");
    return 1;
  }
  auto s = std::make_shared<RecordSession>();
  s->callback = callback;
  s->userData = reinterpret_cast<void*>(userDataWord);
  s->rate = st.rate;
  s->volume = st.volume;
  s->resampler.fraction = 0;
  s->device = plat::AudioCaptureOpen(st.rate);
  for (s32 i = 0; i < 2 && s->device; ++i)
    s->buffers[i] = static_cast<s16*>(vktMallocOS(static_cast<size_t>(kBlockSamples[i]) * sizeof(s16)));
  if (!s->device || !s->buffers[0] || !s->buffers[1]) {
    Fail(kErrDevice, "VKT_SOUND_RECORD_ERR_DEVICE");
    return 1;  // the session and its device go with the last reference
  }
  st.session = s;
  st.thread = std::thread(CaptureThread, s);
  if (!plat::AudioCaptureStart(s->device)) {
    Close();
    Fail(kErrDevice, "Failed to start recording using waveIn");
    return 1;
  }
  st.recording.store(true);
  return 0;
}

u64 StopWorker() {
  RecordState& st = g_record;
  if (!st.recording.load()) {
    Fail(kErrState, "VKT_SOUND_RECORD_ERR_STATE");
    return 1;
  }
  st.recording.store(false);
  Close();
  return 0;
}

s32 RecordInit() {
  g_record.volume = 256;
  g_record.rate = 44100;
  g_record.storedFlag = false;
  return 0;
}

void RecordTerminate() {
  ErrorSuppressScope quiet;
  if (g_record.recording.load()) StopWorker();
}

}  // namespace

// ---- The extension's functions, in table order ----

const char* vktSoundRecordGetErrorString() { return ErrorGetString(static_cast<s32>(ExtHash())); }
s32 vktSoundRecordGetError() { return ErrorGet(static_cast<s32>(ExtHash())); }

s32 vktSoundRecordGetInt(s32 property) {
  switch (property) {
    case 0: return g_record.recording.load() ? 1 : 0;
    case 1: return g_record.volume;
    case 2: return g_record.storedFlag ? 1 : 0;
    case 3: return g_record.rate;
    case 4: return 1;
    default: Fail(kErrParam, "VKT_SOUND_RECORD_ERR_PARAM"); return -1;
  }
}

s32 vktSoundRecordSetInt(s32 property, s32 value) {
  if (g_record.recording.load()) {
    Fail(kErrState, "VKT_SOUND_RECORD_ERR_STATE");
    return 1;
  }
  switch (property) {
    case 1: g_record.volume = value; return 0;
    case 2: g_record.storedFlag = value != 0; return 0;
    case 3: g_record.rate = value; return 0;
    default: Fail(kErrParam, "VKT_SOUND_RECORD_ERR_PARAM"); return 1;
  }
}

s32 vktSoundRecordStart(vktCallbackFn callback, void* userData) {
  return static_cast<s32>(vktOSThreadCall(reinterpret_cast<const void*>(&StartWorker), 2,
                                          reinterpret_cast<u64>(callback), reinterpret_cast<u64>(userData)));
}

s32 vktSoundRecordStop() {
  // From the capture thread's own callback the stop runs here: marshalling it
  // would have the message thread wait for a thread that waits for it.
  if (t_onCaptureThread) return static_cast<s32>(StopWorker());
  return static_cast<s32>(vktOSThreadCall(reinterpret_cast<const void*>(&StopWorker), 0));
}

namespace {
const void* const kRecordTable[6] = {
    reinterpret_cast<const void*>(&vktSoundRecordGetErrorString), reinterpret_cast<const void*>(&vktSoundRecordGetError),
    reinterpret_cast<const void*>(&vktSoundRecordGetInt),         reinterpret_cast<const void*>(&vktSoundRecordSetInt),
    reinterpret_cast<const void*>(&vktSoundRecordStart),          reinterpret_cast<const void*>(&vktSoundRecordStop),
};
const u32 kRecordFlags[6] = {};
}  // namespace

void SoundRecordExtRegister() {
  ExtRegister(kExtName, kRecordTable, static_cast<s32>(sizeof kRecordTable), kRecordFlags, &SoundRecordInit,
              &SoundRecordTerminate, 0);
}

bool vktSoundRecordIsActive() { return ExtIsInitialised(ExtHash()); }

void SoundRecordStopIfRunning() {
  if (vktSoundRecordIsActive()) vktSoundRecordStop();
}

s32 SoundRecordInit() { return RecordInit(); }
void SoundRecordTerminate() { RecordTerminate(); }
