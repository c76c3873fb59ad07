// The layer's own textured, tinted rectangle in device pixels: it blanks the
// screen before the context goes and draws drawn-into textures tile by tile so
// that their pixels can be read back. Under 2.0 it has a program of its own.
#pragma once
#include "graphics/gl/kv_gl.h"

// Makes the blit program (2.0 only; nothing under 1.x).
void KvGLBlitInit();
// Suspend: a program without a rebuild record (made without CacheShaders)
// stays through the release of the others, since the capture and the blanking
// draw with it; it is deleted when they are done and made again at resume.
u32 KvGLBlitProgramUnrecorded();
void KvGLBlitRelease();
void KvGLBlitRestore();
// Deletes the blit program through the same handle tables that made it.
void KvGLBlitTerminate();
// The blit program's handle (0 when there is none).
GLuint KvGLBlitProgram();
// Creates and compiles a shader through the layer; 0 when it does not compile
// (the failed shader is left to the caller's handle table, not deleted).
GLuint KvGLCompileShaderSource(GLenum type, const char* source);
// Draws the texture bound to unit 0 over (x, y, width, height) in device pixels
// (origin at the bottom left, y up), showing the texture-coordinate rectangle
// (s, t)-(s + sSize, t + tSize) upright, tinted by the colour bytes. Leaves
// the program, arrays, matrices, colour and depth test as it set them.
void KvGLBlitQuad(s32 x, s32 y, s32 width, s32 height, float s, float t, float sSize, float tSize, u8 red, u8 green,
                  u8 blue, u8 alpha);
