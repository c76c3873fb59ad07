// Reading and timing of input scripts (see input_script.h for the format).
#include "platform/input_script.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

namespace vkt::platform {
namespace {

// Turns script text into ScriptEvents and later hands them out as their frames and waits fall due.
// InputScriptReader gathers text in pending_ and cuts it at newlines, and ParseLine fills one
// event or gives the reason it can't. InputScriptPlayer takes the resulting list through Start or
// Append and works on its own from there: its owner must report the count of presented frames with
// SetFramesPresented and poll TakeDue, since nothing here runs by itself.
constexpr int kMaxCoordinate = 32767;   // the window messages carry 16 bits a coordinate
constexpr int kMaxWaitMs = 600000;
constexpr int kMaxWaitFrames = 100000;
constexpr size_t kMaxTextBytes = 31;    // what one SDL text event holds

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips '\r' as well, so a script with CRLF line ends reads the same as one with LF. Text of
// blanks alone gives "".
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Takes digits only, so "-1", "0x10" and "1.5" are refused. Eighteen digits stay below the long
// long limit of about 9.2e18, so strtoll can't overflow before the range test. On failure *out
// keeps its old value.
bool ParseNumber(const std::string& word, long long low, long long high, long long* out) {
  if (word.empty() || word.size() > 18) return false;
  for (char c : word)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  long long value = std::strtoll(word.c_str(), nullptr, 10);
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

// Consumes two words and leaves what follows to the caller. The event changes only when both
// numbers are good.
bool ParseCoordinates(std::istringstream& words, ScriptEvent* event) {
  std::string x, y;
  if (!(words >> x >> y)) return false;
  long long vx = 0, vy = 0;
  if (!ParseNumber(x, 0, kMaxCoordinate, &vx) || !ParseNumber(y, 0, kMaxCoordinate, &vy)) return false;
  event->x = int(vx);
  event->y = int(vy);
  event->hasPosition = true;
  return true;
}

// SDL counts buttons from 1, so 0 is free to mean an unknown or absent button.
int ButtonNumber(const std::string& word) {
  std::string name = Lower(word);
  if (name == "1" || name == "left") return SDL_BUTTON_LEFT;
  if (name == "2" || name == "middle") return SDL_BUTTON_MIDDLE;
  if (name == "3" || name == "right") return SDL_BUTTON_RIGHT;
  return 0;
}

// A key by SDL's own key names (any case), with a few short forms.
bool KeyFromName(const std::string& given, ScriptEvent* event) {
  std::string name = Lower(given);
  if (name == "esc") name = "escape";
  if (name == "enter") name = "return";
  if (name == "shift") name = "left shift";
  if (name == "ctrl" || name == "control") name = "left ctrl";
  if (name == "alt") name = "left alt";
  SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
  if (scancode == SDL_SCANCODE_UNKNOWN) return false;
  // The key code of a US layout, as a desktop with one gives it.
  SDL_Keycode keycode = SDL_GetKeyFromName(SDL_GetScancodeName(scancode));
  // SDL's key codes for letters are the lower-case characters, so an 'A' (65) must become 'a' (97)
  // to match a real key event.
  if (keycode >= 'A' && keycode <= 'Z') keycode += 'a' - 'A';
  event->scancode = int(scancode);
  event->keycode = int(keycode);
  return true;
}

// Expects a code point the caller has already checked. U+20AC, for example, takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

// Decodes the text sequence by sequence: the lead byte sets how many continuation bytes follow,
// and the decoded value is then checked too, since well-shaped bytes can still spell a forbidden
// code point.
bool ValidUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char lead = s[i];
    size_t extra;
    if (lead < 0x80) {
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte; a sequence cut off by the end of the
    // text fails here, before the loop below would read past it.
    if (i + extra >= n && extra > 0) return false;
    // The shift leaves just the lead byte's payload bits: 0x1F for one extra byte, 0x0F for two,
    // 0x07 for three.
    uint32_t c = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    // The smallest value that needs each length. C0 80 decodes to 0, which is below 0x80, so this
    // overlong form is refused.
    static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// "U+XXXX" names one character; anything else is the text itself.
bool ParseText(const std::string& given, std::string* out, std::string* why) {
  // A bare "U+" is too short for this branch and is typed as those two characters.
  if (given.size() > 2 && (given[0] == 'U' || given[0] == 'u') && given[1] == '+') {
    std::string digits = given.substr(2);
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      *why = "U+ needs hexadecimal digits";
      return false;
    }
    // Six hexadecimal digits reach at most 0xFFFFFF, so the value fits 32 bits and the range test
    // below sees it whole.
    uint32_t c = uint32_t(std::strtoul(digits.c_str(), nullptr, 16));
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      *why = "not a character: " + given;
      return false;
    }
    AppendUtf8(c, out);
    return true;
  }
  if (!ValidUtf8(given)) {
    *why = "the text is not UTF-8";
    return false;
  }
  // The limit counts bytes, not characters: sixteen two-byte letters make 32 bytes and are
  // refused.
  if (given.size() > kMaxTextBytes) {
    *why = "more than 31 bytes of text in one event";
    return false;
  }
  *out = given;
  return true;
}

// One non-blank, non-comment line; false with the reason when it is malformed.
bool ParseLine(const std::string& line, ScriptEvent* event, std::string* why) {
  std::istringstream words(line);
  std::string frame, action;
  words >> frame >> action;
  long long frameNumber = 0;
  if (!ParseNumber(frame, 0, (1LL << 53), &frameNumber)) {
    *why = "a line begins with its frame number, not \"" + frame + "\"";
    return false;
  }
  event->frame = uint64_t(frameNumber);
  if (action.empty()) {
    *why = "an event must follow the frame number";
    return false;
  }
  // The rest of the line is kept whole, because key names ("left shift"), typed text and paths may
  // contain blanks. restWords splits the same text for the actions that take separate words.
  std::string rest;
  std::getline(words, rest);
  rest = Trim(rest);
  std::istringstream restWords(rest);
  // Refuses trailing words for actions with a fixed number of arguments. It reads on from where
  // restWords stands, so it must run after the arguments are taken.
  auto noMore = [&]() {
    std::string extra;
    if (restWords >> extra) {
      *why = "unexpected \"" + extra + "\" after " + action;
      return false;
    }
    return true;
  };
  if (action == "pointer-move") {
    event->action = ScriptAction::PointerMove;
    if (!ParseCoordinates(restWords, event)) {
      *why = "pointer-move needs x and y from 0 to 32767";
      return false;
    }
    return noMore();
  }
  if (action == "pointer-down" || action == "pointer-up") {
    event->action = action == "pointer-down" ? ScriptAction::PointerDown : ScriptAction::PointerUp;
    std::string button;
    restWords >> button;
    event->button = ButtonNumber(button);
    if (event->button == 0) {
      *why = action + " needs a button: 1 (left), 2 (middle) or 3 (right)";
      return false;
    }
    std::vector<std::string> position{std::istream_iterator<std::string>(restWords), {}};
    if (position.empty()) return true;
    // Only exactly two words can be a position. One or three give an empty stream, so
    // ParseCoordinates fails and "1 600" gets the same message as a bad number.
    std::istringstream both(position.size() == 2 ? position[0] + " " + position[1] : "");
    if (!ParseCoordinates(both, event)) {
      *why = action + " takes an optional x and y from 0 to 32767";
      return false;
    }
    return true;
  }
  if (action == "key-down" || action == "key-up") {
    event->action = action == "key-down" ? ScriptAction::KeyDown : ScriptAction::KeyUp;
    if (rest.empty() || !KeyFromName(rest, event)) {
      *why = rest.empty() ? action + " needs a key name" : "unknown key \"" + rest + "\"";
      return false;
    }
    return true;
  }
  if (action == "char") {
    event->action = ScriptAction::Char;
    if (rest.empty()) {
      *why = "char needs the text typed";
      return false;
    }
    return ParseText(rest, &event->text, why);
  }
  if (action == "wait") {
    event->action = ScriptAction::Wait;
    std::string ms;
    restWords >> ms;
    long long value = 0;
    if (!ParseNumber(ms, 0, kMaxWaitMs, &value)) {
      *why = "wait needs milliseconds from 0 to 600000";
      return false;
    }
    event->waitMs = int(value);
    return noMore();
  }
  if (action == "wait-frames") {
    event->action = ScriptAction::WaitFrames;
    std::string frames;
    restWords >> frames;
    long long value = 0;
    if (!ParseNumber(frames, 1, kMaxWaitFrames, &value)) {
      *why = "wait-frames needs a count of frames from 1 to 100000";
      return false;
    }
    event->waitFrames = int(value);
    return noMore();
  }
  if (action == "screenshot") {
    event->action = ScriptAction::Screenshot;
    if (rest.empty()) {
      *why = "screenshot needs the runtime path of the PNG";
      return false;
    }
    if (event->frame == 0) {
      *why = "screenshot needs a frame from 1: frame 0 is never presented";
      return false;
    }
    event->text = rest;
    return true;
  }
  if (action == "snapshot") {
    event->action = ScriptAction::Snapshot;
    if (rest.empty()) {
      *why = "snapshot needs the runtime path of the PNG";
      return false;
    }
    event->text = rest;
    return true;
  }
  // Actions are compared as written, so "Close" is unknown; only key and button names ignore case.
  static const struct {
    const char* name;
    ScriptAction action;
  } kWindowEvents[] = {{"deactivate", ScriptAction::Deactivate},
                       {"activate", ScriptAction::Activate},
                       {"close", ScriptAction::Close},
                       {"quit", ScriptAction::Quit}};
  for (const auto& w : kWindowEvents) {
    if (action != w.name) continue;
    event->action = w.action;
    return noMore();
  }
  *why = "unknown event \"" + action + "\"";
  return false;
}

}  // namespace

// Passing true lets a last line without a newline count as a line.
InputScript InputScriptParse(const std::string& text) { return InputScriptReader().Feed(text, true); }

// Line number and last frame carry over between calls, so errors count from the start of the
// script, not of the piece. Events read before a bad line are returned together with its error;
// later calls return an empty result without repeating the error.
InputScript InputScriptReader::Feed(const std::string& piece, bool complete) {
  InputScript script;
  if (stopped_) return script;
  pending_ += piece;
  size_t start = 0;
  while (start < pending_.size()) {
    size_t end = pending_.find('\n', start);
    if (end == std::string::npos) {
      // The unfinished line stays in pending_. After "30 pointer-down 1\n40 key-" one event is
      // returned, and "down escape\n" later completes the second.
      if (!complete) break;
      end = pending_.size();
    }
    const std::string trimmed = Trim(pending_.substr(start, end - start));
    start = end + 1;
    // Counted before blanks and remarks are skipped, so the number matches the line in the text.
    ++lineNumber_;
    if (trimmed.empty() || trimmed[0] == '#') continue;
    ScriptEvent event;
    event.line = lineNumber_;
    std::string why;
    if (!ParseLine(trimmed, &event, &why)) {
      script.errorLine = lineNumber_;
      script.error = why;
    } else if (event.frame < lastFrame_) {
      script.errorLine = lineNumber_;
      script.error = "frame " + std::to_string(event.frame) + " comes after frame " + std::to_string(lastFrame_);
    }
    if (script.errorLine != 0) {
      stopped_ = true;
      pending_.clear();
      return script;
    }
    lastFrame_ = event.frame;
    script.events.push_back(std::move(event));
  }
  // After a last line without a newline, start is one past the size, hence the min.
  pending_.erase(0, std::min(start, pending_.size()));
  return script;
}

// Drops the old events and any running wait, but keeps the frame count and the following flag.
// Pointers handed out by TakeDue before this call are no longer valid.
void InputScriptPlayer::Start(std::vector<ScriptEvent> events) {
  events_.assign(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
  next_ = 0;
  holdUntil_ = Clock::time_point{};
  holdUntilFrame_ = 0;
}

// Works strictly in order: an event that isn't due holds back those behind it. Returns one event a
// call, so call it until it gives null to get all that are due. The pointer refers into events_.
const ScriptEvent* InputScriptPlayer::TakeDue(Clock::time_point now) {
  while (next_ < events_.size()) {
    const ScriptEvent& event = events_[next_];
    if (event.frame > frames_ || now < holdUntil_ || frames_ < holdUntilFrame_) return nullptr;
    ++next_;
    if (event.action == ScriptAction::WaitFrames) {
      // Counted from the frame at which the wait is taken, not the one it was written for: "52
      // wait-frames 3" taken at frame 52 holds until 55, but taken at 60 it holds until 63.
      holdUntilFrame_ = frames_ + uint64_t(event.waitFrames);
      continue;
    }
    if (event.action != ScriptAction::Wait) return &event;
    // The loop goes on to test the next event against this new hold. A wait of 500 taken at 1000
    // ms releases it at 1500 ms, while a wait of 0 lets it through in the same call.
    holdUntil_ = now + std::chrono::milliseconds(event.waitMs);
  }
  return nullptr;
}

// Leaves next_ and the holds alone, so a wait already running delays the new events too.
void InputScriptPlayer::Append(std::vector<ScriptEvent> events) {
  for (ScriptEvent& event : events) events_.push_back(std::move(event));
}

// Covers timed waits only; a wait for frames alone gives -1. So does a timed wait that ends the
// script when nothing follows, as there is nothing left to hold back.
int InputScriptPlayer::MsUntilWaitEnds(Clock::time_point now) const {
  if (!Playing() || now >= holdUntil_) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(holdUntil_ - now).count();
  // The cast cuts off the fraction, so one is added to keep a sleeping caller from waking too
  // early: 0.4 ms left gives 1, and 2.7 ms gives 3.
  return int(left) + 1;
}

}  // namespace vkt::platform
