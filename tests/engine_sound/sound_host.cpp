/*
 * Plays the sound module into a raw file of 16-bit values and reads that file back. Start selects
 * the disk driver, brings the module up and records whether frames are stereo; waiting and reading
 * size their frames by that record. Reading everything played needs Stop first, while the file is
 * complete only then.
 */
#include "sound_host.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "core/switchboard/switchboard.h"
#include "display/sound/sound.h"
#include "display/sound/sound_internal.h"

namespace soundhost {
namespace {

bool g_running = false;
// Stop leaves this as it is, so the file can still be split into frames afterwards.
bool g_stereo = true;

std::vector<s16> ReadValues(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // An odd last byte is dropped.
  std::vector<s16> values(bytes.size() / 2);
  std::memcpy(values.data(), bytes.data(), values.size() * 2);
  return values;
}

}  // namespace

// The environment must be set before vktSoundInit, as SDL picks its driver when audio starts.
bool Start(const std::string& outFile, std::string* why) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", outFile.c_str(), 1);
  SubsystemMarkOn(SUBSYS_SOUND);
  if (vktSoundInit() != 0) {
    SubsystemMarkOff(SUBSYS_SOUND);
    if (why) *why = "vktSoundInit";
    return false;
  }
  if (!vktSoundOutputIsOpen()) {
    if (why) *why = "no disk audio device";
    Stop();
    g_running = false;
    return false;
  }
  g_stereo = vktSoundOutputIsStereo();
  g_running = true;
  return true;
}

void Stop() {
  if (SubsystemIsOn(SUBSYS_SOUND)) vktSoundTerminate();
  SubsystemMarkOff(SUBSYS_SOUND);
  g_running = false;
}

bool Running() { return g_running; }

void BetweenPasses(const std::function<void()>& what) {
  vktSoundMixer* mixer = SoundModuleGet().mixer;
  if (!mixer) return what();
  // The mutex is not recursive, so the callback must not lock mixLock itself.
  std::lock_guard<std::mutex> noPass(mixer->mixLock);
  what();
}

void WaitWritten(const std::string& outFile, int frames) {
  const auto written = [&] {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(outFile, error);
    return error ? uintmax_t{0} : size;
  };
  // In stereo, 22050 frames are 88200 more bytes. There is no time limit, so the device must be
  // running.
  const uintmax_t enough = written() + uintmax_t(frames) * (g_stereo ? 4u : 2u);
  while (written() < enough) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::vector<s16> PlayedFirstChannel(const std::string& outFile) {
  std::vector<s16> all = ReadValues(outFile);
  // The device is opened in stereo when it can be; mono channels go to both sides.
  const size_t perFrame = g_stereo ? 2 : 1;
  // Skips whole frames to keep the channels aligned; sound on the second channel alone also ends
  // the skip.
  size_t first = 0;
  while (first + perFrame <= all.size() && all[first] == 0 && (perFrame == 1 || all[first + 1] == 0))
    first += perFrame;
  std::vector<s16> out;
  for (size_t i = first; i + perFrame <= all.size(); i += perFrame) out.push_back(all[i]);
  return out;
}

// A missing or empty file counts as silent.
bool AllSilent(const std::string& outFile) {
  for (s16 v : ReadValues(outFile))
    if (v != 0) return false;
  return true;
}

}  // namespace soundhost
