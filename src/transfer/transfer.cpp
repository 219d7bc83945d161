// The affine region transfer. The target frame is sampled on a grid 0.7
// apart in its own local coordinates (u along Width, v along Height); each
// sample point takes the colour of the source point at the same local
// coordinates scaled by the ratio of the sides, both taken to their nearest
// pixels. Pixels are read from and written to the screen one sample at a
// time, so where the frames overlap a later sample may read what an earlier
// one wrote.
//
// Which pixels are touched follows from the Real arithmetic to the last bit:
// u and v are running sums of TransferStep, and whether the last sum stays
// below its limit decides whether the last column or row is written. So
// every value below is the Real result of the operations as grouped here.
//
// Halves: our cosine of 0 is exactly 1, so in an unrotated transfer the
// products are exact and a coordinate that falls halfway between two pixels
// rounds away from zero, to the pixel farther from P0: u = 4.5 writes the
// column TargetFrame.X + 5, and us = 0.5 (a WidthRatio of 0.5 at u = 1)
// reads the column SourceFrame.X + 1.
#include "transfer/transfer.hpp"

#include <cstdint>

#include "display/display.hpp"
#include "machine/pc.hpp"
#include "shared/frames.hpp"

namespace transfer {

namespace {

using real::Round;
using real::Value;

constexpr int kBeepHz = 1000;
constexpr int kBeepMs = 10;

// origin + nearest, nearest the offset rounded to its nearest integer,
// added in 32 bits; the low 16 bits are the coordinate, taken as signed.
int16_t Coordinate(int16_t origin, int32_t nearest) {
    const uint32_t sum = static_cast<uint32_t>(origin) + static_cast<uint32_t>(nearest);
    return static_cast<int16_t>(static_cast<uint16_t>(sum));
}

}  // namespace

void TransferRegion() {
    const FrameState& source = control::SourceFrame;
    const FrameState& target = control::TargetFrame;

    // Everything below is a Value, the Real's working form: it holds a
    // Real's value exactly, so keeping the running sums and the frames'
    // sines and cosines in it rather than in six bytes changes no result,
    // and saves a packing and unpacking at every use.
    const Value aspect = display::AspectRatio;
    const Value source_cos = source.Cosine;
    const Value source_sin = source.Sine;
    const Value target_cos = target.Cosine;
    const Value target_sin = target.Sine;
    const Value step = TransferStep;
    const Value width_ratio = real::FromInt(source.Width) / real::FromInt(target.Width);
    const Value height_ratio = real::FromInt(source.Height) / real::FromInt(target.Height);
    const Value v_limit = real::FromInt(static_cast<int16_t>(target.Height - 1));
    const Value u_limit = real::FromInt(static_cast<int16_t>(target.Width - 1));

    for (Value v = real::One; v < v_limit; v = v + step) {
        // What depends on v alone is the same for the whole row; the
        // operations are pure, so working it out once changes no result.
        const Value vs = height_ratio * v;
        const Value vs_cos = vs * source_cos;
        const Value vs_sin = vs * source_sin;
        const Value v_cos = v * target_cos;
        const Value v_sin = v * target_sin;
        for (Value u = real::One; u < u_limit; u = u + step) {
            const Value us = width_ratio * u;
            const int16_t xs = Coordinate(source.X, Round(us * source_cos + vs_sin));
            const int16_t ys = Coordinate(source.Y, Round((vs_cos - us * source_sin) * aspect));
            const uint8_t colour = display::GetPixel(xs, ys);
            const int16_t xt = Coordinate(target.X, Round(u * target_cos + v_sin));
            const int16_t yt = Coordinate(target.Y, Round((v_cos - u * target_sin) * aspect));
            display::PutPixel(xt, yt, colour);
        }
    }

    machine::SpeakerOn(kBeepHz);
    machine::Delay(kBeepMs);
    machine::SpeakerOff();
}

}  // namespace transfer
