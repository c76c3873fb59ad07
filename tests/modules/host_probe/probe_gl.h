// The probe module's actions on EGL and GLES (probe_gl.cpp):
//   gl          draws one green frame through EGL and GLES ([probe] gles = 1 or 2)
//               and writes ram://gl.txt; with [probe] hold = 1 it first writes
//               ram://shown.txt after the swap and keeps the frame up until the
//               test leaves ram://captured.txt
//   fullscreen  lists the display modes of the "vktWindow" extension, asks for
//               fullscreen before EGL is up (so the first swap applies it), then
//               leaves it again when the test says so; ram://pending.txt,
//               ram://fullscreen.txt and ram://windowed.txt report each state
//               and the probe waits for ram://start.txt, ram://leave.txt and
//               ram://done.txt in turn
//   frames      clears and swaps [probe] frames frames (default 1000), then
//               yields as often, and writes both times to ram://frames.txt
//   (crash, fault = gl) full screen, with GL callbacks that draw as a game's
//               GL layer does when its context may be lost, clears and reads
//               back frames without a pause once ram://drawing.txt is
//               written, so that the test can signal the thread while it is
//               inside the driver; for [probe] waitms (default 30000), never
//               yielding
//   glscript    swaps frames (at most [probe] frames, default 600) until a quit
//               request and writes each key callback and the request, with the
//               count of frames swapped, to ram://glscript.txt
#pragma once

void ProbeWriteFile(const char* path, const char* text);

void ProbeGl();
void ProbeFullscreen();
void ProbeFrames();
void ProbeGlScript();
void ProbeGlWaits();
