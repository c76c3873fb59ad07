// The six faces of a cube-map texture sent to GL: the image holds them
// stacked from top to bottom (compressed: one block per face after the
// container's header).
#pragma once

#include "engine/image/kv_image.h"

class CKvTexture;

// A view (borrowed texels) of face f of a stacked image; false when the face
// lies outside the image's data.
bool KvZrCubeMapFace(const CKvImage& stacked, u32 face, CKvImage* out);
// Clamps the texture to its edges and uploads the six faces to the texture
// bound as GL_TEXTURE_CUBE_MAP: the format of face 0 uploaded, or 0.
u32 KvZrCubeMapUpload(CKvTexture* texture);
