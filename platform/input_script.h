// Scripted input for runs without a person: a text file of input events, each
// at a frame number (the count of frames presented so far), that the headless
// window backend plays through the same translation as events from a display.
//
//   # lines that begin with # and blank lines are skipped
//   30 pointer-move 512 384
//   31 pointer-down 1
//   32 pointer-up 1 600 400
//   40 key-down escape
//   41 key-up escape
//   45 char a
//   50 deactivate
//   50 wait 500
//   52 wait-frames 3
//   50 activate
//   70 close
//   90 quit
//   120 screenshot ram://shots/menu.png
//   130 snapshot ram://shots/later.png
//
// Buttons: 1 left, 2 middle, 3 right (or their names); a position after the
// button moves the pointer there first. Keys: SDL's key names in any case, and
// esc, enter, shift, ctrl, alt. char: the text typed (UTF-8), or U+XXXX for one
// character. wait: later events wait that many milliseconds more. wait-frames:
// later events wait until that many more frames have been presented (a game
// that is busy loading presents none, so what follows waits for it). close: the
// window's close button; quit: the desktop asks the program to end.
// screenshot: the frame presented as frame N (the present that makes the count
// N) is written as a PNG to the runtime path that follows; it goes by the frame
// number alone (waits do not move it), so frame 0, never presented, is refused.
// snapshot: an event like the others, due at its frame once the waits before
// it have run out; the next frame presented after it is written as a PNG to
// the runtime path that follows, so it shows what the events before it did
// however many frames their waits took.
//
// Frame numbers never go down. A malformed line ends the script: the events
// before it are kept and the line's number and fault are reported.
//
// A script may also be followed as it grows (a test that looks at a snapshot
// before it decides what to press next appends its lines while the run goes
// on): InputScriptReader reads the complete lines of each new piece, a last
// line waits for its newline, and the rules above hold across the pieces.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vkt::platform {

enum class ScriptAction {
  PointerMove,
  PointerDown,
  PointerUp,
  KeyDown,
  KeyUp,
  Char,
  Deactivate,
  Activate,
  Close,
  Quit,
  Wait,
  WaitFrames,
  Screenshot,
  Snapshot,
};

struct ScriptEvent {
  uint64_t frame = 0;
  ScriptAction action = ScriptAction::Wait;
  int line = 0;
  int x = 0, y = 0;          // pointer position (pointer-move, or a button's with hasPosition)
  bool hasPosition = false;
  int button = 0;            // SDL button number: 1 left, 2 middle, 3 right
  int scancode = 0;          // SDL scan code and key code of the key
  int keycode = 0;
  std::string text;          // char: UTF-8; screenshot, snapshot: the runtime path
  int waitMs = 0;
  int waitFrames = 0;
};

struct InputScript {
  std::vector<ScriptEvent> events;
  int errorLine = 0;         // 0 when every line was read
  std::string error;
};

InputScript InputScriptParse(const std::string& text);

// Reads a script that arrives in pieces. Each Feed returns the events of the
// lines completed by the piece; a line without its newline waits for the next
// piece, unless `complete` says no more will come. After a malformed line the
// reader reads nothing more (Stopped), as a whole script stops there.
class InputScriptReader {
 public:
  InputScript Feed(const std::string& piece, bool complete = false);
  bool Stopped() const { return stopped_; }

 private:
  std::string pending_;
  int lineNumber_ = 0;
  uint64_t lastFrame_ = 0;
  bool stopped_ = false;
};

// Hands out the script's events as they fall due: an event is due when the
// frames presented have reached its frame and every wait before it has run out.
class InputScriptPlayer {
 public:
  using Clock = std::chrono::steady_clock;

  void Start(std::vector<ScriptEvent> events);
  // Events read later from a followed script, played after the others; while
  // following, the player counts as playing even when it has run out.
  void Append(std::vector<ScriptEvent> events);
  void SetFollowing(bool following) { following_ = following; }
  bool Playing() const { return following_ || next_ < events_.size(); }
  void SetFramesPresented(uint64_t frames) { frames_ = frames; }
  uint64_t FramesPresented() const { return frames_; }
  // The next due event, or null. Waits are taken here and never returned.
  const ScriptEvent* TakeDue(Clock::time_point now);
  // Milliseconds until a running wait ends (-1 when none is running).
  int MsUntilWaitEnds(Clock::time_point now) const;

 private:
  // A deque: events taken stay where they are while more are appended.
  std::deque<ScriptEvent> events_;
  size_t next_ = 0;
  bool following_ = false;
  uint64_t frames_ = 0;
  Clock::time_point holdUntil_{};
  uint64_t holdUntilFrame_ = 0;
};

}  // namespace vkt::platform
