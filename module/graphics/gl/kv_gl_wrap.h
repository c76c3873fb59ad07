// The GL layer's wrappers: what the renderer and the fonts call instead of
// GL. They keep GL's names and signatures in namespace kvgl. State calls are
// shadowed (a call that changes nothing never reaches GL), and the view calls
// map the application's view onto the surface.
#pragma once

#include "graphics/gl/kv_gl.h"

namespace kvgl {

// ---- Plain pass-through ----
void glFrustumf(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear, GLfloat zFar);
// Multiplies onto the matrix glMatrixMode last selected, so the call order matters: of several
// multiplications, the one sent last acts on the vertices first.
void glMultMatrixf(const GLfloat* m);
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glScalef(GLfloat x, GLfloat y, GLfloat z);
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
// GLfixed is 16.16, so 65536 stands for 1.0; the view's own scales are 20.12, where 1.0 is 4096,
// and the two must not be mixed.
void glMultMatrixx(const GLfixed* m);
void glOrthox(GLfixed left, GLfixed right, GLfixed bottom, GLfixed top, GLfixed zNear, GLfixed zFar);
// Passed through, so the rectangle is in pixels of the bound framebuffer and not in virtual view
// units. The destination must allow for row padding: at GL's starting pack alignment of 4, a row
// of three RGB byte pixels takes 12 bytes, not 9.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);
// The angle is in degrees, also as 16.16: a quarter turn is 90 * 65536 = 5898240.
void glRotatex(GLfixed angle, GLfixed x, GLfixed y, GLfixed z);
void glScalex(GLfixed x, GLfixed y, GLfixed z);
void glTranslatex(GLfixed x, GLfixed y, GLfixed z);

// ---- Shadowed state ----
void glAlphaFunc(GLenum func, GLclampf ref);
// The reference is 16.16 in the range 0 to 1; the 0.75 that KvZrApplyMaterial gives the float form
// would be 49152 here.
void glAlphaFuncx(GLenum func, GLclampx ref);
void glBlendFunc(GLenum sfactor, GLenum dfactor);
// Alpha gets its own factors until the next glBlendFunc, which sets colour and alpha factors
// together.
void glBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha);
void glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha);
void glBlendColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClearColorx(GLclampx red, GLclampx green, GLclampx blue, GLclampx alpha);
void glClearDepthf(GLclampf depth);
void glClearDepthx(GLclampx depth);
void glClearStencil(GLint s);
// Texture binding, texture enables, glTexEnv and the texture matrix all belong to the active unit.
// Code that skips a bind because of a cache must still select the unit before it touches any of
// these.
void glActiveTexture(GLenum texture);
// Chooses the unit for glTexCoordPointer and the texture coordinate array enable; it is separate
// from glActiveTexture, so setting one does not move the other.
void glClientActiveTexture(GLenum texture);
// The mask limits glClear as well as drawing: a channel switched off here keeps its old contents
// through a clear.
void glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void glColor4x(GLfixed red, GLfixed green, GLfixed blue, GLfixed alpha);
void glCullFace(GLenum mode);
void glFrontFace(GLenum mode);
void glDepthFunc(GLenum func);
void glLogicOp(GLenum opcode);
void glShadeModel(GLenum mode);
// With GL_FALSE glClear leaves depth alone too, so writes must be switched back on before a depth
// clear; KvZrApplyMaterial can leave them off.
void glDepthMask(GLboolean flag);
void glDepthRangef(GLclampf zNear, GLclampf zFar);
void glDepthRangex(GLclampx zNear, GLclampx zFar);
void glEnable(GLenum cap);
void glDisable(GLenum cap);
void glEnableClientState(GLenum array);
void glDisableClientState(GLenum array);
void glEnableVertexAttribArray(GLuint index);
void glDisableVertexAttribArray(GLuint index);
void glFogf(GLenum pname, GLfloat param);
void glFogx(GLenum pname, GLfixed param);
void glFogfv(GLenum pname, const GLfloat* params);
void glFogxv(GLenum pname, const GLfixed* params);
void glHint(GLenum target, GLenum mode);
void glLightModelf(GLenum pname, GLfloat param);
void glLightModelx(GLenum pname, GLfixed param);
void glLightModelfv(GLenum pname, const GLfloat* params);
void glLightModelxv(GLenum pname, const GLfixed* params);
void glLightf(GLenum light, GLenum pname, GLfloat param);
void glLightx(GLenum light, GLenum pname, GLfixed param);
// GL transforms a light's position and spot direction by the modelview matrix current at this
// call, so that matrix has to be loaded first.
void glLightfv(GLenum light, GLenum pname, const GLfloat* params);
void glLightxv(GLenum light, GLenum pname, const GLfixed* params);
void glMaterialf(GLenum face, GLenum pname, GLfloat param);
void glMaterialx(GLenum face, GLenum pname, GLfixed param);
void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params);
void glMaterialxv(GLenum face, GLenum pname, const GLfixed* params);
void glMultiTexCoord4f(GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q);
void glMultiTexCoord4x(GLenum target, GLfixed s, GLfixed t, GLfixed r, GLfixed q);
void glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz);
void glNormal3x(GLfixed nx, GLfixed ny, GLfixed nz);
// The plane is transformed by the inverse of the modelview matrix current at this call, so load
// the matrix before the plane.
void glClipPlanef(GLenum plane, const GLfloat* equation);
void glClipPlanex(GLenum plane, const GLfixed* equation);
void glLineWidth(GLfloat width);
void glLineWidthx(GLfixed width);
void glPolygonOffset(GLfloat factor, GLfloat units);
void glPolygonOffsetx(GLfixed factor, GLfixed units);
// The unpack alignment starts at 4, so GL steps 12 bytes per row for three RGB byte pixels;
// tightly packed rows of 9 bytes need an alignment of 1 before the upload.
void glPixelStorei(GLenum pname, GLint param);
void glStencilFunc(GLenum func, GLint ref, GLuint mask);
void glStencilMask(GLuint mask);
void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass);
void glStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask);
void glStencilMaskSeparate(GLenum face, GLuint mask);
void glStencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass);
void glTexEnvf(GLenum target, GLenum pname, GLfloat param);
// Changes the active unit only, which is why KvZrApplyMaterial selects unit 1 before it sets that
// unit's environment.
void glTexEnvi(GLenum target, GLenum pname, GLint param);
void glTexEnvx(GLenum target, GLenum pname, GLfixed param);
void glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params);
void glTexEnvxv(GLenum target, GLenum pname, const GLfixed* params);
// With a buffer bound to GL_ARRAY_BUFFER the pointer is a byte offset into it; otherwise it is
// client memory that must stay valid until the draws that read it.
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void glNormalPointer(GLenum type, GLsizei stride, const void* pointer);
void glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
// With normalized set, an unsigned byte of 255 reaches the shader as 1.0; without it, as 255.0.
void glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                           const void* pointer);
void glDrawArrays(GLenum mode, GLint first, GLsizei count);
// With an element array buffer bound, indices is a byte offset: skipping six GL_UNSIGNED_SHORT
// indices means 12.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);

// Texture handles: with ConsistentHandles on, the engine holds the layer's
// handles and GL sees the names behind them.
void glGenTextures(GLsizei n, GLuint* textures);
void glDeleteTextures(GLsizei n, const GLuint* textures);
void glBindTexture(GLenum target, GLuint texture);
// The setting stays with the bound texture, not with the unit, so KvZrBindTexture records the wrap
// mode it sent in the texture's own flags.
void glTexParameteri(GLenum target, GLenum pname, GLint param);
// Enum values such as wrap modes go in as they are; they are not multiplied by 65536.
void glTexParameterx(GLenum target, GLenum pname, GLfixed param);
void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels);
// Only replaces texels inside a level that already has storage, so the level must be specified
// first.
void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const void* pixels);
void glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height,
                            GLint border, GLsizei imageSize, const void* data);
void glGenerateMipmap(GLenum target);
// The layer answers the viewport asked for and the bindings of its own handles
// (textures only while CacheTextures is on); GL answers everything else.
void glGetIntegerv(GLenum pname, GLint* params);
void glGetFloatv(GLenum pname, GLfloat* params);
void glGetBooleanv(GLenum pname, GLboolean* params);

// Buffer handles, mapped like texture handles; with CacheVBOs on each buffer
// keeps its data for a rebuild.
void glGenBuffers(GLsizei n, GLuint* buffers);
void glDeleteBuffers(GLsizei n, const GLuint* buffers);
void glBindBuffer(GLenum target, GLuint buffer);
// A null data pointer reserves size bytes with undefined contents; the old store is replaced
// either way.
void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
// The range must lie inside the existing store: with 64 bytes and an offset of 48, at most 16
// bytes fit.
void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
GLboolean glIsBuffer(GLuint buffer);

// Shaders and programs (programmable contexts): the layer's handles with
// ConsistentHandles on; with CacheShaders on every object and the current
// program's uniform values are recorded for a rebuild. glUseProgram is
// shadowed; uniform locations are GL's own and pass unchanged.
GLuint glCreateShader(GLenum type);
GLuint glCreateProgram();
// A shader still attached to a program is only marked for deletion and goes once it is detached.
void glDeleteShader(GLuint shader);
void glDeleteProgram(GLuint program);
void glAttachShader(GLuint program, GLuint shader);
void glDetachShader(GLuint program, GLuint shader);
// Takes effect at the next glLinkProgram; a program already linked keeps its locations.
void glBindAttribLocation(GLuint program, GLuint index, const GLchar* name);
// A null length array means that each string ends in a zero byte; a negative entry says the same
// for its one string.
void glShaderSource(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length);
void glShaderBinary(GLsizei n, const GLuint* shaders, GLenum binaryformat, const void* binary, GLsizei length);
void glCompileShader(GLuint shader);
// Linking resets the uniforms to zero and may move their locations, so look the locations up and
// send the values again afterwards.
void glLinkProgram(GLuint program);
void glUseProgram(GLuint program);
GLint glGetAttribLocation(GLuint program, const GLchar* name);
// Gives -1 for a name that is not an active uniform; the glUniform calls ignore that location.
GLint glGetUniformLocation(GLuint program, const GLchar* name);
void glGetProgramiv(GLuint program, GLenum pname, GLint* params);
void glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog);
void glGetShaderiv(GLuint shader, GLenum pname, GLint* params);
void glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog);
// Writes to the current program, so glUseProgram has to come first.
void glUniform1f(GLint location, GLfloat x);
void glUniform1fv(GLint location, GLsizei count, const GLfloat* v);
void glUniform1i(GLint location, GLint x);
void glUniform1iv(GLint location, GLsizei count, const GLint* v);
void glUniform2fv(GLint location, GLsizei count, const GLfloat* v);
// The count is in vectors, not values: a count of 3 reads six integers.
void glUniform2iv(GLint location, GLsizei count, const GLint* v);
void glUniform3fv(GLint location, GLsizei count, const GLfloat* v);
void glUniform3iv(GLint location, GLsizei count, const GLint* v);
void glUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
void glUniform4fv(GLint location, GLsizei count, const GLfloat* v);
void glUniform4iv(GLint location, GLsizei count, const GLint* v);
void glUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
void glUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
// The count is in matrices: 2 reads 32 floats, column by column. OpenGL ES 2.0 accepts only
// GL_FALSE for transpose.
void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
// Through the entries eglGetProcAddress gives; KvGLGetProcAddress hands out these.
void glGetProgramBinaryOES(GLuint program, GLsizei bufSize, GLsizei* length, GLenum* binaryFormat, void* binary);
// A driver may refuse a binary, for example after a driver update, so check the link status and be
// ready to build from source.
void glProgramBinaryOES(GLuint program, GLenum binaryFormat, const void* binary, GLint length);

// Framebuffer and renderbuffer handles, mapped like texture handles; binding
// a framebuffer re-sends the colour mask so the alpha write follows it. Under
// 1.x these also stand in the extension's entries (glBindFramebufferOES…).
void glBindFramebuffer(GLenum target, GLuint framebuffer);
void glBindRenderbuffer(GLenum target, GLuint renderbuffer);
void glGenFramebuffers(GLsizei n, GLuint* framebuffers);
void glGenRenderbuffers(GLsizei n, GLuint* renderbuffers);
void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers);
void glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers);
// Drops the texture's recorded levels: drawing makes its contents.
void glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
void glFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer);
void glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height);
GLboolean glIsFramebuffer(GLuint framebuffer);
GLboolean glIsRenderbuffer(GLuint renderbuffer);
// Any answer but GL_FRAMEBUFFER_COMPLETE means that draws into the bound framebuffer fail; ask
// after the attachments change.
GLenum glCheckFramebufferStatus(GLenum target);
void glGetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname, GLint* params);
void glGetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params);

// ---- View: virtual resolution and rotation ----
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height);
// GL clears only inside the scissor box while scissoring is on, and only through the colour, depth
// and stencil write masks.
void glClear(GLbitfield mask);
// The mode stays until changed; SetTextureMatrixScale goes back to GL_MODELVIEW so that later
// matrix calls land where callers expect.
void glMatrixMode(GLenum mode);
void glLoadIdentity();
void glLoadMatrixf(const GLfloat* m);
void glLoadMatrixx(const GLfixed* m);

}  // namespace kvgl
