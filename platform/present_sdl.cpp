// SDL presentation: each frame goes into a streaming texture of its size and
// format, drawn over the whole client area (scaled when the sizes differ).
#include <SDL.h>

#include "platform/present_common.h"

namespace vkt::platform {
namespace {

// Draws frames through a renderer and texture made on demand and kept between calls. Release drops
// both but not the stored frame, so LastFrame still works afterwards.
class SdlPresenter final : public Presenter {
 public:
  explicit SdlPresenter(SDL_Window* window) : window_(window) {}
  ~SdlPresenter() override { Release(); }

  bool Present(const Frame& frame) override {
    if (!FrameIsValid(frame, &error_)) return false;
    // Kept before any SDL call, so LastFrame returns this frame even if SDL then refuses to show
    // it.
    store_.Keep(frame);
    if (renderer_ == nullptr) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      if (renderer_ == nullptr) return Fail();
    }
    // SDL's RGB888 is a 32-bit format with an unused top byte, matching Xrgb8888.
    Uint32 format = frame.pixels == FramePixels::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    // The texture is rebuilt only when size or format changes. If creation fails texture_ is null,
    // so the next Present tries again.
    if (texture_ == nullptr || textureWidth_ != frame.width || textureHeight_ != frame.height ||
        textureFormat_ != format) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
      if (texture_ == nullptr) return Fail();
      textureWidth_ = frame.width;
      textureHeight_ = frame.height;
      textureFormat_ = format;
    }
    if (SDL_UpdateTexture(texture_, nullptr, frame.data, frame.pitch) != 0) return Fail();
    // Null rectangles mean the whole texture over the whole target, which does the scaling.
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return Fail();
    SDL_RenderPresent(renderer_);
    return true;
  }

  bool LastFrame(CapturedFrame* out) const override { return out != nullptr && store_.Capture(out); }

  void Release() override {
    // The texture goes first, because destroying a renderer also frees its textures.
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
  }

  const std::string& Error() const override { return error_; }

 private:
  bool Fail() {
    error_ = SDL_GetError();
    return false;
  }

  // Borrowed: it is never destroyed here and must outlive the renderer.
  SDL_Window* window_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  Uint32 textureFormat_ = 0;
  FrameStore store_;
  std::string error_;
};

}  // namespace

std::unique_ptr<Presenter> PresenterCreateSdl(void* sdlWindow, std::string* error) {
  if (sdlWindow == nullptr) {
    if (error) *error = "no SDL window";
    return nullptr;
  }
  return std::make_unique<SdlPresenter>(static_cast<SDL_Window*>(sdlWindow));
}

}  // namespace vkt::platform
