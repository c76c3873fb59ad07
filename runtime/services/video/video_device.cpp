// The video device and its frame writer.
#include "services/video/video_device.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/thread/thread.h"
#include "display/surface/surface.h"
#include "platform/video.h"

namespace plat = vkt::platform;

namespace {

// The steady clock only moves forward, so a change of the system time cannot make pictures jump.
// Its epoch is arbitrary, which is why the device works with differences between two readings.
u64 SteadyMs() {
  return static_cast<u64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
}

s32 BytesPerPixel(u32 pixelType) { return pixelType == kPixel565 ? 2 : 4; }

}  // namespace

// ---- VideoFrameWriter ----

VideoFrameWriter::~VideoFrameWriter() { Close(); }

bool VideoFrameWriter::OpenFile(const char* hostPath) {
  // Closing first means a failed open leaves source_ null instead of pointing at the previous
  // video.
  Close();
  source_ = plat::VideoOpenFile(hostPath);
  return source_ != nullptr;
}

bool VideoFrameWriter::OpenMemory(const void* data, size_t size) {
  Close();
  source_ = plat::VideoOpenMemory(data, size);
  return source_ != nullptr;
}

void VideoFrameWriter::Close() {
  plat::VideoClose(source_);
  source_ = nullptr;
}

bool VideoFrameWriter::TargetSet(s32 width, s32 height, u32 pixelType) {
  if (width <= 0 || height <= 0 || (pixelType != kPixel565 && pixelType != kPixel8888)) return false;
  size_t pitch = static_cast<size_t>(width) * static_cast<size_t>(BytesPerPixel(pixelType));
  size_t bytes = pitch * static_cast<size_t>(height);
  // Dividing back catches a byte count that wrapped around, and the pitch must also fit the s32
  // field. Rows have no padding: 101 pixels of 565 give a pitch of 202. A refused size leaves the
  // earlier frame and its dimensions as they were.
  if (bytes / pitch != static_cast<size_t>(height) || pitch > 0x7FFFFFFF) return false;
  frame_.assign(bytes, 0);
  width_ = width;
  height_ = height;
  pitch_ = static_cast<s32>(pitch);
  pixelType_ = pixelType;
  return true;
}

s32 VideoFrameWriter::Decode(s64* ptsMs) {
  int64_t pts = 0;
  plat::VideoRead r = plat::VideoNextFrame(source_, &pts);
  // The time is written whatever the result, so callers may use it only after a return of 1.
  if (ptsMs) *ptsMs = pts;
  return r == plat::VideoRead::Frame ? 1 : (r == plat::VideoRead::End ? 0 : -1);
}

bool VideoFrameWriter::Scale() {
  if (frame_.empty()) return false;
  return plat::VideoScaleInto(source_, frame_.data(), pitch_,
                              pixelType_ == kPixel565 ? plat::VideoPixels::Rgb565 : plat::VideoPixels::Xrgb8888,
                              width_, height_);
}

bool VideoFrameWriter::Rewind() { return plat::VideoRewind(source_); }

// Clips the frame against the surface and copies row by row without converting pixels, so both
// must share one pixel type. With x = -10, a frame 100 wide and a surface 64 wide, left is 0 and
// right is min(90, 64) = 64: each row copies 64 pixels starting at frame column 10. The far edges
// are added in 64 bits so a large offset cannot overflow.
void VideoFrameWriter::CopyInto(void* surface, s32 surfaceWidth, s32 surfaceHeight, s32 surfacePitch, s32 x,
                                s32 y) const {
  if (!surface || frame_.empty()) return;
  s32 left = std::max(x, 0), top = std::max(y, 0);
  s32 right = static_cast<s32>(std::min<s64>(static_cast<s64>(x) + width_, surfaceWidth));
  s32 bottom = static_cast<s32>(std::min<s64>(static_cast<s64>(y) + height_, surfaceHeight));
  if (right <= left || bottom <= top) return;
  const s32 bpp = BytesPerPixel(pixelType_);
  const size_t rowBytes = static_cast<size_t>(right - left) * static_cast<size_t>(bpp);
  for (s32 row = top; row < bottom; ++row) {
    const u8* from = frame_.data() + static_cast<size_t>(row - y) * static_cast<size_t>(pitch_) +
                     static_cast<size_t>(left - x) * static_cast<size_t>(bpp);
    u8* to = static_cast<u8*>(surface) + static_cast<size_t>(row) * static_cast<size_t>(surfacePitch) +
             static_cast<size_t>(left) * static_cast<size_t>(bpp);
    std::memcpy(to, from, rowBytes);
  }
}

// ---- vktVideoDevice ----

vktVideoDevice::vktVideoDevice() : vktMediaDevice(0) {}

// The decoder thread uses the members, and destroying a std::thread that is still joinable ends
// the process, so it is joined before they go.
vktVideoDevice::~vktVideoDevice() { vktVideoDevice::GraphRelease(); }

s32 vktVideoDevice::GraphBuild() {
  // Without a sound output the pictures still play, silently.
  audio_ = vktMediaDevice::GraphBuild() == MEDIA_OK;
  return MEDIA_OK;
}

bool vktVideoDevice::VideoMemorySet(const void* data, size_t size) {
  // Empty data is refused because an empty memory_ is what tells RenderVideo to open the file name
  // instead.
  if (!data || size == 0) return false;
  try {
    memory_.assign(static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
  } catch (...) {
    return false;
  }
  return true;
}

// The pictures are opened and sized before the sound, and the thread starts last because it uses
// writer_ without the lock while decoding. An earlier decoder thread must have been joined through
// GraphRelease before this is called again.
s32 vktVideoDevice::RenderVideo() {
  bool opened = memory_.empty() ? writer_.OpenFile(FileNameGet()) : writer_.OpenMemory(memory_.data(), memory_.size());
  vktSurfaceImage surface{};
  if (!opened || !SurfaceImageGet(&surface) || !writer_.TargetSet(rect_.width, rect_.height, surface.pixelType))
    return MEDIA_NOT_BUILT;
  if (audio_) {
    // The sound plays from the same bytes; a file without sound plays silently.
    if (!memory_.empty()) MemorySet(memory_.data(), memory_.size());
    audio_ = RenderFile() == MEDIA_OK;
  }
  std::lock_guard<std::mutex> hold(lock_);
  // DecoderStop leaves quit_ set, and a new thread would return at once if it stayed so. With
  // running_ false the thread idles until Run.
  quit_ = false;
  running_ = false;
  ended_ = false;
  end_ = Pending::None;
  clockBaseMs_ = 0;
  try {
    decoder_ = std::thread(&vktVideoDevice::DecoderLoop, this);
  } catch (...) {
    return MEDIA_NOT_BUILT;
  }
  return MEDIA_OK;
}

// The flag changes under the lock so the waiting loop cannot miss it, but the join happens
// outside, since the loop needs the same lock to get out.
void vktVideoDevice::DecoderStop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  if (decoder_.joinable()) decoder_.join();
}

// The thread is joined before the writer closes because it reads the source without the lock.
// Clearing frameReady_ and end_ leaves nothing to take for an event that is still queued.
void vktVideoDevice::GraphRelease() {
  DecoderStop();
  writer_.Close();
  vktMediaDevice::GraphRelease();
  std::lock_guard<std::mutex> hold(lock_);
  running_ = false;
  frameReady_ = false;
  end_ = Pending::None;
}

u64 vktVideoDevice::ClockMs() {
  std::lock_guard<std::mutex> hold(lock_);
  // With a base of 500, a start at 10000 and a steady time of 10250 the clock reads 750; while
  // paused it stays at the base.
  return running_ ? clockBaseMs_ + (SteadyMs() - clockStartedAt_) : clockBaseMs_;
}

// The base counts its passes by the sound; a video may have none, so the passes are counted here.
s32 vktVideoDevice::Replay() {
  // A count of 3 becomes 2, is stored and the video restarts; a count of 1 becomes 0 and nothing
  // restarts. A negative count is left alone and restarts each time.
  s32 left = PlaysLeft();
  if (left > 0) --left;
  if (left == 0) return 0;
  if (left > 0) RepeatCountSet(left);
  Seek(0);
  Run();
  return left;
}

void vktVideoDevice::Seek(u64 ms) {
  vktMediaDevice::Seek(ms);
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Only the start is a place the pictures go back to: replays seek there.
    rewind_ = true;
    ended_ = false;
    clockBaseMs_ = 0;
    // running_ stays true at the end of the stream, so the Run in Replay would not take a new
    // start time. Without this line the next pass would begin with the clock already at the old
    // pass's length.
    clockStartedAt_ = SteadyMs();
  }
  wake_.notify_all();
}

s32 vktVideoDevice::Stop() {
  vktMediaDevice::Stop();
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The elapsed time is folded into the base before running_ is cleared; a second stop then adds
    // nothing.
    if (running_) clockBaseMs_ += SteadyMs() - clockStartedAt_;
    running_ = false;
    frameReady_ = false;  // scaled before the stop: never shown
  }
  wake_.notify_all();
  return MEDIA_OK;
}

s32 vktVideoDevice::Pause() {
  if (!decoder_.joinable()) return MEDIA_PAUSE_FAILED;
  if (audio_) vktMediaDevice::Pause();
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (running_) clockBaseMs_ += SteadyMs() - clockStartedAt_;
    running_ = false;
  }
  wake_.notify_all();
  return MEDIA_OK;
}

s32 vktVideoDevice::Run() {
  if (!decoder_.joinable()) return MEDIA_RUN_FAILED;
  // When the sound fails to start, running_ is still untouched, so the pictures do not begin
  // without it.
  if (audio_ && vktMediaDevice::Run() != MEDIA_OK) return MEDIA_RUN_FAILED;
  bool frameWaiting;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A Run while already running must keep the old start time, or the time played since then
    // would drop off the clock.
    if (!running_) clockStartedAt_ = SteadyMs();
    running_ = true;
    frameWaiting = frameReady_;
  }
  wake_.notify_all();
  // ShowPending left frameReady_ set during the pause, and the decoder posts only when that flag
  // turns true, so no other event would come for this frame.
  if (frameWaiting) Post();  // the frame a pause held back
  return MEDIA_OK;
}

void vktVideoDevice::Post() { MessageThreadPost(kMessageMediaGraphEvent, reinterpret_cast<u64>(this), 0); }

// The decoder thread: decode one picture ahead, wait for its time on the
// clock (which stands still while paused), scale it, hand it to the message thread.
void vktVideoDevice::DecoderLoop() {
  // The lock is released only for waiting, decoding, rewinding and posting, so Pause or ClockMs
  // need not wait for a slow decode. After such a gap the loop starts over, because the flags may
  // have changed.
  std::unique_lock<std::mutex> hold(lock_);
  bool havePicture = false;
  s64 pts = 0;
  while (!quit_) {
    if (rewind_) {
      // Cleared before unlocking, so a Seek that arrives during the rewind sets it again and is
      // not lost.
      rewind_ = false;
      havePicture = false;
      hold.unlock();
      bool rewound = writer_.Rewind();
      hold.lock();
      if (!rewound) {
        end_ = Pending::Failed;
        ended_ = true;
        hold.unlock();
        Post();
        hold.lock();
      }
      continue;
    }
    if (!running_ || ended_) {
      wake_.wait(hold);
      continue;
    }
    if (!havePicture) {
      hold.unlock();
      s32 got = writer_.Decode(&pts);
      hold.lock();
      if (got <= 0) {
        ended_ = true;
        end_ = got == 0 ? Pending::Ended : Pending::Failed;
        hold.unlock();
        Post();
        hold.lock();
        continue;
      }
      havePicture = true;
      continue;  // look at quit, rewind and pause again before waiting
    }
    u64 now = clockBaseMs_ + (SteadyMs() - clockStartedAt_);
    if (static_cast<u64>(pts) > now) {
      // A picture due at 400 with the clock at 360 waits at most 40 ms; a notify ends the wait
      // early and the flags are checked again. A late picture is scaled at once.
      wake_.wait_for(hold, std::chrono::milliseconds(static_cast<u64>(pts) - now));
      continue;
    }
    bool scaled = writer_.Scale();  // under the lock: the message thread copies from the same frame
    havePicture = false;
    // If the last frame has not been shown yet, this one has overwritten it and the event already
    // posted will show the newer picture.
    if (scaled && !frameReady_) {
      frameReady_ = true;
      hold.unlock();
      Post();
      hold.lock();
    }
  }
}

vktVideoDevice::Pending vktVideoDevice::TakeEnd() {
  std::lock_guard<std::mutex> hold(lock_);
  Pending end = end_;
  // Reading and clearing under one lock hands each end to a single caller, however many events
  // arrive.
  end_ = Pending::None;
  return end;
}

void vktVideoDevice::ShowPending() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A frame scaled just before a pause can be announced just after it: it
    // waits for the resume, so nothing reaches the surface once the pause has
    // returned (the application may read the picture then).
    if (!frameReady_ || !running_) return;
    // Cleared before the surface checks, so a surface that does not fit drops this frame but the
    // decoder can still announce the next.
    frameReady_ = false;
    vktSurfaceImage surface{};
    if (!SurfaceImageGet(&surface) || surface.pixelType != writer_.PixelType()) return;
    writer_.CopyInto(surface.pixels, surface.width, surface.height, surface.pitch, rect_.x, rect_.y);
  }
  SurfacePresentNow();
}
