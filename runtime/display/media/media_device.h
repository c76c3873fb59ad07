// The media-device base: one decoded media file that plays into the sound
// output, owned by the message thread. It builds its playback "graph" (the
// decoder and its place among the output's sources), runs, pauses, stops,
// seeks and loops it, and reports the end of a pass to the message thread as
// a graph event (message 0x8201 with the device as the parameter).
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "vkt/vkt_api_types.h"

namespace vkt::platform {
struct MediaSource;
}
struct vktFile;

constexpr u32 kMessageMediaGraphEvent = 0x8201;
constexpr s32 kMediaFileNameChars = 262;

enum MediaStatus : s32 { MEDIA_STOPPED = 1, MEDIA_PAUSED = 2, MEDIA_PLAYING = 3, MEDIA_FAILED = 4 };
enum MediaResult : s32 { MEDIA_OK = 0, MEDIA_NOT_BUILT = 3, MEDIA_PAUSE_FAILED = 11, MEDIA_STOP_FAILED = 12,
                         MEDIA_RUN_FAILED = 13 };
enum MediaEvent : s32 { MEDIA_EVENT_COMPLETE = 1, MEDIA_EVENT_USER_ABORT = 2, MEDIA_EVENT_ERROR_ABORT = 3 };

class vktMediaDevice {
 public:
  explicit vktMediaDevice(s32 index);
  virtual ~vktMediaDevice();
  vktMediaDevice(const vktMediaDevice&) = delete;
  vktMediaDevice& operator=(const vktMediaDevice&) = delete;

  virtual s32 GraphBuild();
  virtual void GraphRelease();
  virtual void GraphEvents() {}
  virtual s32 Replay();
  virtual void Seek(u64 ms);
  virtual void Reserved() {}
  virtual s32 Stop();
  virtual s32 Pause();
  virtual s32 Run();

  // Opens the file (or the memory block) in the built graph; 0 or 3.
  s32 RenderFile();
  void FileNameSet(const char* utf8Path);
  const char* FileNameGet() const { return fileName_; }
  // Plays from a copy of `data` instead of the file name; false without memory.
  bool MemorySet(const void* data, size_t size);
  void RepeatCountSet(s32 count);
  s32 PlaysLeft() const { return playsLeft_; }
  // The message thread's graph events set the status the application reads.
  s32 StatusGet() const { return status_.load(std::memory_order_acquire); }
  void StatusSet(s32 status) { status_.store(status, std::memory_order_release); }
  s32 Index() const { return index_; }
  u64 PositionGet();
  u64 DurationGet();
  void EventsDetach();
  void VolumeSet(s32 volume);
  // Takes the next queued graph event; false when none is queued.
  bool EventGet(s32* event);

  // Mixes every running device into the output (the sound module's extra source).
  static void MixAll(void* context, s16* target, s32 frames, s32 channels);
  // Runs the graph events of `device` when it still exists (message thread).
  // An owner that guards its devices with a lock of its own routes the
  // delivery through that lock and checks the device against its table; a
  // router answers false for a device that is not its own. Each owner (audio,
  // video) adds its router; the first that knows the device takes the event.
  using EventRouter = bool (*)(u64 device);
  static void EventRouterAdd(EventRouter router);
  static void EventRouterRemove(EventRouter router);
  static void DeliverGraphEvent(u64 device);

 private:
  enum class PlayState : u8 { Stopped, Paused, Running, Ended };
  void MixInto(s16* target, s32 frames, s32 channels);
  void EventQueue(s32 event);
  void ReleaseLocked();

  char fileName_[kMediaFileNameChars * 3] = {};  // UTF-8: up to 261 characters
  s32 index_;
  s32 playsLeft_ = 0;
  std::atomic<s32> status_{MEDIA_STOPPED};

  std::mutex lock_;  // the fill thread mixes while the message thread drives
  bool built_ = false;
  bool eventsAttached_ = false;
  vkt::platform::MediaSource* source_ = nullptr;
  u8* memory_ = nullptr;
  size_t memorySize_ = 0;
  PlayState run_ = PlayState::Stopped;
  u64 positionFrames_ = 0;
  s32 rate_ = 44100;
  s32 gain_ = 65536;  // 16.16
  u32 events_ = 0;    // bit n: event n queued
  s16* scratch_ = nullptr;
  s32 scratchFrames_ = 0;
};

// Hundredths of a decibel for a 0..256 volume: 0 gives -10000, 256 gives 0.
s32 vktMediaVolumeToAttenuation(s32 volume);
// 0, 7 when the path cannot be opened, 18 on a short write (the file is removed).
s32 vktMediaWriteBufferToFile(const char* path, const void* data, size_t size);
// The temporary folder joined with `name` into `out` (261 bytes); 0 or 7.
s32 vktMediaTempPathMake(const char* name, char* out);

// Devices of one owner, by slot.
struct vktMediaDeviceTable {
  vktMediaDevice** devices;
  s32 capacity;
  s32 liveCount;
};
void vktMediaDeviceTableClear(vktMediaDeviceTable* table);

// Names a media file's container and codecs from its start (JPEG, SWF, or an
// MP4/3GPP box tree); see media_probe.cpp for the numbers.
bool vktMediaProbeFile(vktFile* file, s32* container, s32* videoCodec, s32* audioCodec);
