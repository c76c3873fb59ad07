// The runtime's sound module for the engine sound tests, over SDL's disk audio
// driver, which writes everything the device plays into a file. Kept apart
// from the tests because host headers and the module's call layer do not mix.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vkt/vkt_types.h"

namespace soundhost {

// Starts the sound module writing to `outFile`; its settings come from the
// configuration the engine host was started with.
bool Start(const std::string& outFile, std::string* why = nullptr);
// Ends the sound module (the device writes out what it holds) if it runs.
void Stop();
bool Running();

// Runs `what` between two passes of the mixer, none running meanwhile: the
// sounds it starts start in one pass, however long it takes.
void BetweenPasses(const std::function<void()>& what);

// Waits until the device has written `frames` more frames to `outFile` than
// it had when called: it writes in real time, later on a loaded machine.
void WaitWritten(const std::string& outFile, int frames);

// The first channel of the frames in `outFile` from the first frame that is
// not silent on.
std::vector<s16> PlayedFirstChannel(const std::string& outFile);
// Whether every value in the file is zero.
bool AllSilent(const std::string& outFile);

}  // namespace soundhost
