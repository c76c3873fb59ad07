// The graphics probe's context save and restore scenarios (probe_restore.cpp).
#pragma once

// Runs the scenario named by [probe] action when it is one of these; false otherwise.
//   blit        the blit quad: a 64x64 texture's rows as read back, and
//               colour 0 with no texture writing transparent black
//   capture     textures drawn into through framebuffers (300x200 on the
//               surface, one per [probe] formats pair) read back alike after
//               a suspend and resume, twice; the tiles as glReadPixels saw them
//   cycle       suspend twice, resume twice, resume without suspend: the
//               layer's callbacks, EGL's terminations and GL state after
//   fullscreen  a frame with a texture and a program drawn, the window taken
//               fullscreen and back through "vktWindow", the frame drawn again
//   matrices    1.x: matrices and light positions before a suspend and after the resume
bool RunRestoreScenario(const char* action);
