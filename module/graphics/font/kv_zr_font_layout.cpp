/*
 * Turns a text into placed glyphs and then into texture coordinates. KvZrFontLayoutText decodes
 * the text into a shared array and places the characters on one long line; Wrapper cuts that line
 * at the box width and Align moves the lines inside the box. A character has the same index in the
 * decoded array and in the layout, and wrapping relies on that. KvZrFontDrawLayout later reads a
 * finished layout and writes one font page's coordinates into the frame's data cache. Font, box,
 * scale and flags come from one global state, so KvZrFontLayoutGlobalsCreate has to run before the
 * first layout.
 */
#include "graphics/font/kv_zr_font_layout.h"

#include <cstring>
#include <new>

#include "graphics/font/kv_zr_font.h"
#include "graphics/font/kv_zr_font_glyph_cache.h"
#include "graphics/gl/kv_gl_view.h"
#include "graphics/zr/kv_zr.h"
#include "graphics/zr/kv_zr_draw.h"
#include "graphics/zr/kv_zr_state.h"

namespace {

// The layout's working state, kept from call to call so that its arrays grow
// once and are reused.
struct LayoutContext {
  CKvArray<u32> decoded;  // the characters placed, aligned with the layout's, then a 0
  u16 newlineGlyph;
  // Set when pass 1 meets a line break, so that the wrapper runs even for a text that fits the
  // box.
  bool explicitBreak;
};

KvZrFontLayout* g_defaultLayout = nullptr;  // marks the library as started
LayoutContext* g_context = nullptr;
KvZrFontState* g_state = nullptr;

// ---- Decoding ----

// Reads characters from the text and, while a markup callback is set, from
// the replacement texts it returns.
class Decoder {
 public:
  Decoder(const u8* text, u32 length, u32 encoding, KvZrFontMarkupFn markup)
      : mText(text), mLeft(length), mEncoding(encoding), mMarkup(markup) {}

  // Gives the next character, or false at the end of the text, at a cut-off character or at markup
  // without its '}'. With a callback that answers "Z" for "x", the text "a{x}b" gives a, Z, b.
  // Replacement characters are returned as they are, so a brace inside a replacement starts no new
  // markup.
  bool Next(u32* c) {
    for (;;) {
      if (mReplacement) {
        u32 r;
        // A replacement that ends or cannot be decoded further is dropped, and reading goes on in
        // the main text behind the '}'.
        if (DecodeOne(&mReplacement, &mReplacementLeft, &r, true) && r != 0) {
          *c = r;
          return true;
        }
        mReplacement = nullptr;
      }
      if (!DecodeOne(&mText, &mLeft, c, false)) return false;
      if (*c != '{' || !mMarkup) return true;
      // "{{" is a literal brace; otherwise the markup runs up to its '}'.
      const u8* at = mText;
      u32 left = mLeft;
      u32 next;
      if (!DecodeOne(&at, &left, &next, false)) return false;
      if (next == '{') {
        // The second brace was read into next, so *c still holds the '{' to return; only the
        // position has to move past the pair.
        mText = at;
        mLeft = left;
        return true;
      }
      const u8* start = mText;
      for (at = mText, left = mLeft;;) {
        const u8* before = at;
        if (!DecodeOne(&at, &left, &next, false)) return false;  // the text ends inside the markup
        if (next != '}') continue;
        // The callback gets the bytes between the braces, still in the text's encoding and not
        // terminated: "{ab}" passes "ab" and 2. The text it returns is read over later calls of
        // Next, so it must stay valid until it is used up.
        const char* replacement =
            mMarkup(reinterpret_cast<const char*>(start), static_cast<u32>(before - start), nullptr);
        mText = at;
        mLeft = left;
        if (replacement) {
          mReplacement = reinterpret_cast<const u8*>(replacement);
          // NUL-terminated: bounded by its terminator, not by a length.
          mReplacementLeft = 0xFFFFFFFFu;
        }
        break;
      }
    }
  }

 private:
  // Moves the position and the bytes left only on success; on failure the position, the count and
  // *c keep their values.
  bool DecodeOne(const u8** text, u32* left, u32* c, bool terminated) const {
    const u8* p = *text;
    if (*left == 0) return false;
    if (mEncoding == kKvZrEncodingSingleByte) {
      *c = p[0];
      *text = p + 1;
      --*left;
      return true;
    }
    if (mEncoding == kKvZrEncodingUtf16) {
      // Units are read low byte first and returned one by one, so a surrogate pair arrives as two
      // characters. A single odd byte at the end stops the decoding.
      if (*left < 2) return false;
      *c = p[0] | (static_cast<u32>(p[1]) << 8);
      *text = p + 2;
      *left -= 2;
      return true;
    }
    u32 lead = p[0];
    u32 extra = lead < 0x80 ? 0 : lead < 0xC0 ? 0xFF : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // A lone continuation byte ends the text, and so does a lead byte whose
    // continuation bytes are not all there: nothing past the text is read.
    if (extra == 0xFF || extra >= *left) return false;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes.
    // E3 80 81 starts as 3, becomes 0xC0 and ends as 0x3001.
    u32 value = extra == 0 ? lead : lead & (0x3F >> extra);
    for (u32 k = 1; k <= extra; ++k) {
      if (terminated && p[k] == 0) return false;  // a replacement ends at its NUL
      value = (value << 6) | (p[k] & 0x3F);
    }
    *c = value;
    *text = p + 1 + extra;
    *left -= 1 + extra;
    return true;
  }

  const u8* mText;
  u32 mLeft;
  u32 mEncoding;
  KvZrFontMarkupFn mMarkup;
  const u8* mReplacement = nullptr;
  u32 mReplacementLeft = 0;
};

// The length is in bytes, not characters. UTF-16 ends at a zero pair on an even offset, so 41 00
// 00 00 gives 2.
u32 TextLength(const char* text, u32 encoding) {
  if (encoding != kKvZrEncodingUtf16) return static_cast<u32>(std::strlen(text));
  u32 n = 0;
  while (text[n] || text[n + 1]) n += 2;
  return n;
}

// ---- Character classes ----

bool IsSkipped(u32 c) {
  // Direction controls and annotation marks take no place in the layout. KvZrFontLayoutText looks
  // at the first character before it drops them, so a leading mark can still set the direction.
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0xFFF9 && c <= 0xFFFB);
}
bool IsLineBreak(u32 c) { return c == '\n' || c == 0x2028 || c == 0x2029; }
// Covers the control codes too, '\n' among them. Blanks may hang over the right edge without
// causing a wrap, and they end up with width 0.
bool IsBlank(u32 c) { return c <= 32 || c == 0x3000; }

bool IsBreakSpace(u32 c, u32 next) {
  // A space does not break before punctuation that belongs to the word before it.
  if (c == ' ') return next == 0 || next > 0x7F || !std::strchr("!?:;.%$-,", static_cast<int>(next));
  return c == '\n' || c == 0x3000;
}
bool IsBreakAfter(u32 c, u32 next) { return IsBreakSpace(c, next) || c == 0x30FB || c == 0x3001; }
bool IsCjk(u32 c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFFD);
}

// Characters that must not start a line: closing marks, the ideographic comma
// and full stop, the middle dot, the long vowel mark and the small kana.
const u32 kNoLineStart[42] = {0x2019, 0x201D, 0x2026, 0x3000, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011,
                              0x3015, 0x30FB, 0x30FC, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1E, 0xFF1F, 0xFF3D, 0xFF5D,
                              0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x30A1, 0x30A3,
                              0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30F5, 0x30F6};

// Tells whether a line may end between c and next when at least one of them is CJK. 0x65E5 before
// 0x672C may break; 0x65E5 before 0x3002 may not, as a full stop must not start a line. Two Hangul
// syllables lie outside IsCjk and stay together.
bool CjkBreakAllowed(u32 c, u32 next) {
  if (c < 256 && next < 256) return false;
  if (!IsCjk(c) && !IsCjk(next)) return false;
  // Tested before the table, so a break after a comma or full stop is allowed even if the next
  // character is in kNoLineStart.
  if (c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF0E) return true;
  if ((next >= 0x2000 && next <= 0x20FF) || (next >= 0x3000 && next <= 0x30FF) || (next >= 0xFF00 && next <= 0xFFFF))
    for (u32 k : kNoLineStart)
      if (next == k) return false;
  if ((next >= 0x2011 && next <= 0x20CF) || (c >= 0x2011 && c <= 0x20CF)) return false;
  return true;
}

// ---- Wrapping ----

struct Wrapper {
  KvZrFontLayout* layout;
  CKvZrFont* font;
  const u32* c;  // decoded characters, 0 after the last
  u32 flags;
  // The box width divided by the horizontal scale, so that it compares directly with the unscaled
  // glyph positions.
  s32 width;  // W
  s32 lineAdvance;

  KvZrFontLayoutChar* chars() const { return layout->characters.Data(); }
  u32 count() const { return layout->characters.Count(); }
  s32 RightEdge(u32 i) const { return chars()[i].x + chars()[i].width; }

  // Starts a new line at next. Characters between end and next are blanked but stay in the array,
  // which keeps the indices aligned with the decoded text. The rest moves left to x 0 and down one
  // line: with next at x 130, a character at 145 goes to 15. end is signed because it is -1 when
  // the whole first line moves down.
  void InsertBreak(s32 end, u32 next) {
    if (next >= count()) next = count() - 1;
    for (s32 k = end + 1; k < static_cast<s32>(next); ++k) {
      chars()[k].glyph = font->blankGlyph;
      chars()[k].width = 0;
    }
    s32 x0 = chars()[next].x;
    for (u32 k = next; k < count(); ++k) {
      chars()[k].x = static_cast<s16>(chars()[k].x - x0);
      chars()[k].y = static_cast<s16>(chars()[k].y + lineAdvance);
    }
    layout->lineStarts.Append(next);
    layout->textHeight = chars()[count() - 1].y + font->lineHeight;
    // x0 is where the finished line stopped, so spaces dropped at the break count in its width.
    if (x0 > layout->textWidth) layout->textWidth = x0;
  }

  bool BreakAt(u32 p, u32 i) const {
    if (IsBreakSpace(c[p], c[p + 1])) return true;
    // A hyphen or CJK character has to fit on the line itself to end it, so it must lie before i,
    // the character that crossed the edge.
    return p < i && (c[p] == '-' || CjkBreakAllowed(c[p], c[p + 1]));
  }

  // 0: no break; 1: a break (end, next); 2: wrapping stops.
  int FindBreak(u32 i, u32 s, s32* end, u32* next) const {
    // The line is cut instead of wrapped: what follows character i is blanked up to and including
    // the next '\n'. Without a further '\n' wrapping stops here.
    if (flags & kKvZrLayoutClipLines) {
      for (u32 k = i + 1; k < count(); ++k)
        if (c[k] == '\n') {
          *end = static_cast<s32>(i);
          *next = k + 1;
          return 1;
        }
      return 2;
    }
    if (flags & kKvZrLayoutCharWrap) {
      *end = static_cast<s32>(i) - 1;
      *next = i;
      return 1;
    }
    // Searches back for the last break. In "ab cd" with the overflow at 'd', p stops at the space,
    // so next is 3 and end is trimmed to 1. p is signed and 64 bits wide so that it can go below
    // an s of 0 and end the loop.
    for (s64 p = i; p >= static_cast<s64>(s); --p) {
      if (!BreakAt(static_cast<u32>(p), i)) continue;
      *next = static_cast<u32>(p) + 1;
      s32 e = static_cast<s32>(p);
      while (e >= static_cast<s32>(s) && IsBreakAfter(c[e], c[e + 1])) --e;
      *end = e;
      return 1;
    }
    if (!(flags & kKvZrLayoutWholeWords)) return 0;
    // A word longer than the line runs on to its end.
    for (u32 q = i + 1; q < count(); ++q) {
      // Passing q + 1 as the limit lets a hyphen or CJK character at q itself end the line.
      if (!BreakAt(q, q + 1)) continue;
      *end = static_cast<s32>(q);
      u32 n = q + 1;
      while (n < count() && IsBreakAfter(c[n], c[n + 1])) ++n;
      *next = n;
      return 1;
    }
    *end = static_cast<s32>(count()) - 1;
    *next = count();
    return 1;
  }

  // Returns whether the text ends with a line break.
  bool Run() {
    // Each pass treats the line that begins at the last recorded start and looks for its first
    // line break or first non-blank character past the width. InsertBreak has moved that line to x
    // 0, so the same comparison works for later lines.
    for (;;) {
      u32 s = layout->lineStarts.Count() ? layout->lineStarts[layout->lineStarts.Count() - 1] : 0;
      u32 n = count();
      u32 i = s;
      for (; i < n; ++i) {
        if (chars()[i].glyph == g_context->newlineGlyph) break;
        if (!IsBlank(c[i]) && RightEdge(i) > width) break;
      }
      if (i >= n) return false;
      if (flags & kKvZrLayoutSingleLineClip) {
        // Character i, the one that crossed the edge or broke the line, is kept; the caller must
        // read the count again.
        layout->characters.Resize(i + 1);
        return false;
      }
      s32 end;
      u32 next;
      if (chars()[i].glyph == g_context->newlineGlyph) {
        // No character is left to begin another line, so only the height grows, and true tells the
        // caller that the text ends on an empty line.
        if (i == n - 1) {
          layout->textHeight += font->lineHeight;
          return true;
        }
        end = static_cast<s32>(i) - 1;
        next = i + 1;
      } else if (!(flags & kKvZrLayoutWholeWords) && i == s && chars()[i].width > width) {
        // A first character wider than the line stays alone on it, and the next line starts right
        // behind it.
        if (i == n - 1) return false;
        end = static_cast<s32>(s);
        next = s + 1;
      } else {
        int found = FindBreak(i, s, &end, &next);
        if (found == 2) return false;
        if (found == 0) {
          // With width 100 and origin 60, a line of 50 reaches 110 but would fit from x 0, so it
          // moves down whole. On later lines x starts at 0, and the break falls before i.
          if (RightEdge(i) - chars()[s].x >= width) {
            end = static_cast<s32>(i) - 1;
            next = i;
          } else {
            // Only the first line's start at the origin made it overflow: the
            // whole line moves down.
            end = static_cast<s32>(s) - 1;
            next = s;
          }
        }
      }
      // Every line takes at least one character, so wrapping always ends.
      bool restarted = layout->lineStarts.Count() > 0 || s > 0;
      // next may equal s only once, when the untouched first line moves down. Later, s = 5 with i
      // = 5 and next = 5 is forced to next = 6 and end = 5.
      if (next < s || (next == s && restarted)) {
        next = i > s ? i : s + 1;
        end = static_cast<s32>(next) - 1;
      }
      if (next >= n) return false;
      InsertBreak(end, next);
    }
  }
};

// Converts a box size to unscaled layout units, where 4096 means scale 1: 640 at 8192 gives 320,
// at 6144 gives 426. A zero or negative scale leaves the size as it is, which also avoids a
// division by zero.
s32 Unscaled(s32 size, s32 scale) {
  if (scale <= 0 || scale == 4096) return size;
  if (scale % 4096 == 0) return size / (scale / 4096);
  return static_cast<s32>(static_cast<s64>(size) * 4096 / scale);
}

void Align(KvZrFontLayout* layout, const KvZrFontState& state, u32 flags) {
  KvZrFontLayoutChar* chars = layout->characters.Data();
  bool scaled = !(state.scaleX == 4096 && state.scaleY == 4096);
  s32 boxWidth = scaled ? Unscaled(state.boxWidth, state.scaleX) : state.boxWidth;
  s32 boxHeight = scaled ? Unscaled(state.boxHeight, state.scaleY) : state.boxHeight;
  u32 alignX = state.alignX;
  // Value 3 follows the reading direction: right for right-to-left text, otherwise left.
  if (alignX == 3) alignX = (flags & kKvZrLayoutRightToLeft) ? 2 : 0;
  u32 lines = layout->GetNumLines();
  for (u32 line = 0; line < lines; ++line) {
    u32 first = layout->GetLineStart(line), last = layout->GetLineEnd(line);
    if (last == 0xFFFFFFFFu || last < first) continue;  // an empty line
    if (alignX == 1 || alignX == 2) {
      s32 left = line == 0 ? state.originX : chars[first].x;
      // d is the free room: a line of 120 in a box of 200 moves by 80 to the right edge, or by 40
      // to the centre. A line wider than the box is not moved.
      s32 d = boxWidth - (chars[last].x + chars[last].width - left);
      if (alignX == 1) d /= 2;
      if (d > 0)
        for (u32 k = first; k <= last; ++k) chars[k].x = static_cast<s16>(chars[k].x + d);
    }
    if (flags & kKvZrLayoutRightToLeft) {
      // Mirrors the line within its own span. For a line from 10 to 50, m is 60, so a glyph at 10
      // of width 8 goes to 42 and ends at 50. An odd m is made even first.
      s32 m = chars[first].x + chars[last].x + chars[last].width;
      m = m / 2 * 2;
      for (u32 k = first; k <= last; ++k) chars[k].x = static_cast<s16>(m - chars[k].width - chars[k].x);
    }
  }
  if (state.alignY == 1 || state.alignY == 2) {
    // textHeight is measured from y 0 and so already contains originY. With origin 10, box 100 and
    // 40 of text it is 50, which leaves 60 free, or 30 for centring. A negative d is applied too,
    // so a text taller than the box rises above it. textHeight and lastLineY keep their values
    // from before the shift.
    s32 d = state.originY + boxHeight - layout->textHeight;
    if (state.alignY == 1) d /= 2;
    for (u32 k = 0; k < layout->characters.Count(); ++k) chars[k].y = static_cast<s16>(chars[k].y + d);
  }
}

}  // namespace

void KvZrFontLayout::GetCharRect(KvZrFontRect* out, u32 index) const {
  const KvZrFontLayoutChar& c = characters[index];
  *out = {c.x, c.y, static_cast<s16>(c.width), static_cast<s16>(font ? font->lineHeight : 0)};
}

// Null before KvZrFontLayoutGlobalsCreate and after KvZrFontLayoutGlobalsDestroy.
KvZrFontState* KvZrFontStateGet() { return g_state; }

void KvZrFontStateReset() {
  if (!g_state) return;
  const KvGLView& view = KvGLViewState();
  *g_state = KvZrFontState{};
  g_state->encoding = kKvZrEncodingUtf8;
  // The view size is copied, so the box keeps it until it is set or reset again.
  g_state->boxWidth = view.viewWidth;
  g_state->boxHeight = view.viewHeight;
  g_state->scaleX = g_state->scaleY = 4096;
}

bool KvZrFontLayoutGlobalsCreate() {
  g_defaultLayout = new (std::nothrow) KvZrFontLayout();
  g_context = new (std::nothrow) LayoutContext();
  g_state = new (std::nothrow) KvZrFontState();
  if (!g_defaultLayout || !g_context || !g_state) {
    // Destroy also handles a partly made set, since deleting a null pointer does nothing.
    KvZrFontLayoutGlobalsDestroy();
    return false;
  }
  g_defaultLayout->characters.Reserve(512);
  g_defaultLayout->lineStarts.Reserve(20);
  g_context->decoded.Reserve(512);
  KvZrFontStateReset();
  return true;
}

void KvZrFontLayoutGlobalsDestroy() {
  delete g_defaultLayout;
  delete g_context;
  delete g_state;
  g_defaultLayout = nullptr;
  g_context = nullptr;
  g_state = nullptr;
}

// Replaces the layout's content with the text under the current state. length counts bytes; a
// negative one means the text is terminated. Without a font or the globals the layout is left
// untouched, while a null text or unknown encoding gives an empty one.
void KvZrFontLayoutText(KvZrFontLayout* layout, const char* text, s32 length) {
  if (!g_defaultLayout || !g_state || !g_state->font || !layout) return;
  KvZrFontState& state = *g_state;
  CKvZrFont* font = state.font;
  // A direction mark may add the right-to-left flag for this text; putting the flags back at the
  // end keeps it from reaching the next one.
  const u32 savedFlags = state.flags;
  u32 encoding = state.encoding;
  // UTF-8 only for fonts that take it; other fonts read it byte by byte.
  if (encoding == kKvZrEncodingUtf8 && !(font->flags & kKvZrFontUtf8)) encoding = kKvZrEncodingSingleByte;
  bool knownEncoding =
      encoding == kKvZrEncodingSingleByte || encoding == kKvZrEncodingUtf16 || encoding == kKvZrEncodingUtf8;
  u32 bytes = !text || !knownEncoding ? 0 : length < 0 ? TextLength(text, encoding) : static_cast<u32>(length);

  LayoutContext& context = *g_context;
  CKvArray<u32>& decoded = context.decoded;
  decoded.Resize(0);
  Decoder decoder(reinterpret_cast<const u8*>(text), bytes, encoding, state.markup);
  for (u32 c; decoder.Next(&c);) decoded.Append(c);

  u32 flags = state.flags;
  if (decoded.Count() && (decoded[0] == 0x202B || decoded[0] == 0x202E || decoded[0] == 0x200F))
    flags |= kKvZrLayoutRightToLeft;
  state.flags = flags;

  u16 newline = font->charMap ? font->charMap->Lookup('\n') : kKvZrNoGlyph;
  // 0xFFFE differs from kKvZrNoGlyph, so a character without a glyph is not taken for a line break
  // when the font has no newline glyph.
  context.newlineGlyph = newline == kKvZrNoGlyph ? 0xFFFE : newline;
  context.explicitBreak = false;
  layout->characters.Resize(0);
  layout->lineStarts.Resize(0);
  layout->textWidth = layout->textHeight = 0;
  layout->font = font;
  layout->lastLineWidth = static_cast<s16>(state.originX);
  layout->lastLineY = static_cast<s16>(state.originY);
  layout->characters.Reserve(decoded.Count());

  s32 digitAdvance = -1;
  if (flags & kKvZrLayoutEvenDigits) {
    u16 zero = font->GlyphFor('0');
    if (zero != kKvZrNoGlyph) digitAdvance = font->Advance(zero);
  }

  // Pass 1: place every character on one line, with kerning and spacing.
  s32 x = state.originX, y = state.originY;
  u16 previous = kKvZrNoGlyph;
  bool placed = false;
  u32 kept = 0;
  for (u32 k = 0; k < decoded.Count(); ++k) {
    u32 c = decoded[k];
    if (IsSkipped(c)) continue;
    // Closes the gaps left by skipped characters. kept is at most k, so no unread entry is
    // overwritten, and decoded[i] goes on matching characters[i].
    decoded[kept++] = c;
    u16 g = font->GlyphFor(c);
    s32 advance = g == kKvZrNoGlyph ? 0 : font->Advance(g);
    if (placed && previous != kKvZrNoGlyph) {
      // Align mirrors right-to-left lines later, which puts this glyph to the left of the previous
      // one, so the pair is asked for in that order.
      x += (flags & kKvZrLayoutRightToLeft) ? font->Kerning(g, previous) : font->Kerning(previous, g);
      x += state.characterSpacing;
    }
    KvZrFontLayoutChar entry{g, static_cast<u16>(advance), static_cast<s16>(x), static_cast<s16>(y)};
    if (IsLineBreak(c)) {
      // All three line break codes get the same glyph, which is what Wrapper::Run looks for.
      entry.glyph = context.newlineGlyph;
      context.explicitBreak = true;
    }
    if (digitAdvance >= 0 && c >= '1' && c <= '9') {
      // Centres the digit in the advance of '0': with '0' 10 wide and '1' 6 wide, the '1' is
      // placed at x + 2 and the pen moves by 10.
      entry.x = static_cast<s16>(x + (digitAdvance - advance) / 2);
      x += digitAdvance;
    } else {
      x += advance;
    }
    layout->characters.Append(entry);
    previous = g;
    placed = true;
  }
  decoded.Resize(kept);
  // The closing 0 lets the break tests read the character after the last one.
  decoded.Append(0);

  u32 n = layout->characters.Count();
  if (n > 0) {
    const s32 lineHeight = font->lineHeight;
    const KvZrFontLayoutChar& last = layout->characters[n - 1];
    s32 right = last.x + last.width;
    // Compares the scaled right edge with the box: 330 at scale 8192 is 660 and wraps in a box of
    // 640.
    if (((static_cast<s64>(state.scaleX) * right) >> 12) > state.boxWidth || context.explicitBreak) {
      Wrapper wrapper{layout, font, decoded.Data(), flags, Unscaled(state.boxWidth, state.scaleX),
                      lineHeight + state.lineSpacing};
      layout->textHeight = last.y + lineHeight;
      bool endsWithBreak = wrapper.Run();
      n = layout->characters.Count();
      const KvZrFontLayoutChar& tail = layout->characters[n - 1];
      if (tail.x + tail.width > layout->textWidth) layout->textWidth = tail.x + tail.width;
      layout->lastLineWidth = static_cast<s16>(endsWithBreak ? 0 : tail.x + tail.width);
      layout->lastLineY = static_cast<s16>(layout->textHeight - lineHeight);
    } else {
      layout->textWidth = right;
      layout->textHeight = last.y + lineHeight;
      layout->lastLineWidth = static_cast<s16>(right);
      layout->lastLineY = last.y;
    }
    // Spaces keep their room but draw nothing.
    for (u32 k = 0; k < n; ++k)
      if (IsBlank(decoded[k])) {
        // Done after the measuring above, so a trailing space still counts in textWidth, and
        // before Align, where it adds no width of its own.
        layout->characters[k].glyph = font->blankGlyph;
        layout->characters[k].width = 0;
      }
    Align(layout, state, flags);
  }
  state.flags = savedFlags;
}

namespace {
// Gives the inclusive range of characters of one line, or of the whole text for a negative line.
// False for an empty layout, a line out of range or a line without characters.
bool Selection(const KvZrFontLayout* layout, s32 line, u32* first, u32* last) {
  u32 count = layout->characters.Count();
  if (count == 0) return false;
  if (line < 0) {
    *first = 0;
    *last = count - 1;
    return true;
  }
  if (static_cast<u32>(line) >= layout->GetNumLines()) return false;
  *first = layout->GetLineStart(static_cast<u32>(line));
  *last = layout->GetLineEnd(static_cast<u32>(line));
  return *last != 0xFFFFFFFFu && *last >= *first && *last < count;
}
}  // namespace

namespace {
// Four (u, v) pairs of 16 bits and one u32 index a character.
constexpr u32 kPairBytesPerCharacter = 4 * 2 * sizeof(u16);
constexpr u32 kDrawBytesPerCharacter = kPairBytesPerCharacter + sizeof(u32);
}  // namespace

// The most entries KvZrFontLayoutTexCoords can write for the same line, so callers can size their
// buffers with it: characters 10 to 14 give 5.
u32 KvZrFontLayoutSelectionSize(const KvZrFontLayout* layout, s32 line) {
  u32 first, last;
  return layout && Selection(layout, line, &first, &last) ? last - first + 1 : 0;
}

// Writes eight u16 and one index for each selected character whose glyph lies on the page, and
// returns how many it took. A font with a glyph cache has only page 0.
u32 KvZrFontLayoutTexCoords(const KvZrFontLayout* layout, s32 line, u32 page, u16* pairs, u32* indices) {
  u32 first, last;
  if (!layout || !layout->font || !Selection(layout, line, &first, &last)) return 0;
  CKvZrFont* font = layout->font;
  KvZrFontGlyphCache* cache = font->glyphCache;
  u32 begin = 0, end = font->glyphs.Count();
  u32 height = 0;
  if (cache) {
    if (page != 0) return 0;
    height = cache->cellHeightFx;
  } else {
    if (page >= font->pages.Count()) return 0;
    // Pages split the glyph array in order: with page ends 100 and 180, page 1 holds glyphs 100 to
    // 179.
    begin = page ? font->pages[page - 1].endGlyph : 0;
    end = font->pages[page].endGlyph;
    height = font->pages[page].glyphHeight;
  }
  u32 taken = 0;
  for (u32 k = first; k <= last; ++k) {
    u16 glyph = layout->characters[k].glyph;
    if (glyph < begin || glyph >= end || glyph >= font->glyphs.Count()) continue;
    u32 w, u, v;
    if (cache) {
      // The reference points into the cache and the next lookup overwrites it, so its values are
      // copied at once. A glyph that got no cell comes back as zeros and gives a quad of zero
      // width.
      const KvZrFontGlyphResult& r = KvZrFontGlyphCacheLookup(cache, glyph);
      w = r.width;
      u = r.u;
      v = r.v;
    } else {
      const KvZrFontGlyph& g = font->glyphs[glyph];
      w = g.word0;
      u = g.word1;
      v = g.word2;
    }
    u16* quad = pairs + taken * 8;
    const u32 corners[8] = {u, v, u, v + height, u + w, v + height, u + w, v};
    for (u32 i = 0; i < 8; ++i) quad[i] = static_cast<u16>(corners[i]);
    // k counts from the start of the layout, not of the selected line.
    indices[taken++] = k;
  }
  return taken;
}

u32 KvZrFontDrawLayout(const KvZrFontLayout* layout, s32 line, u32 page, u32** firstIndex) {
  if (firstIndex) *firstIndex = nullptr;
  const u32 most = KvZrFontLayoutSelectionSize(layout, line);
  // Keeps the byte count, 20 a character, within 32 bits.
  if (most == 0 || most > 0x0FFFFFFFu / kDrawBytesPerCharacter) return 0;
  u8* block = static_cast<u8*>(KvZrDataCacheAlloc(most * kDrawBytesPerCharacter));
  if (!block) return 0;  // the frame's data cache is full: this text is not drawn
  u16* pairs = reinterpret_cast<u16*>(block);
  u32* indices = reinterpret_cast<u32*>(block + most * kPairBytesPerCharacter);
  const u32 taken = KvZrFontLayoutTexCoords(layout, line, page, pairs, indices);
  // The indices follow the used pairs; what the selection did not use goes back.
  u32* moved = reinterpret_cast<u32*>(block + taken * kPairBytesPerCharacter);
  // The ranges can overlap: with 10 reserved and 9 taken, 36 bytes move from offset 160 to 144, so
  // memcpy would not do.
  if (moved != indices) std::memmove(moved, indices, taken * sizeof(u32));
  u8* used = block + taken * kDrawBytesPerCharacter;
  // The cursor goes back only while it still stands at the end of this block; otherwise the move
  // could cut into memory handed out later. With 10 reserved and 8 used, 40 of 200 bytes return.
  if (g_kvZr && g_kvZr->dataCacheCursor == block + most * kDrawBytesPerCharacter) g_kvZr->dataCacheCursor = used;
  KvZrSetUVStreamFixed(reinterpret_cast<const s16*>(pairs), 0, static_cast<s32>(taken * 4));
  if (firstIndex) *firstIndex = taken ? moved : nullptr;
  return taken;
}
