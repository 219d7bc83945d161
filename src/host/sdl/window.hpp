// The window: the machine's screen as a streaming texture, scaled by whole
// numbers and letterboxed in black.
//
// Graphics (640x480, square pixels) is copied with nearest neighbour at the
// largest whole scale that fits. Text (720x400) is shown at 4:3: its height
// is a whole multiple, its width 4/3 of that height; it is first scaled up
// by whole numbers with nearest neighbour into a texture at least as wide
// as the target, then scaled down to the target with one linear step, which
// keeps the glyphs sharp without uneven columns. Blinking text alternates
// between two pictures, so the last two prescaled pictures are kept and a
// blink costs only the linear step.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/sdl/sdl_owners.hpp"
#include "machine/screen.hpp"

namespace host::sdl {

struct Placement {
    SDL_Rect Target;     // where the picture lands in the window's output
    int PrescaleWidth;   // 0: the texture goes straight to Target, nearest neighbour
    int PrescaleHeight;  // otherwise: nearest into this size, then linear to Target
};

// Where a width x height picture whose pixels have the shape
// aspect_x:aspect_y lands in an output of output_width x output_height.
Placement PlaceScreen(int width, int height, int aspect_x, int aspect_y, int output_width,
                      int output_height);

// The first window is 640x480 times this: the largest whole multiple that
// fits three quarters of the desktop, at least 1.
int FirstWindowScale(int desktop_width, int desktop_height);

inline constexpr int kMinWindowWidth = 640;
inline constexpr int kMinWindowHeight = 480;

class Window {
  public:
    // scale: the first size is 640*scale x 480*scale; 0 chooses by the
    // desktop. Throws SdlError when no window can be opened.
    explicit Window(int scale);

    // Presents screen unless it is what the window shows already and
    // nothing asked for a repaint. True when it presented.
    bool Show(const machine::Screen& screen);

    // Window events that need a repaint, or lost textures.
    void HandleWindowEvent(const SDL_Event& event);

    void ToggleFullscreen();
    // How soon the host should look at events again without one arriving
    // (-1: no need): after a fullscreen switch the window manager's answer
    // may not wake the event wait.
    int PollWithinMs() const;
    void SetTitle(const char* title);
    Uint32 Id() const { return SDL_GetWindowID(window_.get()); }

  private:
    // A prescaled picture and what it shows.
    struct Prescaled {
        TexturePtr Texture;
        int Width = 0;
        int Height = 0;
        bool Valid = false;
        std::vector<uint8_t> Pixels;
        std::array<std::array<uint8_t, 3>, 16> Palette{};
    };

    SDL_Texture* ScreenTexture(int width, int height);
    // The screen prescaled to width x height, made now if it is not kept.
    SDL_Texture* PrescaledScreen(const machine::Screen& screen, int width, int height);
    void Upload(SDL_Texture* texture, const machine::Screen& screen);

    Subsystem video_;
    WindowPtr window_;
    RendererPtr renderer_;
    TexturePtr graphics_texture_;  // 640x480
    TexturePtr text_texture_;      // 720x400
    std::array<Prescaled, 2> prescaled_;
    int last_prescaled_ = 0;      // the one used last; the other is replaced first
    bool prescale_works_ = true;  // false if the renderer has no render targets
    bool repaint_ = true;
    Uint64 settle_until_ticks_ = 0;  // look at events often until then
    // What the window shows now; the screen texture of its size holds it.
    int shown_width_ = 0;
    std::vector<uint8_t> shown_pixels_;
    std::array<std::array<uint8_t, 3>, 16> shown_palette_{};
};

}  // namespace host::sdl
