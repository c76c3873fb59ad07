// The video device: one video on the media-device base. The base plays the
// file's sound into the mixer; a decoder thread of the device's own decodes
// the pictures, waits for each one's time on the playback clock and scales it
// into a frame of the surface's format. The message thread copies the frame
// into the surface rectangle and presents it, so the surface is only ever
// touched there. The end of the stream and decoding errors reach the message
// thread as graph events (0x8201), as the sound's end does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "display/media/media_device.h"

namespace vkt::platform {
struct VideoSource;
}

// A rectangle of the surface in surface pixels; may lie partly off it.
struct VideoRect {
  s32 x, y, width, height;
};

// Decodes and scales the pictures of one source into a frame of the target's
// size and format; shared by the device's thread and the video benchmark.
class VideoFrameWriter {
 public:
  VideoFrameWriter() = default;
  ~VideoFrameWriter();
  VideoFrameWriter(const VideoFrameWriter&) = delete;
  VideoFrameWriter& operator=(const VideoFrameWriter&) = delete;

  bool OpenFile(const char* hostPath);
  bool OpenMemory(const void* data, size_t size);
  void Close();
  // The frame's size and pixel type (the surface's 565 or 8888).
  bool TargetSet(s32 width, s32 height, u32 pixelType);
  // 1 a frame was decoded (its time in *ptsMs), 0 end of stream, -1 failure.
  s32 Decode(s64* ptsMs);
  // Scales the decoded picture into the frame; false on a scaler failure.
  bool Scale();
  bool Rewind();
  const u8* Pixels() const { return frame_.data(); }
  s32 Pitch() const { return pitch_; }
  s32 Width() const { return width_; }
  s32 Height() const { return height_; }
  u32 PixelType() const { return pixelType_; }
  // Copies the part of the frame that falls on the surface, placed at (x, y).
  void CopyInto(void* surface, s32 surfaceWidth, s32 surfaceHeight, s32 surfacePitch, s32 x, s32 y) const;

 private:
  vkt::platform::VideoSource* source_ = nullptr;
  std::vector<u8> frame_;
  s32 width_ = 0, height_ = 0, pitch_ = 0;
  u32 pixelType_ = 0;
};

class vktVideoDevice : public vktMediaDevice {
 public:
  vktVideoDevice();
  ~vktVideoDevice() override;

  s32 GraphBuild() override;
  void GraphRelease() override;
  s32 Replay() override;
  void Seek(u64 ms) override;
  s32 Stop() override;
  s32 Pause() override;
  s32 Run() override;

  // Keeps a copy of the data and plays from it instead of the file name.
  bool VideoMemorySet(const void* data, size_t size);
  void RectSet(const VideoRect& rect) { rect_ = rect; }
  // Opens the pictures (and the sound, when there is any and an output is open); 0 or 3.
  s32 RenderVideo();
  // Milliseconds of the playback clock.
  u64 ClockMs();

  // Graph events reach the video module's router (not GraphEvents), which
  // takes these on the message thread under its own lock.
  enum class Pending { None, Ended, Failed };
  Pending TakeEnd();
  // Copies a new frame into the surface and presents it (message thread).
  void ShowPending();

 private:
  void DecoderLoop();
  void DecoderStop();
  void Post();

  VideoFrameWriter writer_;
  std::vector<u8> memory_;
  VideoRect rect_{};
  bool audio_ = false;

  std::mutex lock_;  // everything below
  std::condition_variable wake_;
  std::thread decoder_;
  bool quit_ = false;
  bool running_ = false;
  bool rewind_ = false;
  bool frameReady_ = false;
  bool ended_ = false;
  Pending end_ = Pending::None;
  u64 clockBaseMs_ = 0;       // clock value when it last started running
  u64 clockStartedAt_ = 0;    // steady time then
};
