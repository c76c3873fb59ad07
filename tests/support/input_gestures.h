// A person's gestures as lines of the host's input script (docs/testing.md,
// "Scripted input"): a press, a tap, a drag, a key, typed text and the
// game's time let pass. Each gesture is written here once, line by line,
// through the Line(event) of the script that derives from InputGestures
// (a script written whole before the run, ScriptText below, or one appended
// to while the game follows it), so every test presses and drags alike.
#pragma once

#include <algorithm>
#include <string>

namespace vkt_test {

// The gestures of a script `Script` that derives from InputGestures<Script>
// and writes one event with `Script& Line(const std::string& event)`. Points
// are window pixels of any type with `x` and `y`.
template <class Script>
class InputGestures {
 public:
  // "x y" of a window pixel, as pointer events take it.
  template <class Point>
  static std::string Xy(const Point& at) {
    return std::to_string(at.x) + " " + std::to_string(at.y);
  }

  // The later events held until that many more frames have been presented.
  Script& Frames(int n) { return Self().Line("wait-frames " + std::to_string(n)); }
  // The clock's wait, then a few frames, so a scene still loading (which
  // presents none) holds what comes next.
  Script& Wait(int ms) { return Self().Line("wait " + std::to_string(ms)).Frames(3); }
  // At least that much of the game's own time, however the machine runs:
  // the clock's wait, then a frame for each 16 ms, which is all the game
  // counts for a frame that took too long.
  Script& Settle(int ms) { return Self().Line("wait " + std::to_string(ms)).Frames(std::max(1, ms / 16)); }

  // The pointer moved there, then pressed and held a little while frames
  // pass: the game reads its buttons once a frame.
  template <class Point>
  Script& Press(const Point& at) {
    return Self().Line("pointer-move " + Xy(at)).Frames(2).Line("pointer-down 1 " + Xy(at)).Line("wait 60").Frames(3);
  }
  // A press and its release frames apart.
  template <class Point>
  Script& Tap(const Point& at) {
    return Press(at).Line("pointer-up 1 " + Xy(at)).Frames(2);
  }
  // A press, the pointer carried over in even steps a frame apart, a release
  // where it ends.
  template <class Point>
  Script& Drag(const Point& from, const Point& to) {
    Press(from);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
      Self()
          .Line("pointer-move " + std::to_string(from.x + (to.x - from.x) * step / kSteps) + " " +
                std::to_string(from.y + (to.y - from.y) * step / kSteps))
          .Frames(1);
    return Frames(2).Line("pointer-up 1 " + Xy(to)).Frames(3);
  }

  // A key pressed and let go, by its name in the input script ("esc").
  Script& Key(const std::string& name) {
    return Self().Line("key-down " + name).Frames(2).Line("key-up " + name).Frames(2);
  }
  // A key pressed and let go while another is held ("alt", "return").
  Script& KeyWith(const std::string& held, const std::string& name) {
    Self().Line("key-down " + held).Frames(2);
    Key(name);
    return Self().Line("key-up " + held).Frames(2);
  }
  // Text typed (UTF-8).
  Script& Type(const std::string& text) { return Self().Line("char " + text).Frames(2); }

 private:
  Script& Self() { return static_cast<Script&>(*this); }
};

// An input script written whole before the run: its text, every line
// `step` frames after the one before, from frame `first` on. Frame numbers
// alone never outrun a slow machine; the gestures' waits pace the rest.
template <class Script>
struct ScriptText : InputGestures<Script> {
  explicit ScriptText(int first, int step = 2) : frame(first), step(step) {}
  Script& Line(const std::string& event) {
    text += std::to_string(frame) + " " + event + "\n";
    frame += step;
    return static_cast<Script&>(*this);
  }
  std::string text;
  int frame;
  int step;
};

// A script of gestures alone.
struct GestureScript : ScriptText<GestureScript> {
  explicit GestureScript(int first) : ScriptText(first) {}
};

}  // namespace vkt_test
