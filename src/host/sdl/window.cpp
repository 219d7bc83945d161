#include "host/sdl/window.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace host::sdl {

namespace {

constexpr const char* kTitle = "affine-demo";

// The shown width of a picture row at height scale k, rounded.
int ShownWidth(int width, int aspect_x, int aspect_y, int k) {
    return static_cast<int>((2LL * width * aspect_x * k + aspect_y) / (2LL * aspect_y));
}

}  // namespace

Placement PlaceScreen(int width, int height, int aspect_x, int aspect_y, int output_width,
                      int output_height) {
    int k = 0;
    while (height * (k + 1) <= output_height &&
           ShownWidth(width, aspect_x, aspect_y, k + 1) <= output_width) {
        ++k;
    }
    Placement p{};
    if (k == 0) {
        // Smaller than the picture (a small fullscreen): fit, nearest neighbour.
        const int shown = ShownWidth(width, aspect_x, aspect_y, 1);
        const double s = std::min(static_cast<double>(output_width) / shown,
                                  static_cast<double>(output_height) / height);
        p.Target.w = std::max(1, static_cast<int>(shown * s));
        p.Target.h = std::max(1, static_cast<int>(height * s));
    } else {
        p.Target.w = ShownWidth(width, aspect_x, aspect_y, k);
        p.Target.h = height * k;
        if (p.Target.w % width != 0) {
            const int m = (p.Target.w + width - 1) / width;
            p.PrescaleWidth = width * m;
            p.PrescaleHeight = p.Target.h;
        }
    }
    p.Target.x = (output_width - p.Target.w) / 2;
    p.Target.y = (output_height - p.Target.h) / 2;
    return p;
}

int FirstWindowScale(int desktop_width, int desktop_height) {
    const int k = std::min(desktop_width * 3 / 4 / kMinWindowWidth,
                           desktop_height * 3 / 4 / kMinWindowHeight);
    return std::max(1, k);
}

Window::Window(int scale) : video_(SDL_INIT_VIDEO) {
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
    if (scale <= 0) {
        SDL_Rect usable{0, 0, kMinWindowWidth, kMinWindowHeight};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
            SDL_DisplayMode mode{};
            if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
                usable.w = mode.w;
                usable.h = mode.h;
            }
        }
        scale = FirstWindowScale(usable.w, usable.h);
    }
    window_.reset(SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kMinWindowWidth * scale, kMinWindowHeight * scale,
                                   SDL_WINDOW_RESIZABLE));
    if (!window_) {
        ThrowSdlError("cannot open a window");
    }
    SDL_SetWindowMinimumSize(window_.get(), kMinWindowWidth, kMinWindowHeight);
    // Presents happen only when the picture changes; waiting for the
    // display's refresh would only add latency.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_TARGETTEXTURE));
    if (!renderer_) {
        prescale_works_ = false;
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    }
    if (!renderer_) {
        ThrowSdlError("cannot draw into the window");
    }
    // Keys by position only: no text input, no input method.
    SDL_StopTextInput();
}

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

SDL_Texture* Window::PrescaleTexture(int width, int height) {
    if (!prescale_works_) {
        return nullptr;
    }
    if (!prescale_ || prescale_width_ != width || prescale_height_ != height) {
        prescale_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, width, height));
        if (!prescale_) {
            prescale_works_ = false;
            return nullptr;
        }
        SDL_SetTextureScaleMode(prescale_.get(), SDL_ScaleModeLinear);
        prescale_width_ = width;
        prescale_height_ = height;
    }
    return prescale_.get();
}

void Window::Upload(SDL_Texture* texture, const machine::Screen& screen) {
    std::array<Uint32, 16> colors{};
    for (int k = 0; k < 16; ++k) {
        const auto& c = screen.Palette[k];
        colors[k] = 0xFF000000u | (Uint32{c[0]} << 16) | (Uint32{c[1]} << 8) | Uint32{c[2]};
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        return;
    }
    const uint8_t* in = screen.Pixels.data();
    for (int y = 0; y < screen.Height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < screen.Width; ++x) {
            row[x] = colors[*in++ & 0x0F];
        }
    }
    SDL_UnlockTexture(texture);
}

bool Window::Show(const machine::Screen& screen) {
    const bool same = shown_width_ == screen.Width && shown_palette_ == screen.Palette &&
                      shown_pixels_ == screen.Pixels;
    if (same && !repaint_) {
        return false;
    }
    SDL_Texture* texture = ScreenTexture(screen.Width, screen.Height);
    if (texture == nullptr) {
        return false;
    }
    if (!same) {
        Upload(texture, screen);
    }
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
    const Placement place = PlaceScreen(screen.Width, screen.Height, screen.PixelAspectX,
                                        screen.PixelAspectY, output_width, output_height);
    SDL_Renderer* r = renderer_.get();
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_Texture* prescale = place.PrescaleWidth == 0
                                ? nullptr
                                : PrescaleTexture(place.PrescaleWidth, place.PrescaleHeight);
    if (prescale != nullptr && SDL_SetRenderTarget(r, prescale) == 0) {
        SDL_RenderCopy(r, texture, nullptr, nullptr);
        SDL_SetRenderTarget(r, nullptr);
        SDL_RenderCopy(r, prescale, nullptr, &place.Target);
    } else {
        SDL_RenderCopy(r, texture, nullptr, &place.Target);
    }
    SDL_RenderPresent(r);
    shown_width_ = screen.Width;
    shown_palette_ = screen.Palette;
    shown_pixels_ = screen.Pixels;
    repaint_ = false;
    return true;
}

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
            graphics_texture_.reset();
            text_texture_.reset();
            prescale_.reset();
            shown_width_ = 0;
            repaint_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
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
}

void Window::SetTitle(const char* title) {
    SDL_SetWindowTitle(window_.get(), title == nullptr ? kTitle : title);
}

}  // namespace host::sdl
