// The application's view on the surface: a virtual size, a rotation in quarter
// turns and letterbox bars, applied inside the layer's viewport, scissor,
// clear and matrix wrappers. Scales are 20.12 fixed point (4096 = 1.0).
#pragma once

#include "graphics/gl/kv_gl.h"

struct KvGLView {
  s32 surfaceWidth, surfaceHeight, surfaceRotation;
  s32 virtualSteps;
  s32 scaleX, scaleY;
  s32 marginX, marginY;
  s32 viewWidth, viewHeight;
  s32 viewport[4];  // the last glViewport asked for
  s32 scissor[4];   // the last glScissor asked for
  u32 matrixMode;
  u32 framebuffer;          // the application's framebuffer binding (0: the default one)
  u8 requestedColourMask[4];
};

const KvGLView& KvGLViewState();

// The KvGLInit step: surface set-up, the first transform and the size callback.
void KvGLViewSetUp();
void KvGLViewRelease();
// The surface's size event: the transform follows the new size and rotation
// (a 0 x 0 surface, a minimised window, keeps the last one).
void KvGLViewSurfaceResized(s32 width, s32 height, s32 rotation);
// Recomputes the transform from the surface's current properties.
void KvGLViewRecompute();
// The view rotation in quarter turns (0 while a framebuffer object is bound).
s32 KvGLViewRotation();
// Scissoring off under the virtual view: kept on over the inside of the bars
// while they show.
void KvGLViewScissorOff();

bool KvGLViewFramebufferBound();
void KvGLViewSetFramebuffer(u32 framebuffer);
void KvGLViewRememberColourMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
