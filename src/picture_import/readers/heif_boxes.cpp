// The few boxes of an ISO media file that say how a HEIF picture is made:
// the primary item (pitm), each item's type (iinf), where its data lies
// (iloc, idat), which items it is derived from (iref's dimg), and the
// sizes its properties state (iprp: ipco's ispe, bound by ipma). Every
// length is checked against what is left; anything unexpected gives up.
#include "picture_import/readers/heif_boxes.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace picture_import {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Big-endian numbers read in order; a read past the end sets Failed and
// gives 0, so that a caller checks once at the end.
struct Reader {
    Bytes In;
    std::size_t At = 0;
    bool Failed = false;

    std::uint64_t Number(int size) {
        if (size < 0 || size > 8 || In.size() - At < static_cast<std::size_t>(size)) {
            Failed = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            value = value << 8 | In[At++];
        }
        return value;
    }
    void Skip(std::size_t n) {
        if (In.size() - At < n) {
            Failed = true;
            At = In.size();
        } else {
            At += n;
        }
    }
};

struct Box {
    std::uint32_t Type = 0;
    Bytes Payload;
};

constexpr std::uint32_t FourCc(std::string_view name) {
    return static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
           static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]);
}

// The boxes of in, in order; false when one runs past its end.
bool Boxes(Bytes in, std::vector<Box>& out) {
    while (!in.empty()) {
        Reader r{in};
        std::uint64_t size = r.Number(4);
        const auto type = static_cast<std::uint32_t>(r.Number(4));
        if (size == 1) {
            size = r.Number(8);
        } else if (size == 0) {
            size = in.size();
        }
        if (r.Failed || size < r.At || size > in.size()) {
            return false;
        }
        out.push_back({type, in.subspan(r.At, static_cast<std::size_t>(size) - r.At)});
        in = in.subspan(static_cast<std::size_t>(size));
    }
    return true;
}

struct Extent {
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;  // 0: to the end
};
struct Location {
    int Method = 0;  // 0: in the file, 1: in idat
    std::vector<Extent> Extents;
};

struct Meta {
    std::uint32_t Primary = 0;
    std::map<std::uint32_t, std::uint32_t> Types;
    std::map<std::uint32_t, Location> Locations;
    std::map<std::uint32_t, std::vector<std::uint32_t>> Derived;  // dimg: item -> inputs
    std::vector<Box> Properties;                                  // ipco, from index 1
    std::map<std::uint32_t, std::vector<int>> Associations;       // ipma: item -> indices
    Bytes Idat;
    Bytes File;
};

bool ReadPitm(Bytes p, Meta& meta) {
    Reader r{p};
    const int version = static_cast<int>(r.Number(1));
    r.Skip(3);
    meta.Primary = static_cast<std::uint32_t>(r.Number(version == 0 ? 2 : 4));
    return !r.Failed;
}

bool ReadIinf(Bytes p, Meta& meta) {
    Reader r{p};
    const int version = static_cast<int>(r.Number(1));
    r.Skip(3);
    r.Number(version == 0 ? 2 : 4);  // the count; the boxes tell it again
    std::vector<Box> entries;
    if (r.Failed || !Boxes(p.subspan(r.At), entries)) {
        return false;
    }
    for (const Box& entry : entries) {
        if (entry.Type != FourCc("infe")) {
            continue;
        }
        Reader e{entry.Payload};
        const int v = static_cast<int>(e.Number(1));
        e.Skip(3);
        if (v < 2) {
            continue;  // no item type: not a picture of this kind
        }
        const auto id = static_cast<std::uint32_t>(e.Number(v == 2 ? 2 : 4));
        e.Number(2);  // protection
        const auto type = static_cast<std::uint32_t>(e.Number(4));
        if (e.Failed) {
            return false;
        }
        meta.Types[id] = type;
    }
    return true;
}

bool ReadIloc(Bytes p, Meta& meta) {
    Reader r{p};
    const int version = static_cast<int>(r.Number(1));
    r.Skip(3);
    const int sizes = static_cast<int>(r.Number(1));
    const int more = static_cast<int>(r.Number(1));
    const int offset_size = sizes >> 4, length_size = sizes & 15, base_size = more >> 4;
    const int index_size = version == 1 || version == 2 ? more & 15 : 0;
    const std::uint64_t count = r.Number(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < count && !r.Failed; ++i) {
        const auto id = static_cast<std::uint32_t>(r.Number(version < 2 ? 2 : 4));
        Location location;
        if (version == 1 || version == 2) {
            location.Method = static_cast<int>(r.Number(2) & 15);
        }
        r.Number(2);  // data reference
        const std::uint64_t base = r.Number(base_size);
        const std::uint64_t extents = r.Number(2);
        for (std::uint64_t k = 0; k < extents && !r.Failed; ++k) {
            r.Number(index_size);
            const std::uint64_t offset = r.Number(offset_size);
            const std::uint64_t length = r.Number(length_size);
            location.Extents.push_back({base + offset, length});
        }
        meta.Locations[id] = std::move(location);
    }
    return !r.Failed;
}

bool ReadIref(Bytes p, Meta& meta) {
    Reader r{p};
    const int version = static_cast<int>(r.Number(1));
    r.Skip(3);
    std::vector<Box> references;
    if (r.Failed || !Boxes(p.subspan(r.At), references)) {
        return false;
    }
    const int id_size = version == 0 ? 2 : 4;
    for (const Box& reference : references) {
        Reader e{reference.Payload};
        const auto from = static_cast<std::uint32_t>(e.Number(id_size));
        const std::uint64_t count = e.Number(2);
        std::vector<std::uint32_t> to;
        for (std::uint64_t k = 0; k < count && !e.Failed; ++k) {
            to.push_back(static_cast<std::uint32_t>(e.Number(id_size)));
        }
        if (e.Failed) {
            return false;
        }
        if (reference.Type == FourCc("dimg")) {
            auto& inputs = meta.Derived[from];
            inputs.insert(inputs.end(), to.begin(), to.end());
        }
    }
    return true;
}

bool ReadIprp(Bytes p, Meta& meta) {
    std::vector<Box> boxes;
    if (!Boxes(p, boxes)) {
        return false;
    }
    for (const Box& box : boxes) {
        if (box.Type == FourCc("ipco")) {
            if (!Boxes(box.Payload, meta.Properties)) {
                return false;
            }
        } else if (box.Type == FourCc("ipma")) {
            Reader r{box.Payload};
            const int version = static_cast<int>(r.Number(1));
            const int flags = static_cast<int>(r.Number(3));
            const std::uint64_t entries = r.Number(4);
            for (std::uint64_t i = 0; i < entries && !r.Failed; ++i) {
                const auto id = static_cast<std::uint32_t>(r.Number(version < 1 ? 2 : 4));
                const std::uint64_t count = r.Number(1);
                auto& indices = meta.Associations[id];
                for (std::uint64_t k = 0; k < count && !r.Failed; ++k) {
                    const bool wide = (flags & 1) != 0;
                    const std::uint64_t value = r.Number(wide ? 2 : 1);
                    indices.push_back(static_cast<int>(value & (wide ? 0x7FFF : 0x7F)));
                }
            }
            if (r.Failed) {
                return false;
            }
        }
    }
    return true;
}

// The first bytes of an item's data (up to want of them), or nothing.
std::optional<std::vector<std::uint8_t>> ItemData(const Meta& meta, std::uint32_t id,
                                                  std::size_t want) {
    const auto found = meta.Locations.find(id);
    if (found == meta.Locations.end()) {
        return std::nullopt;
    }
    const Bytes source = found->second.Method == 0   ? meta.File
                         : found->second.Method == 1 ? meta.Idat
                                                     : Bytes{};
    if (found->second.Method > 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data;
    for (const Extent& extent : found->second.Extents) {
        if (data.size() >= want) {
            break;
        }
        if (extent.Offset > source.size()) {
            return std::nullopt;
        }
        const std::uint64_t left = source.size() - extent.Offset;
        const std::uint64_t length = extent.Length == 0 ? left : extent.Length;
        if (length > left) {
            return std::nullopt;
        }
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, want - data.size()));
        const auto begin = source.begin() + static_cast<std::ptrdiff_t>(extent.Offset);
        data.insert(data.end(), begin, begin + static_cast<std::ptrdiff_t>(n));
    }
    return data;
}

struct Sides {
    long long Width = 0;
    long long Height = 0;
};

// The size an item's ispe property states.
std::optional<Sides> StatedSides(const Meta& meta, std::uint32_t id) {
    const auto found = meta.Associations.find(id);
    if (found == meta.Associations.end()) {
        return std::nullopt;
    }
    for (int index : found->second) {
        if (index < 1 || static_cast<std::size_t>(index) > meta.Properties.size()) {
            continue;
        }
        const Box& property = meta.Properties[static_cast<std::size_t>(index) - 1];
        if (property.Type != FourCc("ispe")) {
            continue;
        }
        Reader r{property.Payload};
        r.Skip(4);
        const std::uint64_t width = r.Number(4), height = r.Number(4);
        if (r.Failed) {
            return std::nullopt;
        }
        return Sides{static_cast<long long>(width), static_cast<long long>(height)};
    }
    return std::nullopt;
}

// Sides of up to 32 bits each: their product, held below 2^62 so that the
// sums made of it cannot overflow either.
long long Pixels(const Sides& sides) {
    constexpr long long kMost = 1LL << 62;
    if (sides.Width <= 0 || sides.Height <= 0) {
        return 0;
    }
    return sides.Width > kMost / sides.Height ? kMost : sides.Width * sides.Height;
}

// What decoding a coded picture takes at its peak, in half bytes a pixel,
// from its decoder configuration: the decoder's frame and libheif's copy
// of it, each as large as the picture's samples (wider ones past 8 bits,
// fewer chroma samples when subsampled), and the 8-bit RGB made of them.
// Measured on 12-megapixel pictures: AV1 took 5 times its samples and a
// byte besides, or less (8 bytes a pixel at 4:2:0, 15.5 at 4:4:4 or 4:2:0
// past 8 bits, 29 at 4:4:4 past 8 bits), HEVC 8 at 8 bits whatever the
// chroma; a grid's canvas took less than a coded picture of its size and
// kind (8 bytes a pixel at 4:2:0, 19 at 4:4:4 past 8 bits). A picture whose
// configuration cannot be read is counted at the costliest its codec
// allows.
int DecodeHalves(const Meta& meta, std::uint32_t id, std::uint32_t type) {
    const bool av1 = type == FourCc("av01");
    const std::uint32_t config_type = av1 ? FourCc("av1C") : FourCc("hvcC");
    int wide = 2;         // bytes a sample
    int planes_half = 6;  // planes, in halves: 4:4:4
    bool read = false;
    const auto found = meta.Associations.find(id);
    if (found != meta.Associations.end()) {
        for (int index : found->second) {
            if (index < 1 || static_cast<std::size_t>(index) > meta.Properties.size()) {
                continue;
            }
            const Box& property = meta.Properties[static_cast<std::size_t>(index) - 1];
            if (property.Type != config_type) {
                continue;
            }
            Reader r{property.Payload};
            if (av1) {
                // marker and version, profile and level, then tier, high
                // bit depth, twelve bits, monochrome, subsampling x and y
                r.Skip(2);
                const auto flags = static_cast<int>(r.Number(1));
                if (r.Failed) {
                    break;
                }
                wide = (flags & 0x40) != 0 ? 2 : 1;
                const bool mono = (flags & 0x10) != 0;
                const bool sub_x = (flags & 0x08) != 0, sub_y = (flags & 0x04) != 0;
                planes_half = mono ? 2 : 2 + (sub_x ? 1 : 2) * (sub_y ? 1 : 2);
            } else {
                // chroma format in byte 16, luma and chroma bit depths less
                // 8 in bytes 17 and 18
                r.Skip(16);
                const auto chroma = static_cast<int>(r.Number(1) & 3);
                const auto luma_bits = static_cast<int>(r.Number(1) & 7);
                const auto chroma_bits = static_cast<int>(r.Number(1) & 7);
                if (r.Failed) {
                    break;
                }
                wide = luma_bits == 0 && chroma_bits == 0 ? 1 : 2;
                planes_half = chroma == 0 ? 2 : chroma == 1 ? 3 : chroma == 2 ? 4 : 6;
            }
            read = true;
            break;
        }
    }
    if (!read) {
        wide = 2;
        planes_half = 6;
    }
    if (av1) {
        return 5 * wide * planes_half + 2;
    }
    return 16 * wide;
}

// The canvas of a grid (sizes at offset 4, after the tile counts) or an
// overlay (at 10, after the fill colour): width and height of 16 or 32
// bits, as flag bit 0 says.
std::optional<Sides> CanvasSides(const Meta& meta, std::uint32_t id, std::size_t at) {
    const auto data = ItemData(meta, id, at + 8);
    if (!data) {
        return std::nullopt;
    }
    Reader r{*data};
    r.Skip(1);
    const int size = (r.Number(1) & 1) != 0 ? 4 : 2;
    r.Skip(at - 2);
    const std::uint64_t width = r.Number(size), height = r.Number(size);
    if (r.Failed) {
        return std::nullopt;
    }
    return Sides{static_cast<long long>(width), static_cast<long long>(height)};
}

std::optional<HeifLayout> LayoutOf(const Meta& meta, std::uint32_t id, int depth) {
    const auto type = meta.Types.find(id);
    if (depth > 8 || type == meta.Types.end()) {
        return std::nullopt;
    }
    const bool grid = type->second == FourCc("grid");
    const bool overlay = type->second == FourCc("iovl");
    const bool identity = type->second == FourCc("iden");
    if (!grid && !overlay && !identity) {
        const auto sides = StatedSides(meta, id);
        if (!sides) {
            return std::nullopt;
        }
        // A coded picture of a kind taken, with a size and its data
        // somewhere: libheif leaves out an item it finds lacking, and then
        // asserts on a picture derived from it.
        const auto location = meta.Locations.find(id);
        const bool coded = (type->second == FourCc("hvc1") || type->second == FourCc("av01")) &&
                           sides->Width > 0 && sides->Height > 0 &&
                           location != meta.Locations.end() && !location->second.Extents.empty();
        return HeifLayout{sides->Width,
                          sides->Height,
                          false,
                          Pixels(*sides),
                          DecodeHalves(meta, id, type->second),
                          !coded};
    }
    HeifLayout layout;
    layout.Derived = true;
    const auto inputs = meta.Derived.find(id);
    if (inputs == meta.Derived.end() || inputs->second.empty()) {
        return std::nullopt;
    }
    for (std::uint32_t input : inputs->second) {
        if (meta.Types.find(input) == meta.Types.end()) {
            layout.MadeOfOther = true;  // no item at all
            continue;
        }
        const auto part = LayoutOf(meta, input, depth + 1);
        if (!part) {
            return std::nullopt;
        }
        layout.MadeOfOther = layout.MadeOfOther || part->MadeOfOther;
        layout.LargestCodedPixels = std::max(layout.LargestCodedPixels, part->LargestCodedPixels);
        layout.DecodeHalves = std::max(layout.DecodeHalves, part->DecodeHalves);
        if (identity) {
            layout.CanvasWidth = part->CanvasWidth;
            layout.CanvasHeight = part->CanvasHeight;
        }
    }
    if (!identity) {
        const auto canvas = CanvasSides(meta, id, grid ? 4 : 10);
        if (!canvas) {
            return std::nullopt;
        }
        layout.CanvasWidth = canvas->Width;
        layout.CanvasHeight = canvas->Height;
    }
    return layout;
}

}  // namespace

std::optional<HeifLayout> ReadHeifLayout(std::span<const std::uint8_t> bytes) {
    std::vector<Box> top;
    Boxes(bytes, top);  // what comes after a box that runs past the end is not needed
    const auto is_meta = [](const Box& b) { return b.Type == FourCc("meta"); };
    const auto meta_box = std::find_if(top.begin(), top.end(), is_meta);
    if (meta_box == top.end() || meta_box->Payload.size() < 4) {
        return std::nullopt;
    }
    // A file has one: libheif reads another than the first, so a second
    // could hide from this reading what libheif then decodes (and asserts
    // on).
    if (std::count_if(top.begin(), top.end(), is_meta) != 1) {
        return std::nullopt;
    }
    std::vector<Box> boxes;
    if (!Boxes(meta_box->Payload.subspan(4), boxes)) {
        return std::nullopt;
    }
    Meta meta;
    meta.File = bytes;
    bool read = true;
    for (const Box& box : boxes) {
        switch (box.Type) {
            case FourCc("pitm"):
                read = read && ReadPitm(box.Payload, meta);
                break;
            case FourCc("iinf"):
                read = read && ReadIinf(box.Payload, meta);
                break;
            case FourCc("iloc"):
                read = read && ReadIloc(box.Payload, meta);
                break;
            case FourCc("iref"):
                read = read && ReadIref(box.Payload, meta);
                break;
            case FourCc("iprp"):
                read = read && ReadIprp(box.Payload, meta);
                break;
            case FourCc("idat"):
                meta.Idat = box.Payload;
                break;
            default:
                break;
        }
    }
    if (!read) {
        return std::nullopt;
    }
    return LayoutOf(meta, meta.Primary, 0);
}

}  // namespace picture_import
