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
// How the work is laid out: every row of the grid walks the same running
// sums of u, so the four products that depend on u alone (us x the
// source's cosine and sine, u x the target's) are worked out once per
// transfer into a table, kept as Products so that each range check still
// happens in the sum that uses it; what depends on v alone is worked out
// once per row. The operations are pure, so neither changes a result, nor
// the order of the GetPixel and PutPixel calls.
//
// Halves: our cosine of 0 is exactly 1, so in an unrotated transfer the
// products are exact and a coordinate that falls halfway between two pixels
// rounds away from zero, to the pixel farther from P0: u = 4.5 writes the
// column TargetFrame.X + 5, and us = 0.5 (a WidthRatio of 0.5 at u = 1)
// reads the column SourceFrame.X + 1.
#include "transfer/transfer.hpp"

#include <cstdint>
#include <optional>

#include "display/display.hpp"
#include "machine/pc.hpp"
#include "shared/frames.hpp"

namespace transfer {

namespace {

using real::KeptProduct;
using real::Round;
using real::Value;

constexpr int kBeepHz = 1000;
constexpr int kBeepMs = 10;

// Sample values of u in the table: more than the widest target the key
// loop makes has (997 pixels, 1422 values). Wider targets, which only
// tests make, work out the rest of each row as they go.
constexpr int kTableColumns = 1536;

// origin + nearest, nearest the offset rounded to its nearest integer,
// added in 32 bits; the low 16 bits are the coordinate, taken as signed.
int16_t Coordinate(int16_t origin, int32_t nearest) {
    const uint32_t sum = static_cast<uint32_t>(origin) + static_cast<uint32_t>(nearest);
    return static_cast<int16_t>(static_cast<uint16_t>(sum));
}

// What every sample point of one transfer shares. Everything is a Value,
// the Real's working form: it holds a Real's value exactly, so keeping the
// frames' sines and cosines in it rather than in six bytes changes no
// result, and saves a packing and unpacking at every use.
struct Sampling {
    int16_t SourceX;
    int16_t SourceY;
    int16_t TargetX;
    int16_t TargetY;
    Value Aspect;
    bool UnitAspect;  // Aspect is 1
    Value SourceCos;
    Value SourceSin;
    Value TargetCos;
    Value TargetSin;
    Value WidthRatio;
    Value HeightRatio;
    Value Step;
    Value ULimit;
    int Columns;  // sample values of u in the table
    Value TailU;  // the sample value after the table's last, if below ULimit
};

// The products of one sample value of u.
struct Column {
    KeptProduct UsCos;  // us x source cosine, us = WidthRatio x u
    KeptProduct UsSin;  // us x source sine
    KeptProduct UCos;   // u x target cosine
    KeptProduct USin;   // u x target sine
};

Column ColumnOf(const Sampling& s, Value u) {
    const Value us = s.WidthRatio * u;
    return {KeptProduct(us * s.SourceCos), KeptProduct(us * s.SourceSin),
            KeptProduct(u * s.TargetCos), KeptProduct(u * s.TargetSin)};
}

Column columns[kTableColumns];

// The products of one sample value of v.
struct Row {
    Value VsCos;  // vs x source cosine, vs = HeightRatio x v
    Value VsSin;
    Value VCos;  // v x target cosine
    Value VSin;
};

// Where a logged row writes its samples, and the end of the room.
Sample* log_next = nullptr;
Sample* log_end = nullptr;

// y x Aspect, rounded to an integer. With an Aspect of 1 (the 640x480
// mode's) the product is y itself: y is a Real, so x 1 is exact and on no
// half, and its range check is y's own, so the rounding of y alone gives
// the same integer and the same fault.
template <bool kUnitAspect>
[[gnu::always_inline]] inline int32_t RoundScaled(const Sampling& s, Value y) {
    if constexpr (kUnitAspect) {
        return Round(y);
    } else {
        return Round(y * s.Aspect);
    }
}

template <bool kLogged, bool kUnitAspect>
[[gnu::always_inline]] inline void SamplePoint(const Sampling& s, const Row& r, const Column& c) {
    const int16_t xs = Coordinate(s.SourceX, Round(c.UsCos.Use() + r.VsSin));
    const int16_t ys = Coordinate(s.SourceY, RoundScaled<kUnitAspect>(s, r.VsCos - c.UsSin.Use()));
    const uint8_t colour = display::GetPixel(xs, ys);
    const int16_t xt = Coordinate(s.TargetX, Round(c.UCos.Use() + r.VSin));
    const int16_t yt = Coordinate(s.TargetY, RoundScaled<kUnitAspect>(s, r.VCos - c.USin.Use()));
    // Logged before it is plotted, so that a transfer cut short by a fault
    // has logged every sample that it wrote.
    if constexpr (kLogged) {
        if (log_next != log_end) {
            *log_next++ = {xs, ys, xt, yt, colour};
        }
    }
    display::PutPixel(xt, yt, colour);
}

// One row of the grid, in increasing u.
template <bool kLogged, bool kUnitAspect>
[[gnu::always_inline]] inline void SampleRowIn(const Sampling& s, const Row& r) {
    for (int i = 0; i < s.Columns; ++i) {
        SamplePoint<kLogged, kUnitAspect>(s, r, columns[i]);
    }
    for (Value u = s.TailU; u < s.ULimit; u = u + s.Step) {
        SamplePoint<kLogged, kUnitAspect>(s, r, ColumnOf(s, u));
    }
}

template <bool kLogged>
[[gnu::always_inline]] inline void SampleRowOf(const Sampling& s, Value v) {
    const Value vs = s.HeightRatio * v;
    const Row r = {vs * s.SourceCos, vs * s.SourceSin, v * s.TargetCos, v * s.TargetSin};
    if (s.UnitAspect) {
        SampleRowIn<kLogged, true>(s, r);
    } else {
        SampleRowIn<kLogged, false>(s, r);
    }
}

void SampleRow(const Sampling& s, Value v) {
    SampleRowOf<false>(s, v);
}

void SampleRowLogged(const Sampling& s, Value v) {
    SampleRowOf<true>(s, v);
}

// Each row is one call through a pointer that no optimiser can see
// through, so that the row stays a function of its own: the web build's
// optimiser inlines a function called once, whatever its size, and a
// browser moves a long-running function to its faster code only at its
// next call. The web build also leaves the row out of the instrumentation
// that lets the program sleep in its key wait (the key loop's stack is
// unwound and rewound around it): nothing below a row ever sleeps.
void (*volatile sample_row)(const Sampling&, Value) = SampleRow;
void (*volatile sample_row_logged)(const Sampling&, Value) = SampleRowLogged;

// Counts what a logged transfer wrote however it ends.
class LogScope {
  public:
    explicit LogScope(SampleLog* log) : log_(log) {
        log_next = log_->Room.data();
        log_end = log_next + log_->Room.size();
        log_->Written = 0;
    }
    ~LogScope() {
        log_->Written = static_cast<std::size_t>(log_next - log_->Room.data());
        log_next = log_end = nullptr;
    }
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

  private:
    SampleLog* log_;
};

}  // namespace

SampleLog* Log = nullptr;

void TransferRegion() {
    const FrameState& source = control::SourceFrame;
    const FrameState& target = control::TargetFrame;

    Sampling s;
    s.SourceX = source.X;
    s.SourceY = source.Y;
    s.TargetX = target.X;
    s.TargetY = target.Y;
    s.Aspect = display::AspectRatio;
    s.UnitAspect = s.Aspect == real::One;
    s.SourceCos = source.Cosine;
    s.SourceSin = source.Sine;
    s.TargetCos = target.Cosine;
    s.TargetSin = target.Sine;
    s.Step = TransferStep;
    s.WidthRatio = real::FromInt(source.Width) / real::FromInt(target.Width);
    s.HeightRatio = real::FromInt(source.Height) / real::FromInt(target.Height);
    const Value v_limit = real::FromInt(static_cast<int16_t>(target.Height - 1));
    s.ULimit = real::FromInt(static_cast<int16_t>(target.Width - 1));

    // The running sums of u and their products. A product's range is
    // checked only where a sample uses it, and the sums of u and the values
    // of us stay below 2^31 in magnitude, where nothing faults: working them
    // out before the first row moves no fault.
    Value u = real::One;
    int n = 0;
    for (; n < kTableColumns && u < s.ULimit; u = u + s.Step) {
        columns[n++] = ColumnOf(s, u);
    }
    s.Columns = n;
    s.TailU = u;

    // After each row the transfer gives up the rest of its time slice, as a
    // long computation does under a multitasker: a host whose screen shows
    // only while it has the thread (the web page) shows the rows so far.
    std::optional<LogScope> logging;
    if (Log != nullptr) {
        logging.emplace(Log);
    }
    void (*const row)(const Sampling&, Value) = Log != nullptr ? sample_row_logged : sample_row;
    for (Value v = real::One; v < v_limit; v = v + s.Step) {
        row(s, v);
        machine::ReleaseTimeSlice();
    }
    logging.reset();

    machine::SpeakerOn(kBeepHz);
    machine::Delay(kBeepMs);
    machine::SpeakerOff();
}

}  // namespace transfer
