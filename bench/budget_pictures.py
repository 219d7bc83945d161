#!/usr/bin/python3
"""Writes the pictures of the readers' budget table (picture_convert.sh):
small files that claim the largest pictures each reader takes, the shapes
that cost a reader the most memory or time for their size.

usage: budget_pictures.py DIR [NAME...]    (default: every picture)

Each picture is made once; one that is already in DIR is left as it is.
PNG, PPM, GIF and the forged HEIF grid are written here; JPEG, WebP, AVIF
and HEIC by Debian's encoders (cjpeg, cwebp, img2webp, avifenc, heif-enc)
from pictures written here.
"""

import os
import struct
import subprocess
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(path, width, height, depth, colour_type, row, interlaced=False):
    """A PNG whose every row is row (filter 0); an interlaced one has the
    same pixel everywhere, so its passes' rows are cut from row."""
    pack = zlib.compressobj(9)
    parts = []
    if interlaced:
        bytes_per_pixel = len(row) // width
        for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                               (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]:
            columns = (width - x0 + dx - 1) // dx
            pass_row = b"\0" + row[:columns * bytes_per_pixel]
            for _ in range((height - y0 + dy - 1) // dy if columns else 0):
                parts.append(pack.compress(pass_row))
    else:
        for _ in range(height):
            parts.append(pack.compress(b"\0" + row))
    parts.append(pack.flush())
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, int(interlaced))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(parts)) +
                chunk(b"IEND", b""))


def rgb_png(path, width, height, colour=(40, 120, 200)):
    """An 8-bit RGB PNG of one colour, what the encoders below start from."""
    write_png(path, width, height, 8, 2, bytes(colour) * width)


def gradient_png(path, width, height):
    """An 8-bit RGB PNG of every colour a gradient gives: no palette
    shrinks what a lossless encoding holds of it, and it codes small."""
    pack = zlib.compressobj(9)
    parts = []
    for y in range(height):
        row = bytearray(3 * width)
        row[0::3] = bytes(x & 0xFF for x in range(width))
        row[1::3] = bytes([y & 0xFF]) * width
        row[2::3] = bytes((x + y) & 0xFF for x in range(width))
        parts.append(pack.compress(b"\0" + bytes(row)))
    parts.append(pack.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(parts)) +
                chunk(b"IEND", b""))


def ppm_into(command, width, height, path):
    """command reads a PPM of one colour on its standard input and writes path."""
    with open(path, "wb") as out:
        encoder = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=out)
        encoder.stdin.write(b"P6 %d %d 255\n" % (width, height))
        row = bytes([40, 120, 200]) * width
        for _ in range(height):
            encoder.stdin.write(row)
        encoder.stdin.close()
        if encoder.wait() != 0:
            sys.exit(f"budget_pictures: {command[0]} failed")


def lzw_one_colour(pixels, min_code_size=2):
    """GIF LZW data for pixels of colour 0: the longest strings the table
    makes, with a clear code each time it fills."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    acc = bits = 0

    def put(code, size):
        nonlocal acc, bits
        acc |= code << bits
        bits += size
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    # As giflib's encoder: a code grows a bit once the table has reached
    # its size when the next code is written, and the table is cleared
    # when it is full.
    size = min_code_size + 1
    put(clear, size)
    next_code, length, left = end + 1, 1, pixels
    # The code of a string of n pixels of colour 0: 0 for one, else the
    # entry added when the string of n - 1 was sent.
    string_code = {1: 0}
    while left > 0:
        n = min(length, left)
        put(string_code[n], size)
        if next_code >= (1 << size) and size < 12:
            size += 1
        left -= n
        if next_code >= 4095:
            put(clear, size)
            size, next_code, length, string_code = min_code_size + 1, end + 1, 1, {1: 0}
        else:
            string_code[n + 1] = next_code
            next_code += 1
            length = n + 1
    put(end, size)
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        piece = out[i:i + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks) + b"\0"


def write_gif(path, screen, frame):
    """A GIF of one frame (left, top, width, height) of colour 0 on a
    screen of (width, height)."""
    left, top, width, height = frame
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", *screen, 0x81, 0, 0))  # 4-colour table
        f.write(bytes([40, 120, 200, 0, 0, 0, 255, 255, 255, 0, 0, 0]))
        f.write(b"," + struct.pack("<HHHHB", left, top, width, height, 0))
        f.write(bytes([2]) + lzw_one_colour(width * height) + b";")


def forged_grid(path, stated, canvas, template):
    """The HEIF test file whose grid's canvas differs from its stated size,
    stating stated and asking for canvas instead."""
    data = bytearray(open(template, "rb").read())
    ispe = data.rindex(b"ispe")  # the grid's own, after the tile's
    data[ispe + 8:ispe + 16] = struct.pack(">II", *stated)
    idat = data.index(b"idat")
    data[idat + 8:idat + 12] = struct.pack(">HH", *canvas)
    open(path, "wb").write(bytes(data))


HERE = os.path.dirname(os.path.abspath(__file__))
GRID_TEMPLATE = os.path.join(HERE, "..", "tests", "picture_import", "data",
                             "grid_beyond_stated_size.heic")


def make(name, path, scratch):
    side = 16384
    if name == "png16_rgba_16384.png":
        write_png(path, side, side, 16, 6, bytes([0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF]) * side)
    elif name == "png8_rgb_interlaced_16384.png":
        write_png(path, side, side, 8, 2, bytes([40, 120, 200]) * side, interlaced=True)
    elif name == "p4_16384.pbm":
        with open(path, "wb") as f:
            f.write(b"P4 %d %d\n" % (side, side) + bytes([0x5A]) * (side // 8 * side))
    elif name == "baseline_420_16384.jpg":
        ppm_into(["cjpeg", "-sample", "2x2", "-quality", "90"], side, side, path)
    elif name == "progressive_420_16384.jpg":
        ppm_into(["cjpeg", "-progressive", "-sample", "2x2"], side, side, path)
    elif name == "progressive_444_16384.jpg":
        ppm_into(["cjpeg", "-progressive", "-sample", "1x1"], side, side, path)
    elif name == "progressive_420_8192.jpg":
        ppm_into(["cjpeg", "-progressive", "-sample", "2x2"], 8192, 8192, path)
    elif name == "gif_16384.gif":
        write_gif(path, (side, side), (0, 0, side, side))
    elif name == "gif_frame_beyond_screen.gif":
        write_gif(path, (1, 1), (0, 0, side, side))
    elif name == "webp_lossy_16383.webp":
        rgb_png(scratch, 16383, 16383)
        subprocess.run(["cwebp", "-quiet", "-q", "50", scratch, "-o", path], check=True)
    elif name == "webp_lossless_8192.webp":
        rgb_png(scratch, 8192, 8192)
        subprocess.run(["cwebp", "-quiet", "-lossless", scratch, "-o", path], check=True)
    elif name == "progressive_420_9000.jpg":
        ppm_into(["cjpeg", "-progressive", "-sample", "2x2"], 9000, 9000, path)
    elif name == "webp_lossless_7800.webp":
        gradient_png(scratch, 7800, 7800)
        subprocess.run(["cwebp", "-quiet", "-lossless", "-z", "1", scratch, "-o", path],
                       check=True)
    elif name == "webp_animated_lossy_16383.webp":
        second = scratch + ".2.png"
        rgb_png(scratch, 16383, 16383)
        rgb_png(second, 16383, 16383, (200, 40, 120))
        subprocess.run(["img2webp", "-lossy", "-q", "30", scratch, second, "-o", path],
                       check=True, stdout=subprocess.DEVNULL)
        os.remove(second)
    elif name == "heic_5568.heic":
        rgb_png(scratch, 5568, 5568)
        subprocess.run(["heif-enc", "-q", "30", scratch, "-o", path], check=True,
                       stdout=subprocess.DEVNULL)
    elif name == "avif_444_5568.avif":
        rgb_png(scratch, 5568, 5568)
        subprocess.run(["avifenc", "--speed", "10", "-y", "444", scratch, path], check=True,
                       stdout=subprocess.DEVNULL)
    elif name == "webp_animated_8192.webp":
        second = scratch + ".2.png"
        rgb_png(scratch, 8192, 8192)
        rgb_png(second, 8192, 8192, (200, 40, 120))
        subprocess.run(["img2webp", "-lossless", scratch, second, "-o", path],
                       check=True, stdout=subprocess.DEVNULL)
        os.remove(second)
    elif name == "avif_8192.avif":
        rgb_png(scratch, 8192, 8192)
        subprocess.run(["avifenc", "--speed", "10", scratch, path], check=True,
                       stdout=subprocess.DEVNULL)
    elif name == "heic_8192.heic":
        rgb_png(scratch, 8192, 8192)
        subprocess.run(["heif-enc", "-q", "30", scratch, "-o", path], check=True,
                       stdout=subprocess.DEVNULL)
    elif name in ("sparse_1500m.png", "sparse_1500m.jpg", "sparse_1500m.pcx"):
        # A signature and nothing: 1.5 GB that take no room on the disk.
        head = {"png": b"\x89PNG\r\n\x1a\n", "jpg": b"\xff\xd8\xff\xe0",
                "pcx": bytes([10, 5, 1, 1]) + bytes(124)}[name[-3:]]
        with open(path, "wb") as f:
            f.write(head)
            f.truncate(1500 * 1000 * 1000)
    elif name == "heic_grid_8192x1_canvas_9215.heic":
        forged_grid(path, (8192, 1), (9215, 9215), GRID_TEMPLATE)
    else:
        sys.exit(f"budget_pictures: no picture {name}")


NAMES = [
    "png16_rgba_16384.png", "png8_rgb_interlaced_16384.png", "p4_16384.pbm",
    "baseline_420_16384.jpg", "progressive_420_16384.jpg", "progressive_444_16384.jpg",
    "progressive_420_8192.jpg", "progressive_420_9000.jpg", "gif_16384.gif",
    "gif_frame_beyond_screen.gif", "webp_lossy_16383.webp", "webp_lossless_8192.webp",
    "webp_lossless_7800.webp", "webp_animated_8192.webp", "webp_animated_lossy_16383.webp",
    "avif_8192.avif", "avif_444_5568.avif", "heic_8192.heic", "heic_5568.heic",
    "heic_grid_8192x1_canvas_9215.heic", "sparse_1500m.png", "sparse_1500m.jpg",
    "sparse_1500m.pcx",
]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    for name in sys.argv[2:] or NAMES:
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            make(name, path + ".part", os.path.join(directory, "scratch.png"))
            os.replace(path + ".part", path)
        print(path)


if __name__ == "__main__":
    main()
