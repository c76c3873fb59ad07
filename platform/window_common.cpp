// Shared pieces of the window backends.
#include "platform/window_common.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vkt::platform {

// Chooses and creates a backend and implements the message queue and the view table it can build
// on. Push appends under the queue's lock and TakeAll hands the whole backlog to the caller, so
// the messages are processed with the lock released. A view id is its slot index plus one, which
// keeps 0 free for the main window, and InputView names the view that input is addressed to. The
// headless clipboard is one string behind its own mutex, shared by the whole process.
WindowBackend WindowChooseBackend(bool headlessRequested) {
  if (headlessRequested) return WindowBackend::Headless;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return WindowBackend::Headless;
  return WindowBackend::Sdl;
}

const char* WindowBackendName(WindowBackend backend) {
  return backend == WindowBackend::Sdl ? "sdl" : "headless";
}

std::unique_ptr<WindowSystem> WindowSystemCreate(WindowBackend backend, std::string* error) {
  if (backend == WindowBackend::Headless) return WindowSystemCreateHeadless();
  return WindowSystemCreateSdl(error);
}

uint32_t ShiftVirtualKeyFromScanCode(uint32_t scanCode) {
  if (scanCode == 0x2A) return 160;  // left Shift
  if (scanCode == 0x36) return 161;  // right Shift
  return 0;
}

void WindowMessageQueue::Push(const WindowMessage& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(message);
  }
  // Notifying after the lock's scope has closed lets the woken thread take the mutex without first
  // blocking on this one.
  arrived_.notify_all();
}

std::vector<WindowMessage> WindowMessageQueue::TakeAll(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (messages_.empty() && timeoutMs != 0) {
    // Both waits test this again after a wake-up, so a spurious one does not end them; a timed
    // wait that runs out yields an empty vector.
    auto ready = [this] { return !messages_.empty(); };
    if (timeoutMs < 0)
      arrived_.wait(lock, ready);
    else
      arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  std::vector<WindowMessage> taken(messages_.begin(), messages_.end());
  messages_.clear();
  return taken;
}

bool WindowMessageQueue::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_.empty();
}

ViewId ViewTable::Add(bool native, int width, int height) {
  // The lowest free slot is taken: with ids 1 and 3 in use, the next view gets id 2.
  size_t slot = 0;
  while (slot < views_.size() && views_[slot].used) ++slot;
  if (slot == views_.size()) views_.emplace_back();
  ViewRecord& record = views_[slot];
  record = ViewRecord{};
  record.used = true;
  record.native = native;
  record.width = width;
  record.height = height;
  return ViewId(slot + 1);
}

// The pointer goes into the vector, so it must not be kept across Add, which may reallocate.
// kNoView fails the size check and gives null.
ViewRecord* ViewTable::Find(ViewId view) {
  if (view == kMainView || view > views_.size()) return nullptr;
  ViewRecord& record = views_[view - 1];
  return record.used ? &record : nullptr;
}

const ViewRecord* ViewTable::Find(ViewId view) const {
  return const_cast<ViewTable*>(this)->Find(view);
}

void ViewTable::Remove(ViewId view) {
  // The slot is cleared, not erased, because erasing would shift the ids of later views.
  if (ViewRecord* record = Find(view)) *record = ViewRecord{};
}

ViewId ViewTable::InputView() const {
  for (size_t i = 0; i < views_.size(); ++i)
    if (views_[i].used && views_[i].shown) return ViewId(i + 1);
  return kMainView;
}

bool IsInputMessage(uint32_t message) {
  switch (message) {
    case kMsgKeyDown: case kMsgKeyUp: case kMsgChar: case kMsgSysKeyDown: case kMsgSysKeyUp:
    case kMsgSysCommand: case kMsgMouseMove: case kMsgLButtonDown: case kMsgLButtonUp:
    case kMsgRButtonDown: case kMsgRButtonUp: case kMsgMButtonDown: case kMsgMButtonUp:
    case kMsgMouseWheel: case kMsgMouseLeave:
      return true;
    default:
      return false;
  }
}

WindowMessage MakeMessage(ViewId view, uint32_t message, uint64_t wParam, int64_t lParam) {
  WindowMessage m;
  m.view = view;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  return m;
}

// For example, 0xE2 gives 3, while 0x41 and the continuation byte 0x82 both give 1.
int Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

namespace {
std::mutex clipboardMutex;
std::string clipboardText;
}  // namespace

void HeadlessClipboardSet(const std::string& text) {
  std::lock_guard<std::mutex> lock(clipboardMutex);
  clipboardText = text;
}

std::string HeadlessClipboardGet() {
  std::lock_guard<std::mutex> lock(clipboardMutex);
  return clipboardText;
}

}  // namespace vkt::platform
