// The virtual view: the renderer draws in the coordinates of a view whose size
// and orientation may differ from the surface; the layer maps them onto the
// surface in its viewport, scissor, clear and matrix wrappers.
#include <cstdlib>
#include <utility>

#include "graphics/gl/kv_gl_layer.h"
#include "graphics/gl/kv_gl_state_record.h"
#include "graphics/gl/kv_gl_view.h"
#include "graphics/gl/kv_gl_wrap.h"
#include "kvcrt/api/kv_api.h"

namespace {

using namespace kvgl;

// Translates view coordinates to surface coordinates, with rotation, scaling and letterbox bars.
// Compute derives the whole transform from the surface size and the settings and stores it in
// g_view; it runs at set-up, on each surface size event and on request. The viewport and scissor
// wrappers send their boxes through MapBox, while the matrix wrappers put the matching rotation
// into the projection. With a framebuffer bound, boxes pass through unchanged and the rotation is
// 0. Scales are fixed point, with kOne standing for 1.0.
constexpr s32 kOne = 4096;
constexpr s32 kSurfaceWidth = 0, kSurfaceHeight = 1, kSurfacePixelType = 3, kSurfaceRotation = 11;
constexpr s32 kSurfaceSizeEvent = 1;
// The application handles orientation itself: the runtime presents unrotated.
constexpr s32 kPresentUnrotated = 4;

constinit KvGLView g_view{};

// A virtual size of 0 or below counts as not given: it could only divide by zero.
s32 Given(s32 value) { return value > 0 ? value : -1; }

// The product is formed in 64 bits and the quotient truncated: 1080 * 4096 / 1920 = 2304. A zero
// divisor gives 0, which covers a view whose size has not been computed yet.
s32 MulDiv(s64 a, s64 b, s64 c) { return c == 0 ? 0 : s32(a * b / c); }

bool LetterboxHolds() {
  const KvGLView& v = g_view;
  return (v.marginX != 0 && v.viewHeight > v.surfaceHeight - 2 * v.marginX) ||
         (v.marginY != 0 && v.viewWidth > v.surfaceWidth - 2 * v.marginY);
}

// A box clipped to the inside of the bars: an edge moved inward shortens the
// box by as much, and what hangs past the far edge is cut off.
void ClipInsideBars(s32* box) {
  const KvGLView& v = g_view;
  const s32 left = v.marginX, right = v.surfaceWidth - v.marginX;
  const s32 bottom = v.marginY, top = v.surfaceHeight - v.marginY;
  s32 x0 = box[0], y0 = box[1];
  s32 x1 = box[0] + box[2], y1 = box[1] + box[3];
  if (x0 < left) x0 = left;
  if (y0 < bottom) y0 = bottom;
  if (x1 > right) x1 = right;
  if (y1 > top) y1 = top;
  box[0] = x0;
  box[1] = y0;
  // A box lying wholly inside a bar ends up with size 0, as GL rejects negative sizes. With a left
  // margin of 240, a box at x = 100 and 200 wide becomes x = 240 and 60 wide.
  box[2] = x1 > x0 ? x1 - x0 : 0;
  box[3] = y1 > y0 ? y1 - y0 : 0;
}

void PaintBars() {
  KvGLView& v = g_view;
  GLint saved[4] = {0, 0, 0, 0};
  GLfloat clear[4] = {0, 0, 0, 0};
  ::glGetIntegerv(GL_SCISSOR_BOX, saved);
  ::glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  ::glEnable(GL_SCISSOR_TEST);
  ::glClearColor(0, 0, 0, 1);
  const GLbitfield mask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  // Compute leaves one axis at full scale. When that is the width, the bars lie along the bottom
  // and top, otherwise at the left and right.
  if (v.scaleX == kOne) {
    ::glScissor(0, 0, v.surfaceWidth, v.marginY);
    ::glClear(mask);
    ::glScissor(0, v.surfaceHeight - v.marginY, v.surfaceWidth, v.marginY);
    ::glClear(mask);
  } else {
    ::glScissor(0, 0, v.marginX, v.surfaceHeight);
    ::glClear(mask);
    ::glScissor(v.surfaceWidth - v.marginX, 0, v.marginX, v.surfaceHeight);
    ::glClear(mask);
  }
  s32 box[4] = {saved[0], saved[1], saved[2], saved[3]};
  if (LetterboxHolds()) {
    ::glEnable(GL_SCISSOR_TEST);
    box[0] = 0;
    box[1] = 0;
    box[2] = v.surfaceWidth;
    box[3] = v.surfaceHeight;
    ClipInsideBars(box);
  } else {
    // The GL call below goes past the state record, so its flag is cleared by hand; otherwise the
    // two would disagree about the scissor test.
    if (KvGLStateRecord* record = KvGLShadow()) record->enabled[KVGL_EN_SCISSOR_TEST] = 0;
    ::glDisable(GL_SCISSOR_TEST);
  }
  ::glScissor(box[0], box[1], box[2], box[3]);
  ::glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

void Compute(s32 width, s32 height, s32 rotation) {
  // A minimised window reports 0 x 0: the last transform stays.
  if (width <= 0 || height <= 0) return;
  KvGLView& v = g_view;
  const bool letterboxedBefore = v.marginX != 0 || v.marginY != 0;
  v.surfaceWidth = width;
  v.surfaceHeight = height;
  v.surfaceRotation = rotation & 3;
  v.virtualSteps = 0;
  // Everything is reset before the early return, so turning the virtual resolution off leaves full
  // scale and no margins.
  v.scaleX = v.scaleY = kOne;
  v.marginX = v.marginY = 0;
  if (KvGLGetInt(KVGL_VIRTUAL_RESOLUTION) == 0) return;

  s32 degrees = KvGLGetInt(KVGL_VIRTUAL_ROTATE) % 360;
  // The remainder keeps the sign of the setting: -90 becomes 270, which is three quarter turns.
  if (degrees < 0) degrees += 360;
  v.virtualSteps = degrees / 90;
  s32 vw = Given(KvGLGetInt(KVGL_VIRTUAL_WIDTH)), vh = Given(KvGLGetInt(KVGL_VIRTUAL_HEIGHT));
  // An odd number of quarter turns exchanges the sides. The view is worked out in the turned
  // orientation and swapped back at the end: 800 x 480 becomes 480 x 800 here and 800 x 480 again
  // there.
  if (v.virtualSteps & 1) std::swap(vw, vh);
  s32 sw = width, sh = height;
  if (v.surfaceRotation & 1) std::swap(sw, sh);

  if (vw < 0 && vh < 0) {
    v.viewWidth = sw;
    v.viewHeight = sh;
  } else if (vw < 0) {
    v.viewHeight = vh;
    // The missing side follows the surface's proportions: on 1920 x 1080, a height of 540 gives a
    // width of 1920 * 540 / 1080 = 960.
    v.viewWidth = MulDiv(sw, vh, sh);
  } else if (vh < 0) {
    v.viewWidth = vw;
    v.viewHeight = MulDiv(sh, vw, sw);
  } else {
    v.viewWidth = vw;
    v.viewHeight = vh;
    if (KvGLGetInt(KVGL_VIRTUAL_LETTERBOX) != 0) {
      // Undoes the surface swap above, because scales and margins apply to the surface's own axes.
      if (v.surfaceRotation & 1) {
        std::swap(sw, sh);
        std::swap(vw, vh);
      }
      // The axis with the smaller ratio fills the surface and the other shrinks. For 800 x 600 on
      // 1920 x 1080, rx is 9830 and ry 7372, so the height fills; the width needed is 1080 * 800 /
      // 600 = 1440, making scaleX 1440 * 4096 / 1920 = 3072.
      const s32 rx = MulDiv(sw, kOne, vw), ry = MulDiv(sh, kOne, vh);
      if (rx < ry) {
        v.scaleX = kOne;
        v.scaleY = MulDiv(MulDiv(sw, vh, vw), kOne, sh);
      } else {
        v.scaleY = kOne;
        v.scaleX = MulDiv(MulDiv(sh, vw, vh), kOne, sw);
      }
      // Half of what the scaled image leaves free goes to each side: (1920 - 1440) / 2 = 240 in
      // the example above.
      v.marginX = (sw - MulDiv(v.scaleX, sw, kOne)) / 2;
      v.marginY = (sh - MulDiv(v.scaleY, sh, kOne)) / 2;
      if (v.marginX != 0 || v.marginY != 0) PaintBars();
    }
  }
  if (v.virtualSteps & 1) std::swap(v.viewWidth, v.viewHeight);
  if (letterboxedBefore) ::glDisable(GL_SCISSOR_TEST);
}

// A view point on the surface.
void MapPoint(s32 x, s32 y, s32* outX, s32* outY) {
  const KvGLView& v = g_view;
  if (KvGLGetInt(KVGL_VIRTUAL_RESOLUTION) == 0) {
    *outX = x;
    *outY = y;
    return;
  }
  const s32 w = v.viewWidth, h = v.viewHeight, sw = v.surfaceWidth, sh = v.surfaceHeight;
  s32 X = 0, Y = 0;
  // Odd rotations take X from y and Y from x. The result covers the whole surface; scale and
  // margins then move it inside the bars.
  switch (KvGLViewRotation()) {
    case 0: X = MulDiv(sw, x, w); Y = MulDiv(sh, y, h); break;
    case 1: X = MulDiv(sw, y, h); Y = MulDiv(sh, w - x, w); break;
    case 2: X = MulDiv(sw, w - x, w); Y = MulDiv(sh, h - y, h); break;
    default: X = MulDiv(sw, h - y, h); Y = MulDiv(sh, x, w); break;
  }
  *outX = MulDiv(v.scaleX, X, kOne) + v.marginX;
  *outY = MulDiv(v.scaleY, Y, kOne) + v.marginY;
}

// Maps two opposite corners instead of a corner and a size, so boxes that share an edge in the
// view still share it after rounding. Rotation can exchange the corners, hence the minimum and
// absolute difference: an 800 x 480 view turned once onto 480 x 800 maps to (0, 800) and (480, 0),
// giving the box 0, 0, 480, 800.
void MapBox(s32 x, s32 y, s32 width, s32 height, s32* box) {
  s32 x0, y0, x1, y1;
  MapPoint(x, y, &x0, &y0);
  MapPoint(x + width, y + height, &x1, &y1);
  box[0] = x0 < x1 ? x0 : x1;
  box[1] = y0 < y1 ? y0 : y1;
  box[2] = std::abs(x1 - x0);
  box[3] = std::abs(y1 - y0);
}

s32 OnSurfaceSize(void* data, void*) {
  const u32* event = static_cast<const u32*>(data);
  if (event != nullptr) KvGLViewSurfaceResized(s32(event[1]), s32(event[2]), s32(event[3]));
  return 0;
}

bool ProjectionUnderView() {
  return g_view.matrixMode == GL_PROJECTION && KvGLGetInt(KVGL_VIRTUAL_RESOLUTION) != 0;
}

}  // namespace

const KvGLView& KvGLViewState() { return g_view; }

void KvGLViewSetUp() {
  g_view = KvGLView{};
  g_view.requestedColourMask[0] = g_view.requestedColourMask[1] = g_view.requestedColourMask[2] =
      g_view.requestedColourMask[3] = 1;
  vktSurfaceSetup(vktSurfaceGetInt(kSurfacePixelType), 0, 0, kPresentUnrotated);
  // The transform is ready before the first size event arrives.
  KvGLViewRecompute();
  vktSurfaceRegister(kSurfaceSizeEvent, &OnSurfaceSize, nullptr);
}

void KvGLViewSurfaceResized(s32 width, s32 height, s32 rotation) { Compute(width, height, rotation); }

void KvGLViewRelease() { vktSurfaceUnRegister(kSurfaceSizeEvent, &OnSurfaceSize); }

void KvGLViewRecompute() {
  Compute(vktSurfaceGetInt(kSurfaceWidth), vktSurfaceGetInt(kSurfaceHeight), vktSurfaceGetInt(kSurfaceRotation));
}

// Adds the application's turns to the surface's and wraps: 3 + 2 gives 1. Rendering into a
// framebuffer is not turned.
s32 KvGLViewRotation() {
  if (KvGLViewFramebufferBound()) return 0;
  return (g_view.virtualSteps + g_view.surfaceRotation) % 4;
}

void KvGLViewScissorOff() {
  const KvGLView& v = g_view;
  // While the letterbox holds, switching the scissor off narrows it to the area between the bars
  // instead, so drawing stays out of them.
  if (LetterboxHolds()) ::glScissor(v.marginX, v.marginY, v.surfaceWidth - 2 * v.marginX, v.surfaceHeight - 2 * v.marginY);
  else ::glDisable(GL_SCISSOR_TEST);
}

bool KvGLViewFramebufferBound() { return g_view.framebuffer != 0; }

void KvGLViewSetFramebuffer(u32 framebuffer) { g_view.framebuffer = framebuffer; }

void KvGLViewRememberColourMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
  g_view.requestedColourMask[0] = red;
  g_view.requestedColourMask[1] = green;
  g_view.requestedColourMask[2] = blue;
  g_view.requestedColourMask[3] = alpha;
}

namespace kvgl {

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  KvGLView& v = g_view;
  // The requested values are kept even with a framebuffer bound, since viewport queries are
  // answered from here.
  v.viewport[0] = x;
  v.viewport[1] = y;
  v.viewport[2] = width;
  v.viewport[3] = height;
  if (KvGLViewFramebufferBound()) {
    ::glViewport(x, y, width, height);
    return;
  }
  s32 box[4];
  MapBox(x, y, width, height, box);
  ::glViewport(box[0], box[1], box[2], box[3]);
}

void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (KvGLShadowInForce()) {
    KvGLStateRecord* r = KvGLShadow();
    // The comparison is in the caller's coordinates, before any mapping.
    if (r->scissor[0] == x && r->scissor[1] == y && r->scissor[2] == width && r->scissor[3] == height) return;
    r->scissor[0] = x;
    r->scissor[1] = y;
    r->scissor[2] = width;
    r->scissor[3] = height;
  }
  KvGLView& v = g_view;
  v.scissor[0] = x;
  v.scissor[1] = y;
  v.scissor[2] = width;
  v.scissor[3] = height;
  if (KvGLViewFramebufferBound()) {
    ::glScissor(x, y, width, height);
    return;
  }
  s32 box[4];
  MapBox(x, y, width, height, box);
  // Clipping has to follow the mapping, because the margins are measured in surface pixels.
  if (LetterboxHolds()) ClipInsideBars(box);
  ::glScissor(box[0], box[1], box[2], box[3]);
}

// The bars are painted black and only the inside is cleared. Never shadowed.
void glClear(GLbitfield mask) {
  const KvGLView& v = g_view;
  // Full scale on both axes means zero margins, so a plain clear reaches the right area.
  if (v.scaleX == kOne && v.scaleY == kOne) {
    ::glClear(mask);
    return;
  }
  PaintBars();
  const GLboolean wasEnabled = ::glIsEnabled(GL_SCISSOR_TEST);
  GLint saved[4] = {0, 0, 0, 0};
  ::glGetIntegerv(GL_SCISSOR_BOX, saved);
  ::glEnable(GL_SCISSOR_TEST);
  ::glScissor(v.marginX, v.marginY, v.surfaceWidth - 2 * v.marginX, v.surfaceHeight - 2 * v.marginY);
  ::glClear(mask);
  if (!wasEnabled) ::glDisable(GL_SCISSOR_TEST);
  ::glScissor(saved[0], saved[1], saved[2], saved[3]);
}

void glMatrixMode(GLenum mode) {
  if (KvGLShadowInForce()) {
    KvGLStateRecord* r = KvGLShadow();
    if (r->matrixMode == mode) return;
    r->matrixMode = mode;
  }
  // Kept apart from the state record, which may not be in force, because the load functions need
  // to know whether the projection is current.
  g_view.matrixMode = mode;
  ::glMatrixMode(mode);
}

// The projection always carries the view's rotation before the application's own matrix.
void glLoadIdentity() {
  ::glLoadIdentity();
  // Goes through the current matrix, so it applies to the projection alone; one quarter turn gives
  // -90 degrees about z.
  if (ProjectionUnderView()) kvgl::glRotatef(GLfloat(-KvGLViewRotation() * 90), 0, 0, 1);
}

void glLoadMatrixf(const GLfloat* m) {
  if (!ProjectionUnderView()) {
    ::glLoadMatrixf(m);
    return;
  }
  ::glLoadIdentity();
  kvgl::glRotatef(GLfloat(-KvGLViewRotation() * 90), 0, 0, 1);
  kvgl::glMultMatrixf(m);
}

void glLoadMatrixx(const GLfixed* m) {
  if (!ProjectionUnderView()) {
    ::glLoadMatrixx(m);
    return;
  }
  ::glLoadIdentity();
  // The angle is a whole number of quarter turns, so the float call loses nothing even on the
  // fixed-point path.
  kvgl::glRotatef(GLfloat(-KvGLViewRotation() * 90), 0, 0, 1);
  kvgl::glMultMatrixx(m);
}

}  // namespace kvgl
