// The runtime's own text engines: a printf-style formatter, a scanf-style
// scanner, string and memory helpers, UTF-8/UTF-16 conversion and path texts.
// The runtime formats and parses with these rather than the C library so that
// configuration files and messages read the same on every host.
#pragma once

#include <cstdarg>

#include "vkt/vkt_api_decl.h"

// Formatted output. vktSprintf has no bound; runtime code uses the bounded forms.
// Conversions: d i u o x X b (64-bit with I64, ll or L; 'l' stays 32-bit),
// c C, s S (16-bit strings with l/w or S), f (the runtime's short real form:
// integer part and at most 4 truncated fraction digits), e E g G (as C prints
// them), p (all digits of a pointer, "0x" first), n (stores 0), %.
// vktVsnprintf returns the characters written, at most size-1.
s32 vktSprintf(char* buffer, const char* format, ...);
s32 vktSnprintf(char* buffer, s32 size, const char* format, ...);
s32 vktVsnprintf(char* buffer, s32 size, const char* format, va_list args);
// Formatted input; returns the number of assignments made. Runtime code gives
// every %s and %[ into a fixed buffer a width. %p stores a pointer-sized value.
s32 vktSscanf(const char* text, const char* format, ...);
s32 vktVsscanf(const char* text, const char* format, va_list args);

// UTF conversions; a length of -1 means up to and including the terminator.
s32 vktUtf8ToUtf16(const char* source, s32 length, vktWChar* destination, s32 size);
s32 vktUtf16ToUtf8(const vktWChar* source, s32 length, char* destination, s32 size);

// String and memory helpers.
s32 vktStrLen(const char* s);
s32 vktWcsLen(const vktWChar* s);
s32 vktStrNLen(const char* s, s32 n);
char* vktStrCpy(char* dst, const char* src);
char* vktStrNCpy(char* dst, const char* src, s32 n);
char* vktStrNCat(char* dst, const char* src, s32 n);
s32 vktStrLCpy(char* dst, const char* src, s32 size);
s32 vktStrLCat(char* dst, const char* src, s32 size);
s32 vktStrCmp(const char* a, const char* b);
s32 vktStrNCmp(const char* a, const char* b, s32 n);
s32 vktStrICmp(const char* a, const char* b);
s32 vktStrNICmp(const char* a, const char* b, s32 n);
char* vktStrChr(const char* s, s32 c);
char* vktStrRChr(const char* s, s32 c);
char* vktStrStr(const char* s, const char* find);
s32 vktToUpper(s32 c);
s32 vktToLower(s32 c);
s32 vktStrToLong(const char* s, char** end, s32 base);
s32 vktStrToLongAuto(const char* s, char** end, s32 base);
void* vktMemCpy(void* dst, const void* src, size_t n);
void* vktMemMove(void* dst, const void* src, size_t n);
s32 vktMemCmp(const void* a, const void* b, size_t n);
void* vktMemSet(void* dst, s32 value, size_t n);
void vktMemZero(void* dst, size_t n);

// Path texts.
const char* PathExtension(const char* path);
// Copies the name after the last separator into out (at most 255 characters).
void PathFileName(const char* path, char* out, s32 size, bool withoutExtension);
void PathDirName(const char* path, char* out, s32 size);
bool PathHasDrive(const char* path);
const char* PathStripDrive(const char* path);
void PathJoin(char* buffer, s32 size, const char* part);
// Normalises separators, "." and ".." components, repeated and trailing separators;
// with lowerCase the result is folded to lower case. Returns false when the result does not fit.
bool PathNormalise(const char* path, char* out, s32 size, bool lowerCase);
