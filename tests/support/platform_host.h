// The in-process host of engine_host.h with the rest of what a game sees at
// run time: the headless main window and its message thread, pointer,
// keyboard, sound mixer and audio player, the built-in extensions and device
// callbacks. Test code runs as the application (on its own stack, as the
// loader runs a module), and window messages are injected as the system would
// send them, each handled before the injection returns.
//
// Like engine_host.h, free of host declarations: tests that include the
// module's call layer include this.
#pragma once

#include <functional>
#include <string>

namespace platformhost {

// Starts the engine host with the kcf text (after "[vkt] WinHeadless = 1" and a
// WinWidth x WinHeight window), then the runtime modules; the main window is
// opened once per test program and stays.
bool Start(const std::string& config, std::string* why = nullptr);
void Stop();

// Runs body as the application: runtime calls made in it, yields included,
// behave as in a real run (device callbacks are delivered inside the yield).
void RunApp(const std::function<void()>& body);

// Injected window messages (client coordinates; buttons 0 left, 1 right, 2 middle).
void PointerMove(int x, int y);
void PointerButton(int button, bool down, int x, int y);
void PointerLeave();
// A key by its Windows virtual-key code (0x0D Return, 0x12 Alt), as a system key
// while Alt is held.
void Key(unsigned virtualKey, bool down, bool altHeld = false);
void Char(const std::string& utf8);

// What the application's buffer swap does before swapping: a pending full
// screen switch or window resize is carried out. True when one was.
bool PresentFrame();
// The main window's client size as the message thread last saw it.
std::pair<int, int> ClientSize();
bool IsFullscreen();
// The system pointer's display counter: shown while it is 0 or above.
int CursorCounter();

}  // namespace platformhost
