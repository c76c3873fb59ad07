// The main window: created on the message thread, it holds the child views
// (software surface, GL) of which one is shown, and its window procedure
// turns the window layer's messages into keyboard, pointer, device and window
// events. Every operation that changes a window runs on the message thread.
#pragma once

#include <string>
#include <vector>

#include "platform/display_modes.h"
#include "platform/window.h"
#include "vkt/vkt_api_decl.h"

using WindowView = vkt::platform::ViewId;

// Private messages of the main window.
enum MainWindowPrivateMessage : u32 {
  WINDOW_MSG_PAUSE_RESUME = 0x445,        // one pause followed at once by its resume
  WINDOW_MSG_MINIMISE = 0x446,            // leaving fullscreen with WinFullscreenOnly
  WINDOW_MSG_WAKE_YIELDS = 0x447,         // wake every thread waiting in a device yield
  WINDOW_MSG_MEDIA_EVENT = 0x8201,        // a media device's graph event
};

// Window callbacks raised on activation changes.
enum WindowCallbackId : s32 { WINDOW_CALLBACK_DEACTIVATED = 2, WINDOW_CALLBACK_ACTIVATED = 3 };

// 0 success, 1 failure (also when the main window exists already).
s32 vktWindowCreateMain();
// Creates and shows the main window; 1 only when the creation failed.
s32 vktWindowOpenMain();
bool WindowMainExists();
bool WindowIsHeadless();

// Child views filling the client area; kNoView on failure.
WindowView WindowChildCreate(bool nativeSurface);
bool WindowChildDestroy(WindowView view);
// The GL child view, created at its first use (kNoView when there is no main window).
WindowView WindowGLView();
WindowView vktWindowGetActiveChild();
// Shows child (hiding every other one); kNoView shows them all. Returns 0.
s32 vktWindowSetActiveChild(WindowView child, WindowView* previous);

s32 vktWindowOSShow(WindowView view, bool shown);
s32 vktWindowOSSetClientSize(s32 width, s32 height);
s32 vktWindowOSMove(s32 x, s32 y);
s32 vktWindowOSMinimise();
s32 vktWindowGetPosition(s32* x, s32* y);
bool WindowClientSize(s32* width, s32* height);
std::string WindowCaption();
bool WindowGetNative(WindowView view, vkt::platform::NativeWindow* out);

// The cursor's display counter (message thread): each call moves it by one; the new value.
int WindowCursorShow(bool show);
// Whether the pointer is inside the client area (last motion without a leave since).
bool WindowPointerInClient();

// The clipboard's text (read on the message thread); false when there is none.
bool WindowClipboardText(std::string* utf8);
// Places the text on the clipboard (on the message thread); an empty text empties it.
bool WindowClipboardSetText(const std::string& utf8);

// Display modes of the main window's display (false when they can't be read),
// and the main window's own fullscreen (0 success, 1 failure).
bool WindowDisplayModes(std::vector<vkt::platform::DisplayMode>* modes);
s32 WindowOSSetFullscreen(const vkt::platform::DisplayMode* mode);
s32 WindowOSMaximise();
bool WindowOSIsMaximised();
s32 WindowOSRaise();
// The cursor's display counter moved by one on the message thread; the new value.
s32 WindowOSCursorShow(bool show);
s32 WindowOSSetCaption(const char* text);
bool WindowFullscreenOnly();
bool WindowDesktopSize(s32* width, s32* height);

// The window system, for presentation on the message thread only (null before the main window).
vkt::platform::WindowSystem* WindowSystemForPresentation();

// A frame went on screen (a GL swap or a surface show); called by the thread
// that presented it, after the present. Counts the frames a scripted input
// run is timed by.
void WindowFramePresented();

// The runtime paths the input script wants the frame about to be presented
// written to (each handed out once), and the writing of that frame: width x
// height RGBA rows from the top, as PNG; a path that fails is reported on the
// debug output.
std::vector<std::string> WindowScreenshotsDue();
// An application's own request (the "vktSnapshot" extension): the next frame
// presented, to a runtime path, as the input script's snapshot event.
void WindowSnapshotRequest(const std::string& path);
void WindowScreenshotWrite(const std::vector<std::string>& paths, s32 width, s32 height, const u8* rgba);

// Posts a message to the main window procedure from any thread.
bool WindowPostMessage(u32 message, u64 wParam, s64 lParam);
// Runs the main window procedure on the message thread for a message of a view.
void vktMainWndProc(const vkt::platform::WindowMessage& message);
// The swap that left fullscreen for a deactivation tells the application of
// it, unless the desktop has activated the window again since.
void WindowDeactivationAfterLeave();

// Test hooks: a message translated as one from the system would be, then
// every pending message handled; both wait for the message thread.
s32 WindowTestInjectMessage(const vkt::platform::WindowMessage& message);
void WindowTestPump();
