// What the renderer probe's scenario files share: images, materials, quads
// and window read-backs.
#pragma once

#include "graphics/zr/kv_material.h"
#include "graphics/zr/kv_texture.h"

// An empty image of a format and size (texels allocated on demand).
void Fill(CKvImage& image, u32 format, u16 width, u16 height);
// A material with an alpha mode and extra flags.
CKvMaterial* Material(u32 alphaMode, u32 flags);
// A rectangle of one colour through the quad list (colour stream, no texture).
void Rect(s16 x, s16 y, s16 w, s16 h, const u8* rgba);
// Reports the window pixel at (x, y), counted from the top, as "key=r,g,b,a".
void ReportWindowPixel(const char* key, s32 x, s32 y);

// The scenarios of renderer_probe_streams.cpp.
void Streams();
void ViewWindow();
void Expand();
void SurfaceChange();
void Skinning();
void FlatShading();
void StreamCalls();
// renderer_probe_overlay.cpp: [probe] case names the overlay scenario.
void Overlay();
// renderer_probe_textures.cpp: compressed textures and cube maps.
void Compressed();
void CubeMap();
void Shadow();
// renderer_probe_pipeline.cpp: the operation table, render targets, 3D
// position formats and screen rectangles of part of a texture.
void OpTable();
void RenderTarget();
void Formats3D();
void ScreenRectUV();
