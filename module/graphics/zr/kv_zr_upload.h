// Texture upload: a texture's image converted to a format GL takes, padded to
// power-of-two sides, keyed, mipmapped and sent to GL, and what the GL copy
// looks like recorded in the texture.
#pragma once

#include "engine/image/kv_image.h"
#include "vkt/vkt_gl_types.h"

class CKvTexture;

// Installs the texture construct, upload and destroy hooks / frees the
// module's buffers and puts back the hooks found before.
void KvZrUploadRegisterHooks();
void KvZrUploadRelease();
void KvZrUploadSetMipmapOffset(s32 offset);
s32 KvZrUploadMipmapOffset();

void KvZrTextureInitGL(CKvTexture* texture);
// The upload behind CKvTexture::Upload; the description's format becomes the
// format uploaded.
void KvZrTextureUpload(CKvTexture* texture, CKvImage* work, CKvImage* description);
// One image to one target: the pixel format uploaded, or 0.
u32 KvZrTextureUploadImage(CKvTexture* texture, GLenum target, const CKvImage& image);
void KvZrTextureReupload(CKvTexture* texture);
// New texels of the texture's own size (format 0: the image's own GL format).
void KvZrTextureUpdateTexels(CKvTexture* texture, const void* texels, GLenum format);
void KvZrTextureDeleteGL(CKvTexture* texture);
// For a texture that keeps its image: its palette as 1555 entries in a new
// block (the caller frees it with kvcrt::free); otherwise null.
void KvZrTexturePalette16(CKvTexture* texture, u8** out);

// The image format the upload converts a texture's image to (before padding),
// and whether GL takes it directly; exposed for tests.
u32 KvZrUploadTargetFormat(CKvTexture* texture, const CKvImage& image);
bool KvZrGLFormatOf(u32 format, GLenum* glFormat, GLenum* glType, bool* paletted);
