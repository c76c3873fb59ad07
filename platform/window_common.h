// Pieces both window backends share: the message queue a pump drains, the
// table of child views and the routing of input messages to the shown view.
// Private to the window layer.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/window.h"

namespace vkt::platform {

// Messages wait here, in arrival order, until the window's thread pumps them.
class WindowMessageQueue {
 public:
  void Push(const WindowMessage& message);
  // Takes everything queued now; waits up to timeoutMs (-1: no limit) while empty.
  std::vector<WindowMessage> TakeAll(int timeoutMs);
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<WindowMessage> messages_;
};

struct ViewRecord {
  bool used = false;
  bool shown = false;
  bool native = false;
  int x = 0, y = 0, width = 0, height = 0;
  unsigned long x11Window = 0;  // native views of the SDL backend

  // Moves and sizes the view; true when its size changed.
  bool Place(int newX, int newY, int newWidth, int newHeight) {
    bool resized = width != newWidth || height != newHeight;
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
    return resized;
  }
};

// Child views by id (index + 1); ids are reused after DestroyView.
class ViewTable {
 public:
  ViewId Add(bool native, int width, int height);
  ViewRecord* Find(ViewId view);
  const ViewRecord* Find(ViewId view) const;
  void Remove(ViewId view);
  // The child that receives input: the first shown one, else the main window.
  ViewId InputView() const;
  template <typename F>
  void ForEach(F&& f) {
    for (size_t i = 0; i < views_.size(); ++i)
      if (views_[i].used) f(ViewId(i + 1), views_[i]);
  }

 private:
  std::vector<ViewRecord> views_;
};

// Keys, characters, mouse and system commands: what a child passes on to the
// main window procedure and what the layer routes to the shown child.
bool IsInputMessage(uint32_t message);

WindowMessage MakeMessage(ViewId view, uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);

// Byte length of the UTF-8 sequence that starts with this byte (1 for a stray
// continuation byte, so a split never stalls).
int Utf8SequenceLength(unsigned char lead);

// The backends' constructors; WindowSystemCreate picks one.
std::unique_ptr<WindowSystem> WindowSystemCreateHeadless();
std::unique_ptr<WindowSystem> WindowSystemCreateSdl(std::string* error);

// Process-wide text store of the headless clipboard.
void HeadlessClipboardSet(const std::string& text);
std::string HeadlessClipboardGet();

}  // namespace vkt::platform
