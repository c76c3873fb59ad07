// The graphics probe's recording shim. Once the module is bound it swaps the
// graphics slots of the module's binding table for forwarders that count every
// call and keep the last call's arguments, and lets a test answer what Mesa
// cannot be made to say: glGetString's renderer, vendor and extension strings,
// vktGLGetInt properties and the pointer position, and a null eglGetProcAddress
// for listed names. Everything else reaches the host unchanged.
#pragma once

#include "vkt/vkt_types.h"

namespace probeshim {

// Installs the forwarders and reads the answers from section [probe]:
//   renderer, vendor, extensions  glGetString answers (absent: GL's own)
//   nullprocs                     names eglGetProcAddress answers null for, comma separated
//   glint                         "property:value,…" answers of vktGLGetInt
//   pointer                       "x,y" answers of vktPointerGetX / vktPointerGetY
void Install();
bool Installed();

// Calls of a graphics entry since Install (or the last Reset), and the last
// call's arguments (pointers as addresses, numbers as they came).
s32 Calls(const char* name);
s32 Arguments(const char* name, double* values, s32 capacity);
void Reset();
// While on, glCreateShader and glCreateProgram answer 0 without reaching GL
// (a context that cannot make objects).
void FailCreate(bool on);

}  // namespace probeshim
