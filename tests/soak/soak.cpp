// affine-demo-soak: the whole program under a long run of random keys.
//
//   affine-demo-soak [--keys N] [--seed S] [--memory-at K] [--max-growth PERCENT]
//                    [--script FILE] [--last-screen FILE.png] PICTURE
//
// A scripted host like the headless runner's, but the keys are made as the
// program asks for them (a fixed seed, so every run is the same), so the
// run itself stores nothing that grows with its length. Every key of the
// key table comes up, Enter pairs, Space and keys the program ignores;
// moves lean back towards the screen so that the frame stays mostly on it.
//
// Every time the program waits for the next key, the screen is compared
// with a model of what the picture and the transfers left there: the
// picture as a fresh load shows it, replaced inside its window by each
// Space, and changed by a transfer only inside the target frame. A pixel
// may differ from the model only where the frame's outline lies (within
// two pixels of its edges) and only in the outline's colour 15. Pixels that
// a transfer changed under the outline are learnt once the outline leaves
// them. Each transfer beeps once.
//
// Memory: the peak resident size after K keys (default a tenth) and at the
// end; with --max-growth the run fails when the end's peak is more than
// PERCENT above the first. --script writes the keys as a key script for the
// headless runner (ending in "snap Esc"), --last-screen the last graphics
// screen as the runner's snapshot would show it, so the two can be compared.
//
// Exit status: 0 when every check held, 1 on the first failed check (with
// the key number and the pixel), 64 for a bad command line.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "control/control.hpp"
#include "display/display.hpp"
#include "frame/frame.hpp"
#include "host/key_script.hpp"
#include "host/png_writer.hpp"
#include "machine/host.hpp"
#include "machine/host_view.hpp"
#include "machine/machine.hpp"
#include "machine/pc.hpp"
#include "machine/screen.hpp"
#include "picture/picture.hpp"
#include "shared/frames.hpp"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRowBytes = kWidth / 8;
constexpr int kVisibleBytes = kRowBytes * kHeight;
constexpr double kBand = 2.0;  // how far from an edge the outline's pixels may lie
constexpr uint8_t kOutlineColour = 15;

using Planes = std::array<std::array<uint8_t, kVisibleBytes>, 4>;

[[noreturn]] void Fail(long key, const std::string& what) {
    std::fprintf(stderr, "affine-demo-soak: after key %ld: %s\n", key, what.c_str());
    std::exit(1);
}

int PixelOf(const Planes& planes, int index) {
    const int byte = index >> 3;
    const int bit = 7 - (index & 7);
    int colour = 0;
    for (int p = 0; p < 4; ++p) {
        colour |= ((planes[p][byte] >> bit) & 1) << p;
    }
    return colour;
}

void SetPixelOf(Planes& planes, int index, int colour) {
    const int byte = index >> 3;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (index & 7));
    for (int p = 0; p < 4; ++p) {
        planes[p][byte] = static_cast<uint8_t>((colour >> p & 1) ? planes[p][byte] | bit
                                                                 : planes[p][byte] & ~bit);
    }
}

void CopyVisible(const machine::Machine& m, Planes& out) {
    const machine::PlaneMemory& planes = m.Video().Planes;
    for (int o = 0; o < kVisibleBytes; ++o) {
        const uint32_t word = planes.Word(static_cast<uint16_t>(o));  // byte p: plane p
        for (int p = 0; p < 4; ++p) {
            out[p][o] = static_cast<uint8_t>(word >> (8 * p));
        }
    }
}

// The outline's place: the corners the frame cursor drew at, as doubles.
struct Outline {
    double X[4], Y[4];

    static Outline Now() {
        Outline o{};
        for (int i = 0; i < 4; ++i) {
            o.X[i] = frame::Corners[i].X;
            o.Y[i] = frame::Corners[i].Y;
        }
        return o;
    }

    bool InBand(double x, double y) const {
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const double dx = X[j] - X[i], dy = Y[j] - Y[i];
            const double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((x - X[i]) * dx + (y - Y[i]) * dy) / len2 : 0;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            const double ex = x - X[i] - t * dx, ey = y - Y[i] - t * dy;
            if (ex * ex + ey * ey <= kBand * kBand) {
                return true;
            }
        }
        return false;
    }

    template <typename Visit>
    void ForEachInBand(Visit visit) const {
        const double left = std::max(0.0, std::min({X[0], X[1], X[2], X[3]}) - kBand);
        const double right = std::min(kWidth - 1.0, std::max({X[0], X[1], X[2], X[3]}) + kBand);
        const double top = std::max(0.0, std::min({Y[0], Y[1], Y[2], Y[3]}) - kBand);
        const double bottom = std::min(kHeight - 1.0, std::max({Y[0], Y[1], Y[2], Y[3]}) + kBand);
        for (int y = static_cast<int>(std::ceil(top)); y <= bottom; ++y) {
            for (int x = static_cast<int>(std::ceil(left)); x <= right; ++x) {
                if (InBand(x, y)) {
                    visit(y * kWidth + x);
                }
            }
        }
    }

    // Inside the quadrilateral, or within the band of its edges.
    bool Covers(double x, double y) const {
        bool inside = false;
        for (int i = 0, j = 3; i < 4; j = i++) {
            if ((Y[i] > y) != (Y[j] > y) && x < (X[j] - X[i]) * (y - Y[i]) / (Y[j] - Y[i]) + X[i]) {
                inside = !inside;
            }
        }
        return inside || InBand(x, y);
    }
};

struct Key {
    std::string_view Token;
    host::ScriptKey Stroke;
};

// Keys with their weights: moves, resizes and turns most, Enter and Space
// now and then, and keys that the key loop only redraws for.
class KeyMaker {
  public:
    explicit KeyMaker(uint64_t seed) : random_(seed) {
        auto add = [this](std::string_view token, int weight) {
            const auto stroke = host::KeyFromToken(token);
            if (!stroke) {
                std::fprintf(stderr, "affine-demo-soak: no key '%.*s'\n",
                             static_cast<int>(token.size()), token.data());
                std::exit(1);
            }
            keys_.push_back({token, *stroke});
            weights_.push_back(weight);
        };
        for (auto t : {"Left", "Right", "Up", "Down"})
            add(t, 150);
        for (auto t : {"Shift+Left", "Shift+Right", "Shift+Up", "Shift+Down"})
            add(t, 50);
        for (auto t : {"PgUp", "PgDn"})
            add(t, 60);
        add("Enter", 20);
        add("Space", 5);
        for (auto t : {"Tab", "Backspace", "Home", "End", "Ins", "Del", "F1", "F5", "F10", "F11",
                       "F12", "a", "q", "Z", "7", "/", "Shift+PgUp", "Shift+F3", "Shift+Home"}) {
            add(t, 2);
        }
        pick_ = std::discrete_distribution<int>(weights_.begin(), weights_.end());
    }

    const Key& Next() {
        const Key* key = &keys_[pick_(random_)];
        // A move that would take the frame's corner further off the screen
        // turns round three times in four.
        const FrameState& f = control::CurrentFrame;
        const bool off_x =
            (key->Token == "Left" && f.X < 0) || (key->Token == "Right" && f.X > 620);
        const bool off_y = (key->Token == "Up" && f.Y < 0) || (key->Token == "Down" && f.Y > 460);
        if ((off_x || off_y) && random_() % 4 != 0) {
            key = &Find(key->Token == "Left"    ? "Right"
                        : key->Token == "Right" ? "Left"
                        : key->Token == "Up"    ? "Down"
                                                : "Up");
        }
        return *key;
    }

  private:
    const Key& Find(std::string_view token) const {
        for (const Key& k : keys_) {
            if (k.Token == token) {
                return k;
            }
        }
        std::abort();
    }

    std::mt19937_64 random_;
    std::vector<Key> keys_;
    std::vector<int> weights_;
    std::discrete_distribution<int> pick_;
};

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Options {
    long Keys = 1'000'000;
    uint64_t Seed = 1;
    long MemoryAt = 0;
    double MaxGrowth = -1;
    std::string Script;
    std::string LastScreen;
    std::filesystem::path Picture;
};

class SoakHost : public machine::Host {
  public:
    SoakHost(const Options& options, const Planes& picture, const Planes& written)
        : options_(options), maker_(options.Seed), picture_(picture), written_(written) {
        // Taken whole at the start, so that its pages do not show up as
        // growth later.
        hidden_.assign(kWidth * kHeight, 0);
        state_.assign(kWidth * kHeight, kKnown);
        if (!options.Script.empty()) {
            script_ = std::fopen(options.Script.c_str(), "w");
            if (script_ == nullptr) {
                Fail(0, "cannot write " + options.Script);
            }
        }
    }

    // The machine the program runs on, for the checks to look at.
    void Watch(machine::Machine& m) { machine_ = &m; }

    void WaitForInput(machine::HostView& view) override {
        machine::Machine& m = *machine_;
        if (delivered_ == 0) {
            Deliver(view, {"x", *host::KeyFromToken("x")});  // leaves the title screen
            return;
        }
        Check(m);
        if (delivered_ == options_.MemoryAt) {
            rss_first_kb_ = PeakRssKb();
        }
        if (delivered_ > options_.Keys) {
            rss_last_kb_ = PeakRssKb();  // before the last screen's PNG is made
            Finish(m, view);
            return;
        }
        const Key& key = maker_.Next();
        capture_before_ = control::CaptureSource;
        reload_ = key.Stroke.Key.Char == ' ';
        Deliver(view, key);
    }

    uint8_t ShiftFlags() override { return shift_flags_; }

    void SpeakerOn(int) override { ++tones_; }
    void SpeakerOff() override {}
    void Pause(int) override {}

    long Transfers() const { return transfers_; }
    long Reloads() const { return reloads_; }
    long Tones() const { return tones_; }
    long FirstPeakKb() const { return rss_first_kb_; }
    long LastPeakKb() const { return rss_last_kb_; }

  private:
    void Deliver(machine::HostView& view, const Key& key) {
        ++delivered_;
        if (script_ != nullptr) {
            std::fprintf(script_, "%.*s\n", static_cast<int>(key.Token.size()), key.Token.data());
        }
        shift_flags_ = key.Stroke.ShiftFlags;
        view.PushKey(key.Stroke.Key);
    }

    void Finish(machine::Machine& m, machine::HostView& view) {
        if (!options_.LastScreen.empty()) {
            machine::Screen screen;
            machine::RenderScreen(m, screen, machine::BlinkPhase::Visible);
            const result::Result<void> written = host::WritePalettePng(screen, options_.LastScreen);
            if (!written) {
                Fail(delivered_, written.Error());
            }
        }
        if (script_ != nullptr) {
            std::fputs("snap\nEsc\n", script_);
            std::fclose(script_);
            script_ = nullptr;
        }
        shift_flags_ = 0;
        view.PushKey(host::KeyFromToken("Esc")->Key);
    }

    void Check(machine::Machine& m) {
        if (!m.Keys().Empty()) {
            Fail(delivered_, "the program waits with keys in the buffer");
        }
        if (delivered_ == 1) {
            model_ = picture_;  // the first load
        }
        const bool transfer = !capture_before_ && control::CaptureSource;
        capture_before_ = control::CaptureSource;
        if (transfer) {
            ++transfers_;
            if (tones_ != transfers_) {
                Fail(delivered_, "a transfer without its one beep");
            }
        }
        if (reload_) {
            ++reloads_;
            before_reload_ = model_;
            for (int p = 0; p < 4; ++p) {
                for (int i = 0; i < kVisibleBytes; ++i) {
                    model_[p][i] = static_cast<uint8_t>((picture_[p][i] & written_[p][i]) |
                                                        (model_[p][i] & ~written_[p][i]));
                }
            }
        }
        const bool reload = reload_;
        reload_ = false;
        const FrameState& f = control::CurrentFrame;
        if (f.Width <= control::ShrinkFloor || f.Height <= control::ShrinkFloor ||
            f.Width + f.Height > control::MaxSideSum) {
            Fail(delivered_, "the frame's sides left their bounds");
        }
        CopyVisible(m, screen_);
        const Outline outline = Outline::Now();
        struct KeepPrevious {
            Outline& Previous;
            const Outline& Now;
            ~KeepPrevious() { Previous = Now; }
        } keep{previous_, outline};

        // The redraw after a reload puts back, at the points of the old
        // outline (which is where the frame still is), what lay there before
        // the reload; the band is wider than those points, so a pixel that
        // the outline hides now shows either, once uncovered.
        if (reload) {
            outline.ForEachInBand([&](int at) {
                if (state_[at] == kKnown && PixelOf(screen_, at) == kOutlineColour) {
                    Hide(at, kEither);
                    SetPixelOf(alternative_, at, PixelOf(before_reload_, at));
                }
            });
        }
        // A transfer may have changed hidden pixels too.
        if (transfer) {
            for (size_t i = 0; i < hidden_count_; ++i) {
                const int at = hidden_[i];
                if (outline.Covers(at % kWidth, at / kWidth)) {
                    state_[at] = kAny;
                }
            }
        }
        // Hidden pixels that the outline no longer covers.
        for (size_t i = 0; i < hidden_count_;) {
            const int at = hidden_[i];
            if (outline.InBand(at % kWidth, at / kWidth)) {
                ++i;
                continue;
            }
            const int shown = PixelOf(screen_, at);
            if (state_[at] == kEither && shown != PixelOf(model_, at) &&
                shown != PixelOf(alternative_, at)) {
                Mismatch(m, at, shown, "uncovered");
            }
            SetPixelOf(model_, at, shown);
            state_[at] = kKnown;
            hidden_[i] = hidden_[--hidden_count_];
        }
        for (int byte = 0; byte < kVisibleBytes; ++byte) {
            // Eight bytes at a time where nothing differs.
            if (byte % 8 == 0) {
                uint64_t words[8];
                for (int p = 0; p < 4; ++p) {
                    std::memcpy(&words[2 * p], &screen_[p][byte], 8);
                    std::memcpy(&words[2 * p + 1], &model_[p][byte], 8);
                }
                if (((words[0] ^ words[1]) | (words[2] ^ words[3]) | (words[4] ^ words[5]) |
                     (words[6] ^ words[7])) == 0) {
                    byte += 7;
                    continue;
                }
            }
            const uint8_t differ = static_cast<uint8_t>(
                (screen_[0][byte] ^ model_[0][byte]) | (screen_[1][byte] ^ model_[1][byte]) |
                (screen_[2][byte] ^ model_[2][byte]) | (screen_[3][byte] ^ model_[3][byte]));
            if (differ == 0) {
                continue;
            }
            for (int bit = 0; bit < 8; ++bit) {
                if ((differ & (0x80 >> bit)) == 0) {
                    continue;
                }
                const int at = byte * 8 + bit;
                if (state_[at] != kKnown) {
                    continue;
                }
                const int x = at % kWidth, y = at / kWidth;
                const int shown = PixelOf(screen_, at);
                const bool under_outline = shown == kOutlineColour && outline.InBand(x, y);
                if (transfer && outline.Covers(x, y)) {
                    // Changed by the transfer; under the outline, what it
                    // changed shows only later.
                    if (under_outline) {
                        Hide(at, kAny);
                    } else {
                        SetPixelOf(model_, at, shown);
                    }
                } else if (!under_outline) {
                    Mismatch(m, at, shown, "off the outline");
                }
            }
        }
    }

    static constexpr uint8_t kKnown = 0, kAny = 1, kEither = 2;

    void Hide(int at, uint8_t state) {
        state_[at] = state;
        hidden_[hidden_count_++] = at;
    }

    [[noreturn]] void Mismatch(machine::Machine& m, int at, int shown, const char* where) {
        if (const char* dump = std::getenv("AFFINE_SOAK_DUMP")) {
            machine::Screen screen;
            machine::RenderScreen(m, screen, machine::BlinkPhase::Visible);
            // A dump that cannot be written leaves the mismatch to say what failed.
            (void)host::WritePalettePng(screen, dump);
        }
        const FrameState& f = control::CurrentFrame;
        Fail(delivered_,
             "pixel (" + std::to_string(at % kWidth) + ", " + std::to_string(at / kWidth) + ") " +
                 where + " shows " + std::to_string(shown) + ", not " +
                 std::to_string(PixelOf(model_, at)) +
                 (state_[at] == kEither ? " or " + std::to_string(PixelOf(alternative_, at))
                                        : std::string()) +
                 " (frame at " + std::to_string(f.X) + ", " + std::to_string(f.Y) + ", " +
                 std::to_string(f.Width) + "x" + std::to_string(f.Height) + ")");
    }

    const Options& options_;
    KeyMaker maker_;
    const Planes& picture_;
    const Planes& written_;
    Planes model_{};
    Planes before_reload_{};
    Outline previous_{};
    Planes screen_{};
    Planes alternative_{};
    std::vector<int> hidden_;  // pixels the outline covers that are not known
    size_t hidden_count_ = 0;
    std::vector<uint8_t> state_;  // per pixel: kKnown, kAny or kEither
    std::FILE* script_ = nullptr;
    machine::Machine* machine_ = nullptr;
    uint8_t shift_flags_ = 0;
    long delivered_ = 0;
    bool capture_before_ = true;
    bool reload_ = false;
    long transfers_ = 0;
    long reloads_ = 0;
    long tones_ = 0;
    long rss_first_kb_ = 0;
    long rss_last_kb_ = 0;
};

// The picture as a fresh load shows it, and which pixels the load writes:
// loaded over two different fillings, a pixel that the load leaves alone
// keeps its filling.
void LoadReference(const std::filesystem::path& directory, Planes& picture, Planes& written) {
    struct Quiet : machine::Host {
        void WaitForInput(machine::HostView&) override { machine::EndProgram(0); }
        void SpeakerOn(int) override {}
        void SpeakerOff() override {}
        void Pause(int) override {}
    } quiet;
    Planes with_zero{}, with_ones{};
    for (uint8_t filling : {uint8_t{0x00}, uint8_t{0xFF}}) {
        machine::Machine m(quiet, directory);
        picture::Reset();
        display::Reset();
        machine::Run(m, [] { display::SetMode(true, 0x12); });
        m.Video().Planes.Fill(filling);
        machine::Run(m, [] { picture::ShowPicture(); });
        CopyVisible(m, filling == 0 ? with_zero : with_ones);
    }
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < kVisibleBytes; ++i) {
            written[p][i] = static_cast<uint8_t>(~(with_zero[p][i] ^ with_ones[p][i]));
            picture[p][i] = with_zero[p][i];
        }
    }
}

int Usage(const std::string& message) {
    std::fprintf(stderr,
                 "affine-demo-soak: %s\n"
                 "usage: affine-demo-soak [--keys N] [--seed S] [--memory-at K] "
                 "[--max-growth PERCENT] [--script FILE] [--last-screen FILE.png] PICTURE\n",
                 message.c_str());
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--keys" && has_value) {
            options.Keys = std::atol(argv[++i]);
        } else if (arg == "--seed" && has_value) {
            options.Seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--memory-at" && has_value) {
            options.MemoryAt = std::atol(argv[++i]);
        } else if (arg == "--max-growth" && has_value) {
            options.MaxGrowth = std::atof(argv[++i]);
        } else if (arg == "--script" && has_value) {
            options.Script = argv[++i];
        } else if (arg == "--last-screen" && has_value) {
            options.LastScreen = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && options.Picture.empty()) {
            options.Picture = arg;
        } else {
            return Usage("bad argument '" + std::string(arg) + "'");
        }
    }
    if (options.Picture.empty() || options.Keys < 1) {
        return Usage("give a picture and at least one key");
    }
    if (options.MemoryAt <= 0 || options.MemoryAt > options.Keys) {
        options.MemoryAt = std::max(1L, options.Keys / 10);
    }
    // The program reads "my.pcx" from its directory: a private one holding
    // a copy of the picture.
    std::string templ = (std::filesystem::temp_directory_path() / "affine-soak-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
        return Usage("cannot make a directory");
    }
    const std::filesystem::path directory = templ;
    std::error_code error;
    std::filesystem::copy_file(options.Picture, directory / "my.pcx", error);
    if (error) {
        std::filesystem::remove_all(directory, error);
        return Usage("cannot read " + options.Picture.string());
    }

    static Planes picture, written;
    LoadReference(directory, picture, written);
    SoakHost host(options, picture, written);
    int exit_code = 0;
    {
        machine::Machine m(host, directory);
        host.Watch(m);
        control::ResetProgram();
        exit_code = machine::Run(m, [] { control::RunProgram(); });
        if (m.OpenFileCount() != 0) {
            Fail(options.Keys, "a file was left open");
        }
    }
    std::filesystem::remove_all(directory, error);
    if (exit_code != 0) {
        Fail(options.Keys, "the program ended with " + std::to_string(exit_code));
    }
    const long first = host.FirstPeakKb();
    const long last = host.LastPeakKb();
    const double growth = 100.0 * (last - first) / first;
    std::printf(
        "soak: %ld keys (seed %llu), %ld transfers, %ld reloads, %ld beeps; peak resident "
        "%ld kB at %ld keys, %ld kB at the end (%+.2f%%)\n",
        options.Keys, static_cast<unsigned long long>(options.Seed), host.Transfers(),
        host.Reloads(), host.Tones(), first, options.MemoryAt, last, growth);
    if (options.MaxGrowth >= 0 && growth > options.MaxGrowth) {
        Fail(options.Keys, "the peak grew by more than " + std::to_string(options.MaxGrowth) + "%");
    }
    return 0;
}
