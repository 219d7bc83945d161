// The window: the machine's screen as a streaming texture, scaled into the
// window and letterboxed in black, in one of two ways.
//
// Sharp (the default): graphics (640x480) and text (720x400) fill the same
// 4:3 area, as large as the window holds, as on a VGA monitor. The picture
// is enlarged by whole numbers in each direction with nearest neighbour to
// at least the area's size, then brought to its exact size with one linear
// step, which keeps pixels crisp at any size without uneven rows or
// columns.
//
// Whole numbers: graphics with square pixels at the largest whole scale
// that fits; text at 4:3 with a whole multiple of its height, its width
// 4/3 of that (nearest by whole numbers, then one linear step).
//
// Each picture the window showed last, composed at the window's size, is
// kept (the last two: blinking text alternates between two pictures), so
// that showing one again is a single unscaled copy.
//
// Beside the screen the window may show the panel (the explained state in
// the program's font, at the right) and over it an overlay of lines and
// marks (the ghost, slow motion's marks). Both are drawn into the window's
// output after the screen, never into the picture the screen shows.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/explained_draw.hpp"
#include "host/sdl/sdl_owners.hpp"
#include "host/sdl/x_errors.hpp"
#include "machine/screen.hpp"

namespace host::sdl {

enum class ScaleMode {
    Sharp,
    WholeNumbers,
};

struct Placement {
    SDL_Rect Target;     // where the picture lands in the window's output
    int PrescaleWidth;   // 0: the texture goes straight to Target, nearest neighbour
    int PrescaleHeight;  // otherwise: nearest into this size, then linear to Target
};

// Whole numbers: where a width x height picture whose pixels have the shape
// aspect_x:aspect_y lands in an output of output_width x output_height.
Placement PlaceScreen(int width, int height, int aspect_x, int aspect_y, int output_width,
                      int output_height);

// Sharp: where a width x height picture lands in the largest 4:3 area of
// the output, centred.
Placement PlaceSharp(int width, int height, int output_width, int output_height);

// The smallest window: the graphics screen whole, one to one.
inline constexpr int kMinWindowWidth = 640;
inline constexpr int kMinWindowHeight = 480;
// Twice the graphics screen: the first window where the desktop has room.
inline constexpr int kRoomyWindowWidth = 2 * 640;
inline constexpr int kRoomyWindowHeight = 2 * 480;

struct WindowSize {
    int Width;
    int Height;
};

// The first window, 4:3: 1280x960 where the desktop has room for it (within
// nine tenths of each of its sides), so that whole-number scaling shows the
// graphics at twice their size; else about three quarters of the desktop's
// height (and no wider than three quarters of its width). Never larger than
// the part of the desktop its panels leave free (usable), and at least
// 640x480, the window's smallest size.
WindowSize FirstWindowSize(int desktop_width, int desktop_height, int usable_width,
                           int usable_height);

// Window pixels per panel pixel in an output this tall: 1, or more on tall
// outputs, so that the panel's text keeps its size beside a large screen.
int PanelScale(int output_height);
// The panel's width in window pixels at that scale.
int PanelWidth(int output_height);

// The first window with room for the panel: the 4:3 window of
// FirstWindowSize with the panel beside it, when that stays within nine
// tenths of the desktop's width and within its usable part (a wide desktop:
// 1640x960 on 1920x1080); none otherwise.
std::optional<WindowSize> FirstWindowSizeWithPanel(int desktop_width, int desktop_height,
                                                   int usable_width, int usable_height);

// Where the screen and the panel go in an output of this size.
struct Layout {
    SDL_Rect Screen;  // the area the screen is placed in
    SDL_Rect Panel;   // at the right; empty without the panel
    int PanelScale;   // window pixels per panel pixel
    int PanelRows;    // text rows of the panel that fit
};
Layout LayOut(int output_width, int output_height, bool panel);

class Window {
  public:
    // scale: 0 opens the window by the desktop's size with sharp scaling;
    // N opens it at 640N x 480N with whole numbers. panel: 1 shows the panel
    // from the start, 0 not, -1 when the window opens with room for it (by
    // the desktop's size, on a desktop wide enough). Throws SdlError when no
    // window can be opened.
    Window(int scale, int panel);

    // Presents screen unless it is what the window shows already and
    // nothing asked for a repaint. True when it presented.
    bool Show(const machine::Screen& screen);

    // Window events that need a repaint, or lost textures.
    void HandleWindowEvent(const SDL_Event& event);

    void ToggleFullscreen();
    // Sharp to whole numbers and back.
    void ToggleScaling();
    ScaleMode Scaling() const { return mode_; }
    // How soon the host should look at events again without one arriving
    // (-1: no need): after a fullscreen switch the window manager's answer
    // may not wake the event wait.
    int PollWithinMs() const;
    void SetTitle(const char* title);

    bool PanelShown() const { return panel_; }
    void ShowPanel(bool on);
    // The panel's text rows at the window's size now.
    int PanelRows() const;
    // The panel's pixels (0xAARRGGBB, kPanelColumns glyphs wide, rows of
    // glyphs high), taken into a texture now and shown from the next Show on.
    void SetPanel(const std::vector<uint32_t>& pixels, int rows);
    // True once after the renderer lost its textures: the panel needs its
    // pixels again.
    bool PanelLost() {
        const bool lost = panel_lost_;
        panel_lost_ = false;
        return lost;
    }
    // Lines and marks in screen pixels over the graphics screen, from the
    // next Show on; an empty one draws nothing.
    void SetOverlay(const Overlay& overlay);
    Uint32 Id() const { return SDL_GetWindowID(window_.get()); }

    // Where a point of the window (SDL's mouse coordinates) falls on
    // screen as the window shows it, in the screen's pixels (beyond its
    // edges outside it), and how many mouse units one of its pixels spans.
    struct ScreenSpot {
        double X;
        double Y;
        double UnitsPerPixel;
    };
    ScreenSpot SpotOf(int window_x, int window_y, const machine::Screen& screen) const;

  private:
    // A picture composed at the window's output size, and what it shows.
    struct Composed {
        TexturePtr Texture;
        int Width = 0;
        int Height = 0;
        bool Valid = false;
        ScaleMode Mode = ScaleMode::Sharp;
        SDL_Rect Area{};  // the screen's area it was composed for
        std::vector<uint8_t> Pixels;
        std::array<std::array<uint8_t, 3>, 16> Palette{};
    };

    SDL_Texture* ScreenTexture(int width, int height);
    // Where the screen goes in the layout's screen area.
    Placement PlaceIn(const machine::Screen& screen, const SDL_Rect& area) const;
    // The panel and the overlay into the window's output.
    void DrawDecor(const Layout& layout, const Placement& place, const machine::Screen& screen);
    void DrawOverlay(const Placement& place, const machine::Screen& screen);
    // The screen texture through the placement into destination (null: the
    // window), which must be the current render target.
    void Draw(SDL_Texture* texture, const Placement& place, SDL_Texture* destination);
    // A kept composed picture of screen at this size, or null.
    SDL_Texture* FindComposed(const machine::Screen& screen, int width, int height,
                              const SDL_Rect& area);
    // A composed picture of screen made now, or null if the renderer has
    // no render targets.
    SDL_Texture* Compose(const machine::Screen& screen, SDL_Texture* texture,
                         const Placement& place, int width, int height, const SDL_Rect& area);
    void Upload(SDL_Texture* texture, const machine::Screen& screen);
    // Where in the output the pixels that differ between before and screen
    // land (empty when none does).
    SDL_Rect ChangedArea(const std::vector<uint8_t>& before, const machine::Screen& screen,
                         const Placement& place, int output_width, int output_height) const;
    void DropTextures();

    XErrorsReported x_errors_;  // before the video starts
    Subsystem video_;
    WindowPtr window_;
    RendererPtr renderer_;
    TexturePtr graphics_texture_;  // 640x480
    TexturePtr text_texture_;      // 720x400
    TexturePtr prescaled_;         // the nearest step of a two-step scaling
    int prescaled_width_ = 0;
    int prescaled_height_ = 0;
    std::array<Composed, 2> composed_;
    int last_composed_ = 0;      // the one shown last; the other is replaced first
    bool targets_work_ = true;   // false if the renderer has no render targets
    bool keeps_output_ = false;  // the output holds its picture from one present to the next
    ScaleMode mode_ = ScaleMode::Sharp;
    bool repaint_ = true;
    Uint64 settle_until_ticks_ = 0;  // look at events often until then
    // What the screen textures hold: the screen last uploaded into each.
    std::array<std::vector<uint8_t>, 2> uploaded_pixels_;
    std::array<std::array<std::array<uint8_t, 3>, 16>, 2> uploaded_palette_{};
    // What the window shows now.
    int shown_output_width_ = 0;
    int shown_output_height_ = 0;
    ScaleMode shown_mode_ = ScaleMode::Sharp;
    int shown_width_ = 0;
    std::vector<uint8_t> shown_pixels_;
    std::array<std::array<uint8_t, 3>, 16> shown_palette_{};
    // The panel and the overlay: what to draw, and whether the window shows
    // what they hold now.
    bool panel_ = false;
    TexturePtr panel_texture_;
    int panel_texture_rows_ = 0;  // 0: no panel pixels to show
    bool panel_lost_ = false;
    Overlay overlay_;
    bool decor_shown_ = false;
    bool shown_with_panel_ = false;
};

}  // namespace host::sdl
