// The runtime's key codes: configuration names, display names and the host
// virtual keys that produce them.
#include <cstring>

#include "display/input/keyboard.h"

namespace {

// A row ties one key code to its names and host key. The table is searched in both directions by
// linear scan, so the order of the rows matters only if two of them share a value.
struct NamedKey {
  s32 code;
  const char* configName;   // null: no configuration name
  const char* displayName;
  u32 virtualKey;           // 0: no host key produces it
};

// The host reports both Enter keys as 13. vktKeyboardTranslateVirtualKey turns the keypad one into
// this value, so that it yields code 71 and not 4.
constexpr u32 kVirtualKeypadEnter = 65535;

// Keys outside the digit, letter, F1-F9, keypad-digit and button runs.
constexpr NamedKey kNamedKeys[] = {
    {1, "Esc", "Esc", 27},          {2, "Tab", "Tab", 9},
    {3, "Backspace", "Bspc", 8},    {4, "Enter", "CR", 13},
    {5, "Shift", "Shift", 160},     {6, "Control", "Ctrl", 162},
    {8, "Space", "Spc", 32},        {9, "Left", "Left", 37},
    {10, "Up", "Up", 38},           {11, "Right", "Right", 39},
    {12, "Down", "Down", 40},       {58, "F10", "F10", 121},
    {69, "NumPadPlus", "NPPlus", 107}, {70, "NumPadMinus", "NPMin", 109},
    {71, "NumPadEnter", "NUMPCR", kVirtualKeypadEnter},
    {72, "RSK", "RSK", 0},          {73, "LSK", "LSK", 0},
    {74, "LS", "LS", 0},            {75, "RS", "RS", 0},
    {76, "Hash", "#", 222},         {77, "Star", "*", 106},
    {78, "Ok", "Ok", 0},            {79, "CLR", "Clr", 0},
    {80, "VolUp", "VolUp", 0},      {81, "VolDown", "VolDwn", 0},
    {82, "Camera", "Cam", 0},       {83, "Mic", "Mic", 0},
    {84, "Fn", "Fn", 0},            {85, "Sym", "Sym", 0},
    {86, "Accept", "Accept", 0},    {87, "End", "End", 0},
    {88, "HomePage", "HomePage", 0}, {97, "F11", "F11", 122},
    {98, "F12", "F12", 123},        {99, "Alt", "Alt", 164},
    {100, nullptr, "RCtrl", 163},   {101, nullptr, "RAlt", 165},
    {102, nullptr, "RShift", 161},  {103, nullptr, "`", 223},
    {104, "Comma", ",", 188},       {105, "Period", ".", 190},
    {106, nullptr, "/", 191},       {107, nullptr, "\\", 220},
    {108, nullptr, ";", 186},       {109, nullptr, "'", 192},
    {110, nullptr, "[", 219},       {111, nullptr, "]", 221},
    {112, nullptr, "=", 187},       {113, "Minus", "-", 189},
    {114, nullptr, "CapsLock", 20}, {115, nullptr, "NumPad .", 110},
    {116, nullptr, "NumPad /", 111}, {117, nullptr, "NumLock", 144},
    {118, nullptr, "Insert", 45},   {119, "Home", "Home", 36},
    {120, nullptr, "PageUp", 33},   {121, nullptr, "PageDown", 34},
    {122, nullptr, "End", 35},      {123, nullptr, "Del", 46},
    {124, nullptr, "Pause", 19},    {125, "At", "@", 0},
    {126, "Back", "Back", 0},       {127, "Menu", "Menu", 0},
    {128, "Search", "Search", 0},   {131, nullptr, "PrintScreen", 44},
    {132, nullptr, "ScrollLock", 145}, {211, nullptr, "L Windows", 0},
    {212, nullptr, "R Windows", 0}, {213, nullptr, "L \\", 0},
};

// Display names of the generated runs ("0".."9", "A".."Z", "F1".."F9", "NP0"..,"BT1"..).
struct RunNames {
  // The longest run name has three characters, and the zero fill supplies its terminator: key 68
  // becomes "NP9". Codes outside the runs keep an empty string, which KeyDisplayName turns into
  // null.
  char names[kKeyCount][4] = {};
  RunNames() {
    for (s32 key = 0; key < kKeyCount; ++key) {
      char* run = names[key];
      if (key >= 13 && key <= 22) {
        run[0] = char('0' + key - 13);
      } else if (key >= 23 && key <= 48) {
        run[0] = char('A' + key - 23);
      } else if (key >= 49 && key <= 57) {
        run[0] = 'F', run[1] = char('1' + key - 49);
      } else if (key >= 59 && key <= 68) {
        run[0] = 'N', run[1] = 'P', run[2] = char('0' + key - 59);
      } else if (key >= 89 && key <= 96) {
        run[0] = 'B', run[1] = 'T', run[2] = char('1' + key - 89);
      }
    }
  }
};

// Null is the normal answer for a code that belongs to a run, and tells KeyDisplayName to look
// there instead.
const NamedKey* FindNamed(s32 code) {
  for (const NamedKey& k : kNamedKeys)
    if (k.code == code) return &k;
  return nullptr;
}

// "prefix" followed by a number 1..9 (or 0..9) written with one or two digits.
bool MatchNumbered(const char* name, const char* prefix, s32 low, s32 high, s32* out) {
  size_t n = std::strlen(prefix);
  if (std::strncmp(name, prefix, n) != 0) return false;
  const char* d = name + n;
  size_t len = std::strlen(d);
  // One leading zero is accepted, so "F05" reads as 5. "F10" keeps both digits, fails the length
  // test below and is found later in the named table as code 58.
  if (len == 2 && d[0] == '0') ++d, --len;
  if (len != 1 || d[0] < '0' || d[0] > '9') return false;
  s32 v = d[0] - '0';
  // The bounds refuse numbers the run lacks, such as "F0" or "Button9". The output is written only
  // on success.
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

// Returns 0 for a null, empty or unknown name. Single digits and letters come first, then the
// numbered runs, then the named table.
s32 KeyCodeFromConfigName(const char* name) {
  if (!name || !*name) return 0;
  if (name[1] == '\0') {
    char c = name[0];
    if (c >= '0' && c <= '9') return 13 + (c - '0');
    // Single letters match in either case, so "c" and "C" both give 25. The longer names are
    // compared case-sensitively.
    if (c >= 'A' && c <= 'Z') return 23 + (c - 'A');
    if (c >= 'a' && c <= 'z') return 23 + (c - 'a');
  }
  s32 v;
  if (MatchNumbered(name, "F", 1, 9, &v)) return 49 + v - 1;
  if (MatchNumbered(name, "NumPad", 0, 9, &v)) return 59 + v;
  if (MatchNumbered(name, "Button", 1, 8, &v)) return 89 + v - 1;
  // Rows without a configuration name are skipped. "End" therefore gives code 87, which no host
  // key produces, while the host's End key is code 122.
  for (const NamedKey& k : kNamedKeys)
    if (k.configName && std::strcmp(k.configName, name) == 0) return k.code;
  return 0;
}

const char* KeyDisplayName(s32 key) {
  if (key < 0 || key >= kKeyCount) return nullptr;
  if (const NamedKey* k = FindNamed(key)) return k->displayName;
  // Built once, on the first call that needs it. The names have static storage, so the returned
  // pointers stay valid after the call.
  static const RunNames runs;
  return runs.names[key][0] ? runs.names[key] : nullptr;
}

// Writes the key codes for a host key and returns how many were stored; codes beyond the capacity
// are dropped and not counted. As the tables stand, no virtual key yields more than one code.
s32 KeyCodesForVirtualKey(u32 virtualKey, s32* out, s32 capacity) {
  s32 count = 0;
  auto add = [&](s32 code) {
    if (count < capacity) out[count++] = code;
  };
  if (virtualKey >= 48 && virtualKey <= 57) add(13 + s32(virtualKey - 48));
  if (virtualKey >= 65 && virtualKey <= 90) add(23 + s32(virtualKey - 65));
  // F1 to F9 only: virtual key 116 gives 49 + 4 = 53, which is F5. F10 to F12 come from the named
  // table.
  if (virtualKey >= 112 && virtualKey <= 120) add(49 + s32(virtualKey - 112));
  if (virtualKey >= 96 && virtualKey <= 105) add(59 + s32(virtualKey - 96));
  // Zero marks a row without a host key, so a virtual key of 0 must not match those rows.
  for (const NamedKey& k : kNamedKeys)
    if (k.virtualKey != 0 && k.virtualKey == virtualKey) add(k.code);
  return count;
}
