/* The OpenGL ES 1.x/2.0 and EGL types of the runtime's graphics entries, sized
 * for this host (x86-64). Code that calls GL through the runtime uses these
 * instead of the system's GL headers, which would declare the entry points as
 * link-time imports. */
#ifndef VKT_GL_TYPES_H
#define VKT_GL_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef void GLvoid;
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLubyte;
typedef unsigned short GLushort;
typedef unsigned int GLuint;
typedef float GLfloat;
typedef float GLclampf;
typedef int32_t GLfixed;
typedef int32_t GLclampx;
typedef char GLchar;
typedef intptr_t GLintptr;   /* pointer-sized offsets and sizes of buffer data */
typedef intptr_t GLsizeiptr;

typedef unsigned int EGLBoolean;
typedef unsigned int EGLenum;
typedef int32_t EGLint;
typedef void* EGLDisplay;
typedef void* EGLConfig;
typedef void* EGLSurface;
typedef void* EGLContext;
typedef void* EGLClientBuffer;
typedef void* EGLNativeDisplayType;
typedef uintptr_t EGLNativeWindowType; /* a window id or handle, pointer-sized */
typedef uintptr_t EGLNativePixmapType;
/* What eglGetProcAddress hands back; the caller casts it to the real signature. */
typedef void (*EGLProcAddress)(void);

#endif
