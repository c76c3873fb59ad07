// What the renderer draws by itself on top of a frame: print strings in the
// built-in 8 x 8 debug font, the frame-rate read-out and the cursor cross.
#pragma once

#include "vkt/vkt_types.h"

class CKvTexture;

// Queues a NUL-terminated string at (x, y) of the logical screen (copied);
// wrap non-zero continues a long line 8 pixels lower. A string that does not
// fit the text buffer (with its NUL) or the string table is dropped.
// Backquote escapes: `x` and six hex digits a colour (lowest byte red), `1`
// white, `a` boxed glyph cells, `i` inverse to the end, a doubled backquote a
// backquote glyph.
void KvZrPrintString(s32 x, s32 y, const char* text, s32 wrap);

// Draws and empties the queued strings: the end of every list flush, and the
// frame-rate display before the swap. Returns at once when nothing is queued
// or a drawing is already running (its batches flush through here again).
void KvZrPrintStringsDraw();

// Start-up: the text buffer and string table ([ZR] PrintStringNumChars and
// PrintStringNumStrings); false when they could not be allocated (no strings
// are queued then).
bool KvZrPrintStringsCreate(s32 chars, s32 strings);
// Shut-down: the debug font (while GL is there) and the buffers.
void KvZrOverlaysTerminate();
// The cursor keys ([ZR] DrawCursor, CursorSize), read at every GL start.
void KvZrCursorReadKeys();

// Before the swap: the cursor cross when enabled, then the frame rate and the
// print strings when the frame-rate display is on.
void KvZrOverlaysBeforeSwap();
// The cursor cross around the pointer (four screen rectangles, flushed).
void KvZrCursorDraw();
// "`aFPS: <rate>" for a frame time in milliseconds x 4096 (32 bytes).
void KvZrFrameRateFormat(u32 frameTime, char out[32]);

// The glyph rows 0-6 of character codes 0-127, bit i the texel at x = i.
extern const u8 kKvZrDebugFontGlyphs[128][7];
// The font texture (null before the first drawing).
CKvTexture* KvZrDebugFont();
