// What an X server shows, read through Xlib for end-to-end tests: top-level
// windows found by name, their place on the screen, and screen pixels.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vkt_test {

struct X11Geometry {
  int x = 0, y = 0;  // on the screen
  int width = 0, height = 0;
  bool viewable = false;
};

class X11Screen {
 public:
  explicit X11Screen(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    // Xlib's own handler ends the process on any error; a window that went
    // away or a read off the screen is a failed check here, not a crash.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~X11Screen() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  bool Open() const { return display_ != nullptr; }

  // A child of the root window whose name is exactly `name`; 0 when none.
  unsigned long FindTopLevel(const std::string& name) {
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (XQueryTree(display_, root, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      char* text = nullptr;
      if (XFetchName(display_, children[i], &text) != 0 && text != nullptr) {
        if (name == text) found = children[i];
        XFree(text);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  bool Geometry(unsigned long window, X11Geometry* out) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &out->x, &out->y, &child);
    out->width = attributes.width;
    out->height = attributes.height;
    out->viewable = attributes.map_state == IsViewable;
    return true;
  }

  // The 8-bit red, green and blue the screen shows at (x, y).
  bool ScreenPixel(int x, int y, uint8_t rgb[3]) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    for (int c = 0; c < 3; ++c) {
      unsigned long mask = masks[c];
      int shift = 0;
      while (shift < 32 && mask != 0 && !((mask >> shift) & 1)) ++shift;
      rgb[c] = uint8_t((pixel & mask) >> shift);
    }
    XDestroyImage(image);
    return true;
  }

  // A rectangle of the screen as packed 8-bit RGBA rows, top row first.
  bool ScreenRgba(int x, int y, int width, int height, std::vector<uint8_t>* rgba) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    int shifts[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
      while (shifts[c] < 32 && masks[c] != 0 && !((masks[c] >> shifts[c]) & 1)) ++shifts[c];
    rgba->assign(size_t(width) * size_t(height) * 4, 0xff);
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        uint8_t* out = rgba->data() + (size_t(row) * size_t(width) + size_t(column)) * 4;
        for (int c = 0; c < 3; ++c) out[c] = uint8_t((pixel & masks[c]) >> shifts[c]);
      }
    XDestroyImage(image);
    return true;
  }

  // A press (or release) of `button` at (x, y) of `window`, as the X server
  // tells a window of one with no motion to that place before it: the
  // pointer came there while the window did not hear it (another client
  // held the pointer, the window came up under it).
  bool ButtonSend(unsigned long window, unsigned int button, bool press, int x, int y) {
    XEvent event{};
    XButtonEvent& b = event.xbutton;
    b.type = press ? ButtonPress : ButtonRelease;
    b.display = display_;
    b.window = window;
    b.root = DefaultRootWindow(display_);
    b.time = CurrentTime;
    b.x = x;
    b.y = y;
    Window child = 0;
    XTranslateCoordinates(display_, window, b.root, x, y, &b.x_root, &b.y_root, &child);
    b.state = press ? 0 : Button1Mask << (button - 1);
    b.button = button;
    b.same_screen = True;
    const bool sent = XSendEvent(display_, window, True, press ? ButtonPressMask : ButtonReleaseMask, &event) != 0;
    XFlush(display_);
    return sent;
  }

  bool ScreenIsGreen(int x, int y) {
    uint8_t rgb[3] = {1, 1, 1};
    return ScreenPixel(x, y, rgb) && rgb[0] == 0 && rgb[1] == 255 && rgb[2] == 0;
  }

  // Asks again until `holds` is true or the time is up: the server and the
  // program under test move on their own clocks.
  static bool Eventually(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (holds()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  Display* display_;
};

}  // namespace vkt_test
