// SDL2 audio: the output queue the fill thread keeps topped up, and a capture
// device whose callback hands samples to a waiting reader.
#include <SDL2/SDL.h>
#include <dirent.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/audio.h"
#include "platform/sdl_init.h"

namespace vkt::platform {

// The null device (audio_null.cpp).
AudioOutput* NullOutputOpen(int rate, int channels, const char* wavPath);
void NullOutputClose(AudioOutput* output);
int NullOutputQueuedFrames(AudioOutput* output);
bool NullOutputQueue(AudioOutput* output, const int16_t* frames, int frameCount);
void NullOutputClear(AudioOutput* output);
bool NullOutputIs(const AudioOutput* output);

namespace {

struct SdlOutput {
  int kind;  // first field of every output; 1 = SDL
  SDL_AudioDeviceID device;
  int channels;
};

constexpr int kSdlKind = 1;

// SDL tries every output driver it was built with, and some of them (ALSA
// without a card, JACK without a server) print screens of their own errors on
// standard error before failing. Left to choose, we try only the drivers a
// desktop has, the sound server first, and ALSA only where the kernel shows a
// playback device. A driver named in SDL_AUDIODRIVER is used as given.
constexpr const char* kDesktopDrivers[] = {"pipewire", "pulseaudio", "alsa"};

bool KernelHasPlaybackDevice() {
  DIR* folder = opendir("/dev/snd");
  if (!folder) return false;
  bool found = false;
  while (dirent* entry = readdir(folder)) {
    size_t length = std::strlen(entry->d_name);
    // ALSA's playback nodes are named pcmC<card>D<device>p.
    if (length > 4 && !std::strncmp(entry->d_name, "pcmC", 4) && entry->d_name[length - 1] == 'p') found = true;
  }
  closedir(folder);
  return found;
}

bool DriverWorthTrying(const char* driver) {
  return std::strcmp(driver, "alsa") != 0 || KernelHasPlaybackDevice();
}

// Brings SDL audio up and opens a device with `open`; the subsystem stays up
// (one reference) exactly when a device was opened.
template <typename Open>
SDL_AudioDeviceID OpenOnAudioDriver(Open open) {
  auto tryCurrent = [&]() -> SDL_AudioDeviceID {
    if (!SdlSubsystemInit(SDL_INIT_AUDIO)) return 0;
    SDL_AudioDeviceID device = open();
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
  };
  const char* named = std::getenv("SDL_AUDIODRIVER");
  if (SDL_WasInit(SDL_INIT_AUDIO) || (named && *named)) return tryCurrent();
  SDL_AudioDeviceID device = 0;
  for (const char* driver : kDesktopDrivers) {
    if (!DriverWorthTrying(driver)) continue;
    SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    device = tryCurrent();
    if (device != 0) break;
  }
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return device;
}

SdlOutput* AsSdl(AudioOutput* output) {
  auto* sdl = reinterpret_cast<SdlOutput*>(output);
  return sdl && sdl->kind == kSdlKind ? sdl : nullptr;
}

}  // namespace

AudioOutput* AudioOutputOpen(int rate, int channels) {
  if (const char* wav = std::getenv("VKT_AUDIO_NULL_WAV")) return NullOutputOpen(rate, channels, wav);
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 1024;
  want.callback = nullptr;  // queued
  SDL_AudioDeviceID device = OpenOnAudioDriver([&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); });
  if (device == 0) return nullptr;
  auto* output = new SdlOutput{kSdlKind, device, channels};
  SDL_PauseAudioDevice(device, 0);
  return reinterpret_cast<AudioOutput*>(output);
}

AudioOutput* AudioOutputOpenNull(int rate, int channels, const char* wavPath) {
  return NullOutputOpen(rate, channels, wavPath);
}

void AudioOutputClose(AudioOutput* output) {
  if (!output) return;
  if (NullOutputIs(output)) return NullOutputClose(output);
  SdlOutput* sdl = AsSdl(output);
  SDL_CloseAudioDevice(sdl->device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  delete sdl;
}

int AudioOutputQueuedFrames(AudioOutput* output) {
  if (NullOutputIs(output)) return NullOutputQueuedFrames(output);
  SdlOutput* sdl = AsSdl(output);
  return static_cast<int>(SDL_GetQueuedAudioSize(sdl->device) / (2u * static_cast<unsigned>(sdl->channels)));
}

bool AudioOutputQueue(AudioOutput* output, const int16_t* frames, int frameCount) {
  if (NullOutputIs(output)) return NullOutputQueue(output, frames, frameCount);
  SdlOutput* sdl = AsSdl(output);
  Uint32 bytes = static_cast<Uint32>(frameCount) * 2u * static_cast<Uint32>(sdl->channels);
  return SDL_QueueAudio(sdl->device, frames, bytes) == 0;
}

void AudioOutputClear(AudioOutput* output) {
  if (NullOutputIs(output)) return NullOutputClear(output);
  SDL_ClearQueuedAudio(AsSdl(output)->device);
}

struct AudioCapture {
  SDL_AudioDeviceID device = 0;
  std::mutex lock;
  std::condition_variable ready;
  std::deque<int16_t> samples;
  bool interrupted = false;
};

namespace {

// Runs on SDL's audio thread: only queues the samples and wakes the reader.
void SDLCALL CaptureCallback(void* context, Uint8* stream, int length) {
  auto* capture = static_cast<AudioCapture*>(context);
  const auto* in = reinterpret_cast<const int16_t*>(stream);
  int count = length / 2;
  {
    std::lock_guard<std::mutex> hold(capture->lock);
    capture->samples.insert(capture->samples.end(), in, in + count);
  }
  capture->ready.notify_all();
}

}  // namespace

AudioCapture* AudioCaptureOpen(int rate) {
  auto* capture = new AudioCapture;
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &CaptureCallback;
  want.userdata = capture;
  capture->device = OpenOnAudioDriver([&] { return SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0); });
  if (capture->device == 0) {
    delete capture;
    return nullptr;
  }
  return capture;
}

bool AudioCaptureStart(AudioCapture* capture) {
  if (!capture || capture->device == 0) return false;
  SDL_PauseAudioDevice(capture->device, 0);
  return SDL_GetAudioDeviceStatus(capture->device) == SDL_AUDIO_PLAYING;
}

int AudioCaptureRead(AudioCapture* capture, int16_t* out, int count) {
  std::unique_lock<std::mutex> hold(capture->lock);
  capture->ready.wait(hold, [&] { return capture->interrupted || capture->samples.size() >= size_t(count); });
  if (capture->interrupted) return 0;
  auto first = capture->samples.begin();
  std::copy(first, first + count, out);
  capture->samples.erase(first, first + count);
  return count;
}

void AudioCaptureInterrupt(AudioCapture* capture) {
  {
    std::lock_guard<std::mutex> hold(capture->lock);
    capture->interrupted = true;
  }
  capture->ready.notify_all();
}

void AudioCaptureClose(AudioCapture* capture) {
  if (!capture) return;
  SDL_CloseAudioDevice(capture->device);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  delete capture;
}

}  // namespace vkt::platform
