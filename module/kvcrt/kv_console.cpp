// The standard streams' on-screen console (see kv_console.h).
#include "kvcrt/kv_console.h"

#include <cstring>

#include "kvcrt/api/kv_api.h"
#include "kvcrt/api/kv_app_start.h"
#include "kvcrt/kv_malloc.h"
#include "kvcrt/kv_path.h"

namespace {

constexpr size_t kLineMax = 511;         // characters of the line proper
constexpr size_t kLineBytes = 514;       // escape + line + NUL
constexpr size_t kTypedBytes = 512;
constexpr s32 kDebugCharWidth = 5;       // vktDebugGetInt properties
constexpr s32 kDebugLineHeight = 6;
constexpr s32 kSurfaceWidth = 0;         // vktSurfaceGetInt properties
constexpr s32 kSurfaceHeight = 1;
constexpr s32 kSurfacePitch = 2;
constexpr s32 kKeyboardCharacterInput = 4;
constexpr s32 kKeyboardCharacterEvent = 1;
constexpr u32 kCursorBlinkMs = 500;
constexpr s32 kWaitForever = 2147483647;
// The debug printer's escape for an opaque background; the line proper follows it.
constexpr char kOpaque[] = "`a";
constexpr size_t kEscape = 2;

// The runtime's software image as vktSurfacePtr hands it out.
struct SurfaceImage {
  s32 width;
  s32 height;
  s32 pitch;
  s32 pixelType;
  void* pixels;
};

// State shared by the output side, the keyboard callback, the cursor timer and the reader. A line
// starts with printed text, the prompt, and typed characters are added behind it. Enter moves the
// typed part into typed, where KvConsoleRead collects it. A null line pointer means that no
// console is running, and callbacks, output and reads return early on it.
struct Console {
  char* line;  // kOpaque, then the line proper
  size_t length;
  size_t promptLength;  // characters that came from output, not typing
  char* typed;
  size_t typedCount;
  bool endOfInput;
  bool cursorOn;
  s32 row;
};
Console g_console;

char* Proper() { return g_console.line + kEscape; }

// Text beyond 511 characters is dropped without notice. At full length the terminator lands at
// offset 2 + 511 = 513, the last byte of the 514-byte buffer.
void Append(const char* text, size_t n) {
  size_t room = kLineMax - g_console.length;
  if (n > room) n = room;
  std::memcpy(Proper() + g_console.length, text, n);
  g_console.length += n;
  Proper()[g_console.length] = '\0';
}

void ScrollUp(s32 lines) {
  auto* image = static_cast<SurfaceImage*>(vktSurfacePtr());
  const s32 height = vktSurfaceGetInt(kSurfaceHeight);
  const s32 pitch = vktSurfaceGetInt(kSurfacePitch);
  // Without pixels, or when the surface is no taller than the scroll distance, nothing moves; the
  // size products below rely on this check.
  if (!image || !image->pixels || height <= lines || pitch <= 0) return;
  auto* pixels = static_cast<u8*>(image->pixels);
  const size_t moved = static_cast<size_t>(height - lines) * static_cast<size_t>(pitch);
  // Source and destination overlap whenever more than half of the surface is kept, hence memmove.
  std::memmove(pixels, pixels + static_cast<size_t>(lines) * static_cast<size_t>(pitch), moved);
  std::memset(pixels + moved, 0, static_cast<size_t>(lines) * static_cast<size_t>(pitch));
}

// The y of the next text row; scrolls when the row would reach the bottom.
s32 NextRow() {
  const s32 lineHeight = vktDebugGetInt(kDebugLineHeight);
  s32 y = g_console.row * lineHeight;
  ++g_console.row;
  // On return row already names the line after the one being printed, and it must still fit. With
  // 16-pixel lines on a 480-pixel surface, row 28 gives y 448 and row becomes 29; 30 * 16 reaches
  // 480, so the picture moves up, row falls back to 28 and the text goes to y 432.
  if ((g_console.row + 1) * lineHeight >= vktSurfaceGetInt(kSurfaceHeight)) {
    ScrollUp(lineHeight);
    --g_console.row;
    y = (g_console.row - 1) * lineHeight;
  }
  return y;
}

s32 RowY() { return g_console.row * vktDebugGetInt(kDebugLineHeight); }

void PrintLineAtRow() { vktDebugPrint(0, RowY(), g_console.line, false); }

// The line in pieces of the surface's width in characters, each on a row of its own.
void PrintWrapped() {
  const s32 charWidth = vktDebugGetInt(kDebugCharWidth);
  s32 columns = charWidth > 0 ? vktSurfaceGetInt(kSurfaceWidth) / charWidth : 0;
  // With no usable width the whole line becomes one piece. A piece can't overrun its buffer either
  // way, since length never exceeds kLineMax.
  if (columns <= 0) columns = static_cast<s32>(kLineMax);
  size_t at = 0;
  // The test comes last so that an empty line still takes up a row. A line of 100 characters in 40
  // columns prints as 40, 40 and 20.
  do {
    char piece[kLineBytes];
    size_t n = g_console.length - at;
    if (n > static_cast<size_t>(columns)) n = static_cast<size_t>(columns);
    std::memcpy(piece, kOpaque, kEscape);
    std::memcpy(piece + kEscape, Proper() + at, n);
    piece[kEscape + n] = '\0';
    vktDebugPrint(0, NextRow(), piece, false);
    at += n;
  } while (at < g_console.length);
}

void DrawCursor(bool toggle, bool erase) {
  const char* cell = g_console.cursorOn && !erase ? "`i " : "`a ";
  // Enter's newline is already counted in length when the cursor is erased, so its cell is one
  // column back: after "ab" and the newline, length is 3 and column 2 is cleared.
  const s32 column = static_cast<s32>(g_console.length) - (erase ? 1 : 0);
  vktDebugPrint(column * vktDebugGetInt(kDebugCharWidth), RowY(), cell, false);
  if (toggle) g_console.cursorOn = !g_console.cursorOn;
}

// Keeps the blink going by setting the timer again on each run; once the line is gone it returns
// before doing so, which ends the chain.
s32 CursorTimer(void*, void*) {
  if (!g_console.line) return 0;
  DrawCursor(true, false);
  vktSurfaceShow();
  vktTimerSetTimer(kCursorBlinkMs, CursorTimer, nullptr);
  return 0;
}

s32 OnCharacter(void* systemData, void*) {
  if (!g_console.line || g_console.endOfInput || !systemData) return 0;
  u16 unit = *static_cast<const u16*>(systemData);
  // Enter arrives as carriage return but is stored as newline, so one test below handles both and
  // readers get newline-ended lines.
  if (unit == 13) unit = 10;
  if (unit == 4) {
    g_console.endOfInput = true;
    return 0;
  }
  if (unit == 3) {
    AppRaiseSignal(kAppSignalInterrupt);
    return 0;
  }
  if (unit == 8) {
    // Backspace stops at the prompt, so printed text can't be deleted.
    if (g_console.length > g_console.promptLength) Proper()[--g_console.length] = '\0';
  } else {
    const char c = static_cast<char>(unit);
    Append(&c, 1);
  }

  if (unit == 10) {
    // The cursor has to be erased before NextRow, which changes the row that DrawCursor works on.
    DrawCursor(false, true);
    NextRow();
    // The typed part of the line, newline included, waits for read(0).
    Proper()[g_console.length] = '\0';
    // Appending keeps earlier lines that no read has collected yet; the total is cut to fit
    // kTypedBytes with its terminator.
    kvcrt::strlcat(g_console.typed, Proper() + g_console.promptLength, kTypedBytes);
    g_console.typedCount = std::strlen(g_console.typed);
    g_console.length = 0;
    g_console.promptLength = 0;
    Proper()[0] = '\0';
    vktSurfaceShow();
    return 0;
  }
  // Redraw over whatever the line covered before (a backspace leaves a cell behind).
  const size_t length = g_console.length;
  // The padding is only for this one print: length stays unchanged, and the terminator is put back
  // at length right afterwards.
  std::memset(Proper() + length, ' ', kLineMax - length);
  Proper()[kLineMax] = '\0';
  PrintLineAtRow();
  Proper()[length] = '\0';
  // Comes after the line, whose padding would otherwise paint over the cursor cell.
  DrawCursor(false, false);
  vktSurfaceShow();
  return 0;
}

}  // namespace

// The record is overwritten without freeing what it held, so a running console must be ended
// before it is started again.
bool KvConsoleStart() {
  g_console = {};
  g_console.line = static_cast<char*>(KvCrtMalloc(kLineBytes));
  g_console.typed = static_cast<char*>(KvCrtMalloc(kTypedBytes));
  if (!g_console.line || !g_console.typed) {
    KvConsoleEnd();
    return false;
  }
  std::memset(g_console.line, 0, kLineBytes);
  std::memset(g_console.typed, 0, kTypedBytes);
  std::memcpy(g_console.line, kOpaque, kEscape);
  g_console.row = 2;
  vktKeyboardSetInt(kKeyboardCharacterInput, 1);
  vktTimerSetTimer(0, CursorTimer, nullptr);
  // Without character events no line can ever arrive: reads end at once
  // instead of waiting for ever.
  if (vktKeyboardRegister(kKeyboardCharacterEvent, OnCharacter, nullptr) != 0) g_console.endOfInput = true;
  return true;
}

void KvConsoleOutput(const char* bytes, size_t n, bool present) {
  if (!g_console.line) return;
  bool printed = false;
  // Each newline completes whatever an earlier call left on the line: "ab" followed by "c\n"
  // prints "abc" as one line.
  for (const char* newline; (newline = static_cast<const char*>(std::memchr(bytes, '\n', n))) != nullptr;) {
    const size_t before = static_cast<size_t>(newline - bytes);
    Append(bytes, before);
    PrintWrapped();
    g_console.length = 0;
    Proper()[0] = '\0';
    bytes += before + 1;
    n -= before + 1;
    printed = true;
  }
  Append(bytes, n);
  // The unfinished rest becomes the prompt, so backspace stops here and a read returns only what
  // is typed after it.
  g_console.promptLength = g_console.length;
  if (printed || present) {
    PrintLineAtRow();
    vktSurfaceShow();
  }
}

size_t KvConsoleRead(char* bytes, size_t n) {
  if (!g_console.line) return 0;
  while (g_console.typedCount == 0) {
    if (g_console.endOfInput) return 0;
    // Yielding lets the keyboard callback run and fill typed. The loop checks again because other
    // events, such as the cursor timer, also end the wait.
    vktDeviceYieldUntilEvent(kWaitForever);
  }
  if (g_console.endOfInput) return 0;
  const size_t k = n < g_console.typedCount ? n : g_console.typedCount;
  std::memcpy(bytes, g_console.typed, k);
  g_console.typedCount -= k;
  // A short read leaves the remainder for the next one: of "hello\n", a read of 4 returns "hell"
  // and keeps "o\n".
  std::memmove(g_console.typed, g_console.typed + k, g_console.typedCount);
  g_console.typed[g_console.typedCount] = '\0';
  return k;
}

void KvConsoleRefresh() {
  if (!g_console.line) return;
  PrintLineAtRow();
  vktSurfaceShow();
}

void KvConsoleEnd() {
  if (g_console.line) {
    // Both callbacks use the buffers, so they are stopped before these are freed.
    vktKeyboardUnRegister(kKeyboardCharacterEvent, OnCharacter);
    vktTimerCancelTimer(CursorTimer, nullptr);
  }
  KvCrtFree(g_console.line);
  KvCrtFree(g_console.typed);
  g_console = {};
}
