"""A 16-colour PCX test picture: blocks of every colour crossed by diagonal
stripes, so that a transfer's scaling and turn show in the copied region."""

import struct


def pixel(x, y):
    if (x + y) % 23 < 3:
        return 15 - ((x // 40) % 16)
    return ((x // 24) + 3 * (y // 24)) % 16


def encode_run(out, value, count):
    while count > 0:
        n = min(count, 63)
        if n == 1 and value < 0xC0:
            out.append(value)
        else:
            out += bytes((0xC0 | n, value))
        count -= n


def write_pcx(path, width=592, height=432):
    bytes_per_line = (width + 7) // 8
    # Colours whose two top bits give 16 different palette register values.
    levels = [(0, 0, 0), (0, 0, 2), (0, 2, 0), (0, 2, 2), (2, 0, 0), (2, 0, 2), (2, 1, 0),
              (2, 2, 2), (1, 1, 1), (1, 1, 3), (1, 3, 1), (1, 3, 3), (3, 1, 1), (3, 1, 3),
              (3, 3, 1), (3, 3, 3)]
    colormap = b"".join(bytes(level * 0x55 for level in rgb) for rgb in levels)
    header = struct.pack("<BBBBhhhhhh48sBBhh58s", 10, 5, 1, 1, 0, 0, width - 1, height - 1, 72,
                         72, colormap, 0, 4, bytes_per_line, 1, b"")
    data = bytearray()
    for y in range(height):
        for plane in range(4):
            row = bytearray(bytes_per_line)
            for x in range(width):
                if pixel(x, y) >> plane & 1:
                    row[x // 8] |= 0x80 >> (x % 8)
            i = 0
            while i < len(row):
                j = i
                while j < len(row) and row[j] == row[i]:
                    j += 1
                encode_run(data, row[i], j - i)
                i = j
    with open(path, "wb") as f:
        f.write(header + bytes(data))


if __name__ == "__main__":
    import sys
    write_pcx(sys.argv[1])
