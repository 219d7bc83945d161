/*
 * Turns a machine screen into a picture in an SDL window, with an optional text panel beside it
 * and lines and marks laid over it. Free functions work out sizes and rectangles from plain
 * numbers, and the Window methods apply them to SDL. Show is the centre: it looks for a finished
 * picture in a cache of two, otherwise uploads the pixels and composes one, then copies it to the
 * window, adds panel and overlay, and presents. Setters and event handling draw nothing there;
 * they clear decor_shown_ or set repaint_, and the next Show acts on it. When render targets fail,
 * targets_work_ goes false and drawing continues straight into the window.
 */
#include "host/sdl/window.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#if AFFINE_HAVE_WAYLAND
#include <wayland-client-core.h>
#endif

namespace host::sdl {

namespace {

// Also the title that SetTitle goes back to when it is given null.
constexpr const char* kTitle = "affine-demo";
// After a fullscreen switch, events are looked at every kSettlePollMs for
// kSettleMs.
constexpr Uint64 kSettleMs = 1000;
constexpr int kSettlePollMs = 20;

#if AFFINE_HAVE_WAYLAND
// Read by WaylandLog at each message. The handler stays installed once set, so this flag alone
// turns its output off and on.
std::atomic<bool> wayland_quiet{false};

void WaylandLog(const char* format, va_list args) {
    if (!wayland_quiet) {
        std::vfprintf(stderr, format, args);
    }
}
#endif

// Without a display libwayland-client, which SDL loads to try Wayland, writes
// a line of its own ("XDG_RUNTIME_DIR is invalid ...") before SDL gives up;
// the program's own line says it all. Its later lines, about a display that
// was there, still come through.
Uint32 QuietVideoInit() {
#if AFFINE_HAVE_WAYLAND
    // The flag goes up before the handler is installed. The whole function runs as the argument of
    // video_'s constructor, which puts both steps ahead of SDL's video start.
    wayland_quiet = true;
    wl_log_set_handler_client(&WaylandLog);
#endif
    return SDL_INIT_VIDEO;
}

// Called first thing in the constructor's body, before the check for failure, so that messages are
// let through again whether or not video started.
void EndQuietVideoInit() {
#if AFFINE_HAVE_WAYLAND
    wayland_quiet = false;
#endif
}

// The shown width of a picture row at height scale k, rounded.
int ShownWidth(int width, int aspect_x, int aspect_y, int k) {
    // Adding half the divisor before dividing rounds to the nearest whole: 320 pixels at aspect
    // 5:6 and k = 1 give (3200 + 6) / 12 = 267, where the exact width is 266.67. The 2LL makes the
    // products 64 bits wide.
    return static_cast<int>((2LL * width * aspect_x * k + aspect_y) / (2LL * aspect_y));
}

// Whether the renderer is GL on a rasteriser that runs on the CPU.
bool RasterisesInSoftware(SDL_Renderer* renderer) {
    // The name is asked of the GL context that is current, so this must run right after the
    // renderer was created. Whatever can't be found out counts as "no", which keeps the renderer
    // in place.
    SDL_RendererInfo info{};
    // Six letters take in "opengl" and the names that begin with it, such as "opengles2".
    if (SDL_GetRendererInfo(renderer, &info) != 0 ||
        std::string_view(info.name).substr(0, 6) != "opengl") {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view gl = reinterpret_cast<const char*>(name);
    return gl.find("llvmpipe") != gl.npos || gl.find("softpipe") != gl.npos ||
           gl.find("Software Rasterizer") != gl.npos;
}

// The position of a driver in SDL's list, as SDL_CreateRenderer wants it. When the name isn't
// found the result is -1, with which SDL picks a driver by itself.
int RenderDriverIndex(std::string_view name) {
    for (int k = 0; k < SDL_GetNumRenderDrivers(); ++k) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(k, &info) == 0 && name == info.name) {
            return k;
        }
    }
    return -1;
}

}  // namespace

// Finds the largest whole height scale k at which the picture fits, the width following from the
// pixel aspect. With 320x200 at aspect 5:6 in 1280x800, k stops at 4 because 5 would need 1000
// rows; the target is 1067x800 at x = 106, with a prescale of 1280x800.
Placement PlaceScreen(int width, int height, int aspect_x, int aspect_y, int output_width,
                      int output_height) {
    // Stays 0 when the picture doesn't fit even at its single size.
    int k = 0;
    while (height * (k + 1) <= output_height &&
           ShownWidth(width, aspect_x, aspect_y, k + 1) <= output_width) {
        ++k;
    }
    Placement p{};
    if (k == 0) {
        // Smaller than the picture (a small fullscreen): fit, nearest neighbour.
        const int shown = ShownWidth(width, aspect_x, aspect_y, 1);
        // Below 1 here, since at k = 0 at least one side is too long. The smaller ratio makes both
        // sides fit.
        const double s = std::min(static_cast<double>(output_width) / shown,
                                  static_cast<double>(output_height) / height);
        // At least one pixel on each side, because SpotOf divides by the target's size.
        p.Target.w = std::max(1, static_cast<int>(shown * s));
        p.Target.h = std::max(1, static_cast<int>(height * s));
    } else {
        p.Target.w = ShownWidth(width, aspect_x, aspect_y, k);
        p.Target.h = height * k;
        // The height is a whole multiple already, so only the width can need the second, linear
        // step. When it divides evenly the prescale stays 0, which tells Draw to copy once.
        if (p.Target.w % width != 0) {
            // Rounded up, so that the linear step shrinks the columns and never stretches them:
            // 1067 from 320 gives m = 4, and 1280 columns are narrowed to 1067.
            const int m = (p.Target.w + width - 1) / width;
            p.PrescaleWidth = width * m;
            p.PrescaleHeight = p.Target.h;
        }
    }
    p.Target.x = (output_width - p.Target.w) / 2;
    p.Target.y = (output_height - p.Target.h) / 2;
    return p;
}

// Fills the area as far as 4:3 allows, whatever the pixel aspect. For 320x200 in 1280x800 the unit
// is min(320, 266) = 266, so the target is 1064x798 at (108, 1), reached from a prescale of
// 1280x800.
Placement PlaceSharp(int width, int height, int output_width, int output_height) {
    Placement p{};
    // The largest 4:3 area, its width a multiple of 4 and its height of 3.
    const int unit = std::max(1, std::min(output_width / 4, output_height / 3));
    p.Target.w = unit * 4;
    p.Target.h = unit * 3;
    p.Target.x = (output_width - p.Target.w) / 2;
    p.Target.y = (output_height - p.Target.h) / 2;
    // Both multiples are rounded up, so that the prescaled picture is at least as large as the
    // target on each axis.
    const int mx = std::max(1, (p.Target.w + width - 1) / width);
    const int my = std::max(1, (p.Target.h + height - 1) / height);
    // An exact multiple on both axes needs no linear step, and the prescale stays 0.
    if (width * mx != p.Target.w || height * my != p.Target.h) {
        p.PrescaleWidth = width * mx;
        p.PrescaleHeight = height * my;
    }
    return p;
}

// Starts from three quarters of the desktop in 4:3 and then adjusts. A 1920x1080 desktop gives
// unit min(270, 360) = 270, that is 1080x810 before the minimum, the roomy size and the usable
// area have their say.
WindowSize FirstWindowSize(int desktop_width, int desktop_height, int usable_width,
                           int usable_height) {
    const auto four_by_three = [](int unit) {
        return WindowSize{std::max(kMinWindowWidth, unit * 4),
                          std::max(kMinWindowHeight, unit * 3)};
    };
    WindowSize size =
        four_by_three(std::min(desktop_height * 3 / 4 / 3, desktop_width * 3 / 4 / 4));
    // A low window is replaced by the roomy size, provided that this takes at most nine tenths of
    // the desktop in both directions.
    if (size.Height < kRoomyWindowHeight && kRoomyWindowWidth * 10 <= desktop_width * 9 &&
        kRoomyWindowHeight * 10 <= desktop_height * 9) {
        size = {kRoomyWindowWidth, kRoomyWindowHeight};
    }
    // Checked last, since the roomy size too may be larger than what is usable. The minimum still
    // applies to the new size, so it can exceed a very small usable area.
    if (size.Width > usable_width || size.Height > usable_height) {
        size = four_by_three(std::min(usable_width / 4, usable_height / 3));
    }
    return size;
}

namespace {
// Blank panel pixels around the text, on each side.
constexpr int kPanelMargin = 4;
// In unscaled pixels. It is also the width of the panel's texture and the row length SetPanel
// expects of its pixels.
constexpr int kPanelTextWidth = kPanelColumns * kGlyphWidth;
}  // namespace

// Whole steps of 720 rows: 1080 gives 1, 1440 gives 2 and 2160 gives 3. The max keeps a low window
// at 1.
int PanelScale(int output_height) {
    return std::max(1, output_height / 720);
}

// The width the panel would like at this height. LayOut may give it less in a narrow window.
int PanelWidth(int output_height) {
    return (kPanelTextWidth + 2 * kPanelMargin) * PanelScale(output_height);
}

// Widens the size FirstWindowSize finds and leaves the height alone, so the picture's share isn't
// reduced. Gives nullopt when the sum passes nine tenths of the desktop or the usable width; the
// caller then keeps the plain size.
std::optional<WindowSize> FirstWindowSizeWithPanel(int desktop_width, int desktop_height,
                                                   int usable_width, int usable_height) {
    // The window's own height sets the panel's scale, as LayOut will do with the output height
    // later.
    const WindowSize size =
        FirstWindowSize(desktop_width, desktop_height, usable_width, usable_height);
    const int width = size.Width + PanelWidth(size.Height);
    if (width * 10 > desktop_width * 9 || width > usable_width) {
        return std::nullopt;
    }
    return WindowSize{width, size.Height};
}

// Splits the output into the screen's area on the left and the panel on the right, both of full
// height. Without the panel the screen gets everything, and the panel's rectangle and rows stay
// zero.
Layout LayOut(int output_width, int output_height, bool panel) {
    Layout layout{{0, 0, output_width, output_height}, {0, 0, 0, 0}, 1, 0};
    if (!panel) {
        return layout;
    }
    // A narrow window keeps at least half its width for the screen.
    int scale = PanelScale(output_height);
    while (scale > 1 && (kPanelTextWidth + 2 * kPanelMargin) * scale > output_width / 2) {
        --scale;
    }
    // At scale 1 the panel may still be wider than the window, so it stops one pixel short to
    // leave the screen some width.
    const int width = std::min(output_width - 1, (kPanelTextWidth + 2 * kPanelMargin) * scale);
    layout.Screen.w = output_width - width;
    layout.Panel = {output_width - width, 0, width, output_height};
    layout.PanelScale = scale;
    // Whole text rows between the upper and the lower margin. The max covers a window lower than
    // the two margins together.
    layout.PanelRows =
        std::max(0, (output_height - 2 * kPanelMargin * scale) / (kGlyphHeight * scale));
    return layout;
}

// A scale of 1 or more fixes the window at that multiple of the minimum size; 0 or less derives it
// from the desktop. The panel argument is 1 for on, 0 for off and negative for "if there is room",
// which a fixed scale treats as off. Failure to get video, a window or a renderer throws.
Window::Window(int scale, int panel) : video_(QuietVideoInit()) {
    EndQuietVideoInit();
    if (!video_.Ok()) {
        ThrowSdlError("cannot open a window (is there a display?)");
    }
    // SDL falls back to drivers that draw nowhere; only someone who asks for
    // one by name gets it.
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") &&
        (asked == nullptr || driver != std::string_view(asked))) {
        throw SdlError("cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY unset?)");
    }
    WindowSize size{kMinWindowWidth * scale, kMinWindowHeight * scale};
    if (scale <= 0) {
        // By the desktop's size, within what its panels leave free.
        SDL_DisplayMode desktop{};
        // With the desktop's size unknown, the minimum stands in for it, and the steps below need
        // no special case.
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
            desktop.w = kMinWindowWidth;
            desktop.h = kMinWindowHeight;
        }
        SDL_Rect usable{0, 0, desktop.w, desktop.h};
        // An empty rectangle is treated like a failed call: the whole desktop counts as usable.
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
            usable = {0, 0, desktop.w, desktop.h};
        }
        size = FirstWindowSize(desktop.w, desktop.h, usable.w, usable.h);
        // Wider by the panel where the desktop has room for it.
        bool room = false;
        if (panel != 0) {
            if (const auto wide =
                    FirstWindowSizeWithPanel(desktop.w, desktop.h, usable.w, usable.h)) {
                size = *wide;
                room = true;
            }
        }
        // A panel asked for by 1 is shown even when the window could not be made wider; it then
        // takes its width from the screen's area.
        panel_ = panel == 1 || (panel < 0 && room);
    } else {
        mode_ = ScaleMode::WholeNumbers;
        panel_ = panel == 1;
    }
    window_.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   size.Width, size.Height, SDL_WINDOW_RESIZABLE));
    if (!window_) {
        ThrowSdlError("cannot open a window");
    }
    // Presents happen only when the picture changes; waiting for the
    // display's refresh would only add latency.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // SDL reads the vsync hint while it creates the renderer, so the hint has to be set before
    // this. Target textures are asked for because Draw and Compose render into textures.
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_TARGETTEXTURE));
    // A driver chosen through SDL's hint is left alone, even if it turns out to draw on the CPU.
    if (renderer_ && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
        RasterisesInSoftware(renderer_.get())) {
        // A GL that draws on the CPU costs several times what SDL's own
        // software renderer and a shared-memory window surface cost.
        renderer_.reset();
        // The GL renderer was released first because a window can have only one renderer. The hint
        // has to be in place before the software renderer asks for the window's surface.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_.reset(SDL_CreateRenderer(window_.get(), RenderDriverIndex("software"),
                                           SDL_RENDERER_TARGETTEXTURE));
    }
    if (!renderer_) {
        // Reached when no renderer with target textures could be made. The next attempt asks for
        // no features, and from here on Draw and Compose keep away from render targets.
        targets_work_ = false;
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    }
    if (!renderer_) {
        ThrowSdlError("cannot draw into the window");
    }
    // Only now: a renderer that needs another kind of window (OpenGL, or
    // none after a software GL) makes SDL create the X window anew, which
    // drops the size hints given before.
    SDL_SetWindowMinimumSize(window_.get(), kMinWindowWidth, kMinWindowHeight);
    // SDL's own renderer draws into the window's surface, which keeps what
    // it holds from one present to the next; others may not.
    SDL_RendererInfo info{};
    // Lets Show copy just the changed area. If the renderer's name can't be read this is false,
    // and whole pictures are copied.
    keeps_output_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 &&
                    std::string_view(info.name) == "software";
    // Keys by position only: no text input, no input method.
    SDL_StopTextInput();
}

// Keeps one streaming texture for screens 640 wide and one for the others, made at first need. A
// texture keeps the size it was made with until DropTextures, so the screens that share one must
// agree in size. Null means that SDL could not make it; the next call tries again.
SDL_Texture* Window::ScreenTexture(int width, int height) {
    TexturePtr& texture = width == 640 ? graphics_texture_ : text_texture_;
    if (!texture) {
        texture.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, width, height));
        if (texture) {
            SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeNearest);
        }
    }
    return texture.get();
}

// Scales in one copy or two. With a prescale, nearest neighbour first enlarges by whole numbers
// into prescaled_, and a linear copy then brings that to the target size, so that only the edges
// between pixels are softened. The destination must already be the render target, as the single
// copy doesn't set it; null stands for the window.
void Window::Draw(SDL_Texture* texture, const Placement& place, SDL_Texture* destination) {
    SDL_Renderer* r = renderer_.get();
    if (place.PrescaleWidth != 0 && targets_work_) {
        // The intermediate texture is kept between calls and made anew only when its size changes,
        // for instance after a resize.
        if (!prescaled_ || prescaled_width_ != place.PrescaleWidth ||
            prescaled_height_ != place.PrescaleHeight) {
            prescaled_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_TARGET, place.PrescaleWidth,
                                               place.PrescaleHeight));
            prescaled_width_ = place.PrescaleWidth;
            prescaled_height_ = place.PrescaleHeight;
            if (prescaled_) {
                SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
            }
        }
        if (prescaled_ && SDL_SetRenderTarget(r, prescaled_.get()) == 0) {
            SDL_RenderCopy(r, texture, nullptr, nullptr);
            // The target has to leave prescaled_ before that texture can serve as the source.
            SDL_SetRenderTarget(r, destination);
            SDL_RenderCopy(r, prescaled_.get(), nullptr, &place.Target);
            return;
        }
        // One failure ends the use of render targets for this window. The destination is set
        // again, and the picture goes out in the single copy below, without the linear step.
        targets_work_ = false;
        SDL_SetRenderTarget(r, destination);
    }
    SDL_RenderCopy(r, texture, nullptr, &place.Target);
}

// Looks for a finished picture of exactly this content, output size, mode and area. The cheap
// comparisons come first and the pixels last. Area.y is left out because LayOut always puts the
// screen at y = 0.
SDL_Texture* Window::FindComposed(const machine::Screen& screen, int width, int height,
                                  const SDL_Rect& area) {
    for (int k = 0; k < 2; ++k) {
        const Composed& c = composed_[k];
        if (c.Valid && c.Width == width && c.Height == height && c.Mode == mode_ &&
            c.Area.x == area.x && c.Area.w == area.w && c.Area.h == area.h &&
            c.Palette == screen.Palette && c.Pixels == screen.Pixels) {
            // Marks the picture as the latest used, so that Compose overwrites the other one.
            last_composed_ = k;
            return c.Texture.get();
        }
    }
    return nullptr;
}

// Renders the screen with its black borders into a texture as large as the output, which Show can
// then copy one to one. Panel and overlay are not part of it, so changing them doesn't spoil the
// cache. Null means that render targets don't work and the caller must draw directly.
SDL_Texture* Window::Compose(const machine::Screen& screen, SDL_Texture* texture,
                             const Placement& place, int width, int height, const SDL_Rect& area) {
    if (!targets_work_) {
        return nullptr;
    }
    // The slot not used last is replaced. Text that blinks between two states thus settles with
    // one state in each slot, and neither has to be composed again.
    const int k = 1 - last_composed_;
    Composed& c = composed_[k];
    SDL_Renderer* r = renderer_.get();
    if (!c.Texture || c.Width != width || c.Height != height) {
        // Frees the texture of the old size and clears Valid before a new one is made.
        c = Composed{};
        c.Texture.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          width, height));
        c.Width = width;
        c.Height = height;
    }
    if (!c.Texture || SDL_SetRenderTarget(r, c.Texture.get()) != 0) {
        targets_work_ = false;
        // Clearing the slot keeps FindComposed from offering a picture that was never drawn. The
        // target goes back to the window for the caller.
        c = Composed{};
        SDL_SetRenderTarget(r, nullptr);
        return nullptr;
    }
    // The whole texture is cleared, because a reused one still shows an older picture where the
    // new placement may leave a border.
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    Draw(texture, place, c.Texture.get());
    SDL_SetRenderTarget(r, nullptr);
    // The key is written together with the picture it describes: FindComposed trusts these fields
    // and never looks at the texture itself.
    c.Valid = true;
    c.Mode = mode_;
    c.Area = area;
    c.Pixels = screen.Pixels;
    c.Palette = screen.Palette;
    last_composed_ = k;
    return c.Texture.get();
}

// Turns palette indices into ARGB through a table of 16 colours. The texture must be at least as
// large as the screen, and Pixels must hold Width * Height bytes without gaps between rows.
void Window::Upload(SDL_Texture* texture, const machine::Screen& screen) {
    std::array<Uint32, 16> colors{};
    for (int k = 0; k < 16; ++k) {
        const auto& c = screen.Palette[k];
        // Opaque alpha on top, then red, green and blue: an entry of AA, 55, 00 in hexadecimal
        // becomes 0xFFAA5500.
        colors[k] = 0xFF000000u | (Uint32{c[0]} << 16) | (Uint32{c[1]} << 8) | Uint32{c[2]};
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        return;
    }
    const uint8_t* in = screen.Pixels.data();
    for (int y = 0; y < screen.Height; ++y) {
        // Each row starts at a multiple of the pitch, counted in bytes, since SDL may pad the rows
        // of a locked texture.
        auto* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < screen.Width; ++x) {
            // The mask keeps the index inside the table whatever the upper four bits hold.
            row[x] = colors[*in++ & 0x0F];
        }
    }
    SDL_UnlockTexture(texture);
}

// Places the picture inside an area and moves the result to output coordinates. Show and SpotOf
// both go through here, so a mouse position is matched to the picture as it is drawn.
Placement Window::PlaceIn(const machine::Screen& screen, const SDL_Rect& area) const {
    Placement place = mode_ == ScaleMode::Sharp
                          ? PlaceSharp(screen.Width, screen.Height, area.w, area.h)
                          : PlaceScreen(screen.Width, screen.Height, screen.PixelAspectX,
                                        screen.PixelAspectY, area.w, area.h);
    place.Target.x += area.x;
    place.Target.y += area.y;
    return place;
}

// Returns true when a frame was presented, false when nothing had changed or no texture could be
// made. In the latter case the shown state and repaint_ stay as they were, so the next call tries
// again.
bool Window::Show(const machine::Screen& screen) {
    const bool same = shown_width_ == screen.Width && shown_palette_ == screen.Palette &&
                      shown_pixels_ == screen.Pixels;
    // Equal pixels are not enough: repaint_ stands for a damaged or rearranged window, and
    // decor_shown_ is false after a new panel or overlay.
    if (same && !repaint_ && decor_shown_) {
        return false;
    }
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
    SDL_Renderer* r = renderer_.get();
    const Layout layout = LayOut(output_width, output_height, panel_);
    const Placement place = PlaceIn(screen, layout.Screen);
    // Asked before any upload, so a picture found here costs neither conversion nor scaling.
    SDL_Texture* composed = FindComposed(screen, output_width, output_height, layout.Screen);
    const bool kept = composed != nullptr;
    if (composed == nullptr) {
        SDL_Texture* texture = ScreenTexture(screen.Width, screen.Height);
        if (texture == nullptr) {
            return false;
        }
        // The same split by width as in ScreenTexture, so that each record describes the texture
        // it belongs to.
        const int slot = screen.Width == 640 ? 0 : 1;
        // After a resize or a change of scaling the texture still holds the right pixels, and only
        // the composing has to be done again.
        if (uploaded_palette_[slot] != screen.Palette || uploaded_pixels_[slot] != screen.Pixels) {
            Upload(texture, screen);
            uploaded_palette_[slot] = screen.Palette;
            uploaded_pixels_[slot] = screen.Pixels;
        }
        composed = Compose(screen, texture, place, output_width, output_height, layout.Screen);
        if (composed == nullptr) {
            // No render targets: straight into the window, every time.
            SDL_SetRenderTarget(r, nullptr);
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderClear(r);
            Draw(texture, place, nullptr);
        }
    }
    bool whole = true;
    if (composed != nullptr) {
        SDL_SetRenderTarget(r, nullptr);
        SDL_Rect changed{0, 0, output_width, output_height};
        // Copying a part is right only if everything outside it is already in the window: same
        // output size, mode, palette and panel, nothing damaged, and a renderer that keeps its
        // output. An overlay rules it out, because the copied part would wipe out whatever lay
        // over it.
        if (kept && !repaint_ && keeps_output_ && decor_shown_ && overlay_.Empty() &&
            shown_with_panel_ == panel_ && shown_width_ == screen.Width &&
            shown_palette_ == screen.Palette && shown_output_width_ == output_width &&
            shown_output_height_ == output_height && shown_mode_ == mode_) {
            // The window still holds the picture before, and the panel
            // beside it: blinking text changes a few cells, and only they
            // are copied.
            changed = ChangedArea(shown_pixels_, screen, place, output_width, output_height);
            whole = false;
        }
        // The composed picture has the output's size, so one rectangle serves as source and
        // destination and nothing is scaled.
        SDL_RenderCopy(r, composed, &changed, &changed);
    }
    // A whole copy has covered the panel and overlay, so they are drawn again. After a partial
    // copy the panel is still there and no overlay exists.
    if (whole) {
        DrawDecor(layout, place, screen);
    }
    SDL_RenderPresent(r);
    // Recorded after the present, as the state the next call compares with.
    shown_output_width_ = output_width;
    shown_output_height_ = output_height;
    shown_mode_ = mode_;
    shown_width_ = screen.Width;
    shown_palette_ = screen.Palette;
    shown_pixels_ = screen.Pixels;
    shown_with_panel_ = panel_;
    decor_shown_ = true;
    repaint_ = false;
    return true;
}

// Draws what lies on top of the composed picture, straight into the window. It must come after the
// picture, which would otherwise cover it.
void Window::DrawDecor(const Layout& layout, const Placement& place,
                       const machine::Screen& screen) {
    SDL_Renderer* r = renderer_.get();
    if (panel_ && layout.Panel.w > 0) {
        // The texture may have been made for another window height, so the smaller of the two row
        // counts is used. The source rectangle is cut to the same rows, which keeps the glyphs
        // from being squeezed.
        const int rows = std::min(layout.PanelRows, panel_texture_rows_);
        const uint32_t b = kPanelBackground;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, (b >> 16) & 0xFF, (b >> 8) & 0xFF, b & 0xFF, 255);
        SDL_RenderFillRect(r, &layout.Panel);
        if (panel_texture_ && rows > 0) {
            const int k = layout.PanelScale;
            const SDL_Rect text{layout.Panel.x + kPanelMargin * k,
                                layout.Panel.y + kPanelMargin * k, kPanelTextWidth * k,
                                rows * kGlyphHeight * k};
            const SDL_Rect shown{0, 0, kPanelTextWidth, rows * kGlyphHeight};
            SDL_RenderCopy(r, panel_texture_.get(), &shown, &text);
        }
    }
    // The overlay's points are in pixels of the transfer screen, so on a screen of another size it
    // is left out.
    if (!overlay_.Empty() && screen.Width == kTransferScreenWidth &&
        screen.Height == kTransferScreenHeight) {
        DrawOverlay(place, screen);
    }
}

namespace {

// Splits 0xAARRGGBB into the red, green, blue, alpha order SDL_Color has: 0x80FF0000 becomes red
// 255, green 0, blue 0, alpha 128. The texture coordinates stay zero as no texture is used.
SDL_Vertex Vertex(float x, float y, uint32_t colour) {
    return {{x, y},
            {static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
             static_cast<Uint8>(colour), static_cast<Uint8>(colour >> 24)},
            {0, 0}};
}

// Two triangles over the quad a b c d (in order round it).
void Quad(std::vector<SDL_Vertex>& v, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_FPoint d,
          uint32_t colour) {
    // The triangles a b c and a c d share the diagonal from a to c, so the corners must be given
    // in order round the quad.
    for (const SDL_FPoint& p : {a, b, c, a, c, d}) {
        v.push_back(Vertex(p.x, p.y, colour));
    }
}

}  // namespace

// Collects lines and marks as triangles in one list and draws them with a single call. Marks are
// added after the lines and so lie over them. Widths and sizes are in screen pixels and grow with
// the picture.
void Window::DrawOverlay(const Placement& place, const machine::Screen& screen) {
    const SDL_Rect& t = place.Target;
    const float sx = static_cast<float>(t.w) / static_cast<float>(screen.Width);
    const float sy = static_cast<float>(t.h) / static_cast<float>(screen.Height);
    const auto at = [&](const ExactPoint& p) {
        return SDL_FPoint{t.x + static_cast<float>(p.X) * sx, t.y + static_cast<float>(p.Y) * sy};
    };
    std::vector<SDL_Vertex> v;
    for (const OverlayLine& line : overlay_.Lines) {
        SDL_FPoint a = at(line.From);
        SDL_FPoint b = at(line.To);
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = std::hypot(dx, dy);
        // Such a short line has no useful direction, and a length of zero would be divided by just
        // below. Its arrow head is dropped with it.
        if (length < 0.5f) {
            continue;
        }
        const float ux = dx / length;
        const float uy = dy / length;
        // Half the width, at least 0.5, so that a thin line still covers about one output pixel.
        const float half = std::max(0.5f, static_cast<float>(line.Width) * sx * 0.5f);
        if (line.Arrow) {
            // The head is four line widths long, but at least 10 output pixels and at most the
            // whole line: half = 2 gives 16, half = 1 gives 10. Its base reaches 0.45 of that
            // length to either side.
            const float head = std::min(length, std::max(10.0f, 8 * half));
            const SDL_FPoint base{b.x - ux * head, b.y - uy * head};
            for (const SDL_FPoint& p :
                 {b, SDL_FPoint{base.x - uy * head * 0.45f, base.y + ux * head * 0.45f},
                  SDL_FPoint{base.x + uy * head * 0.45f, base.y - ux * head * 0.45f}}) {
                v.push_back(Vertex(p.x, p.y, line.Colour));
            }
            // The shaft ends where the head begins. If they overlapped, a translucent colour would
            // be blended twice there.
            b = base;
        }
        // (-uy, ux) is the direction turned by a right angle; scaled by half, it leads from the
        // middle of the line to its edge.
        const float nx = -uy * half;
        const float ny = ux * half;
        Quad(v, {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny},
             {a.x - nx, a.y - ny}, line.Colour);
    }
    for (const OverlayMark& mark : overlay_.Marks) {
        const SDL_FPoint c = at(mark.At);
        const float hx = static_cast<float>(mark.Size) * sx * 0.5f;
        const float hy = static_cast<float>(mark.Size) * sy * 0.5f;
        if (mark.Filled) {
            Quad(v, {c.x - hx, c.y - hy}, {c.x + hx, c.y - hy}, {c.x + hx, c.y + hy},
                 {c.x - hx, c.y + hy}, mark.Colour);
            continue;
        }
        // An outline just outside the pixel's square, so that the pixel
        // itself stays in view.
        const float w = std::max(1.0f, sx / 3);
        const float x0 = c.x - hx - w, x1 = c.x + hx + w, y0 = c.y - hy - w, y1 = c.y + hy + w;
        Quad(v, {x0, y0}, {x1, y0}, {x1, y0 + w}, {x0, y0 + w}, mark.Colour);
        Quad(v, {x0, y1 - w}, {x1, y1 - w}, {x1, y1}, {x0, y1}, mark.Colour);
        // The upright bars run only between the upper and lower ones, so no corner is blended
        // twice.
        Quad(v, {x0, y0 + w}, {x0 + w, y0 + w}, {x0 + w, y1 - w}, {x0, y1 - w}, mark.Colour);
        Quad(v, {x1 - w, y0 + w}, {x1, y0 + w}, {x1, y1 - w}, {x1 - w, y1 - w}, mark.Colour);
    }
    if (v.empty()) {
        return;
    }
    SDL_Renderer* r = renderer_.get();
    // Keeps lines that leave the picture off the borders and the panel. Clip and blend mode are
    // put back afterwards, since they belong to the renderer and would affect later drawing.
    SDL_RenderSetClipRect(r, &t);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(r, nullptr);
}

// The smallest output rectangle around all differing pixels, widened by a margin. Both pixel
// arrays must hold Width * Height bytes; Show calls it only when the widths agree.
SDL_Rect Window::ChangedArea(const std::vector<uint8_t>& before, const machine::Screen& screen,
                             const Placement& place, int output_width, int output_height) const {
    int left = screen.Width, right = -1, top = screen.Height, bottom = -1;
    for (int y = 0; y < screen.Height; ++y) {
        const size_t row = static_cast<size_t>(y) * screen.Width;
        // Equal rows are passed over in one comparison, so only rows with a change are searched
        // pixel by pixel.
        if (std::memcmp(&before[row], &screen.Pixels[row], screen.Width) == 0) {
            continue;
        }
        top = std::min(top, y);
        // Rows are visited downwards, so the last one with a change is the lowest.
        bottom = y;
        for (int x = 0; x < screen.Width; ++x) {
            if (before[row + x] != screen.Pixels[row + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (right < 0) {
        return {0, 0, 0, 0};
    }
    // The linear step reaches a pixel or so past a changed pixel's own area.
    constexpr int kMargin = 2;
    const SDL_Rect& t = place.Target;
    // The near edges round down and the far edges round up. For a 640 wide screen on a target 1280
    // wide at x = 0, columns 8 to 15 give x0 = 16 - 2 = 14 and x1 = 32 + 1 + 2 = 35. The limits
    // keep the rectangle inside the output.
    const int x0 = std::max(0, t.x + left * t.w / screen.Width - kMargin);
    const int x1 = std::min(output_width, t.x + (right + 1) * t.w / screen.Width + 1 + kMargin);
    const int y0 = std::max(0, t.y + top * t.h / screen.Height - kMargin);
    const int y1 = std::min(output_height, t.y + (bottom + 1) * t.h / screen.Height + 1 + kMargin);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Releases all textures and the records of what they held, so that nothing later relies on lost
// contents.
void Window::DropTextures() {
    graphics_texture_.reset();
    text_texture_.reset();
    prescaled_.reset();
    for (Composed& c : composed_) {
        c = Composed{};
    }
    // Empty records no longer match a screen's pixels, which makes Show upload again into the new
    // textures.
    for (auto& pixels : uploaded_pixels_) {
        pixels.clear();
    }
    // The panel's texture goes too; the host draws it again (PanelLost).
    panel_texture_.reset();
    panel_texture_rows_ = 0;
    panel_lost_ = true;
    // No real screen has width 0, so Show neither skips the next frame nor takes the old one as a
    // base for a partial copy.
    shown_width_ = 0;
}

// Only notes what has to be redone and draws nothing itself. The new size after a resize is read
// by the next Show.
void Window::HandleWindowEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                    repaint_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_DEVICE_RESET:
            // Every texture is gone; the next Show makes and fills new ones.
            DropTextures();
            repaint_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            // What was drawn into the composed pictures is gone.
            for (Composed& c : composed_) {
                // The streaming textures keep their pixels in this case, and prescaled_ is filled
                // anew at each use, so only the composed pictures have to be given up.
                c.Valid = false;
            }
            repaint_ = true;
            break;
        default:
            break;
    }
}

void Window::ToggleFullscreen() {
    const bool fullscreen = SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    repaint_ = true;
    // The switch may take effect some time after the call. Until this deadline PollWithinMs asks
    // for frequent looks at the events.
    settle_until_ticks_ = SDL_GetTicks64() + kSettleMs;
}

// The mode is part of the key in FindComposed, so a picture in the old mode isn't used by mistake.
void Window::ToggleScaling() {
    mode_ = mode_ == ScaleMode::Sharp ? ScaleMode::WholeNumbers : ScaleMode::Sharp;
    repaint_ = true;
}

// The longest wait between two looks at the events, or -1 when no fullscreen switch is settling.
int Window::PollWithinMs() const {
    return SDL_GetTicks64() < settle_until_ticks_ ? kSettlePollMs : -1;
}

// Changes the split between screen and panel, not the window's size, so the whole picture has to
// be placed again.
void Window::ShowPanel(bool on) {
    panel_ = on;
    repaint_ = true;
}

// Reckons as if the panel were on, so the number of rows is known before it is shown.
int Window::PanelRows() const {
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
    return LayOut(output_width, output_height, true).PanelRows;
}

// Takes over the drawn text: rows text rows of kGlyphHeight pixel rows each, packed without gaps.
// With no rows or too few pixels the panel shows its background only.
void Window::SetPanel(const std::vector<uint32_t>& pixels, int rows) {
    // Cleared before the checks, so that a refused text also leads to a redraw and the old one
    // disappears.
    decor_shown_ = false;
    const size_t size = static_cast<size_t>(kPanelTextWidth) * rows * kGlyphHeight;
    if (rows <= 0 || pixels.size() < size) {
        panel_texture_rows_ = 0;
        return;
    }
    // The texture is as high as its rows, so another row count needs a new one; otherwise only its
    // contents are replaced.
    if (!panel_texture_ || panel_texture_rows_ != rows) {
        panel_texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STREAMING, kPanelTextWidth,
                                               rows * kGlyphHeight));
        if (panel_texture_) {
            SDL_SetTextureScaleMode(panel_texture_.get(), SDL_ScaleModeNearest);
        }
    }
    // Zero when the texture could not be made, so DrawDecor copies no text and the next call tries
    // again.
    panel_texture_rows_ = panel_texture_ ? rows : 0;
    if (panel_texture_) {
        SDL_UpdateTexture(panel_texture_.get(), nullptr, pixels.data(), kPanelTextWidth * 4);
    }
}

void Window::SetOverlay(const Overlay& overlay) {
    // An equal overlay leaves decor_shown_ alone, so setting the same one repeatedly causes no new
    // frames.
    if (overlay == overlay_) {
        return;
    }
    overlay_ = overlay;
    decor_shown_ = false;
}

void Window::SetTitle(const char* title) {
    SDL_SetWindowTitle(window_.get(), title == nullptr ? kTitle : title);
}

// Leads a mouse position back through the placement to screen pixels. The result is fractional and
// not limited, so beside the picture it is negative or beyond the screen's size. The third value
// is the width of a screen pixel in mouse units.
Window::ScreenSpot Window::SpotOf(int window_x, int window_y, const machine::Screen& screen) const {
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
    int window_width = 0;
    int window_height = 0;
    SDL_GetWindowSize(window_.get(), &window_width, &window_height);
    // Mouse units to output pixels: more than one on a display that scales.
    const double units_x = window_width > 0 ? static_cast<double>(output_width) / window_width : 1;
    const double units_y =
        window_height > 0 ? static_cast<double>(output_height) / window_height : 1;
    const Placement place = PlaceIn(screen, LayOut(output_width, output_height, panel_).Screen);
    const SDL_Rect& t = place.Target;
    // The 0.5 takes the middle of the mouse unit. With a window 1280 wide, an output and target
    // 2560 wide at x = 0 and a 640 wide screen, window_x = 100 gives 100.5 * 2 * 640 / 2560 =
    // 50.25, and a screen pixel is 4 / 2 = 2 mouse units wide.
    const double x = ((window_x + 0.5) * units_x - t.x) * screen.Width / t.w;
    const double y = ((window_y + 0.5) * units_y - t.y) * screen.Height / t.h;
    return {x, y, static_cast<double>(t.w) / screen.Width / units_x};
}

}  // namespace host::sdl
