/* The one list of the runtime's API, in table order. The host's API table, its
 * weak fallbacks and its declarations, the game module's binder and call layer,
 * and the tests all expand this list, so the two sides cannot drift.
 *
 * X(ret, name, impl, params, args, flags, fallback, module, fail)
 *   ret, name, params  the entry's C signature (params with names, in parentheses)
 *   impl      the host function that serves the entry: the name itself, or a shared
 *             function (vktStubNoOp, vktStubReturnZero, vktStubReturnTrue, vktTimerGetMs)
 *   args      the parameter names, in parentheses, for forwarding a call
 *   flags     the entry's flag byte (VKT_API_FLAG_* in vkt_api_table.h)
 *   fallback  what the host does while no module defines the entry:
 *             UNAVAIL  record code 5 in the module's error slot, return `fail`
 *             GLZERO   graphics entry: return 0 and record nothing
 *             ERRGET / ERRSTR  the module's GetError / GetErrorString over the error store
 *             OWN      defined by the API table code itself
 *             SHARED   served by `impl`; there is no function of this name in the host
 *   module    the error-store module (VKT_MODULE_<module>)
 *   fail      the entry's failure value
 *
 * VKT_API_LIST_BOUND: the 512 EGL, OpenGL ES and runtime entries sorted by byte
 * value; the game module binds exactly these. VKT_API_LIST_KIT: the 31 entries of
 * the extension kit, for extension libraries. */
#ifndef VKT_API_LIST_H
#define VKT_API_LIST_H

#include "vkt/vkt_api_types.h"
#include "vkt/vkt_gl_types.h"

/* Written by hand, not derived from the rows: adding or removing a row of VKT_API_LIST_BOUND means
   changing this number and VKT_API_ENTRY_COUNT with it. The preprocessor doesn't notice when they
   disagree. */
#define VKT_API_BOUND_COUNT 512
/* The number of rows in VKT_API_LIST_KIT, kept by hand in the same way. */
#define VKT_API_KIT_COUNT 31
/* The sum of the two counts, 512 + 31 = 543, written out as a number. It has to change whenever
   either of them does. */
#define VKT_API_ENTRY_COUNT 543

/* Expands X once per row with nothing between the rows, so X must supply its own semicolon or
   comma. Upper case sorts before lower case in byte order, which puts glGenTextures ahead of
   glGenerateMipmap; a new row goes where its bytes place it. The parentheses round params and args
   keep their commas from splitting the row into more arguments. Every row but the last ends in a
   backslash, and a line comment inside would swallow the rows after it. Example: vktTimerGetUST is
   SHARED, so vkt_api.h declares nothing for it, while its impl, vktTimerGetMs, is declared by its
   own row. */
#define VKT_API_LIST_BOUND(X) \
  X(EGLBoolean, eglBindAPI, eglBindAPI, (EGLenum api), (api), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglBindTexImage, eglBindTexImage, (EGLDisplay dpy, EGLSurface surface, EGLint buffer), (dpy, surface, buffer), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglChooseConfig, eglChooseConfig, (EGLDisplay dpy, const EGLint* attribList, EGLConfig* configs, EGLint configSize, EGLint* numConfig), (dpy, attribList, configs, configSize, numConfig), 0x64, GLZERO, GL, 0) \
  X(EGLBoolean, eglCopyBuffers, eglCopyBuffers, (EGLDisplay dpy, EGLSurface surface, EGLNativePixmapType target), (dpy, surface, target), 0x74, GLZERO, GL, 0) \
  X(EGLContext, eglCreateContext, eglCreateContext, (EGLDisplay dpy, EGLConfig config, EGLContext shareContext, const EGLint* attribList), (dpy, config, shareContext, attribList), 0x74, GLZERO, GL, 0) \
  X(EGLSurface, eglCreatePbufferFromClientBuffer, eglCreatePbufferFromClientBuffer, (EGLDisplay dpy, EGLenum bufType, EGLClientBuffer buffer, EGLConfig config, const EGLint* attribList), (dpy, bufType, buffer, config, attribList), 0x64, GLZERO, GL, 0) \
  X(EGLSurface, eglCreatePbufferSurface, eglCreatePbufferSurface, (EGLDisplay dpy, EGLConfig config, const EGLint* attribList), (dpy, config, attribList), 0x74, GLZERO, GL, 0) \
  X(EGLSurface, eglCreatePixmapSurface, eglCreatePixmapSurface, (EGLDisplay dpy, EGLConfig config, EGLNativePixmapType pixmap, const EGLint* attribList), (dpy, config, pixmap, attribList), 0x74, GLZERO, GL, 0) \
  X(EGLSurface, eglCreateWindowSurface, eglCreateWindowSurface, (EGLDisplay dpy, EGLConfig config, EGLNativeWindowType window, const EGLint* attribList), (dpy, config, window, attribList), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglDestroyContext, eglDestroyContext, (EGLDisplay dpy, EGLContext ctx), (dpy, ctx), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglDestroySurface, eglDestroySurface, (EGLDisplay dpy, EGLSurface surface), (dpy, surface), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglGetConfigAttrib, eglGetConfigAttrib, (EGLDisplay dpy, EGLConfig config, EGLint attribute, EGLint* value), (dpy, config, attribute, value), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglGetConfigs, eglGetConfigs, (EGLDisplay dpy, EGLConfig* configs, EGLint configSize, EGLint* numConfig), (dpy, configs, configSize, numConfig), 0x74, GLZERO, GL, 0) \
  X(EGLContext, eglGetCurrentContext, eglGetCurrentContext, (void), (), 0x74, GLZERO, GL, 0) \
  X(EGLDisplay, eglGetCurrentDisplay, eglGetCurrentDisplay, (void), (), 0x74, GLZERO, GL, 0) \
  X(EGLSurface, eglGetCurrentSurface, eglGetCurrentSurface, (EGLint readDraw), (readDraw), 0x74, GLZERO, GL, 0) \
  X(EGLDisplay, eglGetDisplay, eglGetDisplay, (EGLNativeDisplayType displayId), (displayId), 0x74, GLZERO, GL, 0) \
  X(EGLint, eglGetError, eglGetError, (void), (), 0x74, GLZERO, GL, 0) \
  X(EGLProcAddress, eglGetProcAddress, eglGetProcAddress, (const char* procName), (procName), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglInitialize, eglInitialize, (EGLDisplay dpy, EGLint* major, EGLint* minor), (dpy, major, minor), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglMakeCurrent, eglMakeCurrent, (EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx), (dpy, draw, read, ctx), 0x74, GLZERO, GL, 0) \
  X(EGLenum, eglQueryAPI, eglQueryAPI, (void), (), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglQueryContext, eglQueryContext, (EGLDisplay dpy, EGLContext ctx, EGLint attribute, EGLint* value), (dpy, ctx, attribute, value), 0x74, GLZERO, GL, 0) \
  X(const char*, eglQueryString, eglQueryString, (EGLDisplay dpy, EGLint name), (dpy, name), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglQuerySurface, eglQuerySurface, (EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint* value), (dpy, surface, attribute, value), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglReleaseTexImage, eglReleaseTexImage, (EGLDisplay dpy, EGLSurface surface, EGLint buffer), (dpy, surface, buffer), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglReleaseThread, eglReleaseThread, (void), (), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglSurfaceAttrib, eglSurfaceAttrib, (EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint value), (dpy, surface, attribute, value), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglSwapBuffers, eglSwapBuffers, (EGLDisplay dpy, EGLSurface surface), (dpy, surface), 0x24, GLZERO, GL, 0) \
  X(EGLBoolean, eglSwapInterval, eglSwapInterval, (EGLDisplay dpy, EGLint interval), (dpy, interval), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglTerminate, eglTerminate, (EGLDisplay dpy), (dpy), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglWaitClient, eglWaitClient, (void), (), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglWaitGL, eglWaitGL, (void), (), 0x74, GLZERO, GL, 0) \
  X(EGLBoolean, eglWaitNative, eglWaitNative, (EGLint engine), (engine), 0x74, GLZERO, GL, 0) \
  X(void, glActiveTexture, glActiveTexture, (GLenum texture), (texture), 0x70, GLZERO, GL, 0) \
  X(void, glAlphaFunc, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref), 0x70, GLZERO, GL, 0) \
  X(void, glAlphaFuncx, glAlphaFuncx, (GLenum func, GLclampx ref), (func, ref), 0x70, GLZERO, GL, 0) \
  X(void, glAttachShader, glAttachShader, (GLuint program, GLuint shader), (program, shader), 0x70, GLZERO, GL, 0) \
  X(void, glBindAttribLocation, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name), 0x70, GLZERO, GL, 0) \
  X(void, glBindBuffer, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer), 0x70, GLZERO, GL, 0) \
  X(void, glBindFramebuffer, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer), 0x70, GLZERO, GL, 0) \
  X(void, glBindRenderbuffer, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer), 0x70, GLZERO, GL, 0) \
  X(void, glBindTexture, glBindTexture, (GLenum target, GLuint texture), (target, texture), 0x70, GLZERO, GL, 0) \
  X(void, glBlendColor, glBlendColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha), 0x70, GLZERO, GL, 0) \
  X(void, glBlendEquation, glBlendEquation, (GLenum mode), (mode), 0x70, GLZERO, GL, 0) \
  X(void, glBlendEquationSeparate, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha), 0x70, GLZERO, GL, 0) \
  X(void, glBlendFunc, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor), 0x70, GLZERO, GL, 0) \
  X(void, glBlendFuncSeparate, glBlendFuncSeparate, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha), (srcRGB, dstRGB, srcAlpha, dstAlpha), 0x70, GLZERO, GL, 0) \
  X(void, glBufferData, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage), 0x70, GLZERO, GL, 0) \
  X(void, glBufferSubData, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), (target, offset, size, data), 0x70, GLZERO, GL, 0) \
  X(GLenum, glCheckFramebufferStatus, glCheckFramebufferStatus, (GLenum target), (target), 0x74, GLZERO, GL, 0) \
  X(void, glClear, glClear, (GLbitfield mask), (mask), 0x70, GLZERO, GL, 0) \
  X(void, glClearColor, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha), 0x70, GLZERO, GL, 0) \
  X(void, glClearColorx, glClearColorx, (GLclampx red, GLclampx green, GLclampx blue, GLclampx alpha), (red, green, blue, alpha), 0x70, GLZERO, GL, 0) \
  X(void, glClearDepthf, glClearDepthf, (GLclampf depth), (depth), 0x70, GLZERO, GL, 0) \
  X(void, glClearDepthx, glClearDepthx, (GLclampx depth), (depth), 0x70, GLZERO, GL, 0) \
  X(void, glClearStencil, glClearStencil, (GLint s), (s), 0x70, GLZERO, GL, 0) \
  X(void, glClientActiveTexture, glClientActiveTexture, (GLenum texture), (texture), 0x70, GLZERO, GL, 0) \
  X(void, glClipPlanef, glClipPlanef, (GLenum plane, const GLfloat* equation), (plane, equation), 0x70, GLZERO, GL, 0) \
  X(void, glClipPlanex, glClipPlanex, (GLenum plane, const GLfixed* equation), (plane, equation), 0x70, GLZERO, GL, 0) \
  X(void, glColor4f, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha), 0x70, GLZERO, GL, 0) \
  X(void, glColor4ub, glColor4ub, (GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha), (red, green, blue, alpha), 0x70, GLZERO, GL, 0) \
  X(void, glColor4x, glColor4x, (GLfixed red, GLfixed green, GLfixed blue, GLfixed alpha), (red, green, blue, alpha), 0x70, GLZERO, GL, 0) \
  X(void, glColorMask, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha), 0x70, GLZERO, GL, 0) \
  X(void, glColorPointer, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer), 0x70, GLZERO, GL, 0) \
  X(void, glCompileShader, glCompileShader, (GLuint shader), (shader), 0x70, GLZERO, GL, 0) \
  X(void, glCompressedTexImage2D, glCompressedTexImage2D, (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void* data), (target, level, internalFormat, width, height, border, imageSize, data), 0x60, GLZERO, GL, 0) \
  X(void, glCompressedTexSubImage2D, glCompressedTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void* data), (target, level, xoffset, yoffset, width, height, format, imageSize, data), 0x60, GLZERO, GL, 0) \
  X(void, glCopyTexImage2D, glCopyTexImage2D, (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalFormat, x, y, width, height, border), 0x60, GLZERO, GL, 0) \
  X(void, glCopyTexSubImage2D, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height), 0x60, GLZERO, GL, 0) \
  X(GLuint, glCreateProgram, glCreateProgram, (void), (), 0x74, GLZERO, GL, 0) \
  X(GLuint, glCreateShader, glCreateShader, (GLenum type), (type), 0x74, GLZERO, GL, 0) \
  X(void, glCullFace, glCullFace, (GLenum mode), (mode), 0x70, GLZERO, GL, 0) \
  X(void, glCurrentPaletteMatrixOES, vktStubReturnZero, (GLuint matrixPaletteIndex), (matrixPaletteIndex), 0x70, SHARED, GL, 0) \
  X(void, glDeleteBuffers, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers), 0x70, GLZERO, GL, 0) \
  X(void, glDeleteFramebuffers, glDeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers), 0x70, GLZERO, GL, 0) \
  X(void, glDeleteProgram, glDeleteProgram, (GLuint program), (program), 0x70, GLZERO, GL, 0) \
  X(void, glDeleteRenderbuffers, glDeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers), 0x70, GLZERO, GL, 0) \
  X(void, glDeleteShader, glDeleteShader, (GLuint shader), (shader), 0x70, GLZERO, GL, 0) \
  X(void, glDeleteTextures, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures), 0x70, GLZERO, GL, 0) \
  X(void, glDepthFunc, glDepthFunc, (GLenum func), (func), 0x70, GLZERO, GL, 0) \
  X(void, glDepthMask, glDepthMask, (GLboolean flag), (flag), 0x70, GLZERO, GL, 0) \
  X(void, glDepthRangef, glDepthRangef, (GLclampf zNear, GLclampf zFar), (zNear, zFar), 0x70, GLZERO, GL, 0) \
  X(void, glDepthRangex, glDepthRangex, (GLclampx zNear, GLclampx zFar), (zNear, zFar), 0x70, GLZERO, GL, 0) \
  X(void, glDetachShader, glDetachShader, (GLuint program, GLuint shader), (program, shader), 0x70, GLZERO, GL, 0) \
  X(void, glDisable, glDisable, (GLenum cap), (cap), 0x70, GLZERO, GL, 0) \
  X(void, glDisableClientState, glDisableClientState, (GLenum array), (array), 0x70, GLZERO, GL, 0) \
  X(void, glDisableVertexAttribArray, glDisableVertexAttribArray, (GLuint index), (index), 0x70, GLZERO, GL, 0) \
  X(void, glDrawArrays, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count), 0x70, GLZERO, GL, 0) \
  X(void, glDrawElements, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices), 0x70, GLZERO, GL, 0) \
  X(void, glEnable, glEnable, (GLenum cap), (cap), 0x70, GLZERO, GL, 0) \
  X(void, glEnableClientState, glEnableClientState, (GLenum array), (array), 0x70, GLZERO, GL, 0) \
  X(void, glEnableVertexAttribArray, glEnableVertexAttribArray, (GLuint index), (index), 0x70, GLZERO, GL, 0) \
  X(void, glFinish, glFinish, (void), (), 0x70, GLZERO, GL, 0) \
  X(void, glFlush, glFlush, (void), (), 0x70, GLZERO, GL, 0) \
  X(void, glFogf, glFogf, (GLenum pname, GLfloat param), (pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glFogfv, glFogfv, (GLenum pname, const GLfloat* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glFogx, glFogx, (GLenum pname, GLfixed param), (pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glFogxv, glFogxv, (GLenum pname, const GLfixed* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glFramebufferRenderbuffer, glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum renderbufferTarget, GLuint renderbuffer), (target, attachment, renderbufferTarget, renderbuffer), 0x70, GLZERO, GL, 0) \
  X(void, glFramebufferTexture2D, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum texTarget, GLuint texture, GLint level), (target, attachment, texTarget, texture, level), 0x60, GLZERO, GL, 0) \
  X(void, glFrontFace, glFrontFace, (GLenum mode), (mode), 0x70, GLZERO, GL, 0) \
  X(void, glFrustumf, glFrustumf, (GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear, GLfloat zFar), (left, right, bottom, top, zNear, zFar), 0x60, GLZERO, GL, 0) \
  X(void, glFrustumx, glFrustumx, (GLfixed left, GLfixed right, GLfixed bottom, GLfixed top, GLfixed zNear, GLfixed zFar), (left, right, bottom, top, zNear, zFar), 0x60, GLZERO, GL, 0) \
  X(void, glGenBuffers, glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers), 0x70, GLZERO, GL, 0) \
  X(void, glGenFramebuffers, glGenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers), 0x70, GLZERO, GL, 0) \
  X(void, glGenRenderbuffers, glGenRenderbuffers, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers), 0x70, GLZERO, GL, 0) \
  X(void, glGenTextures, glGenTextures, (GLsizei n, GLuint* textures), (n, textures), 0x70, GLZERO, GL, 0) \
  X(void, glGenerateMipmap, glGenerateMipmap, (GLenum target), (target), 0x70, GLZERO, GL, 0) \
  X(void, glGetActiveAttrib, glGetActiveAttrib, (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name), (program, index, bufSize, length, size, type, name), 0x60, GLZERO, GL, 0) \
  X(void, glGetActiveUniform, glGetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name), (program, index, bufSize, length, size, type, name), 0x60, GLZERO, GL, 0) \
  X(void, glGetAttachedShaders, glGetAttachedShaders, (GLuint program, GLsizei maxCount, GLsizei* count, GLuint* shaders), (program, maxCount, count, shaders), 0x70, GLZERO, GL, 0) \
  X(GLint, glGetAttribLocation, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name), 0x74, GLZERO, GL, 0) \
  X(void, glGetBooleanv, glGetBooleanv, (GLenum pname, GLboolean* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetBufferParameteriv, glGetBufferParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetClipPlanef, glGetClipPlanef, (GLenum plane, GLfloat* equation), (plane, equation), 0x70, GLZERO, GL, 0) \
  X(void, glGetClipPlanex, glGetClipPlanex, (GLenum plane, GLfixed* equation), (plane, equation), 0x70, GLZERO, GL, 0) \
  X(GLenum, glGetError, glGetError, (void), (), 0x74, GLZERO, GL, 0) \
  X(void, glGetFixedv, glGetFixedv, (GLenum pname, GLfixed* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetFloatv, glGetFloatv, (GLenum pname, GLfloat* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetFramebufferAttachmentParameteriv, glGetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint* params), (target, attachment, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetIntegerv, glGetIntegerv, (GLenum pname, GLint* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetLightfv, glGetLightfv, (GLenum light, GLenum pname, GLfloat* params), (light, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetLightxv, glGetLightxv, (GLenum light, GLenum pname, GLfixed* params), (light, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetMaterialfv, glGetMaterialfv, (GLenum face, GLenum pname, GLfloat* params), (face, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetMaterialxv, glGetMaterialxv, (GLenum face, GLenum pname, GLfixed* params), (face, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetPointerv, glGetPointerv, (GLenum pname, void** params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetProgramInfoLog, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog), (program, bufSize, length, infoLog), 0x70, GLZERO, GL, 0) \
  X(void, glGetProgramiv, glGetProgramiv, (GLuint program, GLenum pname, GLint* params), (program, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetRenderbufferParameteriv, glGetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetShaderInfoLog, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog), (shader, bufSize, length, infoLog), 0x70, GLZERO, GL, 0) \
  X(void, glGetShaderPrecisionFormat, glGetShaderPrecisionFormat, (GLenum shaderType, GLenum precisionType, GLint* range, GLint* precision), (shaderType, precisionType, range, precision), 0x70, GLZERO, GL, 0) \
  X(void, glGetShaderSource, glGetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source), (shader, bufSize, length, source), 0x70, GLZERO, GL, 0) \
  X(void, glGetShaderiv, glGetShaderiv, (GLuint shader, GLenum pname, GLint* params), (shader, pname, params), 0x70, GLZERO, GL, 0) \
  X(const GLubyte*, glGetString, glGetString, (GLenum name), (name), 0x74, GLZERO, GL, 0) \
  X(void, glGetTexEnvfv, glGetTexEnvfv, (GLenum env, GLenum pname, GLfloat* params), (env, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetTexEnviv, glGetTexEnviv, (GLenum env, GLenum pname, GLint* params), (env, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetTexEnvxv, glGetTexEnvxv, (GLenum env, GLenum pname, GLfixed* params), (env, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetTexParameterfv, glGetTexParameterfv, (GLenum target, GLenum pname, GLfloat* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetTexParameteriv, glGetTexParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetTexParameterxv, glGetTexParameterxv, (GLenum target, GLenum pname, GLfixed* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(GLint, glGetUniformLocation, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name), 0x74, GLZERO, GL, 0) \
  X(void, glGetUniformfv, glGetUniformfv, (GLuint program, GLint location, GLfloat* params), (program, location, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetUniformiv, glGetUniformiv, (GLuint program, GLint location, GLint* params), (program, location, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetVertexAttribPointerv, glGetVertexAttribPointerv, (GLuint index, GLenum pname, void** pointer), (index, pname, pointer), 0x70, GLZERO, GL, 0) \
  X(void, glGetVertexAttribfv, glGetVertexAttribfv, (GLuint index, GLenum pname, GLfloat* params), (index, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glGetVertexAttribiv, glGetVertexAttribiv, (GLuint index, GLenum pname, GLint* params), (index, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glHint, glHint, (GLenum target, GLenum mode), (target, mode), 0x70, GLZERO, GL, 0) \
  X(GLboolean, glIsBuffer, glIsBuffer, (GLuint buffer), (buffer), 0x71, GLZERO, GL, 0) \
  X(GLboolean, glIsEnabled, glIsEnabled, (GLenum cap), (cap), 0x71, GLZERO, GL, 0) \
  X(GLboolean, glIsFramebuffer, glIsFramebuffer, (GLuint framebuffer), (framebuffer), 0x71, GLZERO, GL, 0) \
  X(GLboolean, glIsProgram, glIsProgram, (GLuint program), (program), 0x71, GLZERO, GL, 0) \
  X(GLboolean, glIsRenderbuffer, glIsRenderbuffer, (GLuint renderbuffer), (renderbuffer), 0x71, GLZERO, GL, 0) \
  X(GLboolean, glIsShader, glIsShader, (GLuint shader), (shader), 0x71, GLZERO, GL, 0) \
  X(GLboolean, glIsTexture, glIsTexture, (GLuint texture), (texture), 0x71, GLZERO, GL, 0) \
  X(void, glLightModelf, glLightModelf, (GLenum pname, GLfloat param), (pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glLightModelfv, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glLightModelx, glLightModelx, (GLenum pname, GLfixed param), (pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glLightModelxv, glLightModelxv, (GLenum pname, const GLfixed* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glLightf, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glLightfv, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glLightx, glLightx, (GLenum light, GLenum pname, GLfixed param), (light, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glLightxv, glLightxv, (GLenum light, GLenum pname, const GLfixed* params), (light, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glLineWidth, glLineWidth, (GLfloat width), (width), 0x70, GLZERO, GL, 0) \
  X(void, glLineWidthx, glLineWidthx, (GLfixed width), (width), 0x70, GLZERO, GL, 0) \
  X(void, glLinkProgram, glLinkProgram, (GLuint program), (program), 0x70, GLZERO, GL, 0) \
  X(void, glLoadIdentity, glLoadIdentity, (void), (), 0x70, GLZERO, GL, 0) \
  X(void, glLoadMatrixf, glLoadMatrixf, (const GLfloat* m), (m), 0x70, GLZERO, GL, 0) \
  X(void, glLoadMatrixx, glLoadMatrixx, (const GLfixed* m), (m), 0x70, GLZERO, GL, 0) \
  X(void, glLogicOp, glLogicOp, (GLenum opcode), (opcode), 0x70, GLZERO, GL, 0) \
  X(void, glMaterialf, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glMaterialfv, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glMaterialx, glMaterialx, (GLenum face, GLenum pname, GLfixed param), (face, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glMaterialxv, glMaterialxv, (GLenum face, GLenum pname, const GLfixed* params), (face, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glMatrixIndexPointerOES, vktStubReturnZero, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer), 0x70, SHARED, GL, 0) \
  X(void, glMatrixMode, glMatrixMode, (GLenum mode), (mode), 0x70, GLZERO, GL, 0) \
  X(void, glMultMatrixf, glMultMatrixf, (const GLfloat* m), (m), 0x70, GLZERO, GL, 0) \
  X(void, glMultMatrixx, glMultMatrixx, (const GLfixed* m), (m), 0x70, GLZERO, GL, 0) \
  X(void, glMultiTexCoord4f, glMultiTexCoord4f, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q), (target, s, t, r, q), 0x60, GLZERO, GL, 0) \
  X(void, glMultiTexCoord4x, glMultiTexCoord4x, (GLenum target, GLfixed s, GLfixed t, GLfixed r, GLfixed q), (target, s, t, r, q), 0x60, GLZERO, GL, 0) \
  X(void, glNormal3f, glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz), 0x70, GLZERO, GL, 0) \
  X(void, glNormal3x, glNormal3x, (GLfixed nx, GLfixed ny, GLfixed nz), (nx, ny, nz), 0x70, GLZERO, GL, 0) \
  X(void, glNormalPointer, glNormalPointer, (GLenum type, GLsizei stride, const void* pointer), (type, stride, pointer), 0x70, GLZERO, GL, 0) \
  X(void, glOrthof, glOrthof, (GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear, GLfloat zFar), (left, right, bottom, top, zNear, zFar), 0x60, GLZERO, GL, 0) \
  X(void, glOrthox, glOrthox, (GLfixed left, GLfixed right, GLfixed bottom, GLfixed top, GLfixed zNear, GLfixed zFar), (left, right, bottom, top, zNear, zFar), 0x60, GLZERO, GL, 0) \
  X(void, glPixelStorei, glPixelStorei, (GLenum pname, GLint param), (pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glPointParameterf, glPointParameterf, (GLenum pname, GLfloat param), (pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glPointParameterfv, glPointParameterfv, (GLenum pname, const GLfloat* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glPointParameterx, glPointParameterx, (GLenum pname, GLfixed param), (pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glPointParameterxv, glPointParameterxv, (GLenum pname, const GLfixed* params), (pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glPointSize, glPointSize, (GLfloat size), (size), 0x70, GLZERO, GL, 0) \
  X(void, glPointSizePointerOES, glPointSizePointerOES, (GLenum type, GLsizei stride, const void* pointer), (type, stride, pointer), 0x70, GLZERO, GL, 0) \
  X(void, glPointSizex, glPointSizex, (GLfixed size), (size), 0x70, GLZERO, GL, 0) \
  X(void, glPolygonOffset, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units), 0x70, GLZERO, GL, 0) \
  X(void, glPolygonOffsetx, glPolygonOffsetx, (GLfixed factor, GLfixed units), (factor, units), 0x70, GLZERO, GL, 0) \
  X(void, glPopMatrix, glPopMatrix, (void), (), 0x70, GLZERO, GL, 0) \
  X(void, glPushMatrix, glPushMatrix, (void), (), 0x70, GLZERO, GL, 0) \
  X(void, glReadPixels, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), (x, y, width, height, format, type, pixels), 0x60, GLZERO, GL, 0) \
  X(void, glReleaseShaderCompiler, glReleaseShaderCompiler, (void), (), 0x70, GLZERO, GL, 0) \
  X(void, glRenderbufferStorage, glRenderbufferStorage, (GLenum target, GLenum internalFormat, GLsizei width, GLsizei height), (target, internalFormat, width, height), 0x70, GLZERO, GL, 0) \
  X(void, glRotatef, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z), 0x70, GLZERO, GL, 0) \
  X(void, glRotatex, glRotatex, (GLfixed angle, GLfixed x, GLfixed y, GLfixed z), (angle, x, y, z), 0x70, GLZERO, GL, 0) \
  X(void, glSampleCoverage, glSampleCoverage, (GLclampf value, GLboolean invert), (value, invert), 0x70, GLZERO, GL, 0) \
  X(void, glSampleCoveragex, glSampleCoveragex, (GLclampx value, GLboolean invert), (value, invert), 0x70, GLZERO, GL, 0) \
  X(void, glScalef, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), 0x70, GLZERO, GL, 0) \
  X(void, glScalex, glScalex, (GLfixed x, GLfixed y, GLfixed z), (x, y, z), 0x70, GLZERO, GL, 0) \
  X(void, glScissor, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), 0x70, GLZERO, GL, 0) \
  X(void, glShadeModel, glShadeModel, (GLenum mode), (mode), 0x70, GLZERO, GL, 0) \
  X(void, glShaderBinary, glShaderBinary, (GLsizei n, const GLuint* shaders, GLenum binaryFormat, const void* binary, GLsizei length), (n, shaders, binaryFormat, binary, length), 0x60, GLZERO, GL, 0) \
  X(void, glShaderSource, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length), (shader, count, string, length), 0x70, GLZERO, GL, 0) \
  X(void, glStencilFunc, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask), 0x70, GLZERO, GL, 0) \
  X(void, glStencilFuncSeparate, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask), 0x70, GLZERO, GL, 0) \
  X(void, glStencilMask, glStencilMask, (GLuint mask), (mask), 0x70, GLZERO, GL, 0) \
  X(void, glStencilMaskSeparate, glStencilMaskSeparate, (GLenum face, GLuint mask), (face, mask), 0x70, GLZERO, GL, 0) \
  X(void, glStencilOp, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass), 0x70, GLZERO, GL, 0) \
  X(void, glStencilOpSeparate, glStencilOpSeparate, (GLenum face, GLenum fail, GLenum zfail, GLenum zpass), (face, fail, zfail, zpass), 0x70, GLZERO, GL, 0) \
  X(void, glTexCoordPointer, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer), 0x70, GLZERO, GL, 0) \
  X(void, glTexEnvf, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glTexEnvfv, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glTexEnvi, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glTexEnviv, glTexEnviv, (GLenum target, GLenum pname, const GLint* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glTexEnvx, glTexEnvx, (GLenum target, GLenum pname, GLfixed param), (target, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glTexEnvxv, glTexEnvxv, (GLenum target, GLenum pname, const GLfixed* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glTexImage2D, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels), (target, level, internalFormat, width, height, border, format, type, pixels), 0x60, GLZERO, GL, 0) \
  X(void, glTexParameterf, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glTexParameterfv, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glTexParameteri, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glTexParameteriv, glTexParameteriv, (GLenum target, GLenum pname, const GLint* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glTexParameterx, glTexParameterx, (GLenum target, GLenum pname, GLfixed param), (target, pname, param), 0x70, GLZERO, GL, 0) \
  X(void, glTexParameterxv, glTexParameterxv, (GLenum target, GLenum pname, const GLfixed* params), (target, pname, params), 0x70, GLZERO, GL, 0) \
  X(void, glTexSubImage2D, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels), 0x60, GLZERO, GL, 0) \
  X(void, glTranslatef, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), 0x70, GLZERO, GL, 0) \
  X(void, glTranslatex, glTranslatex, (GLfixed x, GLfixed y, GLfixed z), (x, y, z), 0x70, GLZERO, GL, 0) \
  X(void, glUniform1f, glUniform1f, (GLint location, GLfloat x), (location, x), 0x70, GLZERO, GL, 0) \
  X(void, glUniform1fv, glUniform1fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v), 0x70, GLZERO, GL, 0) \
  X(void, glUniform1i, glUniform1i, (GLint location, GLint x), (location, x), 0x70, GLZERO, GL, 0) \
  X(void, glUniform1iv, glUniform1iv, (GLint location, GLsizei count, const GLint* v), (location, count, v), 0x70, GLZERO, GL, 0) \
  X(void, glUniform2f, glUniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y), 0x70, GLZERO, GL, 0) \
  X(void, glUniform2fv, glUniform2fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v), 0x70, GLZERO, GL, 0) \
  X(void, glUniform2i, glUniform2i, (GLint location, GLint x, GLint y), (location, x, y), 0x70, GLZERO, GL, 0) \
  X(void, glUniform2iv, glUniform2iv, (GLint location, GLsizei count, const GLint* v), (location, count, v), 0x70, GLZERO, GL, 0) \
  X(void, glUniform3f, glUniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z), (location, x, y, z), 0x70, GLZERO, GL, 0) \
  X(void, glUniform3fv, glUniform3fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v), 0x70, GLZERO, GL, 0) \
  X(void, glUniform3i, glUniform3i, (GLint location, GLint x, GLint y, GLint z), (location, x, y, z), 0x70, GLZERO, GL, 0) \
  X(void, glUniform3iv, glUniform3iv, (GLint location, GLsizei count, const GLint* v), (location, count, v), 0x70, GLZERO, GL, 0) \
  X(void, glUniform4f, glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (location, x, y, z, w), 0x60, GLZERO, GL, 0) \
  X(void, glUniform4fv, glUniform4fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v), 0x70, GLZERO, GL, 0) \
  X(void, glUniform4i, glUniform4i, (GLint location, GLint x, GLint y, GLint z, GLint w), (location, x, y, z, w), 0x60, GLZERO, GL, 0) \
  X(void, glUniform4iv, glUniform4iv, (GLint location, GLsizei count, const GLint* v), (location, count, v), 0x70, GLZERO, GL, 0) \
  X(void, glUniformMatrix2fv, glUniformMatrix2fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (location, count, transpose, value), 0x70, GLZERO, GL, 0) \
  X(void, glUniformMatrix3fv, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (location, count, transpose, value), 0x70, GLZERO, GL, 0) \
  X(void, glUniformMatrix4fv, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), (location, count, transpose, value), 0x70, GLZERO, GL, 0) \
  X(void, glUseProgram, glUseProgram, (GLuint program), (program), 0x70, GLZERO, GL, 0) \
  X(void, glValidateProgram, glValidateProgram, (GLuint program), (program), 0x70, GLZERO, GL, 0) \
  X(void, glVertexAttrib1f, glVertexAttrib1f, (GLuint index, GLfloat x), (index, x), 0x70, GLZERO, GL, 0) \
  X(void, glVertexAttrib1fv, glVertexAttrib1fv, (GLuint index, const GLfloat* values), (index, values), 0x70, GLZERO, GL, 0) \
  X(void, glVertexAttrib2f, glVertexAttrib2f, (GLuint index, GLfloat x, GLfloat y), (index, x, y), 0x70, GLZERO, GL, 0) \
  X(void, glVertexAttrib2fv, glVertexAttrib2fv, (GLuint index, const GLfloat* values), (index, values), 0x70, GLZERO, GL, 0) \
  X(void, glVertexAttrib3f, glVertexAttrib3f, (GLuint index, GLfloat x, GLfloat y, GLfloat z), (index, x, y, z), 0x70, GLZERO, GL, 0) \
  X(void, glVertexAttrib3fv, glVertexAttrib3fv, (GLuint index, const GLfloat* values), (index, values), 0x70, GLZERO, GL, 0) \
  X(void, glVertexAttrib4f, glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w), 0x60, GLZERO, GL, 0) \
  X(void, glVertexAttrib4fv, glVertexAttrib4fv, (GLuint index, const GLfloat* values), (index, values), 0x70, GLZERO, GL, 0) \
  X(void, glVertexAttribPointer, glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer), (index, size, type, normalized, stride, pointer), 0x60, GLZERO, GL, 0) \
  X(void, glVertexPointer, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer), 0x70, GLZERO, GL, 0) \
  X(void, glViewport, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), 0x70, GLZERO, GL, 0) \
  X(void, glWeightPointerOES, vktStubReturnZero, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer), 0x70, SHARED, GL, 0) \
  X(s32, vktAccelerometerGetError, vktAccelerometerGetError, (void), (), 0x04, ERRGET, ACCELEROMETER, 0) \
  X(const char*, vktAccelerometerGetErrorString, vktAccelerometerGetErrorString, (void), (), 0x04, ERRSTR, ACCELEROMETER, 0) \
  X(s32, vktAccelerometerGetInt, vktAccelerometerGetInt, (s32 property), (property), 0x04, UNAVAIL, ACCELEROMETER, -1) \
  X(s32, vktAccelerometerGetX, vktAccelerometerGetX, (void), (), 0x04, UNAVAIL, ACCELEROMETER, 0) \
  X(s32, vktAccelerometerGetY, vktAccelerometerGetY, (void), (), 0x04, UNAVAIL, ACCELEROMETER, 0) \
  X(s32, vktAccelerometerGetZ, vktAccelerometerGetZ, (void), (), 0x04, UNAVAIL, ACCELEROMETER, 0) \
  X(s32, vktAccelerometerStart, vktAccelerometerStart, (void), (), 0x04, UNAVAIL, ACCELEROMETER, 1) \
  X(void, vktAccelerometerStop, vktAccelerometerStop, (void), (), 0x00, UNAVAIL, ACCELEROMETER, 0) \
  X(s32, vktAudioGetError, vktAudioGetError, (void), (), 0x04, ERRGET, AUDIO, 0) \
  X(const char*, vktAudioGetErrorString, vktAudioGetErrorString, (void), (), 0x04, ERRSTR, AUDIO, 0) \
  X(s32, vktAudioGetInt, vktAudioGetInt, (s32 property), (property), 0x04, UNAVAIL, AUDIO, -1) \
  X(vktBool, vktAudioIsCodecSupported, vktAudioIsCodecSupported, (s32 codec), (codec), 0x01, UNAVAIL, AUDIO, 0) \
  X(vktBool, vktAudioIsPlaying, vktAudioIsPlaying, (void), (), 0x11, UNAVAIL, AUDIO, 0) \
  X(s32, vktAudioPause, vktAudioPause, (void), (), 0x04, UNAVAIL, AUDIO, 1) \
  X(s32, vktAudioPlay, vktAudioPlay, (const char* path, s32 repeatCount), (path, repeatCount), 0x04, UNAVAIL, AUDIO, 1) \
  X(s32, vktAudioPlayFromBuffer, vktAudioPlayFromBuffer, (const void* data, s32 length, s32 repeatCount), (data, length, repeatCount), 0x04, UNAVAIL, AUDIO, 1) \
  X(s32, vktAudioRegister, vktAudioRegister, (s32 callbackId, vktCallbackFn function, void* userData), (callbackId, function, userData), 0x04, UNAVAIL, AUDIO, 1) \
  X(s32, vktAudioResume, vktAudioResume, (void), (), 0x04, UNAVAIL, AUDIO, 1) \
  X(s32, vktAudioSetInt, vktAudioSetInt, (s32 property, s32 value), (property, value), 0x04, UNAVAIL, AUDIO, 1) \
  X(void, vktAudioStop, vktAudioStop, (void), (), 0x00, UNAVAIL, AUDIO, 0) \
  X(s32, vktAudioUnRegister, vktAudioUnRegister, (s32 callbackId, vktCallbackFn function), (callbackId, function), 0x04, UNAVAIL, AUDIO, 1) \
  X(s32, vktCompressionDecomp, vktCompressionDecomp, (const void* input, s32 inputLength, void** output, s32* outputLength, s32 algorithm), (input, inputLength, output, outputLength, algorithm), 0x04, UNAVAIL, COMPRESSION, 1) \
  X(s32, vktCompressionDecompFinal, vktCompressionDecompFinal, (s32 handle), (handle), 0x04, UNAVAIL, COMPRESSION, 1) \
  X(s32, vktCompressionDecompInit, vktCompressionDecompInit, (s32 algorithm, vktDecompReadFn readFunction, void* userData), (algorithm, readFunction, userData), 0x04, UNAVAIL, COMPRESSION, 0) \
  X(s32, vktCompressionDecompRead, vktCompressionDecompRead, (s32 handle, void* buffer, s32* length), (handle, buffer, length), 0x04, UNAVAIL, COMPRESSION, 1) \
  X(s32, vktCompressionGetError, vktCompressionGetError, (void), (), 0x04, ERRGET, COMPRESSION, 0) \
  X(const char*, vktCompressionGetErrorString, vktCompressionGetErrorString, (void), (), 0x04, ERRSTR, COMPRESSION, 0) \
  X(s32, vktConfigGetError, vktConfigGetError, (void), (), 0x04, ERRGET, CONFIG, 0) \
  X(const char*, vktConfigGetErrorString, vktConfigGetErrorString, (void), (), 0x04, ERRSTR, CONFIG, 0) \
  X(s32, vktConfigGetInt, vktConfigGetInt, (const char* section, const char* key, s32* out), (section, key, out), 0x04, UNAVAIL, CONFIG, 1) \
  X(s32, vktConfigGetIntHash, vktConfigGetIntHash, (u32 keyHash, s32* out), (keyHash, out), 0x04, UNAVAIL, CONFIG, 1) \
  X(s32, vktConfigGetString, vktConfigGetString, (const char* section, const char* key, char* out), (section, key, out), 0x04, UNAVAIL, CONFIG, 1) \
  X(s32, vktConfigGetStringHash, vktConfigGetStringHash, (u32 keyHash, char* out), (keyHash, out), 0x04, UNAVAIL, CONFIG, 1) \
  X(s32, vktCryptoGetError, vktCryptoGetError, (void), (), 0x04, ERRGET, CRYPTO, 0) \
  X(const char*, vktCryptoGetErrorString, vktCryptoGetErrorString, (void), (), 0x04, ERRSTR, CRYPTO, 0) \
  X(u32, vktCryptoRand, vktCryptoRand, (void), (), 0x04, UNAVAIL, CRYPTO, 0) \
  X(s32, vktCryptoSha1, vktCryptoSha1, (const void* data, s32 length, u8* digest), (data, length, digest), 0x04, UNAVAIL, CRYPTO, 1) \
  X(s32, vktCryptoSha1Final, vktCryptoSha1Final, (vktSha1* handle, u8* digest), (handle, digest), 0x04, UNAVAIL, CRYPTO, 1) \
  X(vktSha1*, vktCryptoSha1Init, vktCryptoSha1Init, (void), (), 0x04, UNAVAIL, CRYPTO, 0) \
  X(s32, vktCryptoSha1Update, vktCryptoSha1Update, (vktSha1* handle, const void* data, s32 length), (handle, data, length), 0x14, UNAVAIL, CRYPTO, 1) \
  X(s32, vktCryptoVerifyRsa, vktCryptoVerifyRsa, (const u8* signature, s32 signatureLength, const u8* digest, s32 digestLength, const u8* modulus, s32 modulusLength, const u8* exponent, s32 exponentLength), (signature, signatureLength, digest, digestLength, modulus, modulusLength, exponent, exponentLength), 0x04, UNAVAIL, CRYPTO, 1) \
  X(s32, vktDebugAssertShow, vktStubReturnZero, (s32 buttonSet, const char* text), (buttonSet, text), 0x04, SHARED, DEBUG, 0) \
  X(s32, vktDebugErrorShow, vktDebugErrorShow, (s32 buttonSet, const char* text), (buttonSet, text), 0x04, UNAVAIL, DEBUG, 0) \
  X(s32, vktDebugGetError, vktDebugGetError, (void), (), 0x04, ERRGET, DEBUG, 0) \
  X(const char*, vktDebugGetErrorString, vktDebugGetErrorString, (void), (), 0x04, ERRSTR, DEBUG, 0) \
  X(s32, vktDebugGetInt, vktDebugGetInt, (s32 property), (property), 0x14, UNAVAIL, DEBUG, -1) \
  X(vktBool, vktDebugIsDebuggerPresent, vktDebugIsDebuggerPresent, (void), (), 0x11, UNAVAIL, DEBUG, 0) \
  X(void, vktDebugOutputString, vktDebugOutputString, (const char* text), (text), 0x10, UNAVAIL, DEBUG, 0) \
  X(void, vktDebugPrint, vktDebugPrint, (s32 x, s32 y, const char* text, vktBool wrap), (x, y, text, wrap), 0x10, UNAVAIL, DEBUG, 0) \
  X(s32, vktDebugRegister, vktDebugRegister, (s32 callbackId, vktCallbackFn function, void* userData), (callbackId, function, userData), 0x04, UNAVAIL, DEBUG, 1) \
  X(s32, vktDebugSetInt, vktDebugSetInt, (s32 property, s32 value), (property, value), 0x14, UNAVAIL, DEBUG, 1) \
  X(vktBool, vktDebugTraceChannelSwitch, vktDebugTraceChannelSwitch, (s32 channel, vktBool on), (channel, on), 0x11, UNAVAIL, DEBUG, 0) \
  X(void, vktDebugTraceClearFile, vktStubNoOp, (void), (), 0x00, SHARED, DEBUG, 0) \
  X(void, vktDebugTraceFlush, vktStubNoOp, (void), (), 0x00, SHARED, DEBUG, 0) \
  X(void, vktDebugTraceLine, vktStubNoOp, (s32 channel, const char* text), (channel, text), 0x10, SHARED, DEBUG, 0) \
  X(s32, vktDebugUnRegister, vktDebugUnRegister, (s32 callbackId, vktCallbackFn function), (callbackId, function), 0x04, UNAVAIL, DEBUG, 1) \
  X(void, vktDeviceBacklightOn, vktDeviceBacklightOn, (void), (), 0x10, UNAVAIL, DEVICE, 0) \
  X(vktBool, vktDeviceCheckPauseRequest, vktDeviceCheckPauseRequest, (void), (), 0x11, UNAVAIL, DEVICE, 0) \
  X(vktBool, vktDeviceCheckQuitRequest, vktDeviceCheckQuitRequest, (void), (), 0x11, UNAVAIL, DEVICE, 0) \
  X(s32, vktDeviceExecPushNext, vktDeviceExecPushNext, (const char* moduleName, const char* prependText, const char* appendText), (moduleName, prependText, appendText), 0x04, UNAVAIL, DEVICE, 1) \
  X(void, vktDeviceExit, vktDeviceExit, (s32 exitCode), (exitCode), 0x00, UNAVAIL, DEVICE, 0) \
  X(s32, vktDeviceGetError, vktDeviceGetError, (void), (), 0x04, ERRGET, DEVICE, 0) \
  X(const char*, vktDeviceGetErrorString, vktDeviceGetErrorString, (void), (), 0x04, ERRSTR, DEVICE, 0) \
  X(s32, vktDeviceGetInt, vktDeviceGetInt, (s32 property), (property), 0x14, UNAVAIL, DEVICE, -1) \
  X(const char*, vktDeviceGetString, vktDeviceGetString, (s32 property), (property), 0x14, UNAVAIL, DEVICE, "") \
  X(void, vktDeviceLoaderCallDone, vktDeviceLoaderCallDone, (u8 lockRequest, const void* function), (lockRequest, function), 0x00, OWN, DEVICE, 0) \
  X(void, vktDeviceLoaderCallStart, vktDeviceLoaderCallStart, (u8 lockRequest, const void* function), (lockRequest, function), 0x00, OWN, DEVICE, 0) \
  X(vktBool, vktDeviceNetworkCheckStart, vktStubReturnTrue, (void), (), 0x01, SHARED, DEVICE, 0) \
  X(vktBool, vktDeviceNetworkCheckStop, vktStubReturnTrue, (void), (), 0x01, SHARED, DEVICE, 0) \
  X(s32, vktDeviceRegister, vktDeviceRegister, (s32 callbackId, vktCallbackFn function, void* userData), (callbackId, function, userData), 0x04, UNAVAIL, DEVICE, 1) \
  X(void, vktDeviceRequestQuit, vktDeviceRequestQuit, (void), (), 0x00, UNAVAIL, DEVICE, 0) \
  X(s32, vktDeviceSetInt, vktDeviceSetInt, (s32 property, s32 value), (property, value), 0x14, UNAVAIL, DEVICE, 1) \
  X(s32, vktDeviceUnRegister, vktDeviceUnRegister, (s32 callbackId, vktCallbackFn function), (callbackId, function), 0x04, UNAVAIL, DEVICE, 1) \
  X(void, vktDeviceUnYield, vktDeviceUnYield, (void), (), 0x00, UNAVAIL, DEVICE, 0) \
  X(u64, vktDeviceYield, vktDeviceYield, (s32 milliseconds), (milliseconds), 0x08, UNAVAIL, DEVICE, 0) \
  X(void, vktDeviceYieldUntilEvent, vktDeviceYieldUntilEvent, (s32 milliseconds), (milliseconds), 0x00, UNAVAIL, DEVICE, 0) \
  X(s32, vktExtGet, vktExtGet, (const char* name, void* out, s32 size), (name, out, size), 0x04, UNAVAIL, EXT, 1) \
  X(s32, vktExtGetError, vktExtGetError, (void), (), 0x04, ERRGET, EXT, 0) \
  X(const char*, vktExtGetErrorString, vktExtGetErrorString, (void), (), 0x04, ERRSTR, EXT, 0) \
  X(s32, vktExtGetHash, vktExtGetHash, (u32 nameHash, void* out, s32 size), (nameHash, out, size), 0x04, UNAVAIL, EXT, 1) \
  X(s32, vktFileAddUserFileSys, vktFileAddUserFileSys, (const vktFileUserFileSys* table), (table), 0x04, UNAVAIL, FILE, 1) \
  X(vktBool, vktFileCheckExists, vktFileCheckExists, (const char* path), (path), 0x01, UNAVAIL, FILE, 0) \
  X(s32, vktFileClose, vktFileClose, (vktFile* file), (file), 0x04, UNAVAIL, FILE, 1) \
  X(s32, vktFileDelete, vktFileDelete, (const char* path), (path), 0x04, UNAVAIL, FILE, 1) \
  X(s32, vktFileDeleteDirectory, vktFileDeleteDirectory, (const char* path), (path), 0x04, UNAVAIL, FILE, 1) \
  X(vktBool, vktFileEOF, vktFileEOF, (vktFile* file), (file), 0x01, UNAVAIL, FILE, 1) \
  X(s32, vktFileFlush, vktFileFlush, (vktFile* file), (file), 0x04, UNAVAIL, FILE, 1) \
  X(s32, vktFileGetChar, vktFileGetChar, (vktFile* file), (file), 0x04, UNAVAIL, FILE, -1) \
  X(s32, vktFileGetError, vktFileGetError, (void), (), 0x04, ERRGET, FILE, 0) \
  X(const char*, vktFileGetErrorString, vktFileGetErrorString, (void), (), 0x04, ERRSTR, FILE, 0) \
  X(s64, vktFileGetFileInt, vktFileGetFileInt, (const char* path, s32 property), (path, property), 0x08, UNAVAIL, FILE, -1) \
  X(char*, vktFileGetFileString, vktFileGetFileString, (const char* path, s32 property, char* buffer, s32 size), (path, property, buffer, size), 0x04, UNAVAIL, FILE, 0) \
  X(s64, vktFileGetFree, vktFileGetFree, (s32 driveIndex), (driveIndex), 0x08, UNAVAIL, FILE, 0) \
  X(s32, vktFileGetInt, vktFileGetInt, (s32 property), (property), 0x14, UNAVAIL, FILE, -1) \
  X(s64, vktFileGetLastWriteTime, vktFileGetLastWriteTime, (const char* path), (path), 0x08, UNAVAIL, FILE, -1) \
  X(s64, vktFileGetSize, vktFileGetSize, (vktFile* file), (file), 0x04, UNAVAIL, FILE, -1) \
  X(s32, vktFileListClose, vktFileListClose, (vktFileList* list), (list), 0x04, UNAVAIL, FILE, 1) \
  X(vktFileList*, vktFileListDirectory, vktFileListDirectory, (const char* path), (path), 0x04, UNAVAIL, FILE, 0) \
  X(s32, vktFileListNext, vktFileListNext, (vktFileList* list, char* buffer, s32 size), (list, buffer, size), 0x04, UNAVAIL, FILE, 1) \
  X(s32, vktFileMakeDirectory, vktFileMakeDirectory, (const char* path), (path), 0x04, UNAVAIL, FILE, 1) \
  X(vktFile*, vktFileOpen, vktFileOpen, (const char* path, const char* mode), (path, mode), 0x04, UNAVAIL, FILE, 0) \
  X(vktFile*, vktFileOpenFromMemory, vktFileOpenFromMemory, (void* buffer, s32 length), (buffer, length), 0x04, UNAVAIL, FILE, 0) \
  X(s32, vktFilePutChar, vktFilePutChar, (s32 character, vktFile* file), (character, file), 0x04, UNAVAIL, FILE, -1) \
  X(size_t, vktFileRead, vktFileRead, (void* buffer, size_t size, size_t count, vktFile* file), (buffer, size, count, file), 0x04, UNAVAIL, FILE, 0) \
  X(char*, vktFileReadString, vktFileReadString, (char* buffer, s32 maxLength, vktFile* file), (buffer, maxLength, file), 0x04, UNAVAIL, FILE, 0) \
  X(s32, vktFileRemoveUserFileSys, vktFileRemoveUserFileSys, (const vktFileUserFileSys* table), (table), 0x04, UNAVAIL, FILE, 1) \
  X(s32, vktFileRename, vktFileRename, (const char* from, const char* to), (from, to), 0x04, UNAVAIL, FILE, 1) \
  X(s32, vktFileSeek, vktFileSeek, (vktFile* file, s64 offset, s32 origin), (file, offset, origin), 0x04, UNAVAIL, FILE, 1) \
  X(s32, vktFileSetInt, vktFileSetInt, (s32 property, s32 value), (property, value), 0x04, UNAVAIL, FILE, 1) \
  X(s64, vktFileTell, vktFileTell, (vktFile* file), (file), 0x04, UNAVAIL, FILE, -1) \
  X(s32, vktFileTruncate, vktFileTruncate, (const char* path, s64 length), (path, length), 0x04, UNAVAIL, FILE, 1) \
  X(size_t, vktFileWrite, vktFileWrite, (const void* buffer, size_t size, size_t count, vktFile* file), (buffer, size, count, file), 0x04, UNAVAIL, FILE, 0) \
  X(void, vktFree, vktFree, (void* block), (block), 0x00, UNAVAIL, MEMORY, 0) \
  X(void, vktFreeBase, vktFreeBase, (void* block), (block), 0x10, UNAVAIL, MEMORY, 0) \
  X(s32, vktGLGetError, vktGLGetError, (void), (), 0x04, ERRGET, GL, 0) \
  X(const char*, vktGLGetErrorString, vktGLGetErrorString, (void), (), 0x04, ERRSTR, GL, 0) \
  X(s32, vktGLGetInt, vktGLGetInt, (s32 property), (property), 0x04, UNAVAIL, GL, -1) \
  X(void*, vktGLGetNativeWindow, vktGLGetNativeWindow, (void), (), 0x04, UNAVAIL, GL, 0) \
  X(s32, vktGLRegister, vktGLRegister, (s32 callbackId, vktCallbackFn function, void* userData), (callbackId, function, userData), 0x04, UNAVAIL, GL, 1) \
  X(s32, vktGLUnRegister, vktGLUnRegister, (s32 callbackId, vktCallbackFn function), (callbackId, function), 0x04, UNAVAIL, GL, 1) \
  X(s32, vktGLUnavailable, vktStubReturnZero, (void), (), 0x04, SHARED, GL, 0) \
  X(s32, vktInetAton, vktInetAton, (u32* address, const char* text), (address, text), 0x14, UNAVAIL, SOCKET, 1) \
  X(u32, vktInetHtonl, vktInetHtonl, (u32 value), (value), 0x14, UNAVAIL, SOCKET, 0) \
  X(u16, vktInetHtons, vktInetHtons, (u16 value), (value), 0x12, UNAVAIL, SOCKET, 0) \
  X(s32, vktInetLookup, vktInetLookup, (const char* hostName, vktSocketAddress* result, vktCallbackFn callback, void* userData), (hostName, result, callback, userData), 0x04, UNAVAIL, SOCKET, 1) \
  X(void, vktInetLookupCancel, vktInetLookupCancel, (void), (), 0x00, UNAVAIL, SOCKET, 0) \
  X(char*, vktInetNtoa, vktInetNtoa, (u32 address, char* buffer, s32 size), (address, buffer, size), 0x14, UNAVAIL, SOCKET, 0) \
  X(u32, vktInetNtohl, vktInetNtohl, (u32 value), (value), 0x14, UNAVAIL, SOCKET, 0) \
  X(u16, vktInetNtohs, vktInetNtohs, (u16 value), (value), 0x12, UNAVAIL, SOCKET, 0) \
  X(const char*, vktInetToString, vktInetToString, (vktSocketAddress* address), (address), 0x14, UNAVAIL, SOCKET, "") \
  X(s32, vktKeyboardAnyKey, vktKeyboardAnyKey, (void), (), 0x04, UNAVAIL, KEYBOARD, 0) \
  X(void, vktKeyboardClearState, vktKeyboardClearState, (void), (), 0x10, UNAVAIL, KEYBOARD, 0) \
  X(vktWChar, vktKeyboardGetChar, vktKeyboardGetChar, (void), (), 0x02, UNAVAIL, KEYBOARD, 0xFFFF) \
  X(s32, vktKeyboardGetDisplayName, vktKeyboardGetDisplayName, (char* buffer, s32 key, vktBool terminate), (buffer, key, terminate), 0x14, UNAVAIL, KEYBOARD, 1) \
  X(s32, vktKeyboardGetError, vktKeyboardGetError, (void), (), 0x04, ERRGET, KEYBOARD, 0) \
  X(const char*, vktKeyboardGetErrorString, vktKeyboardGetErrorString, (void), (), 0x04, ERRSTR, KEYBOARD, 0) \
  X(s32, vktKeyboardGetInt, vktKeyboardGetInt, (s32 property), (property), 0x14, UNAVAIL, KEYBOARD, -1) \
  X(s32, vktKeyboardGetState, vktKeyboardGetState, (s32 key), (key), 0x14, UNAVAIL, KEYBOARD, 0) \
  X(s32, vktKeyboardRegister, vktKeyboardRegister, (s32 callbackId, vktCallbackFn function, void* userData), (callbackId, function, userData), 0x04, UNAVAIL, KEYBOARD, 1) \
  X(s32, vktKeyboardSetInt, vktKeyboardSetInt, (s32 property, s32 value), (property, value), 0x04, UNAVAIL, KEYBOARD, 1) \
  X(s32, vktKeyboardUnRegister, vktKeyboardUnRegister, (s32 callbackId, vktCallbackFn function), (callbackId, function), 0x04, UNAVAIL, KEYBOARD, 1) \
  X(s32, vktKeyboardUpdate, vktKeyboardUpdate, (void), (), 0x04, UNAVAIL, KEYBOARD, 1) \
  X(void*, vktMalloc, vktMalloc, (size_t size), (size), 0x04, UNAVAIL, MEMORY, 0) \
  X(void*, vktMallocBase, vktMallocBase, (size_t size), (size), 0x14, UNAVAIL, MEMORY, 0) \
  X(s32, vktMemoryGetError, vktMemoryGetError, (void), (), 0x04, ERRGET, MEMORY, 0) \
  X(const char*, vktMemoryGetErrorString, vktMemoryGetErrorString, (void), (), 0x04, ERRSTR, MEMORY, 0) \
  X(s32, vktMemoryGetInt, vktMemoryGetInt, (s32 property), (property), 0x14, UNAVAIL, MEMORY, -1) \
  X(s32, vktMemoryGetUserMemMgr, vktMemoryGetUserMemMgr, (vktUserMemMgr* out), (out), 0x04, UNAVAIL, MEMORY, 1) \
  X(void*, vktMemoryHeapAddress, vktMemoryHeapAddress, (s32 heapId), (heapId), 0x04, UNAVAIL, MEMORY, 0) \
  X(s32, vktMemoryHeapCreate, vktMemoryHeapCreate, (s32 heapId), (heapId), 0x04, UNAVAIL, MEMORY, 1) \
  X(s32, vktMemoryHeapDestroy, vktMemoryHeapDestroy, (s32 heapId, vktBool onlyIfEmpty), (heapId, onlyIfEmpty), 0x04, UNAVAIL, MEMORY, 1) \
  X(s32, vktMemorySetInt, vktMemorySetInt, (s32 property, s32 value), (property, value), 0x14, UNAVAIL, MEMORY, 1) \
  X(s32, vktMemorySetUserMemMgr, vktMemorySetUserMemMgr, (const vktUserMemMgr* manager), (manager), 0x04, UNAVAIL, MEMORY, 1) \
  X(s32, vktPointerGetError, vktPointerGetError, (void), (), 0x04, ERRGET, POINTER, 0) \
  X(const char*, vktPointerGetErrorString, vktPointerGetErrorString, (void), (), 0x04, ERRSTR, POINTER, 0) \
  X(s32, vktPointerGetInt, vktPointerGetInt, (s32 property), (property), 0x04, UNAVAIL, POINTER, -1) \
  X(s32, vktPointerGetState, vktPointerGetState, (s32 button), (button), 0x14, UNAVAIL, POINTER, 0) \
  X(s32, vktPointerGetTouchState, vktPointerGetTouchState, (s32 touch), (touch), 0x04, UNAVAIL, POINTER, 0) \
  X(s32, vktPointerGetTouchX, vktPointerGetTouchX, (s32 touch), (touch), 0x04, UNAVAIL, POINTER, 0) \
  X(s32, vktPointerGetTouchY, vktPointerGetTouchY, (s32 touch), (touch), 0x04, UNAVAIL, POINTER, 0) \
  X(s32, vktPointerGetX, vktPointerGetX, (void), (), 0x14, UNAVAIL, POINTER, 0) \
  X(s32, vktPointerGetY, vktPointerGetY, (void), (), 0x14, UNAVAIL, POINTER, 0) \
  X(s32, vktPointerRegister, vktPointerRegister, (s32 callbackId, vktCallbackFn function, void* userData), (callbackId, function, userData), 0x04, UNAVAIL, POINTER, 1) \
  X(s32, vktPointerSetInt, vktPointerSetInt, (s32 property, s32 value), (property, value), 0x04, UNAVAIL, POINTER, 1) \
  X(s32, vktPointerUnRegister, vktPointerUnRegister, (s32 callbackId, vktCallbackFn function), (callbackId, function), 0x04, UNAVAIL, POINTER, 1) \
  X(s32, vktPointerUpdate, vktPointerUpdate, (void), (), 0x04, UNAVAIL, POINTER, 1) \
  X(void*, vktRealloc, vktRealloc, (void* block, size_t size), (block, size), 0x04, UNAVAIL, MEMORY, 0) \
  X(void*, vktReallocBase, vktReallocBase, (void* block, size_t size), (block, size), 0x14, UNAVAIL, MEMORY, 0) \
  X(s32, vktSecureStorageGet, vktSecureStorageGet, (void* buffer, s32 size), (buffer, size), 0x04, UNAVAIL, SECURESTORAGE, 1) \
  X(s32, vktSecureStorageGetError, vktSecureStorageGetError, (void), (), 0x04, ERRGET, SECURESTORAGE, 0) \
  X(const char*, vktSecureStorageGetErrorString, vktSecureStorageGetErrorString, (void), (), 0x04, ERRSTR, SECURESTORAGE, 0) \
  X(s32, vktSecureStoragePut, vktSecureStoragePut, (const void* data, s32 size), (data, size), 0x04, UNAVAIL, SECURESTORAGE, 1) \
  X(s32, vktSocketAccept, vktSocketAccept, (s32 socket, vktSocketAddress* peer, vktSocketCallbackFn callback, void* userData), (socket, peer, callback, userData), 0x04, UNAVAIL, SOCKET, 0) \
  X(s32, vktSocketBind, vktSocketBind, (s32 socket, const vktSocketAddress* address, vktBool reuse), (socket, address, reuse), 0x04, UNAVAIL, SOCKET, 1) \
  X(s32, vktSocketClose, vktSocketClose, (s32 socket), (socket), 0x04, UNAVAIL, SOCKET, 1) \
  X(s32, vktSocketConnect, vktSocketConnect, (s32 socket, const vktSocketAddress* address, vktSocketCallbackFn callback, void* userData), (socket, address, callback, userData), 0x04, UNAVAIL, SOCKET, 1) \
  X(s32, vktSocketCreate, vktSocketCreate, (s32 type, s32 flags), (type, flags), 0x04, UNAVAIL, SOCKET, 0) \
  X(s32, vktSocketGetError, vktSocketGetError, (void), (), 0x04, ERRGET, SOCKET, 0) \
  X(const char*, vktSocketGetErrorString, vktSocketGetErrorString, (void), (), 0x04, ERRSTR, SOCKET, 0) \
  X(s32, vktSocketGetInt, vktSocketGetInt, (s32 property), (property), 0x04, UNAVAIL, SOCKET, -1) \
  X(s32, vktSocketGetLocalName, vktSocketGetLocalName, (s32 socket, vktSocketAddress* address), (socket, address), 0x04, UNAVAIL, SOCKET, 1) \
  X(s32, vktSocketGetPeerName, vktSocketGetPeerName, (s32 socket, vktSocketAddress* address), (socket, address), 0x04, UNAVAIL, SOCKET, 1) \
  X(const char*, vktSocketGetString, vktSocketGetString, (s32 property), (property), 0x04, UNAVAIL, SOCKET, "") \
  X(s32, vktSocketListen, vktSocketListen, (s32 socket, s32 backlog), (socket, backlog), 0x04, UNAVAIL, SOCKET, 1) \
  X(s32, vktSocketReadable, vktSocketReadable, (s32 socket, vktSocketCallbackFn callback, void* userData), (socket, callback, userData), 0x04, UNAVAIL, SOCKET, 1) \
  X(s32, vktSocketRecv, vktSocketRecv, (s32 socket, void* buffer, s32 length, s32 flags), (socket, buffer, length, flags), 0x04, UNAVAIL, SOCKET, -1) \
  X(s32, vktSocketRecvFrom, vktSocketRecvFrom, (s32 socket, void* buffer, s32 length, s32 flags, vktSocketAddress* from), (socket, buffer, length, flags, from), 0x04, UNAVAIL, SOCKET, -1) \
  X(s32, vktSocketSend, vktSocketSend, (s32 socket, const void* data, s32 length, s32 flags), (socket, data, length, flags), 0x04, UNAVAIL, SOCKET, -1) \
  X(s32, vktSocketSendTo, vktSocketSendTo, (s32 socket, const void* data, s32 length, s32 flags, const vktSocketAddress* to), (socket, data, length, flags, to), 0x04, UNAVAIL, SOCKET, -1) \
  X(s32, vktSocketWritable, vktSocketWritable, (s32 socket, vktSocketCallbackFn callback, void* userData), (socket, callback, userData), 0x04, UNAVAIL, SOCKET, 1) \
  X(s32, vktSoundChannelGetInt, vktSoundChannelGetInt, (s32 channel, s32 property), (channel, property), 0x04, UNAVAIL, SOUND, -1) \
  X(s32, vktSoundChannelPause, vktSoundChannelPause, (s32 channel), (channel), 0x14, UNAVAIL, SOUND, 1) \
  X(s32, vktSoundChannelPlay, vktSoundChannelPlay, (s32 channel, const s16* samples, s32 sampleCount, s32 repeatCount, s32 loopFrom), (channel, samples, sampleCount, repeatCount, loopFrom), 0x04, UNAVAIL, SOUND, 1) \
  X(s32, vktSoundChannelRegister, vktSoundChannelRegister, (s32 channel, s32 callbackId, vktCallbackFn function, void* userData), (channel, callbackId, function, userData), 0x14, UNAVAIL, SOUND, 1) \
  X(s32, vktSoundChannelResume, vktSoundChannelResume, (s32 channel), (channel), 0x14, UNAVAIL, SOUND, 1) \
  X(s32, vktSoundChannelSetInt, vktSoundChannelSetInt, (s32 channel, s32 property, s32 value), (channel, property, value), 0x14, UNAVAIL, SOUND, 1) \
  X(s32, vktSoundChannelStop, vktSoundChannelStop, (s32 channel), (channel), 0x14, UNAVAIL, SOUND, 1) \
  X(s32, vktSoundChannelUnRegister, vktSoundChannelUnRegister, (s32 channel, s32 callbackId), (channel, callbackId), 0x14, UNAVAIL, SOUND, 1) \
  X(s32, vktSoundGetError, vktSoundGetError, (void), (), 0x04, ERRGET, SOUND, 0) \
  X(const char*, vktSoundGetErrorString, vktSoundGetErrorString, (void), (), 0x04, ERRSTR, SOUND, 0) \
  X(s32, vktSoundGetFreeChannel, vktSoundGetFreeChannel, (void), (), 0x14, UNAVAIL, SOUND, -1) \
  X(s32, vktSoundGetInt, vktSoundGetInt, (s32 property), (property), 0x04, UNAVAIL, SOUND, -1) \
  X(void, vktSoundPauseAllChannels, vktSoundPauseAllChannels, (void), (), 0x00, UNAVAIL, SOUND, 0) \
  X(void, vktSoundResumeAllChannels, vktSoundResumeAllChannels, (void), (), 0x00, UNAVAIL, SOUND, 0) \
  X(s32, vktSoundSetInt, vktSoundSetInt, (s32 property, s32 value), (property, value), 0x14, UNAVAIL, SOUND, 1) \
  X(void, vktSoundStopAllChannels, vktSoundStopAllChannels, (void), (), 0x00, UNAVAIL, SOUND, 0) \
  X(u32, vktSurfaceConvertRGB, vktSurfaceConvertRGB, (s32 red, s32 green, s32 blue), (red, green, blue), 0x14, UNAVAIL, SURFACE, 0) \
  X(s32, vktSurfaceGetError, vktSurfaceGetError, (void), (), 0x04, ERRGET, SURFACE, 0) \
  X(const char*, vktSurfaceGetErrorString, vktSurfaceGetErrorString, (void), (), 0x04, ERRSTR, SURFACE, 0) \
  X(s32, vktSurfaceGetInt, vktSurfaceGetInt, (s32 property), (property), 0x14, UNAVAIL, SURFACE, -1) \
  X(void, vktSurfaceInvalidate, vktSurfaceInvalidate, (s32 x, s32 y, s32 width, s32 height), (x, y, width, height), 0x10, UNAVAIL, SURFACE, 0) \
  X(void*, vktSurfacePtr, vktSurfacePtr, (void), (), 0x14, UNAVAIL, SURFACE, 0) \
  X(s32, vktSurfaceRegister, vktSurfaceRegister, (s32 callbackId, vktCallbackFn function, void* userData), (callbackId, function, userData), 0x04, UNAVAIL, SURFACE, 1) \
  X(s32, vktSurfaceSetDisplayID, vktSurfaceSetDisplayID, (s32 displayId), (displayId), 0x04, UNAVAIL, SURFACE, 1) \
  X(s32, vktSurfaceSetInt, vktSurfaceSetInt, (s32 property, s32 value), (property, value), 0x04, UNAVAIL, SURFACE, 1) \
  X(s32, vktSurfaceSetup, vktSurfaceSetup, (s32 pixelType, s32 second, s32 third, s32 direction), (pixelType, second, third, direction), 0x04, UNAVAIL, SURFACE, 1) \
  X(s32, vktSurfaceShow, vktSurfaceShow, (void), (), 0x04, UNAVAIL, SURFACE, 1) \
  X(s32, vktSurfaceUnRegister, vktSurfaceUnRegister, (s32 callbackId, vktCallbackFn function), (callbackId, function), 0x04, UNAVAIL, SURFACE, 1) \
  X(s32, vktTimerCancelTimer, vktTimerCancelTimer, (vktCallbackFn function, void* userData), (function, userData), 0x04, UNAVAIL, TIMER, 1) \
  X(s32, vktTimerGetError, vktTimerGetError, (void), (), 0x04, ERRGET, TIMER, 0) \
  X(const char*, vktTimerGetErrorString, vktTimerGetErrorString, (void), (), 0x04, ERRSTR, TIMER, 0) \
  X(s32, vktTimerGetInt, vktTimerGetInt, (s32 property), (property), 0x54, UNAVAIL, TIMER, -1) \
  X(s64, vktTimerGetLocaltimeOffset, vktTimerGetLocaltimeOffset, (const u64* utcMs), (utcMs), 0x18, UNAVAIL, TIMER, 0) \
  X(u64, vktTimerGetMs, vktTimerGetMs, (void), (), 0x58, UNAVAIL, TIMER, 0) \
  X(u64, vktTimerGetUST, vktTimerGetMs, (void), (), 0x58, SHARED, TIMER, 0) \
  X(u64, vktTimerGetUTC, vktTimerGetUTC, (void), (), 0x18, UNAVAIL, TIMER, 0) \
  X(s32, vktTimerSetTimer, vktTimerSetTimer, (u32 milliseconds, vktCallbackFn function, void* userData), (milliseconds, function, userData), 0x04, UNAVAIL, TIMER, 1) \
  X(s32, vktVibraGetError, vktVibraGetError, (void), (), 0x04, ERRGET, VIBRA, 0) \
  X(const char*, vktVibraGetErrorString, vktVibraGetErrorString, (void), (), 0x04, ERRSTR, VIBRA, 0) \
  X(s32, vktVibraGetInt, vktVibraGetInt, (s32 property), (property), 0x14, UNAVAIL, VIBRA, -1) \
  X(s32, vktVibraSetInt, vktVibraSetInt, (s32 property, s32 value), (property, value), 0x14, UNAVAIL, VIBRA, 1) \
  X(void, vktVibraStop, vktVibraStop, (void), (), 0x00, UNAVAIL, VIBRA, 0) \
  X(s32, vktVibraVibrate, vktVibraVibrate, (s32 level, s32 milliseconds), (level, milliseconds), 0x14, UNAVAIL, VIBRA, 1) \
  X(s32, vktVideoGetError, vktVideoGetError, (void), (), 0x04, ERRGET, VIDEO, 0) \
  X(const char*, vktVideoGetErrorString, vktVideoGetErrorString, (void), (), 0x04, ERRSTR, VIDEO, 0) \
  X(s32, vktVideoGetInt, vktVideoGetInt, (s32 property), (property), 0x14, UNAVAIL, VIDEO, -1) \
  X(vktBool, vktVideoIsCodecSupported, vktVideoIsCodecSupported, (s32 codec), (codec), 0x01, UNAVAIL, VIDEO, 0) \
  X(vktBool, vktVideoIsPlaying, vktVideoIsPlaying, (void), (), 0x11, UNAVAIL, VIDEO, 0) \
  X(s32, vktVideoPause, vktVideoPause, (void), (), 0x04, UNAVAIL, VIDEO, 1) \
  X(s32, vktVideoPlay, vktVideoPlay, (const char* fileName, s32 repeatCount, s32 x, s32 y, s32 width, s32 height), (fileName, repeatCount, x, y, width, height), 0x04, UNAVAIL, VIDEO, 1) \
  X(s32, vktVideoPlayFromBuffer, vktVideoPlayFromBuffer, (const void* data, s32 size, s32 repeatCount, s32 x, s32 y, s32 width, s32 height), (data, size, repeatCount, x, y, width, height), 0x04, UNAVAIL, VIDEO, 1) \
  X(s32, vktVideoRegister, vktVideoRegister, (s32 callbackId, vktCallbackFn function, void* userData), (callbackId, function, userData), 0x04, UNAVAIL, VIDEO, 1) \
  X(s32, vktVideoResume, vktVideoResume, (void), (), 0x04, UNAVAIL, VIDEO, 1) \
  X(s32, vktVideoSetInt, vktVideoSetInt, (s32 property, s32 value), (property, value), 0x04, UNAVAIL, VIDEO, 1) \
  X(void, vktVideoStop, vktVideoStop, (void), (), 0x00, UNAVAIL, VIDEO, 0) \
  X(s32, vktVideoUnRegister, vktVideoUnRegister, (s32 callbackId, vktCallbackFn function), (callbackId, function), 0x04, UNAVAIL, VIDEO, 1)

/* These rows are not sorted by name: vktExtKitThreadBlockEnd, for one, stands before
   vktExtKitThreadBlockBegin, so a search that relies on byte order works on the bound list only.
   Each row is served by a function of its own name and falls back to UNAVAIL in the EXT module.
   Entries that take variable arguments receive a va_list, which can be forwarded by name through
   args, as an ellipsis could not. The two functions that return an error string fail with an empty
   string and not with null, so a caller can print the result as it comes. */
#define VKT_API_LIST_KIT(X) \
  X(s32, vktExtKitCallbackEnqueue, vktExtKitCallbackEnqueue, (u32 device, s32 callbackId, void* data, u32 dataSize, void* key, vktBool oneShot, vktCallbackCompletionFn completion, void* completionArgument), (device, callbackId, data, dataSize, key, oneShot, completion, completionArgument), 0x04, UNAVAIL, EXT, 1) \
  X(s32, vktExtKitCallbackIsRegistered, vktExtKitCallbackIsRegistered, (u32 device, s32 callbackId, void* key), (device, callbackId, key), 0x04, UNAVAIL, EXT, 0) \
  X(s32, vktExtKitCallbackRegister, vktExtKitCallbackRegister, (u32 device, s32 idLimit, s32 callbackId, vktCallbackFn function, void* userData, vktBool single), (device, idLimit, callbackId, function, userData, single), 0x04, UNAVAIL, EXT, 1) \
  X(s32, vktExtKitCallbackRegisterUnbound, vktExtKitCallbackRegisterUnbound, (u32 device, s32 idLimit, s32 callbackId, vktCallbackFn function, void* userData, vktBool single), (device, idLimit, callbackId, function, userData, single), 0x04, UNAVAIL, EXT, 1) \
  X(s32, vktExtKitCallbackRegisterWithData, vktExtKitCallbackRegisterWithData, (u32 device, s32 idLimit, s32 callbackId, vktCallbackFn function, void* userData, vktBool single, void* key), (device, idLimit, callbackId, function, userData, single, key), 0x04, UNAVAIL, EXT, 1) \
  X(s32, vktExtKitCallbackUnregister, vktExtKitCallbackUnregister, (u32 device, s32 idLimit, s32 callbackId, vktCallbackFn function, void* key), (device, idLimit, callbackId, function, key), 0x04, UNAVAIL, EXT, 1) \
  X(void, vktExtKitCallbackUnregisterForThread, vktExtKitCallbackUnregisterForThread, (u32 device, void* key), (device, key), 0x04, UNAVAIL, EXT, 0) \
  X(s32, vktExtKitErrorGet, vktExtKitErrorGet, (s32 moduleOrHash), (moduleOrHash), 0x04, UNAVAIL, EXT, 0) \
  X(const char*, vktExtKitErrorGetString, vktExtKitErrorGetString, (s32 moduleOrHash), (moduleOrHash), 0x04, UNAVAIL, EXT, "") \
  X(void, vktExtKitErrorSet, vktExtKitErrorSet, (s32 moduleOrHash, s32 code, s32 severity), (moduleOrHash, code, severity), 0x04, UNAVAIL, EXT, 0) \
  X(void, vktExtKitErrorDetailSetV, vktExtKitErrorDetailSetV, (const char* format, va_list arguments), (format, arguments), 0x04, UNAVAIL, EXT, 0) \
  X(void, vktExtKitFreeOS, vktExtKitFreeOS, (void* block), (block), 0x04, UNAVAIL, EXT, 0) \
  X(s32, vktExtKitAppVersionMajor, vktExtKitAppVersionMajor, (void), (), 0x04, UNAVAIL, EXT, 0) \
  X(s32, vktExtKitAppVersionMinor, vktExtKitAppVersionMinor, (void), (), 0x04, UNAVAIL, EXT, 0) \
  X(void*, vktExtKitGlobalDataGet, vktExtKitGlobalDataGet, (u32 nameHash), (nameHash), 0x04, UNAVAIL, EXT, 0) \
  X(s32, vktExtKitIsInitialised, vktExtKitIsInitialised, (u32 nameHash), (nameHash), 0x04, UNAVAIL, EXT, 0) \
  X(s32, vktExtKitLibraryUnload, vktExtKitLibraryUnload, (void* library), (library), 0x04, UNAVAIL, EXT, 1) \
  X(const char*, vktExtKitLibraryGetErrorString, vktExtKitLibraryGetErrorString, (void), (), 0x04, UNAVAIL, EXT, "") \
  X(void*, vktExtKitLibraryGetSymbol, vktExtKitLibraryGetSymbol, (void* library, const char* name), (library, name), 0x04, UNAVAIL, EXT, 0) \
  X(void*, vktExtKitLibraryLoad, vktExtKitLibraryLoad, (const char* path), (path), 0x04, UNAVAIL, EXT, 0) \
  X(void*, vktExtKitMallocOS, vktExtKitMallocOS, (size_t size), (size), 0x04, UNAVAIL, EXT, 0) \
  X(void*, vktExtKitReallocOS, vktExtKitReallocOS, (void* block, size_t size), (block, size), 0x04, UNAVAIL, EXT, 0) \
  X(void, vktExtKitRegister, vktExtKitRegister, (const char* name, const void* table, s32 size, const void* flags, vktExtInitFn init, vktExtTerminateFn terminate, s32 globalDataSize), (name, table, size, flags, init, terminate, globalDataSize), 0x04, UNAVAIL, EXT, 0) \
  X(s32, vktExtKitOSThreadCallAsyncV, vktExtKitOSThreadCallAsyncV, (void* function, s32 argumentCount, va_list arguments), (function, argumentCount, arguments), 0x04, UNAVAIL, EXT, 1) \
  X(intptr_t, vktExtKitOSThreadCallV, vktExtKitOSThreadCallV, (void* function, s32 argumentCount, va_list arguments), (function, argumentCount, arguments), 0x04, UNAVAIL, EXT, 0) \
  X(void, vktExtKitThreadBlockEnd, vktExtKitThreadBlockEnd, (void), (), 0x04, UNAVAIL, EXT, 0) \
  X(void, vktExtKitThreadBlockBegin, vktExtKitThreadBlockBegin, (void), (), 0x04, UNAVAIL, EXT, 0) \
  X(s32, vktExtKitThreadSleep, vktExtKitThreadSleep, (s32 milliseconds), (milliseconds), 0x04, UNAVAIL, EXT, 1) \
  X(void*, vktExtKitGLWindowGet, vktExtKitGLWindowGet, (void), (), 0x04, UNAVAIL, EXT, 0) \
  X(void*, vktExtKitInstanceGet, vktExtKitInstanceGet, (void), (), 0x04, UNAVAIL, EXT, 0) \
  X(void*, vktExtKitMainWindowGet, vktExtKitMainWindowGet, (void), (), 0x04, UNAVAIL, EXT, 0)

/* The bound rows come first. In an array built from this list they take indexes 0 to 511 and the
   kit rows 512 to 542, so a row added to the bound list moves every kit entry up by one. X must
   accept all nine arguments, even those it doesn't use, as VKT_API_DECLARE in vkt_api.h does. */
#define VKT_API_LIST(X) VKT_API_LIST_BOUND(X) VKT_API_LIST_KIT(X)

#endif
