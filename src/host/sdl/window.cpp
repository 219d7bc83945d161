#include "host/sdl/window.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace host::sdl {

namespace {

constexpr const char* kTitle = "affine-demo";
// After a fullscreen switch, events are looked at every kSettlePollMs for
// kSettleMs.
constexpr Uint64 kSettleMs = 1000;
constexpr int kSettlePollMs = 20;

// The shown width of a picture row at height scale k, rounded.
int ShownWidth(int width, int aspect_x, int aspect_y, int k) {
    return static_cast<int>((2LL * width * aspect_x * k + aspect_y) / (2LL * aspect_y));
}

// Whether the renderer is GL on a rasteriser that runs on the CPU.
bool RasterisesInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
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
    if (renderer_ && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
        RasterisesInSoftware(renderer_.get())) {
        // A GL that draws on the CPU costs several times what SDL's own
        // software renderer and a shared-memory window surface cost.
        renderer_.reset();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_.reset(SDL_CreateRenderer(window_.get(), RenderDriverIndex("software"),
                                           SDL_RENDERER_TARGETTEXTURE));
    }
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

SDL_Texture* Window::PrescaledScreen(const machine::Screen& screen, int width, int height) {
    if (!prescale_works_) {
        return nullptr;
    }
    for (int k = 0; k < 2; ++k) {
        Prescaled& p = prescaled_[k];
        if (p.Valid && p.Width == width && p.Height == height && p.Palette == screen.Palette &&
            p.Pixels == screen.Pixels) {
            last_prescaled_ = k;
            return p.Texture.get();
        }
    }
    const int k = 1 - last_prescaled_;
    Prescaled& p = prescaled_[k];
    if (!p.Texture || p.Width != width || p.Height != height) {
        p.Texture.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, width, height));
        if (!p.Texture) {
            prescale_works_ = false;
            return nullptr;
        }
        SDL_SetTextureScaleMode(p.Texture.get(), SDL_ScaleModeLinear);
        p.Width = width;
        p.Height = height;
    }
    SDL_Renderer* r = renderer_.get();
    if (SDL_SetRenderTarget(r, p.Texture.get()) != 0) {
        prescale_works_ = false;
        return nullptr;
    }
    SDL_RenderCopy(r, ScreenTexture(screen.Width, screen.Height), nullptr, nullptr);
    SDL_SetRenderTarget(r, nullptr);
    p.Valid = true;
    p.Pixels = screen.Pixels;
    p.Palette = screen.Palette;
    last_prescaled_ = k;
    return p.Texture.get();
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
    SDL_Texture* prescaled = place.PrescaleWidth == 0 ? nullptr
                                                      : PrescaledScreen(screen, place.PrescaleWidth,
                                                                        place.PrescaleHeight);
    SDL_Renderer* r = renderer_.get();
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, prescaled != nullptr ? prescaled : texture, nullptr, &place.Target);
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
            for (Prescaled& p : prescaled_) {
                p = Prescaled{};
            }
            shown_width_ = 0;
            repaint_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            // What was drawn into the prescaled pictures is gone.
            for (Prescaled& p : prescaled_) {
                p.Valid = false;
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
    settle_until_ticks_ = SDL_GetTicks64() + kSettleMs;
}

int Window::PollWithinMs() const {
    return SDL_GetTicks64() < settle_until_ticks_ ? kSettlePollMs : -1;
}

void Window::SetTitle(const char* title) {
    SDL_SetWindowTitle(window_.get(), title == nullptr ? kTitle : title);
}

}  // namespace host::sdl
