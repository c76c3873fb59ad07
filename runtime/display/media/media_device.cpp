// The media-device base over the platform decoder. The "graph" is a decoder
// placed among the sound output's sources: the fill thread pulls frames from
// every running device, and when one runs out it queues the end of the pass
// and tells the message thread, which runs the owner's graph events.
#include "display/media/media_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory/os_memory.h"
#include "core/thread/thread.h"
#include "display/sound/sound.h"
#include "platform/media.h"

namespace plat = vkt::platform;

namespace {

// Devices that exist, and the ones whose graph is built (mixed by the fill thread).
struct DeviceLists {
  std::mutex liveLock;
  std::vector<vktMediaDevice*> live;
  // Lock order is mixLock, then a device's lock_, as MixAll takes them. Code that holds lock_ must
  // therefore not call MixingAdd or MixingRemove.
  std::mutex mixLock;
  std::vector<vktMediaDevice*> mixing;
};
// Never destroyed: a process that ends in the middle of a run (an error that
// ends an unattended run) deletes the devices left from a static's destructor,
// which may run after this file's statics would be gone.
DeviceLists& Lists() {
  static DeviceLists* lists = new DeviceLists();
  return *lists;
}
constexpr size_t kMaxRouters = 4;
std::atomic<vktMediaDevice::EventRouter> g_routers[kMaxRouters];

// The output's extra source is set outside the list lock: a fill holds the
// mixer's lock while it takes the list lock, so the other order would deadlock.
void MixingAdd(vktMediaDevice* device) {
  {
    DeviceLists& lists = Lists();
    std::lock_guard<std::mutex> hold(lists.mixLock);
    // A device listed twice would be read and mixed twice in one fill.
    if (std::find(lists.mixing.begin(), lists.mixing.end(), device) == lists.mixing.end()) lists.mixing.push_back(device);
  }
  vktSoundExtraSourceSet(&vktMediaDevice::MixAll, nullptr);
}

// Waits for a fill that is inside the list, so the device is out of every fill afterwards.
void MixingRemove(vktMediaDevice* device) {
  DeviceLists& lists = Lists();
  std::lock_guard<std::mutex> hold(lists.mixLock);
  lists.mixing.erase(std::remove(lists.mixing.begin(), lists.mixing.end(), device), lists.mixing.end());
}

s16 Saturate(s32 v) { return static_cast<s16>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

}  // namespace

vktMediaDevice::vktMediaDevice(s32 index) : index_(index) {
  // Being listed here is what lets DeliverGraphEvent tell a living device from a stale address.
  DeviceLists& lists = Lists();
  std::lock_guard<std::mutex> hold(lists.liveLock);
  lists.live.push_back(this);
}

vktMediaDevice::~vktMediaDevice() {
  // Leaves the mix and closes the source before the buffers below are freed, since the fill thread
  // writes into scratch_ and the source may have been opened on memory_.
  vktMediaDevice::GraphRelease();
  {
    DeviceLists& lists = Lists();
    std::lock_guard<std::mutex> hold(lists.liveLock);
    lists.live.erase(std::remove(lists.live.begin(), lists.live.end(), this), lists.live.end());
  }
  vktFreeOS(memory_);
  vktFreeOS(scratch_);
}

s32 vktMediaDevice::GraphBuild() {
  std::lock_guard<std::mutex> hold(lock_);
  if (built_) return MEDIA_OK;
  // Without an open output nothing would ever pull the decoded frames.
  if (!vktSoundOutputIsOpen()) return MEDIA_NOT_BUILT;
  // The decoder is opened at the output's rate, so mixing needs no resampling and positionFrames_
  // counts output frames.
  rate_ = vktSoundOutputRateGet();
  built_ = true;
  eventsAttached_ = true;
  events_ = 0;
  run_ = PlayState::Stopped;
  return MEDIA_OK;
}

// The caller holds lock_. Clearing events_ means that a graph message already posted finds nothing
// left in EventGet. The file name, memory block and repeat count survive for another build.
void vktMediaDevice::ReleaseLocked() {
  eventsAttached_ = false;
  events_ = 0;
  plat::MediaClose(source_);
  source_ = nullptr;
  built_ = false;
  run_ = PlayState::Stopped;
  positionFrames_ = 0;
}

void vktMediaDevice::GraphRelease() {
  // Must come before lock_ is taken: MixAll holds the list lock while it waits for lock_, so the
  // reverse order could deadlock.
  MixingRemove(this);
  std::lock_guard<std::mutex> hold(lock_);
  ReleaseLocked();
}

s32 vktMediaDevice::RenderFile() {
  plat::MediaSource* source = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!built_) return MEDIA_NOT_BUILT;
    if (source_) return MEDIA_OK;
    // A memory block wins over the file name. Both are opened as stereo, the layout MixInto
    // expects in scratch_.
    source = memory_ ? plat::MediaOpenMemory(memory_, memorySize_, rate_, 2) : plat::MediaOpenFile(fileName_, rate_, 2);
    if (!source) return MEDIA_NOT_BUILT;
    source_ = source;
    positionFrames_ = 0;
  }
  // Done after lock_ is released, to keep the lock order. The device is still silent here, because
  // run_ stays Stopped until Run.
  MixingAdd(this);
  return MEDIA_OK;
}

void vktMediaDevice::FileNameSet(const char* utf8Path) {
  std::snprintf(fileName_, sizeof fileName_, "%s", utf8Path ? utf8Path : "");
}

bool vktMediaDevice::MemorySet(const void* data, size_t size) {
  // The old block goes first, so a failed or empty set leaves none and RenderFile falls back to
  // the file name.
  vktFreeOS(memory_);
  memory_ = nullptr;
  memorySize_ = 0;
  if (!data || size == 0) return false;
  memory_ = static_cast<u8*>(vktMallocOS(size));
  if (!memory_) return false;
  std::memcpy(memory_, data, size);
  memorySize_ = size;
  return true;
}

// The count is the total number of plays, the first included; 0 becomes -1, which repeats without
// end.
void vktMediaDevice::RepeatCountSet(s32 count) { playsLeft_ = count == 0 ? -1 : count; }

// Starts the next pass and returns the plays left, or 0 when there is none. With a count of 3
// successive calls give 2, 1 and 0, and the last does not restart. An endless count only moves
// further below 0, so it keeps restarting.
s32 vktMediaDevice::Replay() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!source_) return 0;
    if (playsLeft_ != 0) --playsLeft_;
    if (playsLeft_ == 0) return 0;
  }
  // Seek and Run take lock_ themselves and the mutex is not recursive, so it is released above.
  // Seek must come first: it puts the source back at its start before Run lets the fill thread
  // read.
  Seek(0);
  Run();
  return playsLeft_;
}

void vktMediaDevice::Seek(u64 ms) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!source_) return;
  // The position moves only if the decoder did: 2000 ms at 48000 Hz is frame 96000.
  if (plat::MediaSeekMs(source_, static_cast<int64_t>(ms)))
    positionFrames_ = ms * static_cast<u64>(rate_) / 1000;
  if (run_ == PlayState::Ended) run_ = PlayState::Paused;  // a seek back into the file has frames again
}

s32 vktMediaDevice::Stop() {
  std::lock_guard<std::mutex> hold(lock_);
  // The source and its position are kept, so a later Run goes on from the same place.
  run_ = PlayState::Stopped;
  return MEDIA_OK;
}

s32 vktMediaDevice::Pause() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!source_) return MEDIA_PAUSE_FAILED;
  // A finished pass stays Ended; only a seek turns it into a paused one.
  if (run_ != PlayState::Ended) run_ = PlayState::Paused;
  return MEDIA_OK;
}

s32 vktMediaDevice::Run() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!source_) return MEDIA_RUN_FAILED;
  run_ = PlayState::Running;
  return MEDIA_OK;
}

u64 vktMediaDevice::PositionGet() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!source_ || rate_ <= 0) return 0;
  // Counts frames handed to the output, which may run ahead of what is heard.
  return positionFrames_ * 1000 / static_cast<u64>(rate_);
}

u64 vktMediaDevice::DurationGet() {
  std::lock_guard<std::mutex> hold(lock_);
  return source_ ? static_cast<u64>(plat::MediaDurationMs(source_)) : 0;
}

void vktMediaDevice::EventsDetach() {
  std::lock_guard<std::mutex> hold(lock_);
  // Stops further posts only: events are still recorded for EventGet, and a message already posted
  // still arrives.
  eventsAttached_ = false;
}

void vktMediaDevice::VolumeSet(s32 volume) {
  s32 attenuation = vktMediaVolumeToAttenuation(std::clamp(volume, 0, 256));
  // Hundredths of a decibel to an amplitude factor: divided by 100 and by 20. Volume 128 gives
  // -1249, a factor of about 0.237 and a gain_ of about 15559.
  double gain = attenuation <= -10000 ? 0.0 : std::pow(10.0, attenuation / 2000.0);
  std::lock_guard<std::mutex> hold(lock_);
  gain_ = static_cast<s32>(std::lround(gain * 65536.0));
}

bool vktMediaDevice::EventGet(s32* event) {
  std::lock_guard<std::mutex> hold(lock_);
  // Lowest number first, one event a call, so callers loop until false. Equal events queued before
  // being taken share one bit and are reported once.
  for (s32 e = MEDIA_EVENT_COMPLETE; e <= MEDIA_EVENT_ERROR_ABORT; ++e) {
    if (events_ & (1u << e)) {
      events_ &= ~(1u << e);
      *event = e;
      return true;
    }
  }
  return false;
}

// Called with lock_ held, on the fill thread.
void vktMediaDevice::EventQueue(s32 event) {
  events_ |= 1u << event;
  if (eventsAttached_) MessageThreadPost(kMessageMediaGraphEvent, reinterpret_cast<u64>(this), 0);
}

void vktMediaDevice::MixInto(s16* target, s32 frames, s32 channels) {
  std::lock_guard<std::mutex> hold(lock_);
  if (run_ != PlayState::Running || !source_) return;
  if (scratchFrames_ < frames) {
    // The result is checked before scratch_ is replaced, so a failed growth keeps the old buffer;
    // the device just skips this fill without advancing.
    auto* grown = static_cast<s16*>(vktReallocOS(scratch_, static_cast<size_t>(frames) * 2 * sizeof(s16)));
    if (!grown) return;
    scratch_ = grown;
    scratchFrames_ = frames;
  }
  s32 got = plat::MediaRead(source_, scratch_, frames);
  positionFrames_ += static_cast<u64>(got);
  const s64 gain = gain_;
  for (s32 f = 0; f < got; ++f) {
    // The gain is 16.16 and a 64-bit product cannot overflow: 20000 at gain 32768 gives 10000.
    s32 left = static_cast<s32>((scratch_[2 * f] * gain) >> 16);
    s32 right = static_cast<s32>((scratch_[2 * f + 1] * gain) >> 16);
    if (channels == 2) {
      target[2 * f] = Saturate(target[2 * f] + left);
      target[2 * f + 1] = Saturate(target[2 * f + 1] + right);
    } else {
      // Other outputs get one sample a frame, the mean of left and right.
      target[f] = Saturate(target[f] + (left + right) / 2);
    }
  }
  // A short read marks the end of the pass. If the file ends exactly on a fill boundary, the next
  // fill reads 0 frames and ends it. Leaving Running keeps later fills from queuing the event
  // again.
  if (got < frames) {
    run_ = PlayState::Ended;
    EventQueue(MEDIA_EVENT_COMPLETE);
  }
}

void vktMediaDevice::MixAll(void*, s16* target, s32 frames, s32 channels) {
  DeviceLists& lists = Lists();
  std::lock_guard<std::mutex> hold(lists.mixLock);
  for (vktMediaDevice* device : lists.mixing) device->MixInto(target, frames, channels);
}

void vktMediaDevice::EventRouterAdd(EventRouter router) {
  for (auto& slot : g_routers) {
    EventRouter empty = nullptr;
    // Takes the first empty slot in one atomic step, so two owners adding at once cannot claim the
    // same one. With all slots taken the router is not added.
    if (slot.load() == router || slot.compare_exchange_strong(empty, router)) return;
  }
}

void vktMediaDevice::EventRouterRemove(EventRouter router) {
  for (auto& slot : g_routers) {
    EventRouter expected = router;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

void vktMediaDevice::DeliverGraphEvent(u64 device) {
  bool routed = false;
  for (auto& slot : g_routers) {
    if (EventRouter router = slot.load()) {
      routed = true;
      if (router(device)) return;
    }
  }
  // Once any router is set, an event none of them claims is dropped, without trying the live list.
  if (routed) return;
  DeviceLists& lists = Lists();
  std::lock_guard<std::mutex> hold(lists.liveLock);
  auto* d = reinterpret_cast<vktMediaDevice*>(device);
  // The address is compared, not dereferenced, until it is found in the list. liveLock stays held
  // during GraphEvents, so an override must not create or delete a device there: both take this
  // lock again.
  if (std::find(lists.live.begin(), lists.live.end(), d) != lists.live.end()) d->GraphEvents();
}

s32 vktMediaVolumeToAttenuation(s32 volume) {
  if (volume <= 0) return -10000;
  // Rounds towards 0. Volume 1 gives -9994, still above the floor that stands for silence.
  double hundredths = std::ceil(std::log10(volume / 256.0) * 4150.0);
  return hundredths < -10000.0 ? -10000 : static_cast<s32>(hundredths);
}

s32 vktMediaWriteBufferToFile(const char* path, const void* data, size_t size) {
  FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return 7;
  size_t written = size ? std::fwrite(data, 1, size, f) : 0;
  // Closed before the removal below, since some platforms refuse to delete an open file.
  std::fclose(f);
  if (written < size) {
    std::remove(path);
    return 18;
  }
  return 0;
}

s32 vktMediaTempPathMake(const char* name, char* out) {
  std::error_code failed;
  std::string folder = std::filesystem::temp_directory_path(failed).string();
  if (failed || folder.empty() || folder.size() >= 260) return 7;
  if (folder.back() != '/') folder += '/';
  std::string joined = folder + (name ? name : "");
  // 260 characters and the terminator just fill the 261 bytes of out, which is left untouched on
  // failure.
  if (joined.size() > 260) return 7;
  std::memcpy(out, joined.c_str(), joined.size() + 1);
  return 0;
}

void vktMediaDeviceTableClear(vktMediaDeviceTable* table) {
  if (!table || !table->devices) return;
  // The scan stops when liveCount reaches 0, so the count must match the filled slots or later
  // devices would not be deleted.
  for (s32 i = 0; i < table->capacity && table->liveCount > 0; ++i) {
    if (!table->devices[i]) continue;
    delete table->devices[i];
    table->devices[i] = nullptr;
    --table->liveCount;
  }
  table->liveCount = 0;
  vktFreeOS(table->devices);
  table->devices = nullptr;
}
