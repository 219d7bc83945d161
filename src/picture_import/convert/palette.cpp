// Choosing 16 of the 64 screen colours: a k-medoids search over the 64
// candidates in CIELAB. The picture is first reduced to a weighted colour
// histogram; a greedy start adds, one at a time, the candidate that lowers
// the summed squared distance most, and swaps of one chosen colour for one
// unchosen colour then run while any swap lowers it further.
#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

#include "picture_import/convert/convert.hpp"

namespace picture_import {

namespace {

constexpr int kCandidates = 64;

// The index packs three 2-bit levels: red in bits 4-5, green in bits 2-3, blue in bits 0-1. Index
// 27 (binary 011011) gives red 1, green 2, blue 3.
EgaColour Candidate(int index) {
    return EgaColour{static_cast<std::uint8_t>(index >> 4 & 3),
                     static_cast<std::uint8_t>(index >> 2 & 3),
                     static_cast<std::uint8_t>(index & 3)};
}

float Distance2(const Lab& a, const Lab& b) {
    const float dl = a.L - b.L;
    const float da = a.A - b.A;
    const float db = a.B - b.B;
    return dl * dl + da * da + db * db;
}

// Computed once, on the first call. Entry c belongs to Candidate(c), so an index found here can be
// turned straight back into a screen colour.
const std::array<Lab, kCandidates>& CandidateLabs() {
    static const auto labs = [] {
        std::array<Lab, kCandidates> out{};
        for (int c = 0; c < kCandidates; ++c) {
            out[c] = ToLab(ToRgb(Candidate(c)));
        }
        return out;
    }();
    return labs;
}

int NearestCandidate(const Lab& colour) {
    const auto& labs = CandidateLabs();
    int best = 0;
    for (int c = 1; c < kCandidates; ++c) {
        // The strict comparison leaves a tie with the lower index.
        if (Distance2(colour, labs[c]) < Distance2(colour, labs[best])) {
            best = c;
        }
    }
    return best;
}

// Weighted cost of every histogram bin against every candidate, bin-major.
struct CostTable {
    // Counts only the bins that hold pixels, renumbered from 0 without gaps, so a bin number here
    // is no longer the packed colour it came from.
    int Bins = 0;
    std::vector<float> Cost;
    float At(int bin, int candidate) const { return Cost[bin * kCandidates + candidate]; }
};

CostTable BuildCosts(const Image& picture) {
    // 5 bits per component: finer than the gaps between the candidates.
    std::vector<std::uint32_t> count(1 << 15, 0);
    // Sums are kept in double because a bin can collect a great many pixels, and a float total
    // would start to lose the small additions.
    std::vector<std::array<double, 3>> sum(1 << 15, {0, 0, 0});
    for (const Rgb& p : picture.Pixels) {
        // Packs the top five bits of each component into 0..32767: (255, 128, 0) becomes 31 << 10
        // | 16 << 5 | 0 = 32256.
        const int bin = (p.Red >> 3) << 10 | (p.Green >> 3) << 5 | (p.Blue >> 3);
        const Lab lab = ToLab(p);
        ++count[bin];
        sum[bin][0] += lab.L;
        sum[bin][1] += lab.A;
        sum[bin][2] += lab.B;
    }
    const auto& labs = CandidateLabs();
    CostTable table;
    for (std::size_t bin = 0; bin < count.size(); ++bin) {
        // Skipping an empty bin also keeps the division by n below from dividing by zero.
        if (count[bin] == 0) {
            continue;
        }
        const double n = count[bin];
        const Lab mean{static_cast<float>(sum[bin][0] / n), static_cast<float>(sum[bin][1] / n),
                       static_cast<float>(sum[bin][2] / n)};
        for (int c = 0; c < kCandidates; ++c) {
            // The pixels' own spread around the bin's mean is left out: it adds the same amount
            // for every candidate, so it cannot change which one wins.
            table.Cost.push_back(static_cast<float>(n) * Distance2(mean, labs[c]));
        }
        ++table.Bins;
    }
    return table;
}

double TotalCost(const CostTable& table, const std::vector<int>& chosen) {
    double total = 0;
    for (int bin = 0; bin < table.Bins; ++bin) {
        float best = std::numeric_limits<float>::max();
        for (int c : chosen) {
            best = std::min(best, table.At(bin, c));
        }
        total += best;
    }
    return total;
}

void AddGreedily(const CostTable& table, std::vector<int>& chosen) {
    std::vector<float> nearest(static_cast<std::size_t>(table.Bins),
                               std::numeric_limits<float>::max());
    // Colours already chosen count from the start, so the additions complement them. With none
    // chosen, every bin stays at the maximum and the first pick is the best single colour.
    for (int bin = 0; bin < table.Bins; ++bin) {
        for (int c : chosen) {
            nearest[bin] = std::min(nearest[bin], table.At(bin, c));
        }
    }
    while (static_cast<int>(chosen.size()) < kPaletteSize) {
        int best = -1;
        double best_total = std::numeric_limits<double>::max();
        for (int c = 0; c < kCandidates; ++c) {
            if (std::find(chosen.begin(), chosen.end(), c) != chosen.end()) {
                continue;
            }
            double total = 0;
            for (int bin = 0; bin < table.Bins; ++bin) {
                total += std::min(nearest[bin], table.At(bin, c));
            }
            // On a tie the lowest free index wins. That also settles the picks once no candidate
            // lowers the total any further, and for a picture without pixels.
            if (total < best_total) {
                best_total = total;
                best = c;
            }
        }
        chosen.push_back(best);
        for (int bin = 0; bin < table.Bins; ++bin) {
            nearest[bin] = std::min(nearest[bin], table.At(bin, best));
        }
    }
}

// Best single swap per round, until none helps. Each round keeps, per bin,
// the nearest and second nearest chosen colour, so a swap costs one pass.
void ImproveBySwaps(const CostTable& table, std::vector<int>& chosen) {
    // Needs exactly kPaletteSize entries in chosen, since the loops below read that many slots.
    double current = TotalCost(table, chosen);
    std::vector<int> first(static_cast<std::size_t>(table.Bins));
    std::vector<float> first_cost(first.size());
    std::vector<float> second_cost(first.size());
    for (int round = 0; round < 200; ++round) {
        for (int bin = 0; bin < table.Bins; ++bin) {
            float a = std::numeric_limits<float>::max();
            float b = a;
            // A position in chosen, not a candidate number; the swap loop compares it with s.
            int slot = 0;
            for (int s = 0; s < kPaletteSize; ++s) {
                const float cost = table.At(bin, chosen[s]);
                if (cost < a) {
                    b = a;
                    a = cost;
                    slot = s;
                } else if (cost < b) {
                    b = cost;
                }
            }
            first[bin] = slot;
            first_cost[bin] = a;
            second_cost[bin] = b;
        }
        double best_total = current;
        int best_slot = -1;
        int best_candidate = -1;
        for (int c = 0; c < kCandidates; ++c) {
            if (std::find(chosen.begin(), chosen.end(), c) != chosen.end()) {
                continue;
            }
            for (int s = 0; s < kPaletteSize; ++s) {
                double total = 0;
                for (int bin = 0; bin < table.Bins; ++bin) {
                    // With slot s given up, bins that relied on it fall back to their second
                    // nearest. For a bin with costs 4 and 9 and a newcomer at 6, replacing its
                    // nearest costs min(9, 6) = 6, replacing any other slot min(4, 6) = 4.
                    const float kept = first[bin] == s ? second_cost[bin] : first_cost[bin];
                    total += std::min(kept, table.At(bin, c));
                }
                // The small relative margin keeps rounding differences from passing as gains,
                // which could otherwise swap equal choices back and forth until the round limit.
                if (total < best_total * (1 - 1e-9)) {
                    best_total = total;
                    best_slot = s;
                    best_candidate = c;
                }
            }
        }
        if (best_slot < 0) {
            return;
        }
        chosen[best_slot] = best_candidate;
        current = best_total;
    }
}

}  // namespace

Palette ChoosePalette(const Image& picture) {
    std::vector<Rgb> distinct;
    for (const Rgb& p : picture.Pixels) {
        if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) {
            distinct.push_back(p);
            // Seventeen distinct colours already decide the branch below, and stopping there keeps
            // the linear search short on pictures with many colours.
            if (distinct.size() > kPaletteSize) {
                break;
            }
        }
    }
    const CostTable table = BuildCosts(picture);
    std::vector<int> chosen;
    if (distinct.size() <= kPaletteSize) {
        // Few colours: each gets its own nearest screen colour; the free
        // entries are filled greedily and never used.
        for (const Rgb& p : distinct) {
            const int c = NearestCandidate(ToLab(p));
            // Two picture colours can share a nearest screen colour, as (0, 0, 0) and (1, 1, 1)
            // share black; adding it once leaves the slot for AddGreedily.
            if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) {
                chosen.push_back(c);
            }
        }
        // No swaps follow in this branch, as one could trade away a colour's own nearest match.
        AddGreedily(table, chosen);
    } else {
        AddGreedily(table, chosen);
        ImproveBySwaps(table, chosen);
    }

    const auto& labs = CandidateLabs();
    // The position after sorting becomes the colour number. Equal lightness falls back to the
    // index, so the order is the same on every run.
    std::sort(chosen.begin(), chosen.end(),
              [&](int a, int b) { return labs[a].L != labs[b].L ? labs[a].L < labs[b].L : a < b; });
    Palette palette{};
    for (int i = 0; i < kPaletteSize; ++i) {
        palette[i] = Candidate(chosen[i]);
    }
    return palette;
}

}  // namespace picture_import
