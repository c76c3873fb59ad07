// The read-string dialog as a small SDL2 window: the prompt as its title, one
// entry field, a hint line and OK / Cancel. The window draws itself in software
// with the runtime's own font, so it needs nothing but a display.
#include <SDL2/SDL.h>

#include <string>

#include "platform/dialog.h"
#include "platform/sdl_init.h"

namespace vkt::platform {

namespace {

constexpr int kWidth = 444, kHeight = 132, kScale = 2;
constexpr int kCellWidth = 6 * kScale;
constexpr Uint32 kPollMs = 10;  // quick enough for typing, idle otherwise
const SDL_Rect kField{10, 20, 424, 30};
const SDL_Rect kOk{110, 90, 100, 28};
const SDL_Rect kCancel{242, 90, 100, 28};

bool Inside(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

class ReadStringWindow {
 public:
  ReadStringWindow(const ReadStringRequest& request, SDL_Window* window) : request_(request), window_(window) {
    text_.reserve(4096);  // never reallocated, so a masked entry leaves no copies behind
    if (request.defaultText) Append(request.defaultText);
  }
  ~ReadStringWindow() { DialogWipe(text_.data(), text_.capacity()); }

  // 1 OK, 0 Cancel.
  //
  // The box polls instead of blocking in SDL_WaitEvent: a blocked wait makes
  // SDL wake itself for each event it reads by a message to the window over a
  // second X connection, and when Return closes the box at once the server
  // can take that message after the window is gone. Xlib's default handler
  // then ends the process for the BadWindow.
  int Run() {
    SDL_StartTextInput();
    Draw();
    for (;;) {
      SDL_Event e;
      if (!SDL_PollEvent(&e)) {
        SDL_Delay(kPollMs);
        continue;
      }
      switch (e.type) {
        case SDL_QUIT:
          return 0;
        case SDL_WINDOWEVENT:
          if (e.window.windowID == SDL_GetWindowID(window_) && e.window.event == SDL_WINDOWEVENT_CLOSE) return 0;
          break;
        case SDL_TEXTINPUT:
          Append(e.text.text);
          DialogWipe(e.text.text, sizeof e.text.text);
          break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) return 1;
          if (e.key.keysym.sym == SDLK_ESCAPE) return 0;
          if (e.key.keysym.sym == SDLK_BACKSPACE) EraseLast();
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (Inside(kOk, e.button.x, e.button.y)) return 1;
          if (Inside(kCancel, e.button.x, e.button.y)) return 0;
          break;
        default:
          break;
      }
      Draw();
    }
  }

  const std::string& Text() const { return text_; }

 private:
  void Append(const char* utf8) {
    for (const char* p = utf8; *p; ++p)
      if (text_.size() + 1 < text_.capacity()) text_.push_back(*p);
  }

  void EraseLast() {
    while (!text_.empty()) {
      const unsigned char last = static_cast<unsigned char>(text_.back());
      text_.back() = 0;
      text_.pop_back();
      if ((last & 0xC0) != 0x80) break;  // stop after the lead byte of the character
    }
  }

  void Fill(SDL_Surface* s, const SDL_Rect& r, Uint8 red, Uint8 green, Uint8 blue) {
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, red, green, blue));
  }

  void Glyph(SDL_Surface* s, int x, int y, unsigned char code, Uint32 colour) {
    const unsigned char* rows = request_.glyphs[code < 128 ? code : 0];
    for (int row = 0; row < 7; ++row)
      for (int column = 0; column < 6; ++column)
        if (rows[row] >> column & 1) {
          SDL_Rect px{x + column * kScale, y + row * kScale, kScale, kScale};
          SDL_FillRect(s, &px, colour);
        }
  }

  // Text from x, clipped at maxX; each UTF-8 character takes one cell.
  void Text(SDL_Surface* s, int x, int y, const std::string& text, int maxX, Uint32 colour, bool masked) {
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if ((c & 0xC0) == 0x80) continue;
      if (x + kCellWidth > maxX) break;
      Glyph(s, x, y, masked ? '*' : c, colour);
      x += kCellWidth;
    }
  }

  void Button(SDL_Surface* s, const SDL_Rect& r, const char* label, bool isDefault) {
    Fill(s, r, 0, 0, 0);
    SDL_Rect inner{r.x + (isDefault ? 2 : 1), r.y + (isDefault ? 2 : 1), r.w - (isDefault ? 4 : 2),
                   r.h - (isDefault ? 4 : 2)};
    Fill(s, inner, 225, 225, 225);
    const std::string text(label);
    const int width = static_cast<int>(text.size()) * kCellWidth;
    Text(s, r.x + (r.w - width) / 2, r.y + 7, text, r.x + r.w, SDL_MapRGB(s->format, 0, 0, 0), false);
  }

  void Draw() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;
    Fill(s, SDL_Rect{0, 0, kWidth, kHeight}, 240, 240, 240);
    Fill(s, kField, 90, 90, 90);
    SDL_Rect inside{kField.x + 1, kField.y + 1, kField.w - 2, kField.h - 2};
    Fill(s, inside, 255, 255, 255);
    // Show the end of a long entry, as a scrolling field does.
    const int cells = (inside.w - 8) / kCellWidth - 1;
    std::string shown;
    int count = 0;
    for (size_t i = text_.size(); i > 0; --i) {
      if ((static_cast<unsigned char>(text_[i - 1]) & 0xC0) != 0x80 && ++count > cells) {
        shown.assign(text_, i, std::string::npos);
        break;
      }
    }
    const std::string& visible = count > cells ? shown : text_;
    Text(s, inside.x + 4, inside.y + 7, visible, inside.x + inside.w, SDL_MapRGB(s->format, 0, 0, 0), request_.masked);
    int caret = inside.x + 4 + (count > cells ? cells : count) * kCellWidth;
    Fill(s, SDL_Rect{caret, inside.y + 5, 2, 18}, 0, 0, 0);
    if (request_.hint) Text(s, 10, 62, request_.hint, kWidth - 10, SDL_MapRGB(s->format, 160, 0, 0), false);
    Button(s, kOk, "OK", true);
    Button(s, kCancel, "Cancel", false);
    SDL_UpdateWindowSurface(window_);
    if (!shown.empty()) DialogWipe(shown.data(), shown.size());
  }

  const ReadStringRequest& request_;
  SDL_Window* window_;
  std::string text_;
};

}  // namespace

int DialogReadStringSdl(const ReadStringRequest& request, char* out, size_t size) {
  if (!request.glyphs) return -1;
  if (!SdlSubsystemInit(SDL_INIT_VIDEO)) return -1;
  // The dialog draws into a plain X11 image, as the game's window does: an
  // accelerated surface would load GL for a few lines of text.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow(request.prompt ? request.prompt : "", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kWidth, kHeight, SDL_WINDOW_SHOWN);
  if (!window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return -1;
  }
  int result;
  {
    ReadStringWindow dialog(request, window);
    result = dialog.Run();
    if (result == 1) DialogCopyUtf8(dialog.Text().data(), dialog.Text().size(), out, size);
  }
  SDL_StopTextInput();
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return result;
}

}  // namespace vkt::platform
