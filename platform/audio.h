// Audio devices: one output stream of interleaved 16-bit frames that the
// caller keeps queued ahead of the device, and a mono 16-bit capture source.
// Output and capture go through SDL2 audio; a null output device stands in
// where there is no sound hardware to hear.
#pragma once

#include <cstdint>

namespace vkt::platform {

struct AudioOutput;

// Opens the default output device at `rate` Hz with 1 or 2 channels and starts
// it playing (silence until frames are queued). Null when no device opens.
// When the environment names a file in VKT_AUDIO_NULL_WAV, the null device is
// opened instead and records what it plays into that WAV file.
AudioOutput* AudioOutputOpen(int rate, int channels);
// The null device: consumes queued frames at the real-time rate; `wavPath`
// (may be null or empty) receives everything it played as a WAV file.
AudioOutput* AudioOutputOpenNull(int rate, int channels, const char* wavPath);
void AudioOutputClose(AudioOutput* output);
// Frames queued and not yet played.
int AudioOutputQueuedFrames(AudioOutput* output);
bool AudioOutputQueue(AudioOutput* output, const int16_t* frames, int frameCount);
// Drops every queued frame; the device goes on playing silence.
void AudioOutputClear(AudioOutput* output);

struct AudioCapture;

// Opens the default capture device for mono 16-bit samples at `rate` Hz,
// not yet started. Null when no device opens.
AudioCapture* AudioCaptureOpen(int rate);
bool AudioCaptureStart(AudioCapture* capture);
// Waits until `count` samples were captured and copies them out; returns
// `count`, or 0 once AudioCaptureInterrupt was called.
int AudioCaptureRead(AudioCapture* capture, int16_t* out, int count);
// Makes every waiting and later read return 0; safe from any thread.
void AudioCaptureInterrupt(AudioCapture* capture);
// Stops and closes the device; no read may be running.
void AudioCaptureClose(AudioCapture* capture);

}  // namespace vkt::platform
