// The explained state, worked out from the program's own values. The exact
// corners and the map are plain doubles over the Reals' exact values; the
// corner points and the sample counts use the Real operations, since which
// pixel and which sample follow from them to the last bit.
#include "host/explained.hpp"

#include <algorithm>
#include <numbers>

#include "machine/machine.hpp"

namespace host {

namespace {

int16_t Wrap16(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

using Matrix = std::array<std::array<double, 2>, 2>;

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            m[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j];
        }
    }
    return m;
}

// A local vector (u, v) of the frame on the screen: x = u c + v s,
// y = v c - u s.
Matrix Rotation(double sine, double cosine) {
    return {{{cosine, sine}, {-sine, cosine}}};
}

Matrix Transposed(const Matrix& m) {
    return {{{m[0][0], m[1][0]}, {m[0][1], m[1][1]}}};
}

Matrix Diagonal(double a, double b) {
    return {{{a, 0.0}, {0.0, b}}};
}

std::array<double, 2> Apply(const Matrix& m, double x, double y) {
    return {m[0][0] * x + m[0][1] * y, m[1][0] * x + m[1][1] * y};
}

}  // namespace

std::array<PixelPoint, 4> CornerPoints(const FrameState& f, real::Real aspect) {
    using real::FromInt;
    using real::Round;
    const real::Real width = FromInt(f.Width);
    const real::Real height = FromInt(f.Height);
    const int wx = Round(width * f.Cosine);
    const int wy = Round(width * f.Sine * aspect);
    const int hx = Round(height * f.Sine);
    const int hy = Round(height * aspect * f.Cosine);
    const int16_t x1 = Wrap16(f.X + wx);
    const int16_t y1 = Wrap16(f.Y - wy);
    return {{{f.X, f.Y},
             {x1, y1},
             {Wrap16(x1 + hx), Wrap16(y1 + hy)},
             {Wrap16(f.X + hx), Wrap16(f.Y + hy)}}};
}

ExplainedFrame ExplainFrame(const FrameState& f, real::Real aspect_real) {
    ExplainedFrame e{};
    e.X = f.X;
    e.Y = f.Y;
    e.Width = f.Width;
    e.Height = f.Height;
    e.Angle = real::ToDouble(f.Angle);
    e.Sine = real::ToDouble(f.Sine);
    e.Cosine = real::ToDouble(f.Cosine);
    const double aspect = real::ToDouble(aspect_real);
    const auto local = [&](double u, double v) {
        return ExactPoint{f.X + u * e.Cosine + v * e.Sine,
                          f.Y + (v * e.Cosine - u * e.Sine) * aspect};
    };
    e.Corners = {local(0, 0), local(f.Width, 0), local(f.Width, f.Height), local(0, f.Height)};
    e.CornerPoints = CornerPoints(f, aspect_real);
    return e;
}

int SampleValues(int16_t side) {
    const real::Value limit = real::FromInt(Wrap16(side - 1));
    int count = 0;
    for (real::Value s = real::One; s < limit; s = s + control::TransferStep) {
        ++count;
    }
    return count;
}

ExplainedMap ExplainMap(const FrameState& source, const FrameState& target) {
    const double ss = real::ToDouble(source.Sine);
    const double sc = real::ToDouble(source.Cosine);
    const double ts = real::ToDouble(target.Sine);
    const double tc = real::ToDouble(target.Cosine);
    const double sw = static_cast<double>(target.Width) / source.Width;
    const double sh = static_cast<double>(target.Height) / source.Height;
    ExplainedMap m{};
    m.Matrix = Multiply(Multiply(Rotation(ts, tc), Diagonal(sw, sh)), Transposed(Rotation(ss, sc)));
    const auto moved = Apply(m.Matrix, source.X, source.Y);
    m.Offset = {target.X - moved[0], target.Y - moved[1]};
    m.Stretch = {sw, sh};
    m.TurnDegrees =
        (real::ToDouble(target.Angle) - real::ToDouble(source.Angle)) * 180.0 / std::numbers::pi;
    m.AreaRatio = m.Matrix[0][0] * m.Matrix[1][1] - m.Matrix[0][1] * m.Matrix[1][0];
    // As the transfer goes: the target's local point, scaled by the ratios
    // of the sides, is the source's local point.
    m.Inverse = Multiply(
        Multiply(Rotation(ss, sc), Diagonal(static_cast<double>(source.Width) / target.Width,
                                            static_cast<double>(source.Height) / target.Height)),
        Transposed(Rotation(ts, tc)));
    const auto back = Apply(m.Inverse, target.X, target.Y);
    m.InverseOffset = {source.X - back[0], source.Y - back[1]};
    m.USamples = SampleValues(target.Width);
    m.VSamples = SampleValues(target.Height);
    m.Samples = static_cast<int64_t>(m.USamples) * m.VSamples;
    return m;
}

const ExplainedState& Explainer::Update(const control::Status& status) {
    ++state_.Wait;
    state_.Graphics = status.InKeyLoop;
    state_.Frame.reset();
    state_.Source.reset();
    state_.Map.reset();
    if (status.InKeyLoop) {
        state_.Frame = ExplainFrame(status.Frame, status.AspectRatio);
        if (status.SourceFixed) {
            state_.Source = ExplainFrame(status.Source, status.AspectRatio);
            state_.Map = ExplainMap(status.Source, status.Frame);
        }
    }
    state_.JustTransferred = transfers_ != transfers_seen_;
    transfers_seen_ = transfers_;
    return state_;
}

namespace {

// Room for every sample the map counts, and one more, so that a count that
// fell short would show as a recording longer than the map's.
size_t RoomFor(int64_t samples) {
    return static_cast<size_t>(samples) + 1;
}

}  // namespace

void Explainer::PrepareRoom() {
    // The most sample points for sides of a sum the key loop allows: the square.
    constexpr auto kSide = static_cast<int16_t>(control::MaxSideSum / 2);
    const size_t room = RoomFor(static_cast<int64_t>(SampleValues(kSide)) * SampleValues(kSide));
    TransferSamples& samples = recorded_.Samples;
    if (samples.capacity() >= room) {
        return;
    }
    const size_t kept = samples.size();
    samples.resize(room);
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(kept), samples.end(), TransferSample{});
    samples.resize(kept);
}

std::span<TransferSample> Explainer::TransferBegins(const FrameState& source,
                                                    const FrameState& target) {
    const real::Real aspect = control::CurrentStatus().AspectRatio;
    running_ = ExplainedTransfer{ExplainFrame(source, aspect), ExplainFrame(target, aspect),
                                 ExplainMap(source, target)};
    running_recording_ = recording_;
    if (recording_ == Recording::Frames) {
        return {};
    }
    recording_valid_ = false;
    const size_t room = RoomFor(running_->Map.Samples);
    TransferSamples& samples = recording_ == Recording::Replay ? recorded_.Samples : samples_;
    samples.resize(room);
    if (recording_ == Recording::Replay) {
        machine::RenderScreen(machine::Current(), recorded_.Before, machine::BlinkPhase::Visible);
        recorded_.Source = running_->Source;
        recorded_.Target = running_->Target;
    }
    return samples;
}

void Explainer::TransferEnds(size_t samples) {
    if (!running_) {
        return;
    }
    if (running_recording_ != Recording::Frames) {
        TransferSamples& made =
            running_recording_ == Recording::Replay ? recorded_.Samples : samples_;
        made.resize(std::min(samples, made.size()));
        // The pixels written, each counted once, on the screen only.
        written_.assign(static_cast<size_t>(kTransferScreenWidth) * kTransferScreenHeight, 0);
        int64_t pixels_written = 0;
        for (const TransferSample& s : made) {
            if (s.TargetX >= 0 && s.TargetX < kTransferScreenWidth && s.TargetY >= 0 &&
                s.TargetY < kTransferScreenHeight) {
                uint8_t& seen =
                    written_[static_cast<size_t>(s.TargetY) * kTransferScreenWidth + s.TargetX];
                pixels_written += seen == 0 ? 1 : 0;
                seen = 1;
            }
        }
        running_->PixelsWritten = pixels_written;
        if (running_recording_ != Recording::Replay) {
            samples_.clear();
        }
    }
    recording_valid_ = running_recording_ == Recording::Replay;
    if (!recording_valid_) {
        recorded_ = {};
    }
    state_.LastTransfer = *running_;
    running_.reset();
    ++transfers_;
}

}  // namespace host
